// The sound side of resource loading: sound resources go to the
// application's sound manager. Before the manager exists (it is made by
// Init) the answers are those of a manager without a device: every load
// succeeds and holds nothing.
#pragma once

#include "resources/ResourceServices.h"

namespace Kite {

class KiteAppBase;

class AppResourceSounds : public ResourceSoundServices {
public:
    explicit AppResourceSounds(KiteAppBase* app) : mApp(app) {}

    int32_t FindFreeSoundId() override;
    bool LoadSound(int32_t id, const std::string& path) override;
    bool SetBaseVolume(int32_t id, double volume) override;
    bool SetBasePan(int32_t id, int32_t pan) override;
    void ReleaseSound(int32_t id) override;

private:
    KiteAppBase* mApp;
};

} // namespace Kite
