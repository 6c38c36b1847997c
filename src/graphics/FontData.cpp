// FontData: the font descriptor commands and width-table fonts.
#include "graphics/FontData.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>

#include "app/KiteAppBase.h"
#include "graphics/DDImage.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The three messages that HandleCommand and its helpers pass to Error when a command has the wrong
// element count, an element of the wrong kind, or two parallel lists of different lengths.
constexpr const char* kBadCount = "Invalid Number of Parameters";
constexpr const char* kBadType = "Invalid Paramater Type";
constexpr const char* kSizeMismatch = "List Size Mismatch";

}  // namespace

// The held strip belongs to this FontData and goes with it.
FontData::~FontData() { delete mHeldStrip; }

// Reference counted: the object deletes itself when the count drops to zero or below, so it must
// have been made with new, and no caller may touch it after its own Release.
void FontData::Release() {
    if (--mRefCount <= 0) delete this;
}

// Returns false only when this FontData was already loaded; a failed parse still returns true, and
// the outcome is read from mLoaded. mApp, the prefix and mPath are set before parsing because
// Error pops up through mApp and LayerSetImage resolves image files against mPath's directory.
bool FontData::Load(KiteAppBase* app, const std::string& path) {
    if (mLoaded) return false;
    mApp = app;
    mErrorPrefix = "Font Descriptor Error in " + path + "\r\n";
    mPath = path;
    mLastError.clear();
    // HasLayers runs only when the whole file parsed, so a parse error is not followed by a second
    // "No Layers" popup.
    mLoaded = LoadFile(path) && HasLayers();
    if (mLoaded) SayUnendedLastStatement();
    // Defines only live while one descriptor is parsed; they are dropped whether or not it loaded.
    ClearDefines();
    return true;
}

// As Load, but the descriptor comes as text; path is still used in messages and as the base for
// relative image files.
bool FontData::LoadDescriptorText(KiteAppBase* app, const std::wstring& text, const std::string& path) {
    if (mLoaded) return false;
    mApp = app;
    mErrorPrefix = "Font Descriptor Error in " + path + "\r\n";
    mPath = path;
    mLastError.clear();
    mLoaded = LoadText(text) && HasLayers();
    if (mLoaded) SayUnendedLastStatement();
    ClearDefines();
    return true;
}

// True when at least one layer exists; otherwise reports the error and returns its false.
bool FontData::HasLayers() {
    // A descriptor without a layer (an empty file, say) would draw every
    // text in the font as nothing.
    return !mLayers.empty() || Error("No Layers Defined");
}

void FontData::SayUnendedLastStatement() {
    if (GetUnendedLastLine() <= 0) return;
    // A file read by two fonts (a tagged copy of a font) is said once.
    static std::mutex toldLock;
    // Process-wide and never cleared, so each path is warned about at most once per run, even when
    // it is loaded again later.
    static std::set<std::string> told;
    {
        std::lock_guard<std::mutex> lock(toldLock);
        // insert's second member is false when the path was already in the set, that is, when it
        // has been told before.
        if (!told.insert(mPath).second) return;
    }
    // Printed outside the lock; the lock only guards the set.
    std::fprintf(stderr, "font descriptor '%s': warning: the last statement has no ';' on line %d\n",
                 EchoText(mPath).c_str(), static_cast<int>(GetUnendedLastLine()));
}

bool FontData::Error(const std::string& message) {
    DescParser::Error(message);
    std::string text = mErrorPrefix + message;
    if (!mCurrentCommand.empty())
        text += StrFormat(" on Line %d:\r\n\r\n", mCurrentLine) + WStringToString(mCurrentCommand);
    mLastError = text;
    if (mApp != nullptr) mApp->PopupA(text);
    return false;
}

// Layer names are looked up upper-cased, so "main" and "Main" name the same layer. A list element
// gives null without a message, and an unknown name is reported here before the caller adds its
// own message.
FontLayer* FontData::GetLayer(const DataElement& element) {
    if (element.IsList()) return nullptr;
    std::wstring name;
    if (!GetStringValue(element, name)) return nullptr;
    auto it = mLayerMap.find(StringToUpper(name));
    if (it == mLayerMap.end()) {
        Error("Undefined Layer");
        return nullptr;
    }
    return it->second;
}

