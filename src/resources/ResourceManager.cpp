// ResourceManager: reading the resource manifest into records, and the
// manager's error text.
#include "resources/ResourceManager.h"

#include <climits>
#include <cwchar>
#include <cwctype>

#include "resources/XMLParser.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Optional white space, an optional sign and decimal digits; 0 without
// digits. Values beyond the int32 range stop at its ends.
int32_t LeadingInt(const std::wstring& text, size_t pos = 0) {
    while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
    // The sign is read here and applied only after the digits, so the digit loop works on a
    // non-negative magnitude.
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    int64_t value = 0;
    for (; pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9'; ++pos) {
        value = value * 10 + (text[pos] - L'0');
        // The magnitude is capped at INT32_MAX + 1 (2147483648) so that long digit runs cannot
        // overflow int64, and so that "-2147483648" still yields exactly INT32_MIN after negation.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    // Only the positive side needs this second clamp: "99999999999" stops at 2147483648 in the
    // loop and becomes 2147483647 here, while "-99999999999" becomes -2147483648.
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

// "%d": a leading integer that must have digits; false leaves out unchanged.
bool ScanInt(const std::wstring& text, int32_t& out) {
    // A digit must follow the optional sign before LeadingInt is called, because LeadingInt
    // returns 0 for "abc" or "-" just as it does for "0". The scan starts again from pos, so
    // LeadingInt reads the sign itself.
    size_t pos = 0;
    while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
    size_t digits = pos;
    if (digits < text.size() && (text[digits] == L'+' || text[digits] == L'-')) ++digits;
    if (digits >= text.size() || text[digits] < L'0' || text[digits] > L'9') return false;
    out = LeadingInt(text, pos);
    return true;
}

// "%x": hexadecimal digits, an optional "0x" first; the value wraps at 32 bits.
bool ScanHex(const std::wstring& text, uint32_t& out) {
    // An optional sign comes first, then "0x", which is skipped only when a hex digit follows it.
    // "0x" alone therefore parses its leading 0 and stops at 'x', giving 0.
    size_t pos = 0;
    while (pos < text.size() && std::iswspace(static_cast<wint_t>(text[pos]))) ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == L'+' || text[pos] == L'-')) negative = text[pos++] == L'-';
    if (pos + 2 < text.size() && text[pos] == L'0' && (text[pos + 1] == L'x' || text[pos + 1] == L'X') &&
        std::iswxdigit(static_cast<wint_t>(text[pos + 2])))
        pos += 2;
    uint32_t value = 0;
    size_t start = pos;
    for (; pos < text.size() && std::iswxdigit(static_cast<wint_t>(text[pos])); ++pos) {
        wchar_t c = text[pos];
        // Letters are lowered so that 'A'-'F' and 'a'-'f' both map to 10-15.
        uint32_t digit = c <= L'9' ? c - L'0' : (std::towlower(static_cast<wint_t>(c)) - L'a' + 10);
        // Unsigned arithmetic wraps, so "1FFFFFFFF" keeps only its low 32 bits, 0xFFFFFFFF.
        value = value * 16 + digit;
    }
    if (pos == start) return false;
    // Negation is done in unsigned arithmetic: "-10" gives 0xFFFFFFF0 and "-1" gives 0xFFFFFFFF.
    out = negative ? 0u - value : value;
    return true;
}

// "%lf": false (out unchanged) when no number starts the text.
bool ScanDouble(const std::wstring& text, double& out) {
    // wcstod skips leading white space and stops at the string's terminator; end equal to begin
    // means nothing was converted.
    const wchar_t* begin = text.c_str();
    wchar_t* end = nullptr;
    double value = std::wcstod(begin, &end);
    if (end == begin) return false;
    out = value;
    return true;
}

// The comma-list rule: the leading integer at each position, the position
// moving one past the next comma.
void CommaList(const std::wstring& text, std::vector<int32_t>& out) {
    // At least one value is always pushed, so empty text gives {0}, "100,,50" gives {100,0,50} and
    // "1,2," gives {1,2,0}.
    out.clear();
    size_t pos = 0;
    for (;;) {
        out.push_back(LeadingInt(text, pos));
        size_t comma = text.find(L',', pos);
        if (comma == std::wstring::npos) break;
        pos = comma + 1;
    }
}

std::string Narrow(const XMLItem& item, const wchar_t* name) { return WStringToString(item.GetAttribute(name)); }

}  // namespace

