/*
 * A pull parser over input held whole in memory, read from the archive or copied from a caller's
 * buffer. Each NextItem call returns one start tag with its attributes, end tag, run of text or
 * processing instruction; comments are read and dropped, and a self-closing element yields its end
 * item on the next call. Characters come through ReadChar in the encoding SelectReader picked from
 * a byte-order mark, unless ForceEncoding fixed one. The open elements are kept in mSection as
 * names joined by '/', checked by each end tag and copied into every item.
 */
#include "resources/XMLParser.h"

#include <algorithm>
#include <cwctype>

#include "util/Common.h"
#include "resources/PakInterface.h"

namespace Kite {

// ------------------------------------------------------------------ XMLItem

XMLItem& XMLItem::operator=(const XMLItem& other) {
    if (this == &other) return *this;
    kind = other.kind;
    section = other.section;
    value = other.value;
    text = other.text;
    attributes = other.attributes;
    // attributeOrder holds iterators into the map, so those of other would point into other's map;
    // each is rebuilt by looking its name up in the map just copied.
    attributeOrder.clear();
    attributeOrder.reserve(other.attributeOrder.size());
    for (const auto& it : other.attributeOrder) attributeOrder.push_back(attributes.find(it->first));
    return *this;
}

// The section is left alone: NextItem hands the path over right after a reset through GiveSection,
// which may keep part of the old text.
void XMLItem::Reset() {
    kind = XML_NONE;
    value.clear();
    text.clear();
    attributes.clear();
    attributeOrder.clear();
}

const std::wstring& XMLItem::GetAttribute(const std::wstring& name) const {
    static const std::wstring empty;
    auto it = attributes.find(name);
    return it == attributes.end() ? empty : it->second;
}

// ------------------------------------------------------------------ XmlDecode

namespace {

// Decodes in place; most texts hold no '&' and are left untouched.
void DecodeInPlace(std::wstring& text) {
    if (text.find(L'&') != std::wstring::npos) text = XmlDecode(text);
}

// White space as iswspace classifies it, without a library call for ASCII.
inline bool IsSpace(wchar_t c) {
    if (c < 0x80) return c == L' ' || (c >= L'\t' && c <= L'\r');
    return std::iswspace(static_cast<wint_t>(c)) != 0;
}

// A character of an element's name that an end tag reads back as itself.
bool ReadsAlikeInEndTag(wchar_t c) { return c > 0x20 && c != L'<' && c != L'>' && c != L'"' && !IsSpace(c); }

} // namespace

// Replaces each "&name;" by one character for lt, amp, gt, quot, apos, nbsp (a plain space), cr
// and #xA (line feed) and #xD (carriage return). Any other name between '&' and the next ';' gives
// a bare '&', so "a&foo;b" becomes "a&b"; an '&' with no ';' after it stays as written.
std::wstring XmlDecode(const std::wstring& text) {
    const size_t amp = text.find(L'&');
    if (amp == std::wstring::npos) return text;
    std::wstring out(text, 0, amp);
    out.reserve(text.size());
    // The first ';' at or after the scan; once there is none, every later '&'
    // is ordinary, so the text is searched once whatever the count of '&'.
    size_t semi = text.find(L';', amp + 1);
    for (size_t i = amp; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c != L'&' || semi == std::wstring::npos) {
            out.push_back(c);
            continue;
        }
        // A ';' found for an earlier '&' may lie behind this one, as the first ';' of "&lt;&gt;"
        // at 3 with the second '&' at 4; the search then resumes past the '&'.
        if (semi <= i) semi = text.find(L';', i + 1);
        if (semi == std::wstring::npos) {
            out.push_back(c);
            continue;
        }
        // For "x&lt;y" the name is "lt", '<' is written and i jumps to the ';', so the loop
        // carries on at 'y'.
        const std::wstring_view name(text.data() + i + 1, semi - i - 1);
        wchar_t r = L'&';
        if (name == L"lt")
            r = L'<';
        else if (name == L"amp")
            r = L'&';
        else if (name == L"gt")
            r = L'>';
        else if (name == L"quot")
            r = L'"';
        else if (name == L"apos")
            r = L'\'';
        else if (name == L"nbsp")
            r = L' ';
        else if (name == L"cr")
            r = L'\n';
        else if (name == L"#xD")
            r = L'\r';
        else if (name == L"#xA")
            r = L'\n';
        out.push_back(r);
        i = semi;
    }
    return out;
}

