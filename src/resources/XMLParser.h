// XMLParser: the pull reader of every XML data file. It reads through the
// file layer, decodes the bytes into wide characters and hands out one item
// per call: a start tag, an end tag, a run of text or a processing
// instruction, with the section path of the enclosing elements.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Kite {

enum XMLItemKind { XML_NONE = 0, XML_START = 1, XML_END = 2, XML_TEXT = 3, XML_INSTRUCTION = 4, XML_COMMENT = 5 };

enum XMLEncoding {
    XML_ENCODING_SINGLE_BYTE = 0,
    XML_ENCODING_UTF8 = 1,
    XML_ENCODING_UTF16_BOM = 2,
    XML_ENCODING_UTF16_LE = 3,
    XML_ENCODING_UTF16_BE = 4
};

using XMLAttributes = std::map<std::wstring, std::wstring>;

class XMLItem {
public:
    XMLItemKind kind = XML_NONE;
    std::wstring section;         // open elements joined by '/' when the item began
    std::wstring value;           // element name, text, or instruction target
    std::wstring text;            // instruction body
    XMLAttributes attributes;     // ordered by name
    std::vector<XMLAttributes::iterator> attributeOrder; // document order

    XMLItem() = default;
    XMLItem(const XMLItem& other) { *this = other; }
    XMLItem& operator=(const XMLItem& other);
    ~XMLItem() = default;

    void Reset();
    bool IsStart() const { return kind == XML_START; }
    bool IsEnd() const { return kind == XML_END; }
    bool IsText() const { return kind == XML_TEXT; }
    bool HasAttribute(const std::wstring& name) const { return attributes.count(name) != 0; }
    // The value of an attribute; empty when it is missing.
    const std::wstring& GetAttribute(const std::wstring& name) const;
};

// Replaces the entity references the data files use: lt amp gt quot apos,
// nbsp (a space), cr (a line feed), #xD and #xA. An unknown reference
// becomes a lone '&'; an '&' without a following ';' stays.
std::wstring XmlDecode(const std::wstring& text);

class XMLParser {
public:
    XMLParser();
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Values 0 to 4 select that reader and keep OpenFile from sniffing.
    void ForceEncoding(int encoding);
    bool OpenFile(const std::string& name);
    // Reads from memory instead of a file (the same detection of encodings).
    bool OpenMemory(const void* data, size_t size, const std::string& name = std::string());

    // An item passed again, its section untouched, has only the changed tail
    // of its section rewritten.
    bool NextItem(XMLItem& item);

    bool HasError() const { return mHasError; }
    const std::wstring& GetErrorText() const { return mErrorText; }
    int32_t GetCurrentLine() const { return mLine; }
    const std::string& GetFileName() const { return mFileName; }
    void SetError(const std::wstring& text);
    // Stores name = value; false when the name was there already (its value
    // is replaced). Every name but "/" is appended to the document order.
    bool AddAttribute(XMLItem& item, const std::wstring& name, const std::wstring& value);

private:
    enum ReadResult { READ_OK, READ_END, READ_BAD };
    ReadResult ReadChar(wchar_t& c);
    ReadResult ReadSingleByte(wchar_t& c);
    ReadResult ReadUtf8(wchar_t& c);
    ReadResult ReadUtf16(wchar_t& c, bool bomDriven, bool bigEndian);
    bool ReadUnit16(uint16_t& unit, bool bigEndian);
    void SelectReader(const unsigned char* data, size_t size);
    void ResetState();
    void GiveSection(XMLItem& item);
    // Keeps the attributes of an item about to be reset for the next items,
    // so that a table of thousands of alike elements does not allocate and
    // free every attribute's node and texts again.
    void KeepAttributeNodes(XMLItem& item);
    // Ends the innermost open element, which the item names; false (and the
    // error set) when no element is open or its name differs.
    bool CloseSection(const XMLItem& item);
    // Appends the characters that follow in the text being read when they
    // can be taken at once.
    void TakeRun(std::wstring& kept, bool quoted);

    std::string mFileName;
    std::wstring mErrorText;
    int32_t mLine = 0;
    bool mHasError = false;
    std::vector<wchar_t> mPushBack;
    // An element closed in its start tag ("<a/>") ends with the next item.
    bool mEndPending = false;
    std::wstring mPendingEndName;
    std::wstring mSection;
    // The item whose section was set last, that section's size and buffer,
    // and the length of the path's prefix unchanged since.
    const XMLItem* mSectionItem = nullptr;
    size_t mSectionSize = 0;
    const wchar_t* mSectionData = nullptr;
    size_t mSectionKept = 0;
    int mEncoding = XML_ENCODING_UTF8;
    bool mForced = false;
    bool mBomPending = true;
    bool mBigEndian = false;
    bool mOpen = false;

    std::wstring mAttrName, mAttrValue; // scratch of NextItem
    std::vector<XMLAttributes::node_type> mSpareAttributes; // see KeepAttributeNodes
    std::string mData; // the whole input
    size_t mPos = 0;
};

} // namespace Kite
