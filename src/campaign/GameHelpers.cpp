// Item images, play times, image hit tests and payments.
#include "campaign/GameHelpers.h"


#include "graphics/MemoryImage.h"
#include "script/LuaManager.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

std::string QueryItemImageId(int32_t itemId) {
  std::string id;
  LuaManager* lua = LuaManager::instance();
  // The "i>s" signature passes itemId as an integer and reads one string result into id; a missing
  // script manager or a failed call yields an empty string.
  if (lua == nullptr || !lua->CallFunction("GetItemImageId", "i>s", itemId, &id)) return std::string();
  return id;
}

Image* GetItemImage(int32_t itemId) {
  const std::string id = QueryItemImageId(itemId);
  if (id.empty()) return nullptr;
  return LookupImage(id);
}

std::wstring FormatPlayTime(int32_t seconds) {
  const int32_t hours = seconds / 3600;
  // For 3725 seconds: hours 1, minutes 62 % 60 = 2, seconds 5, giving "1:02:05". Below an hour the
  // minutes are not wrapped, so 75 gives "01:15".
  if (hours != 0) return StrFormatW(L"%i:%02i:%02i", hours, seconds / 60 % 60, seconds % 60);
  return StrFormatW(L"%02i:%02i", seconds / 60, seconds % 60);
}

bool ImageHitTest(int32_t x, int32_t y, MemoryImage* image) {
  if (image == nullptr) return false;
  if (x < 0 || y < 0 || x >= image->GetWidth() || y >= image->GetHeight()) return false;
  const uint32_t* bits = image->GetBits();
  if (bits == nullptr) return false;
  // Rows of width pixels follow one another, so the pixel sits at y * width + x. The top byte is
  // read as its alpha.
  const uint32_t pixel = bits[static_cast<size_t>(y) * static_cast<size_t>(image->GetWidth()) + static_cast<size_t>(x)];
  return (pixel >> 24) >= 128;
}

void SubtractItemCounts(const ItemMap& amounts, ItemMap& target) {
  for (const auto& [id, n] : amounts) {
    const int32_t have = ItemMapGet(target, id);
    // A difference beyond the 32-bit range stops at its end instead of wrapping.
    ItemMapSet(target, id, have == n ? 0 : ClampToInt32(int64_t(have) - int64_t(n)));
  }
}

ItemMap ScaleItemCounts(const ItemMap& amounts, int32_t factor) {
  ItemMap scaled;
  for (const auto& [id, n] : amounts) ItemMapSet(scaled, id, ClampToInt32(int64_t(n) * int64_t(factor)));
  return scaled;
}

}  // namespace Kite