// ------------------------------------------------------------------ XMLParser

XMLParser::XMLParser() = default;

XMLParser::~XMLParser() = default;

void XMLParser::ForceEncoding(int encoding) {
    // Values outside 0 to 4 are ignored. While forced, SelectReader no longer looks at the
    // byte-order mark of later inputs.
    if (encoding < 0 || encoding > 4) return;
    mEncoding = encoding;
    mForced = true;
}

void XMLParser::SetError(const std::wstring& text) {
    mHasError = true;
    mErrorText = text;
}

bool XMLParser::AddAttribute(XMLItem& item, const std::wstring& name, const std::wstring& value) {
    // lower_bound gives both the test for a name already present and the hint for inserting a new
    // one in place.
    auto it = item.attributes.lower_bound(name);
    const bool inserted = it == item.attributes.end() || it->first != name;
    // A repeated name takes the later value and returns false; the order list still gets it again
    // below.
    if (!inserted) {
        it->second = value;
    } else if (mSpareAttributes.empty()) {
        it = item.attributes.emplace_hint(it, name, value);
    } else {
        XMLAttributes::node_type node = std::move(mSpareAttributes.back());
        mSpareAttributes.pop_back();
        node.key() = name;
        node.mapped() = value;
        it = item.attributes.insert(it, std::move(node));
    }
    // An attribute named "/" stays in the map but out of the order list.
    if (name != L"/") item.attributeOrder.push_back(it);
    return inserted;
}

void XMLParser::KeepAttributeNodes(XMLItem& item) {
    // Enough for the elements of any table; the rest are freed as before.
    constexpr size_t kMostKept = 64;
    // The order list goes first: its iterators would point at nodes taken out of the map.
    item.attributeOrder.clear();
    while (!item.attributes.empty() && mSpareAttributes.size() < kMostKept)
        mSpareAttributes.push_back(item.attributes.extract(item.attributes.begin()));
}

void XMLParser::SelectReader(const unsigned char* data, size_t size) {
    // Either UTF-16 mark selects the reader that works out byte order from the mark itself; the
    // UTF-8 mark selects UTF-8; anything else, unmarked UTF-8 included, is read byte by byte. The
    // marks stay in the data for the readers to skip.
    if (mForced) return;
    mEncoding = XML_ENCODING_SINGLE_BYTE;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        mEncoding = XML_ENCODING_UTF16_BOM;
        return;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) mEncoding = XML_ENCODING_UTF8;
}

void XMLParser::ResetState() {
    // A null mSectionItem makes the next GiveSection copy the whole path.
    mSection.clear();
    mLine = 1;
    mHasError = false;
    mErrorText.clear();
    mBomPending = true;
    mBigEndian = false;
    mPushBack.clear();
    mEndPending = false;
    mPos = 0;
    mOpen = true;
    mSectionItem = nullptr;
}

void XMLParser::GiveSection(XMLItem& item) {
    // The item given last, untouched since: only the path's changed tail is
    // written, so deeply nested documents cost no more than their text.
    if (mSectionItem == &item && item.section.size() == mSectionSize && item.section.data() == mSectionData) {
        item.section.resize(mSectionKept);
        item.section.append(mSection, mSectionKept, std::wstring::npos);
    } else {
        item.section = mSection;
    }
    mSectionItem = &item;
    mSectionSize = item.section.size();
    mSectionData = item.section.data();
    mSectionKept = mSection.size();
}

bool XMLParser::OpenFile(const std::string& name) {
    // mOpen is cleared first so a failed open leaves ReadChar at the end; ResetState, which would
    // clear the error, runs only on success, and an mLine of 0 marks an error with no place in the
    // text.
    mOpen = false;
    if (!PakReadWholeFile(name, "r", mData)) {
        mLine = 0;
        SetError(L"Unable to open file " + StringToWString(name));
        return false;
    }
    SelectReader(reinterpret_cast<const unsigned char*>(mData.data()), mData.size());
    mFileName = name;
    ResetState();
    return true;
}