// Only a single element is read; a list, or text that WStringToInt rejects, gives false and leaves
// out as that call left it.
bool FontData::DataToInt(const DataElement& element, int32_t& out) {
    std::wstring text;
    if (element.IsList() || !GetStringValue(element, text)) return false;
    return WStringToInt(text, &out);
}

// A single element is one integer handed to Color as it is. A list must hold exactly four numbers,
// each scaled by 255 and cut toward zero, so 0.5 gives 127 and 1.0 gives 255; they are passed to
// Color in list order.
bool FontData::DataToColor(const DataElement& element, Color& out) {
    if (!element.IsList()) {
        int32_t argb = 0;
        if (!DataToInt(element, argb)) return false;
        out = Color(argb);
        return true;
    }
    std::vector<double> channels;
    if (!GetDoubleList(element, channels) || channels.size() != 4) return false;
    auto channel = [](double v) {
        double scaled = v * 255;
        // Casting a double outside int32's range is undefined behaviour, so the scaled value is
        // held to plus or minus one million first.
        if (scaled > 1e6) scaled = 1e6;  // keep the conversion defined
        if (scaled < -1e6) scaled = -1e6;
        return static_cast<int32_t>(scaled);
    };
    out = Color(channel(channels[0]), channel(channels[1]), channel(channels[2]), channel(channels[3]));
    return true;
}

// Every item must be exactly one character; an empty or longer string fails. out may then hold the
// characters before it.
bool FontData::DataToChars(const DataElement& element, std::vector<wchar_t>& out) {
    std::vector<std::wstring> texts;
    if (!GetStringList(element, texts)) return false;
    out.clear();
    for (const std::wstring& text : texts) {
        if (text.size() != 1) return false;
        out.push_back(text[0]);
    }
    return true;
}

// Exactly four integers, passed to Rect in list order; any other count fails.
bool FontData::DataToRect(const DataElement& element, Rect& out) {
    std::vector<int32_t> values;
    if (!GetIntList(element, values) || values.size() != 4) return false;
    out = Rect(values[0], values[1], values[2], values[3]);
    return true;
}

// Each child must itself be a four-integer list. One bad child fails the whole list and leaves out
// holding the rects before it.
bool FontData::DataToRectList(const DataElement& element, std::vector<Rect>& out) {
    ListDataElement list;
    if (!GetList(element, list)) return false;
    out.clear();
    for (const DataElement* child : list.mChildren) {
        Rect rect;
        if (!DataToRect(*child, rect)) return false;
        out.push_back(rect);
    }
    return true;
}

// mLayerMap keeps the address of the new element, so those pointers rely on mLayers not moving its
// elements as it grows. mOwner is set again because a copied layer carries its source's owner.
FontLayer* FontData::NewLayer(const std::wstring& name, const FontLayer* copyOf) {
    if (copyOf != nullptr) {
        mLayers.push_back(*copyOf);
    } else {
        mLayers.emplace_back(this);
    }
    FontLayer* layer = &mLayers.back();
    layer->mOwner = this;
    // On a duplicate name the earlier layer keeps the name; the new one stays in mLayers but is
    // not reachable by name.
    if (!mLayerMap.emplace(StringToUpper(name), layer).second) {
        Error("Layer Already Exists");
        return nullptr;
    }
    return layer;
}

// The command is "Define name value". Any old value is freed before the new one is worked out. A
// single value that names a define takes a copy of that define's current value, so after "Define B
// A", redefining A leaves B as it was, and "Define A A" stores the literal A. If a list fails to
// resolve, the name ends up undefined.
bool FontData::Define(ListDataElement& command) {
    const DataElement* name = command[1];
    const DataElement* value = command[2];
    if (name->IsList()) return Error(kBadType);
    const std::wstring key = StringToUpper(static_cast<const SingleDataElement*>(name)->mValue);
    if (IsImmediateToken(key)) return Error(kBadType);
    auto old = mDefines.find(key);
    if (old != mDefines.end()) {
        delete old->second;
        mDefines.erase(old);
    }
    DataElement* stored = nullptr;
    if (value->IsList()) {
        auto* resolved = new ListDataElement();
        if (!ResolveList(*static_cast<const ListDataElement*>(value), *resolved)) {
            delete resolved;
            return false;
        }
        stored = resolved;
    } else if (DataElement* defined = FindDefine(static_cast<const SingleDataElement*>(value)->mValue)) {
        stored = defined->Clone();
    } else {
        stored = value->Clone();
    }
    SetDefine(key, stored);
    return true;
}

