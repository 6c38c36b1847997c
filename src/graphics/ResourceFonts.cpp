// The font side of resource loading.
#include "graphics/ResourceFonts.h"

#include "graphics/DDImage.h"
#include "graphics/ImageFont.h"
#include "graphics/SysFont.h"

namespace Kite {

ResourceFonts* ResourceFonts::Get() {
    static ResourceFonts instance;
    return &instance;
}

Font* ResourceFonts::CreateSysFont(const std::string& face, int32_t pointSize, bool bold, bool italic,
                                   bool underline, bool shadow, bool simulatedBold) {
    auto* font = new SysFont(face, pointSize, bold, italic, underline);
    font->mShadow = shadow;
    font->mSimulatedBold = simulatedBold;
    ShareFont(font);
    return font;
}

// Every font made here is shared with what draws with it (ShareFont), so
// that unloading its group does not pull it from under a shown screen.
Font* ResourceFonts::CreateWidthTableFont(DDImage* image, const std::string& path) {
    Font* font = new ImageFont(image, path, true);
    ShareFont(font);
    return font;
}

Font* ResourceFonts::CreateDescriptorFont(KiteAppBase* app, const std::string& path) {
    Font* font = new ImageFont(app, path);
    ShareFont(font);
    return font;
}

Font* ResourceFonts::DuplicateFont(Font* font) {
    Font* copy = font->Duplicate();
    ShareFont(copy);
    return copy;
}

bool ResourceFonts::IsImageFont(Font* font) { return dynamic_cast<ImageFont*>(font) != nullptr; }

bool ResourceFonts::IsFontLoaded(Font* font) {
    auto* imageFont = dynamic_cast<ImageFont*>(font);
    return imageFont == nullptr || imageFont->IsLoaded();
}

void ResourceFonts::AddFontTags(Font* font, const std::vector<std::wstring>& tags) {
    auto* imageFont = dynamic_cast<ImageFont*>(font);
    if (imageFont == nullptr) return;
    for (const std::wstring& tag : tags) imageFont->AddTag(tag);
    imageFont->Prepare();
}

void ResourceFonts::DeleteFont(Font* font) { RetireFont(font); }

} // namespace Kite
