/*
 * Writes XML as a stream of calls: StartElement writes a start tag and leaves it open so
 * WriteAttribute can append to it, and the next StartElement or StopElement ends it with '>' or as
 * an empty element with '/>'. The names of the open elements sit in mOpenElements, which sets the
 * indentation by tabs and lets StopElement write the matching end tag. Every byte passes through
 * WriteUtf8, which encodes the text and sends it to the file or to mText. Warnings wait in
 * mPendingComments and are written as comments at the next start or end of an element. Once an
 * error is set, the element and attribute calls return false without writing.
 */
#include "resources/XMLWriter.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/Paths.h"
#include "util/Common.h"

namespace Kite {

// Only ASCII letters count. An empty name passes because the loop never runs.
bool IsValidXMLName(const std::wstring& name) {
    for (wchar_t c : name) {
        const bool ok = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_';
        if (!ok) return false;
    }
    return true;
}

XMLWriter::~XMLWriter() {
    // A file still open here is closed without checking the result; only CloseFile reports a
    // failed close.
    if (mFile != nullptr) fclose(mFile);
}

void XMLWriter::SetError(const std::wstring& text) {
    mHasError = true;
    mErrorText = text;
}

bool XMLWriter::OpenFile(const std::string& name) {
    // The result of closing an earlier file is dropped. The element stack, the warnings and the
    // write-failure flag start over for the new file.
    if (mFile != nullptr) {
        fclose(mFile);
        mFile = nullptr;
    }
    mToMemory = false;
    mOpenElements.clear();
    mPendingComments.clear();
    mStartTagOpen = false;
    mWriteFailed = false;
    // Binary mode, because WriteUtf8 adds the CR before each LF itself.
    mFile = platform::OpenFile(name, "wb");
    if (mFile == nullptr) {
        SetError(L"Unable to open file " + StringToWString(name));
        return false;
    }
    mFileName = name;
    // The error is cleared only after a successful open, so a failed open leaves the writer in
    // error and every later element call refuses.
    mHasError = false;
    return true;
}

bool XMLWriter::OpenMemory() {
    if (mFile != nullptr) {
        fclose(mFile);
        mFile = nullptr;
    }
    // Always succeeds. Bytes from an earlier memory writing that TakeText did not take are
    // dropped.
    mText.clear();
    mOpenElements.clear();
    mPendingComments.clear();
    mStartTagOpen = false;
    mWriteFailed = false;
    mToMemory = true;
    mFileName.clear();
    mHasError = false;
    return true;
}

// Moves the buffer out rather than copying it.
std::string XMLWriter::TakeText() { return std::move(mText); }

bool XMLWriter::CheckFileOpen() {
    // Either target is enough. Otherwise the error is set, and through mHasError it also blocks
    // later calls.
    if (mFile != nullptr || mToMemory) return true;
    SetError(L"No File Opened for writing");
    return false;
}

void XMLWriter::SetWriteError(int error) {
    // Callers check mWriteFailed first, so the message describes the first failed write since the
    // open.
    mWriteFailed = true;
    SetError(L"Unable to write file " + StringToWString(mFileName) + L": " + StringToWString(std::strerror(error)));
}

// Line feeds reach the disk as CR LF, as from a text-mode stream. A
// character above U+FFFF (or a surrogate pair standing for one) becomes one
// four-byte sequence. The reader refuses surrogate halves encoded on their
// own and U+FFFE/U+FFFF, so those are written as U+FFFD: a file the writer
// made always reads back. A failed write sets the error.
bool XMLWriter::WriteUtf8(const std::wstring& text) {
    std::string out;
    // The 8 extra bytes leave room for a few CRs or multi-byte characters before the string grows.
    out.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t u = static_cast<uint32_t>(text[i]);
        // A high surrogate followed by a low one is joined. For example, D83D DE00 gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600, which is written as four bytes.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
            const auto low = static_cast<uint32_t>(text[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        if (u < 0x80) {
            if (u == '\n') out.push_back('\r');
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u < 0x10000 || u > 0x10FFFF) {
            u &= 0xFFFF;
            if ((u >= 0xD800 && u <= 0xDFFF) || u == 0xFFFE || u == 0xFFFF) u = 0xFFFD;
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (u >> 18)));
            out.push_back(static_cast<char>(0x80 | ((u >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    // Memory output cannot fail.
    if (mToMemory) {
        mText += out;
        return true;
    }
    if (fwrite(out.data(), 1, out.size(), mFile) != out.size()) {
        // The message is built from the errno of the failed fwrite.
        if (!mWriteFailed) SetWriteError(errno);
        return false;
    }
    return true;
}

void XMLWriter::WriteTabs(size_t count) { WriteUtf8(std::wstring(count, L'\t')); }

void XMLWriter::AddWarning(const std::wstring& text) { mPendingComments.push_back(L"WARNING: " + text); }

void XMLWriter::WritePendingComments() {
    // Pops from the back, so queued warnings come out newest first.
    while (!mPendingComments.empty()) {
        WriteUtf8(L"<!--  " + mPendingComments.back() + L" -->\n");
        mPendingComments.pop_back();
    }
}

bool XMLWriter::StartElement(const std::wstring& name) {
    if (!CheckFileOpen() || mHasError) return false;
    // A parent's start tag that is still open gets its '>' first, so the child starts on its own
    // line.
    if (mStartTagOpen) WriteUtf8(L">\n");
    // A bad name only adds a warning; the element is still written.
    if (!IsValidXMLName(name)) AddWarning(name + L" is an Invalid Node Name.");
    WritePendingComments();
    mOpenElements.push_back(name);
    // The depth after the push, minus one, so the root element gets no tabs.
    WriteTabs(mOpenElements.size() - 1);
    WriteUtf8(L"<" + name);
    mStartTagOpen = true;
    // Reports a failed write in any of the steps above.
    return !mHasError;
}

bool XMLWriter::WriteAttribute(const std::wstring& name, const std::wstring& value) {
    if (!CheckFileOpen() || mHasError) return false;
    // Attributes are accepted only between StartElement and the first child or StopElement.
    if (!mStartTagOpen) {
        if (!mOpenElements.empty())
            SetError(L"Attributes Section already closed for " + mOpenElements.back());
        else
            SetError(L"No Element Nodes Open for Writing Attributes.");
        return false;
    }
    if (!IsValidXMLName(name)) AddWarning(name + L" is an invalid Attribute Name.");
    // Apostrophes stay as they are because the value is written between double quotes.
    std::wstring escaped;
    escaped.reserve(value.size());
    for (wchar_t c : value) {
        switch (c) {
        case L'&': escaped += L"&amp;"; break;
        case L'<': escaped += L"&lt;"; break;
        case L'>': escaped += L"&gt;"; break;
        case L'"': escaped += L"&quot;"; break;
        // Written as they stand, a line feed would reach the file as CR LF
        // and read back with a carriage return more.
        case L'\r': escaped += L"&#xD;"; break;
        case L'\n': escaped += L"&#xA;"; break;
        default: escaped.push_back(c);
        }
    }
    return WriteUtf8(L" " + name + L"=\"" + escaped + L"\"");
}

bool XMLWriter::WriteIntAttribute(const std::wstring& name, int32_t value) {
    return WriteAttribute(name, std::to_wstring(value));  // as "%d"
}

bool XMLWriter::WriteFloatAttribute(const std::wstring& name, float value) {
    // "%f" gives six decimals, so 0.5f is written as "0.500000".
    return WriteAttribute(name, StrFormatW(L"%f", static_cast<double>(value)));
}

bool XMLWriter::StopElement() {
    if (!CheckFileOpen() || mHasError) return false;
    if (mOpenElements.empty()) {
        SetError(L"Stop Element Calls do not match StartElement Calls.");
        return false;
    }
    // The name is copied before the pop, because pop_back destroys the stored string.
    const std::wstring name = mOpenElements.back();
    mOpenElements.pop_back();
    // No child since StartElement means the element is written empty. Otherwise the end tag is
    // indented to the element's own depth, which is the stack size after the pop.
    if (mStartTagOpen) {
        WriteUtf8(L"/>\n");
    } else {
        WriteTabs(mOpenElements.size());
        WriteUtf8(L"</" + name + L">\n");
    }
    mStartTagOpen = false;
    // Warnings queued during this element follow its end tag.
    WritePendingComments();
    return !mHasError;
}

bool XMLWriter::CloseFile() {
    // A refused StopElement, for example after an earlier error, leaves the stack unchanged, so
    // the loop must stop there instead of spinning.
    while (!mOpenElements.empty())
        if (!StopElement()) break;
    // In memory mode only write failures make the close fail; errors such as a mismatched
    // StopElement do not.
    if (mToMemory) {
        mToMemory = false;
        return !mWriteFailed;
    }
    if (mFile == nullptr) {
        SetError(L"File not Open");
        return false;
    }
    // Data still buffered meets a full disk only here.
    const bool failedBefore = ferror(mFile) != 0;
    const int closed = fclose(mFile);
    const int error = errno;
    mFile = nullptr;
    // When only ferror showed a failure and fclose succeeded, errno may not describe it, so EIO is
    // reported instead.
    if ((failedBefore || closed != 0) && !mWriteFailed) SetWriteError(failedBefore && closed == 0 ? EIO : error);
    return !mWriteFailed;
}

} // namespace Kite
