// Reads arbitrary bytes as a resource manifest, then walks every group the
// manifest declared through a whole load (without loaders nothing is read
// from disk) and an unload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "resources/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Kite::ResourceManager manager(nullptr);
    manager.ParseResourcesData(data, size, "fuzz.xml");
    (void)manager.GetErrorText();
    std::vector<std::string> groups;
    for (const auto* map : {&manager.GetImageMap(), &manager.GetSoundMap(), &manager.GetFontMap()})
        for (const auto& entry : *map) groups.push_back(entry.second->mGroup);
    for (const std::string& group : groups) {
        (void)manager.GetGroupResourceCount(group);
        manager.LoadGroup(group);
        manager.UnloadGroup(group);
    }
    return 0;
}