// ---------------------------------------------------------------- records

void ResourceManager::ImageRes::Release() { mImage.Release(); }

// The id goes back to -1 even when no sound service is set, so IsLoaded reports false afterwards
// either way.
void ResourceManager::SoundRes::Release() {
    if (mSoundId >= 0 && mManager != nullptr && mManager->mSounds != nullptr) mManager->mSounds->ReleaseSound(mSoundId);
    mSoundId = -1;
}

// Both pointers are cleared unconditionally, so IsLoaded is false even when no font service could
// delete the font.
void ResourceManager::FontRes::Release() {
    if (mManager != nullptr) {
        if (mFont != nullptr && mManager->mFonts != nullptr) mManager->mFonts->DeleteFont(mFont);
    }
    mFont = nullptr;
    mFontImage = nullptr;
}

// ---------------------------------------------------------------- manager

ResourceManager::ResourceManager(KiteAppBase* app) : mApp(app) {}

// Each record is released before it is deleted, so its loaded objects go back to their services.
// The lists in mGroups hold these same pointers and are not deleted separately.
ResourceManager::~ResourceManager() {
    DeleteResourceMap(mImageMap);
    DeleteResourceMap(mSoundMap);
    DeleteResourceMap(mFontMap);
    delete mParser;
    mParser = nullptr;
    mCurrentList = nullptr;
}

void ResourceManager::SetServices(ResourceImageServices* images, ResourceFontServices* fonts,
                                  ResourceSoundServices* sounds) {
    mImages = images;
    mFonts = fonts;
    mSounds = sounds;
}

// The map is cleared so that no pointer to a deleted record is left in it.
void ResourceManager::DeleteResourceMap(ResMap& map) {
    for (auto& entry : map) {
        entry.second->Release();
        delete entry.second;
    }
    map.clear();
}

// Only the first error is kept; later calls change nothing. The return is always false, so callers
// can write "return SetError(...)". While a parser exists, its current line and file name are
// appended.
bool ResourceManager::SetError(const std::string& text) {
    if (mHasError) return false;
    mHasError = true;
    mErrorText = text;
    if (mParser != nullptr) {
        if (mParser->GetCurrentLine() > 0) mErrorText += StrFormat(" on Line %d", mParser->GetCurrentLine());
        if (!mParser->GetFileName().empty()) mErrorText += " in File '" + mParser->GetFileName() + "'";
    }
    return false;
}

// ---------------------------------------------------------------- manifest

bool ResourceManager::ParseResourcesFile(const std::string& fileName) {
    // When the file cannot be opened, the error is recorded and parsing still proceeds. Because
    // the first error wins, later messages from ReadManifest do not replace "not found".
    delete mParser;
    mParser = new XMLParser();
    if (!mParser->OpenFile(fileName)) SetError("Resource file not found: " + fileName);
    return ReadManifest();
}

bool ResourceManager::ParseResourcesData(const void* data, size_t size, const std::string& fileName) {
    delete mParser;
    mParser = new XMLParser();
    // The result of OpenMemory is not checked; a failure surfaces through the parser's HasError in
    // ReadManifest.
    mParser->OpenMemory(data, size, fileName);
    return ReadManifest();
}

// Items before the first start tag are skipped, and that first start tag must be ResourceManifest.
// On any other tag the error is recorded, but ParseManifestBody still runs, parsing whatever
// groups follow and deleting the parser; it then returns false.
bool ResourceManager::ReadManifest() {
    XMLItem item;
    while (!mParser->HasError()) {
        if (!mParser->NextItem(item)) {
            if (mParser->HasError()) SetError(WStringToString(mParser->GetErrorText()));
            break;
        }
        if (item.kind != XML_START) continue;
        if (item.value == L"ResourceManifest") return ParseManifestBody();
        break;
    }
    SetError("Expecting ResourceManifest tag");
    return ParseManifestBody();
}