bool XMLParser::OpenMemory(const void* data, size_t size, const std::string& name) {
    // The bytes are copied, so the caller's buffer is not needed afterwards; the call always
    // succeeds.
    mData.assign(static_cast<const char*>(data), size);
    SelectReader(reinterpret_cast<const unsigned char*>(mData.data()), mData.size());
    mFileName = name;
    ResetState();
    return true;
}

XMLParser::ReadResult XMLParser::ReadSingleByte(wchar_t& c) {
    if (mPos >= mData.size()) return READ_END;
    c = static_cast<unsigned char>(mData[mPos++]);
    return READ_OK;
}

XMLParser::ReadResult XMLParser::ReadUtf8(wchar_t& c) {
    const auto* p = reinterpret_cast<const unsigned char*>(mData.data());
    const size_t n = mData.size();
    // Loops only to skip a byte-order mark. Example: E2 82 AC gives 2, then (2<<6)|2 = 0x82, then
    // (0x82<<6)|0x2C = 0x20AC.
    for (;;) {
        if (mPos >= n) return READ_END;
        const unsigned lead = p[mPos++];
        if (lead < 0x80) {
            c = static_cast<wchar_t>(lead);
            return READ_OK;
        }
        int extra;
        uint32_t value;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
        } else if ((lead & 0xFC) == 0xF8) {
            extra = 4;
            value = lead & 0x03;
        } else {
            return READ_BAD; // continuation byte as lead, or FC and above
        }
        // A sequence cut off by the end moves the position to the end, so the next read ends.
        if (mPos + static_cast<size_t>(extra) > n) {
            mPos = n;
            return READ_BAD;
        }
        const unsigned first = p[mPos];
        for (int i = 0; i < extra; ++i) {
            const unsigned b = p[mPos++];
            if ((b & 0xC0) != 0x80) return READ_BAD;
            value = (value << 6) | (b & 0x3F);
        }
        // Overlong forms are refused: C0 and C1 leads, and E0, F0 or F8 followed by a byte below
        // A0, 90 or 88, values a shorter form could hold.
        if ((extra == 1 && (lead == 0xC0 || lead == 0xC1)) || (extra == 2 && lead == 0xE0 && first < 0xA0) ||
            (extra == 3 && lead == 0xF0 && first < 0x90) || (extra == 4 && lead == 0xF8 && first < 0x88))
            return READ_BAD;
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return READ_BAD;
        // mBomPending is cleared only here, so the first U+FEFF met is dropped wherever it stands
        // and any later one is returned.
        if (value == 0xFEFF && mBomPending) {
            mBomPending = false;
            continue;
        }
        // Code points past Unicode keep their low 16 bits, as 16-bit text would.
        if (value > 0x10FFFF) value &= 0xFFFF;
        c = static_cast<wchar_t>(value);
        return READ_OK;
    }
}

