// The font side of resource loading: system fonts, bitmap fonts from
// descriptors and from image strips with width tables, copies of loaded
// fonts, and the tags of bitmap fonts.
#pragma once

#include "resources/ResourceServices.h"

namespace Kite {

class ResourceFonts : public ResourceFontServices {
public:
    // The one instance the application hands to its resource manager.
    static ResourceFonts* Get();

    Font* CreateSysFont(const std::string& face, int32_t pointSize, bool bold, bool italic, bool underline,
                        bool shadow, bool simulatedBold) override;
    Font* CreateWidthTableFont(DDImage* image, const std::string& path) override;
    Font* CreateDescriptorFont(KiteAppBase* app, const std::string& path) override;
    Font* DuplicateFont(Font* font) override;
    bool IsImageFont(Font* font) override;
    bool IsFontLoaded(Font* font) override;
    void AddFontTags(Font* font, const std::vector<std::wstring>& tags) override;
    void DeleteFont(Font* font) override;
};

} // namespace Kite
