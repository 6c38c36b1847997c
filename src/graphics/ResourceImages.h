// The image side of resource loading: shared images fetched from the
// application with the manifest's alpha colour, alpha pictures and masks, and
// the manifest's settings put on a loaded display image.
#pragma once

#include "resources/ResourceServices.h"

namespace Kite {

class ResourceImages : public ResourceImageServices {
public:
    // The one instance the application hands to its resource manager.
    static ResourceImages* Get();

    void GetSharedImage(KiteAppBase* app, SharedImageRef& out, const std::string& path, const std::string& variant,
                        uint32_t alphaColor, bool* created) override;
    bool LoadAlphaPicture(const std::string& path, int32_t& width, int32_t& height,
                          std::vector<uint8_t>& alpha) override;
    void GetImageSize(DDImage* image, int32_t& width, int32_t& height) override;
    void ApplyAlphaMask(DDImage* image, const std::vector<uint8_t>& mask, int32_t maskWidth, int32_t maskHeight,
                        int32_t cols, int32_t rows) override;
    void ApplyImageSettings(DDImage* image, const ResourceImageSettings& settings) override;
    DDImage* LoadImageFile(KiteAppBase* app, const std::string& path) override;
    void DeleteImage(DDImage* image) override;
};

} // namespace Kite
