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
    return font;
}

Font* ResourceFonts::CreateWidthTableFont(DDImage* image, const std::string& path) {
    return new ImageFont(image, path, true);
}

Font* ResourceFonts::CreateDescriptorFont(KiteAppBase* app, const std::string& path) {
    return new ImageFont(app, path);
}

Font* ResourceFonts::DuplicateFont(Font* font) { return font->Duplicate(); }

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

void ResourceFonts::DeleteFont(Font* font) { delete font; }

} // namespace Kite
