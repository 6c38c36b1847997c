// StringManager: the localised string table, read from
// "properties/strings.csv" (UTF-8, one key TAB text per line, "<br>" for a
// line feed).
#pragma once

#include <map>
#include <string>

#include "util/Singleton.h"

namespace Kite {

class StringManager : public tusm::singleton<StringManager> {
public:
    StringManager() = default;
    ~StringManager() override = default;

    // Adds the file's keys and texts; false only when it cannot be opened.
    bool LoadFile(const std::string& name);
    // Adds the keys and texts of a decoded table text.
    void LoadText(const std::wstring& text);
    void SetString(const std::string& key, const std::wstring& text);
    // The stored text, or the caller's default object itself.
    const std::wstring& GetString(const std::string& key, const std::wstring& defaultText) const;
    // The stored text, or an empty text.
    const std::wstring& GetString(const std::string& key) const;
    bool HasString(const std::string& key) const { return mStrings.count(key) != 0; }
    size_t GetCount() const { return mStrings.size(); }
    // Every key and its text (tools look through them).
    const std::map<std::string, std::wstring>& GetAll() const { return mStrings; }

private:
    std::map<std::string, std::wstring> mStrings;
};

} // namespace Kite