bool ResourceManager::ParseManifestBody() {
    // Without a parser, it just reports the current error state.
    if (mParser == nullptr) return !mHasError;
    XMLItem item;
    if (!mParser->HasError()) {
        while (mParser->NextItem(item)) {
            if (item.kind == XML_START) {
                if (item.value == L"Resources") {
                    mCurrentGroup = Narrow(item, L"id");
                    // operator[] creates the group's list on first use, so two Resources sections
                    // with the same id append to one list. An empty id also gets a list here,
                    // before the check below rejects it.
                    mCurrentList = &mGroups[mCurrentGroup];
                    if (mCurrentGroup.empty()) {
                        SetError("No id specified.");
                        break;
                    }
                    if (!ParseGroupBody()) break;
                } else {
                    SetError("Invalid Section '" + WStringToString(item.value) + "'");
                    break;
                }
            } else if (item.kind == XML_TEXT) {
                SetError("Element Not Expected '" + WStringToString(item.value) + "'");
                break;
            }
        }
    }
    // End tags at this level fall through, so the loop above runs to the end of the input. Parser
    // errors are translated here unless a manager error came first.
    if (mParser->HasError()) SetError(WStringToString(mParser->GetErrorText()));
    // The parser is deleted on every path, and mCurrentList is cleared because it points into
    // mGroups for the last group read.
    delete mParser;
    mParser = nullptr;
    mCurrentList = nullptr;
    return !mHasError;
}

// Each child must be a leaf element: its start tag is parsed, and the very next item must be its
// end tag. Returns true at the group's closing tag, and false on an error or when the input ends
// first.
bool ResourceManager::ParseGroupBody() {
    XMLItem item;
    while (mParser->NextItem(item)) {
        if (item.kind == XML_START) {
            bool ok;
            if (item.value == L"Image")
                ok = ParseImage(item);
            else if (item.value == L"Sound")
                ok = ParseSound(item);
            else if (item.value == L"Font")
                ok = ParseFont(item);
            else if (item.value == L"SetDefaults")
                ok = ParseSetDefaults(item);
            else
                return SetError("Invalid Section '" + WStringToString(item.value) + "'");
            // A false ok means an error is already recorded; a failed NextItem means the input
            // ended.
            if (!ok || !mParser->NextItem(item)) return false;
            if (item.kind != XML_END) return SetError("Unexpected element found.");
        } else if (item.kind == XML_TEXT) {
            return SetError("Element Not Expected '" + WStringToString(item.value) + "'");
        } else if (item.kind == XML_END) {
            return true;
        }
    }
    return false;
}

// Paths starting with '!' are kept verbatim, without the default path. With SetDefaults
// path="images" and idprefix="IMG_", an Image with path="bg.png" and id="BG" gets mPath
// "images/bg.png" and mId "IMG_BG".
bool ResourceManager::ParseCommonAttributes(const XMLItem& item, BaseRes* record, ResMap& map) {
    record->mFromProgram = false;
    record->mManager = this;
    std::string path = Narrow(item, L"path");
    if (path.empty()) return SetError("No path specified.");
    if (path[0] == '!') {
        record->mPath = path;
        record->mFromProgram = path == "!program";
    } else {
        record->mPath = mDefaultPath + path;
    }
    if (item.HasAttribute(L"id"))
        record->mId = mDefaultIdPrefix + Narrow(item, L"id");
    else
        record->mId = mDefaultIdPrefix + GetFileBaseName(record->mPath);
    record->mGroup = mCurrentGroup;
    // Each kind has its own map, so an image and a sound may share an id. On a duplicate the
    // record is not inserted, and the caller deletes it.
    if (!map.emplace(record->mId, record).second) return SetError("Resource already defined.");
    if (mCurrentList != nullptr) mCurrentList->push_back(record);
    return true;
}

bool ResourceManager::ParseSound(const XMLItem& item) {
    auto* record = new SoundRes();
    if (!ParseCommonAttributes(item, record, mSoundMap)) {
        delete record;
        return false;
    }
    // Unparsable values leave the defaults (-1.0 and 0), since the scanners leave out unchanged on
    // failure.
    if (item.HasAttribute(L"volume")) ScanDouble(item.GetAttribute(L"volume"), record->mVolume);
    if (item.HasAttribute(L"pan")) ScanInt(item.GetAttribute(L"pan"), record->mPan);
    return true;
}

