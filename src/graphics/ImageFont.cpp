// ImageFont: layer selection and scaling, measuring, and drawing through
// order buckets.
#include "graphics/ImageFont.h"

#include <algorithm>
#include <cmath>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "graphics/FontData.h"
#include "graphics/Graphics.h"
#include "platform/CriticalSection.h"

namespace Kite {

namespace {

// One glyph of one layer, waiting in its order bucket.
struct RenderCommand {
    Image* image = nullptr;
    int32_t x = 0, y = 0;
    Rect source;
    // -1 leaves the Graphics draw mode as it is when the command is drawn.
    int32_t drawMode = -1;
    Color color;
    // Index in gCommands of the next command in the same bucket; -1 ends the list.
    int32_t next = -1;
};

// The command pool and the buckets are one static table shared by every
// draw of the process; the lock serialises the draws.
CriticalSection gFontLock;
RenderCommand gCommands[ImageFont::kCommandPoolSize];
// Head and tail command index of each order bucket, -1 when empty; a glyph's order plus 128,
// clamped to 0..255, picks its bucket.
int32_t gBucketHead[256];
int32_t gBucketTail[256];

// Returned for characters a layer lacks, so lookups always yield a CharData.
const CharData kNoChar;

const CharData& CharOf(const FontLayer* layer, wchar_t c) {
    auto it = layer->mChars.find(c);
    return it == layer->mChars.end() ? kNoChar : it->second;
}

// Truncation toward zero of a product that may not fit an int.
int32_t ToInt(double value) {
    // NaN fails every comparison, so it lands here and maps to 0, while values at or below
    // INT32_MIN map to INT32_MIN. For example, 1e10 gives INT32_MAX and -2.7 gives -2.
    if (!(value > INT32_MIN)) return value != value ? 0 : INT32_MIN;
    if (value >= INT32_MAX) return INT32_MAX;
    return static_cast<int32_t>(value);
}

MemoryImage* CopyImage(const MemoryImage* source) {
    auto* copy = new MemoryImage(ImageHost::Global());
    auto* from = const_cast<MemoryImage*>(source);
    // A source with no size or no pixels yields an empty image rather than a failed copy.
    if (from->GetWidth() > 0 && from->GetHeight() > 0 && from->GetBits() != nullptr)
        copy->SetBits(from->GetBits(), from->GetWidth(), from->GetHeight());
    return copy;
}

}  // namespace

// ---------------------------------------------------------------- active layers

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseLayer(other.mBaseLayer),
      mImage(other.mOwnsImage && other.mImage != nullptr ? CopyImage(other.mImage) : other.mImage),
      mOwnsImage(other.mOwnsImage),
      mActiveRects(other.mActiveRects) {}

ActiveFontLayer::~ActiveFontLayer() {
    // Only scaled copies are owned; an unscaled layer points at the font data's image, which this
    // object must not free.
    if (mOwnsImage) delete mImage;
}

// ---------------------------------------------------------------- font

ImageFont::ImageFont(KiteAppBase* app, const std::string& descriptorPath) {
    mFontData = new FontData();
    // This reference is balanced by the Release in the destructor; copies made by Duplicate add
    // their own.
    mFontData->AddRef();
    mFontData->Load(app, descriptorPath);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveLayers();
    mActiveLayersValid = true;
}

ImageFont::ImageFont(Image* strip, const std::string& widthTablePath, bool holdStrip) {
    mFontData = new FontData();
    mFontData->AddRef();
    // When held, the strip is freed with the last font sharing this data.
    if (holdStrip) mFontData->mHeldStrip = strip;
    mFontData->LoadWidthTable(strip, widthTablePath);
    mPointSize = mFontData->mDefaultPointSize;
    GenerateActiveLayers();
    mActiveLayersValid = true;
}

// The FontData is shared, with a reference added below. Active layers are copied only when they
// are valid; otherwise Prepare rebuilds them. Owned scaled images are deep-copied by
// ActiveFontLayer's copy constructor.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTags(other.mTags),
      mActiveLayersValid(other.mActiveLayersValid),
      mActiveLayers(other.mActiveLayersValid ? other.mActiveLayers : std::list<ActiveFontLayer>()),
      mScale(other.mScale) {
    mFontData->AddRef();
}

ImageFont::~ImageFont() {
    // The layers point into the font data, so they are dropped while this font still holds its
    // reference.
    mActiveLayers.clear();
    mFontData->Release();
}

Font* ImageFont::Duplicate() { return new ImageFont(*this); }

bool ImageFont::IsLoaded() const { return mFontData != nullptr && mFontData->mLoaded; }

void ImageFont::SetPointSize(int pointSize) {
    mPointSize = pointSize;
    // Changing the point size, scale or tags only marks the layers stale; the next Prepare (called
    // by measuring and drawing) rebuilds them.
    mActiveLayersValid = false;
}

void ImageFont::SetScale(double scale) {
    mScale = scale;
    mActiveLayersValid = false;
}

int ImageFont::GetDefaultPointSize() { return mFontData->mDefaultPointSize; }

bool ImageFont::HasTag(const std::wstring& tag) {
    // Tags are stored in upper case, so comparison ignores case.
    return std::find(mTags.begin(), mTags.end(), StringToUpper(tag)) != mTags.end();
}

bool ImageFont::AddTag(const std::wstring& tag) {
    // A duplicate tag is refused and leaves the layers valid.
    if (HasTag(tag)) return false;
    mTags.push_back(StringToUpper(tag));
    mActiveLayersValid = false;
    return true;
}

bool ImageFont::RemoveTag(const std::wstring& tag) {
    auto it = std::find(mTags.begin(), mTags.end(), StringToUpper(tag));
    if (it == mTags.end()) return false;
    mTags.erase(it);
    mActiveLayersValid = false;
    return true;
}

std::wstring ImageFont::GetDefine(const std::wstring& name) {
    DataElement* value = mFontData->FindDefine(name);
    return value != nullptr ? mFontData->ElementToText(*value) : std::wstring();
}

void ImageFont::Prepare() {
    if (mActiveLayersValid) return;
    GenerateActiveLayers();
    mActiveLayersValid = true;
}

void ImageFont::GenerateActiveLayers() {
    if (!IsLoaded()) return;
    mActiveLayers.clear();
    // Font metrics are rebuilt as maxima (or a minimum) over the layers that apply.
    mAscent = mAscentPadding = mHeight = mLineSpacingOffset = 0;
    bool first = true;
    for (FontLayer& layer : mFontData->mLayers) {
        if (mPointSize < layer.mMinPointSize) continue;
        // A maximum of -1 means no upper bound. For example, a layer spanning 10..20 is skipped at
        // point size 24.
        if (layer.mMaxPointSize != -1 && layer.mMaxPointSize < mPointSize) continue;
        bool applies = true;
        // A layer applies only if the font carries all of its required tags and none of the font's
        // tags is among its excluded ones.
        for (const std::wstring& tag : layer.mRequiredTags)
            applies = applies && std::find(mTags.begin(), mTags.end(), tag) != mTags.end();
        for (const std::wstring& tag : mTags)
            applies = applies && std::find(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), tag) ==
                                     layer.mExcludedTags.end();
        if (!applies) continue;

        mActiveLayers.emplace_back();
        ActiveFontLayer& active = mActiveLayers.back();
        active.mBaseLayer = &layer;
        // The scale factor is numerator / divisor; a layer with point size 0 scales by mScale
        // alone. For example, point size 24 on a 12-point layer at scale 1 gives 2.
        double numerator = mScale, divisor = 1;
        if (layer.mPointSize != 0) {
            numerator = mPointSize * mScale;
            divisor = layer.mPointSize;
        }
        const bool scaled = mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize);
        DDImage* layerImage = layer.mImage.GetImage();
        if (scaled) {
            // Every glyph side by side, in character order, at its new size.
            int64_t x = 0, height = 0;
            for (const auto& [c, data] : layer.mChars) {
                // Sizes are truncated and clamped at 0; for example, a 7-pixel-wide glyph at
                // factor 2 becomes 14.
                const int32_t w = std::max(0, ToInt(data.mImageRect.width * numerator / divisor));
                const int32_t h = std::max(0, ToInt(data.mImageRect.height * numerator / divisor));
                // Glyphs are packed left to right, and x is held to the int range.
                active.mActiveRects[c] = Rect(static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)), 0, w, h);
                x += w;
                height = std::max<int64_t>(height, h);
            }
            KiteAppBase* app = mFontData->mApp;
            auto* image = new MemoryImage(app != nullptr ? static_cast<ImageHost*>(app) : ImageHost::Global());
            // Glyph strips stay small; a size beyond what memory holds draws nothing.
            if (x > 0 && height > 0 && x * height <= (int64_t(1) << 26)) {
                image->Create(static_cast<int32_t>(x), static_cast<int32_t>(height));
                if (layerImage != nullptr) {
                    Graphics g(image);
                    for (const auto& [c, data] : layer.mChars)
                        g.DrawImage(layerImage, active.mActiveRects[c], data.mImageRect);
                }
                image->Palletize();
            }
            active.mImage = image;
            active.mOwnsImage = true;
        } else {
            active.mImage = layerImage;
            for (const auto& [c, data] : layer.mChars) active.mActiveRects[c] = data.mImageRect;
        }

        // Unscaled layers keep their metrics as they are.
        const double f = scaled ? numerator / divisor : 1.0;
        const int32_t h = layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight;
        mAscent = std::max(mAscent, ToInt(layer.mAscent * f));
        mHeight = std::max(mHeight, ToInt(f * h));
        const int32_t padding = ToInt(f * layer.mAscentPadding);
        const int32_t spacing = ToInt(f * layer.mLineSpacingOffset);
        // The first layer seeds both values; otherwise the starting 0 would win the min and max.
        mAscentPadding = first ? padding : std::min(mAscentPadding, padding);
        mLineSpacingOffset = first ? spacing : std::max(mLineSpacingOffset, spacing);
        first = false;
    }
}

