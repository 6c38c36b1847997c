// The resource manager's images and fonts by id, as the described widgets
// and screens look them up; null when no loaded resource has the id.
#pragma once

#include <cstdint>
#include <string>

namespace Kite {

class Image;
class Font;

Image* LookupImage(const std::string& id);
Font* LookupFont(const std::string& id);
// The sound number of a sound resource id for the sound manager; -1 when no
// loaded sound has the id.
int32_t LookupSoundId(const std::string& id);
bool IsResourceGroupLoaded(const std::string& group);
bool LoadResourceGroup(const std::string& group);
void UnloadResourceGroup(const std::string& group);

}  // namespace Kite
