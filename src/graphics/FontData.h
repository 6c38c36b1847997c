// FontData: a bitmap font read from a font descriptor (the descriptor
// command language: layers drawn from images, with per-character
// rectangles, widths, offsets, kerning and drawing order) or from an image
// strip and its width table. Shared by an ImageFont and its duplicates.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "graphics/Color.h"
#include "graphics/Rect.h"
#include "graphics/SharedImage.h"
#include "resources/DescParser.h"

namespace Kite {

class FontData;
class KiteAppBase;
class Image;

class CharData {
public:
    Rect mImageRect;
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    std::map<wchar_t, int32_t> mKerning;
    int32_t mWidth = 0;
    int32_t mOrder = 0;

    int32_t GetKerning(wchar_t next) const {
        auto it = mKerning.find(next);
        return it == mKerning.end() ? 0 : it->second;
    }
};

class FontLayer {
public:
    FontData* mOwner = nullptr;
    std::vector<std::wstring> mRequiredTags;
    std::vector<std::wstring> mExcludedTags;
    std::map<wchar_t, CharData> mChars;
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    SharedImageRef mImage;
    int32_t mDrawMode = -1;  // -1: the drawing context's mode
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mSpacing = 0;
    int32_t mMinPointSize = -1;
    int32_t mMaxPointSize = -1;
    int32_t mPointSize = 0;  // 0: glyphs not scaled by point size
    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;  // 0: the default height
    int32_t mDefaultHeight = 0;
    int32_t mLineSpacingOffset = 0;
    int32_t mBaseOrder = 0;

    explicit FontLayer(FontData* owner) : mOwner(owner) {}
    CharData* GetCharData(wchar_t c) { return &mChars[c]; }
};

class FontData : public DescParser {
public:
    bool mLoaded = false;
    int32_t mRefCount = 0;
    KiteAppBase* mApp = nullptr;
    int32_t mDefaultPointSize = 0;
    std::map<wchar_t, wchar_t> mCharMap;
    std::list<FontLayer> mLayers;  // creation order
    std::map<std::wstring, FontLayer*> mLayerMap;  // upper-case name
    std::string mPath;
    std::string mErrorPrefix;
    // The strip of a width-table font when the font data holds it: freed with
    // the record, so every font sharing the record (copies made by "!ref:"
    // included) draws from it for as long as it lives.
    Image* mHeldStrip = nullptr;

    FontData() = default;

    void AddRef() { ++mRefCount; }
    void Release();

    bool Load(KiteAppBase* app, const std::string& path);
    // The same over a descriptor text (tests and fuzzing); path names it.
    bool LoadDescriptorText(KiteAppBase* app, const std::wstring& text, const std::string& path);
    bool LoadWidthTable(Image* image, const std::string& path);
    // After a descriptor is read: true when it made a layer; otherwise the
    // error "No Layers Defined" is shown and false returned.
    bool HasLayers();
    // After a descriptor is read whole: a last statement without its ';'
    // ran as it stands, but the file may have been cut short there (what
    // followed it would be gone without a word), so it is said on standard
    // error as a warning with the file and the statement's line, once a run
    // for each file.
    void SayUnendedLastStatement();

    bool Error(const std::string& message) override;
    bool HandleCommand(ListDataElement& command) override;

    wchar_t MapChar(wchar_t c) const {
        auto it = mCharMap.find(c);
        return it == mCharMap.end() ? 0 : it->second;
    }
    FontLayer* GetLayer(const DataElement& element);
    // Every message shown since the last load (also what the popup showed).
    const std::string& GetLastError() const { return mLastError; }

private:
    ~FontData() override;
    bool DataToInt(const DataElement& element, int32_t& out);
    bool DataToColor(const DataElement& element, Color& out);
    bool DataToChars(const DataElement& element, std::vector<wchar_t>& out);
    bool DataToRect(const DataElement& element, Rect& out);
    bool DataToRectList(const DataElement& element, std::vector<Rect>& out);
    FontLayer* NewLayer(const std::wstring& name, const FontLayer* copyOf);
    bool Define(ListDataElement& command);
    bool CreateHorzSpanRectList(ListDataElement& command);

    std::string mLastError;
};

} // namespace Kite