int ImageFont::CharWidthKern(wchar_t c, wchar_t prev) {
    Prepare();
    // Characters are mapped through the font data before lookup, the same way DrawStringEx maps
    // them.
    const wchar_t mapped = mFontData->MapChar(c);
    const wchar_t mappedPrev = prev != 0 ? mFontData->MapChar(prev) : 0;
    int64_t result = 0;
    for (const ActiveFontLayer& active : mActiveLayers) {
        const FontLayer* layer = active.mBaseLayer;
        const CharData& r = CharOf(layer, mapped);
        // Kerning comes from the previous character's table toward c. It applies, together with
        // the layer spacing, only when there is a previous character.
        const int32_t k = mappedPrev != 0 ? CharOf(layer, mappedPrev).GetKerning(mapped) : 0;
        const double factor = layer->mPointSize != 0 ? mPointSize * mScale / layer->mPointSize : mScale;
        const int32_t advance = ToInt(r.mWidth * factor);
        const int32_t kerning = mappedPrev != 0 ? ToInt((int64_t(k) + layer->mSpacing) * factor) : 0;
        // The widest layer sets the width; starting from 0, a negative total measures as 0.
        result = std::max<int64_t>(result, int64_t(advance) + kerning);
    }
    return static_cast<int>(std::min<int64_t>(result, INT32_MAX));
}

