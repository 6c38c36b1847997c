#include "ui/ResourceLookup.h"

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/SharedImage.h"
#include "resources/ResourceManager.h"

namespace Kite {

namespace {
// The application's resource manager; none without an application.
ResourceManager* Resources() { return gApp != nullptr ? gApp->mResourceManager : nullptr; }
}  // namespace

Image* LookupImage(const std::string& id) {
  ResourceManager* resources = Resources();
  // The image stays owned by its group while the group is loaded.
  return resources != nullptr ? resources->GetImage(id).GetImage() : nullptr;
}

Font* LookupFont(const std::string& id) {
  ResourceManager* resources = Resources();
  return resources != nullptr ? resources->GetFont(id) : nullptr;
}

int32_t LookupSoundId(const std::string& id) {
  ResourceManager* resources = Resources();
  return resources != nullptr ? resources->GetSoundId(id) : -1;
}

bool IsResourceGroupLoaded(const std::string& group) {
  ResourceManager* resources = Resources();
  return resources != nullptr && resources->IsGroupLoaded(group);
}

bool LoadResourceGroup(const std::string& group) {
  ResourceManager* resources = Resources();
  return resources != nullptr && resources->LoadGroup(group);
}

void UnloadResourceGroup(const std::string& group) {
  if (ResourceManager* resources = Resources()) resources->UnloadGroup(group);
}

}  // namespace Kite