// The command is "CreateHorzSpanRectList name rect widths". It defines name as one rect per width,
// laid side by side from rect.x with rect's y and height; rect's width is not read. For example,
// rect (10,5,0,20) with widths (3,4) gives (10,5,3,20) and (13,5,4,20). x is 64-bit so the running
// sum cannot overflow.
bool FontData::CreateHorzSpanRectList(ListDataElement& command) {
    const DataElement* name = command[1];
    if (name->IsList()) return Error(kBadType);
    Rect rect;
    std::vector<int32_t> widths;
    if (!DataToRect(*command[2], rect) || !GetIntList(*command[3], widths)) return Error(kBadType);
    auto* list = new ListDataElement();
    int64_t x = rect.x;
    for (int32_t width : widths) {
        auto* item = new ListDataElement();
        for (int64_t v : {x, int64_t(rect.y), int64_t(width), int64_t(rect.height)})
            item->mChildren.push_back(new SingleDataElement(std::to_wstring(v)));
        list->mChildren.push_back(item);
        x += width;
    }
    SetDefine(static_cast<const SingleDataElement*>(name)->mValue, list);
    return true;
}

// Command names are matched exactly, case included. The count includes the name itself, so
// "LayerSetHeight Main 12" has three elements.
bool FontData::HandleCommand(ListDataElement& command) {
    if (command.Size() == 0 || command[0]->IsList()) return Error("Unknown Command");
    const std::wstring& name = static_cast<const SingleDataElement*>(command[0])->mValue;
    const size_t count = command.Size();

    // Commands on one layer: the element count, then the work on the layer.
    using LayerWork = std::function<bool(FontLayer&)>;
    // Checks the count first, then resolves element 1 as a layer, and only then runs the command's
    // work on it.
    auto onLayer = [&](size_t expected, const LayerWork& work) -> bool {
        if (count != expected) return Error(kBadCount);
        FontLayer* layer = GetLayer(*command[1]);
        if (layer == nullptr) return Error(kBadType);
        return work(*layer);
    };
    // Sets the layer's int32 field chosen by the member pointer from element 2; every LayerSet
    // command below that only takes one integer goes through here.
    auto layerInt = [&](int32_t FontLayer::*field) {
        return onLayer(3, [&](FontLayer& layer) {
            int32_t value = 0;
            if (!DataToInt(*command[2], value)) return Error(kBadType);
            layer.*field = value;
            return true;
        });
    };
    // Two parallel lists: characters, then values read by `read`.
    auto perChar = [&](const std::function<bool(const DataElement&, size_t&)>& size,
                       const std::function<bool(FontLayer&, wchar_t, size_t)>& apply) {
        // The size callback parses element 3 into a vector captured by the caller and reports its
        // length. Both lists are checked before any character is changed.
        return onLayer(4, [&](FontLayer& layer) {
            std::vector<wchar_t> chars;
            size_t values = 0;
            if (!DataToChars(*command[2], chars) || !size(*command[3], values)) return Error(kBadType);
            if (chars.size() != values) return Error(kSizeMismatch);
            for (size_t i = 0; i < chars.size(); ++i)
                if (!apply(layer, chars[i], i)) return false;
            return true;
        });
    };

    if (name == L"Define") {
        if (count != 3) return Error(kBadCount);
        return Define(command);
    }
    if (name == L"CreateHorzSpanRectList") {
        if (count != 4) return Error(kBadCount);
        return CreateHorzSpanRectList(command);
    }
    // The value goes straight into mDefaultPointSize; if the element is not an integer, DataToInt
    // decides what is left there.
    if (name == L"SetDefaultPointSize") {
        if (count != 2) return Error(kBadCount);
        if (!DataToInt(*command[1], mDefaultPointSize)) return Error(kBadType);
        return true;
    }
    if (name == L"SetCharMap") {
        if (count != 3) return Error(kBadCount);
        std::vector<wchar_t> from, to;
        if (!DataToChars(*command[1], from) || !DataToChars(*command[2], to)) return Error(kBadType);
        if (from.size() != to.size()) return Error(kSizeMismatch);
        // Maps each character in the first list to the character at the same index in the second.
        // A repeated character keeps its last mapping, and a later LayerSetCharWidths maps its
        // characters back to themselves.
        for (size_t i = 0; i < from.size(); ++i) mCharMap[from[i]] = to[i];
        return true;
    }
    if (name == L"CreateLayer" || name == L"CreateLayerFrom") {
        const bool copy = name == L"CreateLayerFrom";
        if (count != (copy ? 3u : 2u)) return Error(kBadCount);
        std::wstring layerName;
        if (command[1]->IsList() || !GetStringValue(*command[1], layerName)) return Error(kBadType);
        const FontLayer* source = nullptr;
        // The source is looked up only for CreateLayerFrom; it must already exist.
        if (copy && (source = GetLayer(*command[2])) == nullptr) return Error(kBadType);
        return NewLayer(layerName, source) != nullptr;
    }
    if (name == L"LayerRequireTags" || name == L"LayerExcludeTags") {
        const bool require = name == L"LayerRequireTags";
        return onLayer(3, [&](FontLayer& layer) {
            std::vector<std::wstring> tags;
            if (!GetStringList(*command[2], tags)) return Error(kBadType);
            for (const std::wstring& tag : tags)
                (require ? layer.mRequiredTags : layer.mExcludedTags).push_back(StringToUpper(tag));
            return true;
        });
    }
    if (name == L"LayerPointRange") {
        // Low and high are stored as given; their order is not checked.
        return onLayer(4, [&](FontLayer& layer) {
            int32_t low = 0, high = 0;
            if (!DataToInt(*command[2], low) || !DataToInt(*command[3], high)) return Error(kBadType);
            layer.mMinPointSize = low;
            layer.mMaxPointSize = high;
            return true;
        });
    }
    if (name == L"LayerSetPointSize") return layerInt(&FontLayer::mPointSize);
    if (name == L"LayerSetHeight") return layerInt(&FontLayer::mHeight);
    if (name == L"LayerSetAscent") return layerInt(&FontLayer::mAscent);
    if (name == L"LayerSetAscentPadding") return layerInt(&FontLayer::mAscentPadding);
    if (name == L"LayerSetLineSpacingOffset") return layerInt(&FontLayer::mLineSpacingOffset);
    if (name == L"LayerSetSpacing") return layerInt(&FontLayer::mSpacing);
    if (name == L"LayerSetBaseOrder") return layerInt(&FontLayer::mBaseOrder);
    // The file is resolved relative to the descriptor's directory and fetched through the app's
    // shared images. Without an app no image is found and the command fails. Only a newly created
    // image is palletized, so one already shared is not converted again.
    if (name == L"LayerSetImage") {
        return onLayer(3, [&](FontLayer& layer) {
            std::wstring file;
            if (command[2]->IsList() || !GetStringValue(*command[2], file)) return Error(kBadType);
            const std::string path = ResolvePath(GetFileDir(mPath), WStringToString(file));
            SharedImageRef image;
            bool created = false;
            if (mApp != nullptr) mApp->GetSharedImage(image, path, std::string(), &created);
            if (image.GetImage() == nullptr) return Error("Failed to Load Image");
            if (created) image.GetImage()->Palletize();
            layer.mImage = image;
            return true;
        });
    }
    if (name == L"LayerSetDrawMode") {
        return onLayer(3, [&](FontLayer& layer) {
            int32_t mode = 0;
            // Only draw modes 0 and 1 are accepted.
            if (!DataToInt(*command[2], mode) || (mode != 0 && mode != 1)) return Error(kBadType);
            layer.mDrawMode = mode;
            return true;
        });
    }
    if (name == L"LayerSetColorMult" || name == L"LayerSetColorAdd") {
        const bool mult = name == L"LayerSetColorMult";
        return onLayer(3, [&](FontLayer& layer) {
            Color color;
            if (!DataToColor(*command[2], color)) return Error(kBadType);
            (mult ? layer.mColorMult : layer.mColorAdd) = color;
            return true;
        });
    }
    if (name == L"LayerSetOffset") {
        return onLayer(3, [&](FontLayer& layer) {
            std::vector<int32_t> offset;
            if (!GetIntList(*command[2], offset) || offset.size() != 2) return Error(kBadType);
            layer.mOffsetX = offset[0];
            layer.mOffsetY = offset[1];
            return true;
        });
    }
    // Both lists are read before any change is made. Setting a width also maps the character to
    // itself in mCharMap, which marks it as drawable by this font; orders leave the map alone.
    if (name == L"LayerSetCharWidths" || name == L"LayerSetCharOrders") {
        const bool widths = name == L"LayerSetCharWidths";
        std::vector<int32_t> values;
        return perChar(
            [&](const DataElement& e, size_t& n) {
                if (!GetIntList(e, values)) return false;
                n = values.size();
                return true;
            },
            [&](FontLayer& layer, wchar_t c, size_t i) {
                if (widths) {
                    layer.mChars[c].mWidth = values[i];
                    mCharMap[c] = c;
                } else {
                    layer.mChars[c].mOrder = values[i];
                }
                return true;
            });
    }
    // LayerSetImage must come first, because every rect is checked against the layer's image. The
    // sums are taken in 64 bits so the bound check cannot overflow. Rects are stored as they pass,
    // so on a failure the characters before the bad rect are already changed.
    if (name == L"LayerSetImageMap") {
        std::vector<Rect> rects;
        return onLayer(4, [&](FontLayer& layer) {
            DDImage* image = layer.mImage.GetImage();
            if (image == nullptr) return Error("Layer image not set");
            std::vector<wchar_t> chars;
            if (!DataToChars(*command[2], chars) || !DataToRectList(*command[3], rects)) return Error(kBadType);
            if (chars.size() != rects.size()) return Error(kSizeMismatch);
            for (size_t i = 0; i < chars.size(); ++i) {
                const Rect& r = rects[i];
                if (r.x < 0 || r.y < 0 || r.width < 0 || r.height < 0 ||
                    int64_t(r.x) + r.width > image->GetWidth() || int64_t(r.y) + r.height > image->GetHeight())
                    return Error("Image rectangle out of bounds");
                layer.mChars[chars[i]].mImageRect = r;
            }
            // The default height is the greatest rect height plus y offset over every character in
            // the layer, capped at INT32_MAX. A 20-high rect with offset -2 counts as 18. Offsets
            // set after this command do not update it, so LayerSetCharOffsets must come first for
            // its offsets to count.
            int64_t height = 0;
            for (const auto& [c, data] : layer.mChars)
                height = std::max<int64_t>(height, int64_t(data.mImageRect.height) + data.mOffsetY);
            layer.mDefaultHeight = static_cast<int32_t>(std::min<int64_t>(height, INT32_MAX));
            return true;
        });
    }
    if (name == L"LayerSetCharOffsets") {
        std::vector<std::vector<int32_t>> offsets;
        return perChar(
            [&](const DataElement& e, size_t& n) {
                ListDataElement list;
                if (!GetList(e, list)) return false;
                offsets.clear();
                for (const DataElement* child : list.mChildren) {
                    std::vector<int32_t> pair;
                    if (!GetIntList(*child, pair) || pair.size() != 2) return false;
                    offsets.push_back(pair);
                }
                n = offsets.size();
                return true;
            },
            [&](FontLayer& layer, wchar_t c, size_t i) {
                layer.mChars[c].mOffsetX = offsets[i][0];
                layer.mChars[c].mOffsetY = offsets[i][1];
                return true;
            });
    }
    // Each pair is a two-character string. The value is stored in the table of its first
    // character, under its second character. All pairs are checked for length before the counts
    // are compared.
    if (name == L"LayerSetKerningPairs") {
        return onLayer(4, [&](FontLayer& layer) {
            std::vector<std::wstring> pairs;
            std::vector<int32_t> values;
            if (!GetStringList(*command[2], pairs) || !GetIntList(*command[3], values)) return Error(kBadType);
            for (const std::wstring& pair : pairs)
                if (pair.size() != 2) return Error(kBadType);
            if (pairs.size() != values.size()) return Error(kSizeMismatch);
            for (size_t i = 0; i < pairs.size(); ++i) layer.mChars[pairs[i][0]].mKerning[pairs[i][1]] = values[i];
            return true;
        });
    }
    return Error("Unknown Command");
}