bool XMLParser::ReadUnit16(uint16_t& unit, bool bigEndian) {
    // A lone trailing byte moves the position to the end and counts as no unit.
    if (mPos + 2 > mData.size()) {
        mPos = mData.size();
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(mData.data()) + mPos;
    mPos += 2;
    unit = bigEndian ? static_cast<uint16_t>((p[0] << 8) | p[1]) : static_cast<uint16_t>(p[0] | (p[1] << 8));
    return true;
}

XMLParser::ReadResult XMLParser::ReadUtf16(wchar_t& c, bool bomDriven, bool bigEndian) {
    // The first unit decides byte order: FF FE read as 0xFEFF keeps little-endian, FE FF read as
    // 0xFFFE switches to big-endian, and the mark is consumed. Example: FE FF 00 41 reads 0x4100
    // after the mark, swapped to 0x0041.
    uint16_t u;
    if (bomDriven) {
        // The unit is read little-endian and swapped when the mark said so.
        if (!ReadUnit16(u, false)) return READ_END;
        if (mBomPending) {
            mBomPending = false;
            if (u == 0xFEFF || u == 0xFFFE) {
                mBigEndian = u == 0xFFFE;
                if (!ReadUnit16(u, false)) return READ_END;
            }
        }
        if (mBigEndian) u = static_cast<uint16_t>((u >> 8) | (u << 8));
    } else if (!ReadUnit16(u, bigEndian)) {
        return READ_END;
    }
    // Only D800-DBFF start a pair and only DC00-DFFF end one; a lone half, or a
    // lead at the end of the input, is bad text, never a quiet end.
    if (u >= 0xDC00 && u <= 0xDFFF) return READ_BAD;
    if (u >= 0xD800 && u <= 0xDBFF) {
        uint16_t second;
        if (bomDriven) {
            if (!ReadUnit16(second, false)) return READ_BAD;
            if (mBigEndian) second = static_cast<uint16_t>((second >> 8) | (second << 8));
        } else if (!ReadUnit16(second, bigEndian)) {
            return READ_BAD;
        }
        if (second < 0xDC00 || second > 0xDFFF) return READ_BAD;
        // Example: D83D then DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = static_cast<wchar_t>(0x10000 + ((u & 0x3FF) << 10) + (second & 0x3FF));
        return READ_OK;
    }
    c = static_cast<wchar_t>(u);
    return READ_OK;
}

XMLParser::ReadResult XMLParser::ReadChar(wchar_t& c) {
    if (!mOpen) return READ_END;
    switch (mEncoding) {
    case XML_ENCODING_SINGLE_BYTE:
        return ReadSingleByte(c);
    case XML_ENCODING_UTF8:
        return ReadUtf8(c);
    case XML_ENCODING_UTF16_BOM:
        return ReadUtf16(c, true, false);
    case XML_ENCODING_UTF16_LE:
        return ReadUtf16(c, false, false);
    // Any other value reads big-endian UTF-16 units with no mark.
    default:
        return ReadUtf16(c, false, true);
    }
}

bool XMLParser::CloseSection(const XMLItem& item) {
    // The item's name must equal the path's last name, both still undecoded. Example: path "a/b"
    // with end "b" leaves "a"; end "c" is an error naming both. mSectionKept is lowered so
    // GiveSection rewrites from the cut.
    const size_t slash = mSection.rfind(L'/');
    if (slash == std::wstring::npos && mSection.empty()) {
        SetError(L"Unexpected End");
        return false;
    }
    const size_t from = slash == std::wstring::npos ? 0 : slash + 1;
    if (mSection.compare(from, std::wstring::npos, item.value) != 0) {
        SetError(L"End '" + item.value + L"' Doesn't Match Start '" + mSection.substr(from) + L"'");
        return false;
    }
    mSection.resize(slash == std::wstring::npos ? 0 : slash);
    mSectionKept = std::min(mSectionKept, mSection.size());
    return true;
}

void XMLParser::TakeRun(std::wstring& kept, bool quoted) {
    // Characters that the reader would only append one by one to the same
    // text are taken at once while the bytes are read directly: inside quotes
    // everything up to the closing quote (lines still counted), outside them
    // the printable ASCII characters that neither end a name nor start or
    // end anything else.
    if (mEncoding != XML_ENCODING_SINGLE_BYTE || !mOpen || !mPushBack.empty() || mPos >= mData.size()) return;
    // Only single-byte input with nothing pushed back qualifies: there each byte is one character
    // and the next one is at mPos.
    size_t end = mPos;
    if (quoted) {
        // The closing quote is left for NextItem, which ends the quote on it; with no closing
        // quote the run takes the rest of the data.
        end = mData.find('"', mPos);
        if (end == std::string::npos) end = mData.size();
    } else {
        while (end < mData.size()) {
            const unsigned char b = static_cast<unsigned char>(mData[end]);
            if (b <= 0x20 || b >= 0x7F || b == '"' || b == '<' || b == '>' || b == '=') break;
            ++end;
        }
    }
    const size_t at = kept.size();
    kept.resize(at + (end - mPos));
    wchar_t* out = kept.data() + at;
    for (size_t i = mPos; i < end; ++i) {
        const unsigned char b = static_cast<unsigned char>(mData[i]);
        if (b == '\n') ++mLine;
        *out++ = b;
    }
    mPos = end;
}

namespace {

bool EndsWith(const std::wstring& s, const wchar_t* tail, size_t n) {
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

} // namespace

bool XMLParser::NextItem(XMLItem& item) {
    // After an error the input is not read further.
    if (mHasError) return false;
    for (;;) {
        // Before anything is read, the item gets the path as it stands: for a start tag its
        // parents, for an end tag the path still holding the element it closes.
        KeepAttributeNodes(item);
        item.Reset();
        GiveSection(item);
        // The end of a self-closing element comes from the name stored then, with no input read;
        // the swap empties the stored name.
        if (mEndPending) {
            mEndPending = false;
            item.kind = XML_END;
            item.value.swap(mPendingEndName);
            if (!CloseSection(item)) return false;
            DecodeInPlace(item.value);
            return true;
        }
        // quoteClosed lets an empty quoted value still end its attribute; pendingSpace holds white
        // space until the next ordinary character; inAttributes is set once the element's name
        // ends; inValue after '='.
        bool inQuote = false, quoteClosed = false, pendingSpace = false, inAttributes = false, inValue = false;
        std::wstring& attrName = mAttrName;
        std::wstring& attrValue = mAttrValue;
        attrName.clear();
        attrValue.clear();
        bool finished = false;

        auto storeAttribute = [&] {
            DecodeInPlace(attrName);
            DecodeInPlace(attrValue);
            AddAttribute(item, attrName, attrValue);
            attrName.clear();
            attrValue.clear();
            inValue = false;
        };

        while (!finished) {
            wchar_t c;
            if (!mPushBack.empty()) {
                c = mPushBack.back();
                mPushBack.pop_back();
            } else if (mEncoding == XML_ENCODING_SINGLE_BYTE && mOpen && mPos < mData.size()) {
                c = static_cast<unsigned char>(mData[mPos++]);
            } else {
                const ReadResult r = ReadChar(c);
                // A bad character records "Illegal Character", replaced by "Unexpected End of
                // File" inside an item, unfinished text included. At the plain end, between items
                // with every element closed, false comes with no error.
                if (r != READ_OK) {
                    if (r == READ_BAD) SetError(L"Illegal Character");
                    if (item.kind != XML_NONE) {
                        SetError(L"Unexpected End of File");
                    } else if (!mSection.empty() && !mHasError) {
                        // A file cut short between items: what was read is
                        // not the whole document.
                        const size_t slash = mSection.rfind(L'/');
                        const std::wstring open = slash == std::wstring::npos ? mSection : mSection.substr(slash + 1);
                        SetError(L"Unexpected End of File: '" + open + L"' Not Closed");
                    }
                    return false;
                }
            }
            if (c == L'\n') ++mLine;

            // A comment takes everything until its text ends in "-->", which is cut off; the item
            // is dropped after the loop.
            if (item.kind == XML_COMMENT) {
                item.text.push_back(c);
                if (c == L'>' && EndsWith(item.text, L"-->", 3)) {
                    item.text.resize(item.text.size() - 3);
                    finished = true;
                }
                continue;
            }
            if (item.kind == XML_INSTRUCTION) {
                // The target's name collects until the first white space; from there everything,
                // that space included, goes to the text. Example: "<?xml version="1.0"?>" gives
                // value "xml" and text " version="1.0"".
                std::wstring& target = (!item.text.empty() || IsSpace(c)) ? item.text : item.value;
                target.push_back(c);
                if (c == L'>' && EndsWith(target, L"?>", 2)) {
                    target.resize(target.size() - 2);
                    finished = true;
                }
                continue;
            }

            bool ordinary = false;
            // In tags the quote marks are dropped; in text they are kept, and a '<' between quotes
            // in text stays part of it.
            if (c == L'"') {
                inQuote = !inQuote;
                if (!inQuote) quoteClosed = true;
                if (item.kind == XML_START || item.kind == XML_END) continue;
                ordinary = true;
            } else if (inQuote) {
                ordinary = true;
            } else if (c == L'<') {
                if (item.kind == XML_TEXT) {
                    mPushBack.push_back(L'<');
                    finished = true;
                } else if (item.kind == XML_NONE) {
                    item.kind = XML_START;
                } else {
                    SetError(L"Unexpected '<'");
                    return false;
                }
                continue;
            } else if (c == L'>') {
                if (item.kind == XML_START) {
                    // A closing '/' can be a lone attribute name ("<a />"), the end of the last
                    // value, or the end of the name ("<a/>").
                    quoteClosed = false;
                    bool selfClosing = false;
                    if (attrName == L"/") {
                        selfClosing = true;
                    } else if (!attrName.empty()) {
                        // A value ending in '/' closes the element ("<a b="1"/>",
                        // also "<a b="1/">"); the attribute is stored once,
                        // without the '/', and decoded once.
                        if (!attrValue.empty() && attrValue.back() == L'/') {
                            attrValue.pop_back();
                            selfClosing = true;
                        }
                        storeAttribute();
                    } else if (!item.value.empty() && item.value.back() == L'/') {
                        item.value.pop_back();
                        selfClosing = true;
                    }
                    if (selfClosing) {
                        // The element's end follows, as if "</name>" came next: the
                        // usual name is handed over at once, one that would read
                        // differently as an end tag (a quoted name holding
                        // spaces, controls or brackets) is read again.
                        if (std::all_of(item.value.begin(), item.value.end(), ReadsAlikeInEndTag)) {
                            mEndPending = true;
                            mPendingEndName = item.value;
                        } else {
                            mPushBack.push_back(L'>');
                            for (auto it = item.value.rbegin(); it != item.value.rend(); ++it) mPushBack.push_back(*it);
                            mPushBack.push_back(L'/');
                            mPushBack.push_back(L'<');
                        }
                        attrName.clear();
                    }
                    if (!mSection.empty()) mSection.push_back(L'/');
                    mSection += item.value;
                    finished = true;
                } else if (item.kind == XML_END) {
                    // Example: "<a><b></a>" fails here with "End 'a' Doesn't Match Start 'b'".
                    if (!CloseSection(item)) return false;
                    finished = true;
                } else {
                    SetError(L"Unexpected '>'");
                    return false;
                }
                continue;
            } else if ((c == L'/' || c == L'?') && item.kind == XML_START && item.value.empty()) {
                item.kind = c == L'/' ? XML_END : XML_INSTRUCTION;
                continue;
            } else if (IsSpace(c)) {
                // White space counts only after something was kept, so white space alone between
                // tags yields no item, and in text leading white space is dropped, runs become one
                // space (below) and trailing white space is lost.
                if (!item.value.empty()) pendingSpace = true;
                // A comment begins only where white space follows exactly "!--".
                if (item.kind == XML_START && item.value.size() == 3 && item.value == L"!--") item.kind = XML_COMMENT;
                continue;
            } else if (c <= 0x20) {
                SetError(L"Illegal Character");
                return false;
            } else {
                ordinary = true;
            }

            if (!ordinary) continue;
            if (item.kind == XML_NONE) item.kind = XML_TEXT;
            if (item.kind == XML_START) {
                // After white space, the first ordinary character moves from the name to the
                // attributes; later ones store the attribute in hand, unless it is '=' after a
                // name or the start of a value whose quotes have not closed. Example: "<a x = "1"
                // y="2">" stores x as 1 and y as 2.
                if (pendingSpace) {
                    if (!inAttributes) {
                        inAttributes = true;
                        inValue = false;
                    } else if ((!inValue && c != L'=') || (inValue && (!attrValue.empty() || quoteClosed))) {
                        storeAttribute();
                    }
                    pendingSpace = false;
                }
                std::wstring* kept = nullptr;
                if (!inAttributes) {
                    kept = &item.value;
                } else if (c == L'=' && !inQuote) {
                    inValue = true;
                    quoteClosed = false;
                } else if (inValue) {
                    kept = &attrValue;
                } else {
                    kept = &attrName;
                }
                if (kept != nullptr) {
                    kept->push_back(c);
                    TakeRun(*kept, inQuote);
                }
            } else {
                if (pendingSpace) {
                    item.value.push_back(L' ');
                    pendingSpace = false;
                }
                item.value.push_back(c);
            }
        }

        if (!attrName.empty()) storeAttribute();
        // Decoding happens only now, after mSection took the name as written.
        DecodeInPlace(item.value);
        // Comments are never returned; the loop reads on to the next item.
        if (item.kind == XML_COMMENT) continue;
        return true;
    }
}

} // namespace Kite
