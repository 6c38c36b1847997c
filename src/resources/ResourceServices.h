// What the resource manager needs of the layers above it: images and fonts
// come from the graphics layer (ResourceImageServices, ResourceFontServices),
// sounds from the application's sound manager (ResourceSoundServices). The
// application hands them to its resource manager, which sees only these calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kite {

class DDImage;
class Font;
class KiteAppBase;
class SharedImageRef;

// The image settings a manifest gives an image record, applied to the image
// at every load of the record.
struct ResourceImageSettings {
    bool palettize = true;
    bool a4r4g4b4 = false;
    bool a8r8g8b8 = false;
    bool ddsurface = false;
    bool nobits = false;
    bool minsubdivide = false;
    int32_t rows = 1;
    int32_t cols = 1;
    // Animation: type 0 none, 1 once, 2 ping-pong, 3 loop; the cel count is
    // the larger of rows and cols.
    int32_t animType = 0;
    int32_t frameDelay = 1;
    int32_t beginDelay = 0;
    int32_t endDelay = 0;
    std::vector<int32_t> perFrameDelay;
    std::vector<int32_t> frameMap;
};

class ResourceImageServices {
public:
    virtual ~ResourceImageServices() = default;

    // The application's shared image of (path, variant); a picture decoded
    // by this call takes alphaColor as the colour of an alpha-only file.
    virtual void GetSharedImage(KiteAppBase* app, SharedImageRef& out, const std::string& path,
                                const std::string& variant, uint32_t alphaColor, bool* created) = 0;
    // The lowest (blue) byte of every pixel of a picture file; false when
    // the file cannot be read.
    virtual bool LoadAlphaPicture(const std::string& path, int32_t& width, int32_t& height,
                                  std::vector<uint8_t>& alpha) = 0;
    virtual void GetImageSize(DDImage* image, int32_t& width, int32_t& height) = 0;
    // Puts the mask (maskWidth x maskHeight) as alpha into each of the
    // cols x rows cells of that size from the top left, then marks the bits
    // changed.
    virtual void ApplyAlphaMask(DDImage* image, const std::vector<uint8_t>& mask, int32_t maskWidth,
                                int32_t maskHeight, int32_t cols, int32_t rows) = 0;
    // Alpha flags, purge, surface, palette, 3-D flags, animation and cels.
    virtual void ApplyImageSettings(DDImage* image, const ResourceImageSettings& settings) = 0;
    // The application's display image of a file (committed), or null.
    virtual DDImage* LoadImageFile(KiteAppBase* app, const std::string& path) = 0;
    virtual void DeleteImage(DDImage* image) = 0;
};

class ResourceFontServices {
public:
    virtual ~ResourceFontServices() = default;

    virtual Font* CreateSysFont(const std::string& face, int32_t pointSize, bool bold, bool italic,
                                bool underline, bool shadow, bool simulatedBold) = 0;
    // A bitmap font from a strip image and its width table. The font takes the
    // image: it (with every copy of the font) frees it with the last of them.
    virtual Font* CreateWidthTableFont(DDImage* image, const std::string& path) = 0;
    virtual Font* CreateDescriptorFont(KiteAppBase* app, const std::string& path) = 0;
    virtual Font* DuplicateFont(Font* font) = 0;
    virtual bool IsImageFont(Font* font) = 0;
    // For a bitmap font: whether its font data loaded.
    virtual bool IsFontLoaded(Font* font) = 0;
    // Adds each tag to a bitmap font, then prepares its layers.
    virtual void AddFontTags(Font* font, const std::vector<std::wstring>& tags) = 0;
    virtual void DeleteFont(Font* font) = 0;
};

class ResourceSoundServices {
public:
    virtual ~ResourceSoundServices() = default;
    // The lowest sound id holding no sound, or -1.
    virtual int32_t FindFreeSoundId() = 0;
    virtual bool LoadSound(int32_t id, const std::string& path) = 0;
    virtual bool SetBaseVolume(int32_t id, double volume) = 0;
    virtual bool SetBasePan(int32_t id, int32_t pan) = 0;
    virtual void ReleaseSound(int32_t id) = 0;
};

} // namespace Kite
