// ImageFont: the bitmap font. It shares a FontData, picks the layers that
// apply to its point size and tags, scales their glyphs when the point size
// or scale asks for it, and measures and draws text: every glyph of every
// layer becomes one command, drawn in order buckets so that a whole layer
// can lie under another across the string.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "graphics/Font.h"

namespace Kite {

class FontData;
class FontLayer;
class Image;
class KiteAppBase;
class MemoryImage;

// A layer as one font uses it: its own image or a scaled copy, and where
// each glyph lies in that image.
class ActiveFontLayer {
public:
    FontLayer* mBaseLayer = nullptr;
    MemoryImage* mImage = nullptr;
    bool mOwnsImage = false;
    std::map<wchar_t, Rect> mActiveRects;

    ActiveFontLayer() = default;
    ActiveFontLayer(const ActiveFontLayer& other);
    ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
    virtual ~ActiveFontLayer();
};

// Where one active layer puts a glyph relative to the pen: the offset of its
// top-left corner (scaled, not truncated; whole numbers when not scaled), the
// pen's advance and the kerning after it, its rectangle in the layer image and
// its colour.
struct GlyphPlacement {
    bool scaled = false;
    double offsetX = 0, offsetY = 0;
    int64_t advance = 0, kerning = 0;
    Rect source;
    Color color;
};

class ImageFont : public Font {
public:
    FontData* mFontData = nullptr;
    int32_t mPointSize = 0;
    std::vector<std::wstring> mTags;  // upper case
    bool mActiveLayersValid = false;
    std::list<ActiveFontLayer> mActiveLayers;
    double mScale = 1.0;

    // From a font descriptor.
    ImageFont(KiteAppBase* app, const std::string& descriptorPath);
    // From an image strip and its width table (a plain file on disk). With
    // holdStrip the font data takes the strip and frees it with the last font
    // that shares it; otherwise the strip stays the caller's.
    ImageFont(Image* strip, const std::string& widthTablePath, bool holdStrip = false);
    ImageFont(const ImageFont& other);
    ImageFont& operator=(const ImageFont&) = delete;
    ~ImageFont() override;

    int StringWidth(const std::wstring& text) override;
    int CharWidth(wchar_t c) override;
    int CharWidthKern(wchar_t c, wchar_t prev) override;
    void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                    const Rect& clipRect) override;
    Font* Duplicate() override;

    virtual void GenerateActiveLayers();
    // rects, when given, receive each glyph's place; width the pen's advance.
    virtual void DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                              const Rect& clipRect, std::vector<Rect>* rects, int* width);
    virtual void SetPointSize(int pointSize);
    virtual int GetPointSize() { return mPointSize; }
    virtual void SetScale(double scale);
    virtual int GetDefaultPointSize();
    virtual bool AddTag(const std::wstring& tag);
    virtual bool RemoveTag(const std::wstring& tag);
    virtual bool HasTag(const std::wstring& tag);
    virtual std::wstring GetDefine(const std::wstring& name);
    virtual void Prepare();
    // Character c (mapped) of the layer, followed by next (mapped, 0 for none),
    // drawn in color.
    GlyphPlacement PlaceGlyph(const ActiveFontLayer& active, wchar_t c, wchar_t next, const Color& color) const;

    bool IsLoaded() const;

    // Glyph commands one draw can hold.
    static constexpr int kCommandPoolSize = 4096;
};

} // namespace Kite
