// XMLWriter: writes elements and attributes as UTF-8 XML, indented by tabs,
// straight to the disk (never into an archive). A failed write or close is
// an error like any other: the call and CloseFile return false.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>

namespace Kite {

// True when every character is a digit, an ASCII letter or '_'.
bool IsValidXMLName(const std::wstring& name);

class XMLWriter {
public:
    XMLWriter() = default;
    virtual ~XMLWriter();
    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    bool OpenFile(const std::string& name);
    // Writes into memory instead; after CloseFile, TakeText gives the bytes a
    // file would have received (its callers store them themselves).
    bool OpenMemory();
    std::string TakeText();
    bool HasError() const { return mHasError; }
    const std::wstring& GetErrorText() const { return mErrorText; }
    const std::string& GetFileName() const { return mFileName; }
    void SetError(const std::wstring& text);

    bool StartElement(const std::wstring& name);
    bool WriteAttribute(const std::wstring& name, const std::wstring& value);
    bool WriteIntAttribute(const std::wstring& name, int32_t value);
    bool WriteFloatAttribute(const std::wstring& name, float value);
    bool StopElement();
    bool CloseFile();
    void AddWarning(const std::wstring& text);

private:
    bool CheckFileOpen();
    void SetWriteError(int error);
    bool WriteUtf8(const std::wstring& text);
    void WriteTabs(size_t count);
    void WritePendingComments();

    std::string mFileName;
    std::wstring mErrorText;
    FILE* mFile = nullptr;
    bool mToMemory = false;  // writing into mText
    std::string mText;       // what the last memory writing received
    bool mHasError = false;
    bool mStartTagOpen = false;
    bool mWriteFailed = false; // since the last open
    std::deque<std::wstring> mOpenElements;
    std::deque<std::wstring> mPendingComments;
};

} // namespace Kite
