#include "ui/ResourceLookup.h"

namespace Kite {

// Until the resource manager exists no resource is loaded: lookups find
// nothing and group operations do nothing.
Image* LookupImage(const std::string& /*id*/) { return nullptr; }
Font* LookupFont(const std::string& /*id*/) { return nullptr; }
int32_t LookupSoundId(const std::string& /*id*/) { return -1; }
bool IsResourceGroupLoaded(const std::string& /*group*/) { return false; }
bool LoadResourceGroup(const std::string& /*group*/) { return false; }
void UnloadResourceGroup(const std::string& /*group*/) {}

}  // namespace Kite