// ---------------------------------------------------------------- width tables

namespace {

// Space plus tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); }

// What "%d" reads: blanks, an optional sign and digits (clamped).
bool ReadInt(const std::wstring& text, size_t& pos, int32_t& out) {
    size_t p = pos;
    while (p < text.size() && IsBlank(text[p])) ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == L'-' || text[p] == L'+')) negative = text[p++] == L'-';
    if (p >= text.size() || text[p] < L'0' || text[p] > L'9') return false;
    int64_t value = 0;
    for (; p < text.size() && text[p] >= L'0' && text[p] <= L'9'; ++p)
        value = std::min<int64_t>(value * 10 + (text[p] - L'0'), int64_t(INT32_MAX) + 1);
    value = negative ? -value : std::min<int64_t>(value, INT32_MAX);
    out = static_cast<int32_t>(value);
    // pos only moves on success; a sign with no digit after it fails and leaves pos untouched.
    pos = p;
    return true;
}

}  // namespace

// The table starts with the space's width and the ascent, then pairs of a character and its width.
// Characters take consecutive slices of the strip from x 0: "4 10 a3 b5" puts a at x 0 with width
// 3 and b at x 3 with width 5. The space gets a width but no slice.
bool FontData::LoadWidthTable(Image* image, const std::string& path) {
    if (mLoaded) return false;
    mLayers.emplace_back(this);
    FontLayer* layer = &mLayers.back();
    // The single layer has the empty name; the emplace fails, and the load with it, only if a
    // layer with that name already exists.
    if (!mLayerMap.emplace(std::wstring(), layer).second) return false;
    // Null when image is null or is not a DDImage. The height still comes from image, and is 0
    // only when there is no image.
    layer->mImage = dynamic_cast<DDImage*>(image);  // the strip is a display image
    const int32_t height = image != nullptr ? image->GetHeight() : 0;
    layer->mDefaultHeight = height;
    layer->mAscent = height;

    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    mPath = path;
    std::string bytes;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0;) bytes.append(buffer, n);
    std::fclose(file);

    // The table is UTF-8 text: a character is one code point, however many
    // bytes it takes. A table that cannot be read to its end (bytes that are
    // not UTF-8, a character without its width, no header) is not loaded,
    // rather than loaded with the characters before the fault.
    int32_t badLine = 0;
    const std::wstring text = DecodeUtf8(bytes.data(), bytes.size(), &badLine);
    if (badLine != 0) return false;
    size_t pos = 0;
    int32_t spaceWidth = 0, ascent = 0;
    if (!ReadInt(text, pos, spaceWidth) || !ReadInt(text, pos, ascent)) return false;
    layer->mAscent = ascent;
    layer->mChars[L' '].mWidth = spaceWidth;
    mCharMap[L' '] = L' ';
    int64_t x = 0;
    for (;;) {
        while (pos < text.size() && IsBlank(text[pos])) ++pos;
        if (pos >= text.size()) break;
        // The character is taken right after any blanks, so a blank cannot be given a width here,
        // but a digit can: in "1 5", 1 has width 5.
        const wchar_t c = text[pos++];
        int32_t width = 0;
        if (!ReadInt(text, pos, width)) return false;
        CharData& data = layer->mChars[c];
        // x is the 64-bit running sum; it is held to int32's range only when stored in the rect.
        data.mImageRect = Rect(static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)), 0, width, height);
        data.mWidth = width;
        mCharMap[c] = c;
        x += width;
    }
    // Letters without a width of their own use the other case.
    auto width = [&](wchar_t c) {
        auto it = layer->mChars.find(c);
        return it == layer->mChars.end() ? 0 : it->second.mWidth;
    };
    // A width of 0 counts as no width. The offset of 32 between ASCII cases maps, say, A to a when
    // only a was given a width.
    for (wchar_t c = L'A'; c <= L'Z'; ++c)
        if (width(c) == 0 && width(c + 32) != 0) mCharMap[c] = c + 32;
    for (wchar_t c = L'a'; c <= L'z'; ++c)
        if (width(c) == 0 && width(c - 32) != 0) mCharMap[c] = c - 32;
    // mLoaded is set only after the whole table has been read, so each early false above leaves
    // the font unloaded.
    mLoaded = true;
    return true;
}

} // namespace Kite