int ImageFont::CharWidth(wchar_t c) { return CharWidthKern(c, 0); }

int ImageFont::StringWidth(const std::wstring& text) {
    int64_t width = 0;
    wchar_t prev = 0;
    for (wchar_t c : text) {
        // Each character is kerned against the raw previous one, and the sum is kept in 64 bits
        // before clamping.
        width += CharWidthKern(c, prev);
        prev = c;
    }
    return static_cast<int>(std::clamp<int64_t>(width, INT32_MIN, INT32_MAX));
}

GlyphPlacement ImageFont::PlaceGlyph(const ActiveFontLayer& active, wchar_t c, wchar_t next,
                                     const Color& color) const {
    GlyphPlacement place;
    const FontLayer* layer = active.mBaseLayer;
    const CharData& r = CharOf(layer, c);
    const int32_t k = next != 0 ? r.GetKerning(next) : 0;
    // The same factor as CharWidthKern, so measuring and drawing agree.
    const double b = layer->mPointSize != 0 ? mScale * mPointSize / layer->mPointSize : mScale;
    place.scaled = b != 1.0;
    if (place.scaled) {
        place.offsetX = b * (int64_t(layer->mOffsetX) + r.mOffsetX);
        // The offset is measured from the baseline: the glyph top sits (ascent - layer offset -
        // glyph offset) × b above the pen's y.
        place.offsetY = -(b * (int64_t(layer->mAscent) - layer->mOffsetY - r.mOffsetY));
        place.advance = ToInt(b * r.mWidth);
        place.kerning = next != 0 ? ToInt((int64_t(k) + layer->mSpacing) * b) : 0;
    } else {
        place.offsetX = static_cast<double>(int64_t(layer->mOffsetX) + r.mOffsetX);
        place.offsetY = static_cast<double>(int64_t(layer->mOffsetY) + r.mOffsetY - layer->mAscent);
        place.advance = r.mWidth;
        place.kerning = next != 0 ? int64_t(k) + layer->mSpacing : 0;
    }
    auto rect = active.mActiveRects.find(c);
    if (rect != active.mActiveRects.end()) place.source = rect->second;
    auto channel = [](int32_t mult, int32_t value, int32_t add) {
        // Each channel is mult × value / 255 + add, capped at 255. For example, mult 128, value
        // 255 and add 10 give 128 + 10 = 138.
        return static_cast<int32_t>(std::min<int64_t>(255, int64_t(mult) * value / 255 + add));
    };
    place.color = Color(channel(layer->mColorMult.red, color.red, layer->mColorAdd.red),
                        channel(layer->mColorMult.green, color.green, layer->mColorAdd.green),
                        channel(layer->mColorMult.blue, color.blue, layer->mColorAdd.blue),
                        channel(layer->mColorMult.alpha, color.alpha, layer->mColorAdd.alpha));
    return place;
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                           const Rect& clipRect) {
    DrawStringEx(g, x, y, text, color, clipRect, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                             const Rect& /*clipRect*/, std::vector<Rect>* rects, int* width) {
    // The command pool and buckets are static, so the lock is held for the whole draw.
    CritSectLock lock(gFontLock);
    // Buckets are emptied on each draw; stale indices from a previous string would otherwise be
    // drawn.
    std::fill(std::begin(gBucketHead), std::end(gBucketHead), -1);
    std::fill(std::begin(gBucketTail), std::end(gBucketTail), -1);
    if (rects != nullptr) rects->clear();
    if (!IsLoaded()) {
        if (width != nullptr) *width = 0;
        return;
    }
    Prepare();
    const bool colorize = g->GetColorizeImages();
    // Colorizing makes SetColor tint each glyph image by its layer's colour; the old setting is
    // restored at the end.
    g->SetColorizeImages(true);

    int64_t pen = x;
    int32_t used = 0;
    bool exhausted = false;
    for (size_t i = 0; i < text.size() && !exhausted; ++i) {
        const wchar_t c = mFontData->MapChar(text[i]);
        const wchar_t next = i + 1 < text.size() ? mFontData->MapChar(text[i + 1]) : 0;
        int64_t charEnd = pen;
        for (const ActiveFontLayer& active : mActiveLayers) {
            // The pool holds 4096 commands. With 3 layers, 1365 characters use 4095 of them; the
            // 1366th queues one layer and then stops, and the pen does not advance for it.
            if (used >= kCommandPoolSize) {
                exhausted = true;
                break;
            }
            const FontLayer* layer = active.mBaseLayer;
            const GlyphPlacement place = PlaceGlyph(active, c, next, color);
            // Scaled offsets are truncated through ToInt; unscaled ones are already whole numbers.
            const int64_t drawX = pen + (place.scaled ? ToInt(place.offsetX) : static_cast<int64_t>(place.offsetX));
            const int64_t drawY = y + (place.scaled ? ToInt(place.offsetY) : static_cast<int64_t>(place.offsetY));
            const int64_t advance = place.advance, kerning = place.kerning;
            const Rect source = place.source;
            const CharData& r = CharOf(layer, c);

            RenderCommand& command = gCommands[used];
            command.image = active.mImage;
            command.x = static_cast<int32_t>(std::clamp<int64_t>(drawX, INT32_MIN, INT32_MAX));
            command.y = static_cast<int32_t>(std::clamp<int64_t>(drawY, INT32_MIN, INT32_MAX));
            command.source = source;
            command.drawMode = layer->mDrawMode;
            command.color = place.color;
            command.next = -1;
            const int64_t order = int64_t(r.mOrder) + layer->mBaseOrder;
            // For example, order -3 goes to bucket 125, and order 200 is clamped to 255.
            const int bucket = static_cast<int>(std::clamp<int64_t>(order + 128, 0, 255));
            // Appending at the tail keeps string order within a bucket.
            if (gBucketTail[bucket] < 0)
                gBucketHead[bucket] = used;
            else
                gCommands[gBucketTail[bucket]].next = used;
            gBucketTail[bucket] = used;
            ++used;
            if (rects != nullptr) rects->push_back(Rect(command.x, command.y, source.width, source.height));
            // The pen moves to the farthest advance of any layer for this character.
            charEnd = std::max(charEnd, pen + advance + kerning);
        }
        if (!exhausted) pen = charEnd;
    }
    if (width != nullptr) *width = static_cast<int>(std::clamp<int64_t>(pen - x, INT32_MIN, INT32_MAX));

    const Color saved = g->GetColor();
    // Buckets are drawn in ascending order, so lower-ordered glyphs of the whole string lie under
    // higher ones.
    for (int bucket = 0; bucket < 256; ++bucket) {
        for (int32_t i = gBucketHead[bucket]; i >= 0; i = gCommands[i].next) {
            const RenderCommand& command = gCommands[i];
            // The draw mode is saved and restored around each command, so a layer's mode never
            // leaks to the next command or to the caller.
            const int mode = g->GetDrawMode();
            if (command.drawMode != -1) g->SetDrawMode(command.drawMode);
            g->SetColor(command.color);
            if (command.image != nullptr) g->DrawImage(command.image, command.x, command.y, command.source);
            g->SetDrawMode(mode);
        }
    }
    g->SetColor(saved);
    g->SetColorizeImages(colorize);
}

} // namespace Kite