bool ResourceManager::ParseImage(const XMLItem& item) {
    auto* record = new ImageRes();
    if (!ParseCommonAttributes(item, record, mImageMap)) {
        delete record;
        return false;
    }
    ResourceImageSettings& s = record->mSettings;
    // These flags depend only on whether the attribute is present; its value is ignored.
    if (item.HasAttribute(L"nopal")) s.palettize = false;
    if (item.HasAttribute(L"a4r4g4b4")) s.a4r4g4b4 = true;
    if (item.HasAttribute(L"ddsurface")) s.ddsurface = true;
    if (item.HasAttribute(L"a8r8g8b8")) s.a8r8g8b8 = true;
    if (item.HasAttribute(L"minsubdivide")) s.minsubdivide = true;
    if (item.HasAttribute(L"nobits")) {
        s.nobits = true;
    } else {
        // Without an app, the image counts as not 3D accelerated, so nobits2d decides.
        bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
        s.nobits = is3D ? item.HasAttribute(L"nobits3d") : item.HasAttribute(L"nobits2d");
    }
    // Alpha paths get the default path prefix. An unparsable alphacolor leaves 0xFFFFFF.
    if (item.HasAttribute(L"alphaimage")) record->mAlphaImagePath = mDefaultPath + Narrow(item, L"alphaimage");
    if (item.HasAttribute(L"alphacolor")) ScanHex(item.GetAttribute(L"alphacolor"), record->mAlphaColor);
    if (item.HasAttribute(L"variant")) record->mVariant = Narrow(item, L"variant");
    if (item.HasAttribute(L"alphagrid")) record->mAlphaGridPath = mDefaultPath + Narrow(item, L"alphagrid");
    // Non-numeric rows or cols yield 0 through LeadingInt.
    if (item.HasAttribute(L"rows")) s.rows = LeadingInt(item.GetAttribute(L"rows"));
    if (item.HasAttribute(L"cols")) s.cols = LeadingInt(item.GetAttribute(L"cols"));
    if (item.HasAttribute(L"anim")) {
        // The comparison ignores case. An unknown value is rejected after the record is already
        // registered in the map and group list.
        std::wstring anim = StringToLower(item.GetAttribute(L"anim"));
        if (anim == L"none")
            s.animType = 0;
        else if (anim == L"once")
            s.animType = 1;
        else if (anim == L"pingpong")
            s.animType = 2;
        else if (anim == L"loop")
            s.animType = 3;
        else
            return SetError("Invalid animation type.");
    }
    // Timing is read only when animType is non-zero after the lines above. A missing framedelay
    // keeps its current value, while missing begin and end delays are reset to 0.
    if (s.animType != 0) {
        if (item.HasAttribute(L"framedelay")) s.frameDelay = LeadingInt(item.GetAttribute(L"framedelay"));
        s.beginDelay = item.HasAttribute(L"begindelay") ? LeadingInt(item.GetAttribute(L"begindelay")) : 0;
        s.endDelay = item.HasAttribute(L"enddelay") ? LeadingInt(item.GetAttribute(L"enddelay")) : 0;
        if (item.HasAttribute(L"perframedelay")) CommaList(item.GetAttribute(L"perframedelay"), s.perFrameDelay);
        if (item.HasAttribute(L"framemap")) CommaList(item.GetAttribute(L"framemap"), s.frameMap);
    }
    return true;
}

bool ResourceManager::ParseFont(const XMLItem& item) {
    auto* record = new FontRes();
    if (!ParseCommonAttributes(item, record, mFontMap)) {
        delete record;
        return false;
    }
    if (item.HasAttribute(L"image")) record->mImagePath = Narrow(item, L"image");
    if (item.HasAttribute(L"tags")) record->mTags = Narrow(item, L"tags");
    // compare is also safe for paths shorter than five characters. "!sys:Sans" becomes "Sans", and
    // a missing or non-numeric size yields 0, which is rejected.
    if (record->mPath.compare(0, 5, "!sys:") == 0) {
        record->mSysFont = true;
        record->mPath = record->mPath.substr(5);
        int32_t size = item.HasAttribute(L"size") ? LeadingInt(item.GetAttribute(L"size")) : 0;
        if (size < 1) return SetError("SysFont needs point size");
        record->mPointSize = size;
        record->mBold = item.HasAttribute(L"bold");
        record->mItalic = item.HasAttribute(L"italic");
        record->mShadow = item.HasAttribute(L"shadow");
        record->mUnderline = item.HasAttribute(L"underline");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(const XMLItem& item) {
    // The defaults persist for all later groups until another SetDefaults changes them. The path
    // always ends with a single '/' appended after the trailing slash is removed; the id prefix
    // gets no separator.
    if (item.HasAttribute(L"path")) mDefaultPath = RemoveTrailingSlash(Narrow(item, L"path")) + "/";
    if (item.HasAttribute(L"idprefix")) mDefaultIdPrefix = RemoveTrailingSlash(Narrow(item, L"idprefix"));
    return true;
}

} // namespace Kite
