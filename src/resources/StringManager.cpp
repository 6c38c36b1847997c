/*
 * Keeps the localised texts as a map from key to wide text. LoadFile reads a whole file through
 * the archive layer, decodes it as UTF-8 and hands it to LoadText, which splits it into lines and
 * stores each pair through SetString. GetString answers from the map or returns the caller's
 * default.
 */
#include "resources/StringManager.h"

#include <cstdio>

#include "util/Common.h"
#include "resources/PakInterface.h"

namespace Kite {

bool StringManager::LoadFile(const std::string& name) {
    std::string bytes;
    if (!PakReadWholeFile(name, "rb", bytes)) return false;
    LoadText(DecodeUtf8File(bytes, name));
    return true;
}

void StringManager::LoadText(const std::wstring& text) {
    std::wstring line;
    auto endLine = [&]() {
        // A line is stored only when it holds a tab: the key is what precedes the first tab, the
        // text everything after it; a repeated key keeps the last text. Example:
        // "title\tHi<br>there" stores "Hi\nthere" under "title".
        if (!line.empty()) {
            const size_t tab = line.find(L'\t');
            if (tab != std::wstring::npos) SetString(WStringToString(line.substr(0, tab)), line.substr(tab + 1));
        }
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\n') {
            endLine();
        } else if (c == L'\r' || c == 0xFEFF) {
            continue;
        } else if (c == L'<' && text.compare(i + 1, 3, L"br>") == 0) {
            line.push_back(L'\n');
            i += 3;
        } else {
            line.push_back(c);
        }
    }
    endLine();
}

void StringManager::SetString(const std::string& key, const std::wstring& text) { mStrings[key] = text; }

const std::wstring& StringManager::GetString(const std::string& key, const std::wstring& defaultText) const {
    auto it = mStrings.find(key);
    if (it != mStrings.end()) return it->second;
    if (!mMissingKeysFile.empty() && !key.empty()) {
        std::lock_guard<std::mutex> lock(mMissingLock);
        // insert succeeds only the first time, so each missing key is reported once.
        if (mMissingSaid.insert(key).second)
            std::fprintf(stderr, "%s: the string table has no text for %s\n", mMissingKeysFile.c_str(),
                         EchoText(key).c_str());
    }
    return defaultText;
}

const std::wstring& StringManager::GetString(const std::string& key) const {
    static const std::wstring empty;
    return GetString(key, empty);
}

} // namespace Kite
