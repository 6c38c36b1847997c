// Helpers the game screens and the campaign model share: the image of an
// item (chosen by the scripts), the text of a play time, a pixel-exact hit
// test on an image and the arithmetic of payments between item-count maps.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/ItemMap.h"

namespace Kite {

class Image;
class MemoryImage;

// The scripts' GetItemImageId(id); empty when the call fails or gives no text.
std::string QueryItemImageId(int32_t itemId);
// The loaded image of that identifier, or null. The resource manager keeps
// it; it stays valid while its group is loaded.
Image* GetItemImage(int32_t itemId);

// "1:02:05" from an hour on, "01:15" below.
std::wstring FormatPlayTime(int32_t seconds);

// Whether (x, y) lies on the image and its pixel's alpha is 128 or more.
bool ImageHitTest(int32_t x, int32_t y, MemoryImage* image);

// Takes each count of amounts from target; counts may go below 0, a count
// reaching 0 leaves no entry.
void SubtractItemCounts(const ItemMap& amounts, ItemMap& target);
// Every count multiplied by factor; products of 0 leave no entry.
ItemMap ScaleItemCounts(const ItemMap& amounts, int32_t factor);

}  // namespace Kite
