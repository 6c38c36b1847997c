// StringManager: the localised string table, read from
// "properties/strings.csv" (UTF-8, one key TAB text per line, "<br>" for a
// line feed).
#pragma once

#include <map>
#include <mutex>
#include <set>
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
    // The stored text, or the caller's default object itself. Once
    // SayMissingKeys has named the table's file, a key the table lacks is
    // said on standard error (once a key, the empty key aside), since what
    // shows it is left blank.
    const std::wstring& GetString(const std::string& key, const std::wstring& defaultText) const;
    void SayMissingKeys(const std::string& fileName) { mMissingKeysFile = fileName; }
    // The stored text, or an empty text.
    const std::wstring& GetString(const std::string& key) const;
    bool HasString(const std::string& key) const { return mStrings.count(key) != 0; }
    size_t GetCount() const { return mStrings.size(); }
    // Every key and its text (tools look through them).
    const std::map<std::string, std::wstring>& GetAll() const { return mStrings; }

private:
    std::map<std::string, std::wstring> mStrings;
    std::string mMissingKeysFile;
    // The missing keys said so far; texts are looked up on the loading
    // thread too.
    mutable std::mutex mMissingLock;
    mutable std::set<std::string> mMissingSaid;
};

} // namespace Kite
