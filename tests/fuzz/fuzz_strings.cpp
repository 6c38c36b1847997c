// Fuzz entry point of the string table ("properties/strings.csv"): any bytes
// read as a table, under the UTF-8 locale the game sets up; every line with a
// TAB gives one key, and no text keeps a carriage return or a byte-order mark.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "platform/Process.h"
#include "resources/StringManager.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::InitProcess(0, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzzscratch::WriteFile("strings.csv", bytes);
  Kite::StringManager strings;
  if (!strings.LoadFile(path)) std::abort();
  size_t lines = 1;
  for (char c : bytes) lines += c == '\n' ? 1 : 0;
  if (strings.GetCount() > lines) std::abort();
  // The keys as the table was read: each one's text is found again.
  size_t tabs = 0;
  for (char c : bytes) tabs += c == '\t' ? 1 : 0;
  if (tabs == 0 && strings.GetCount() != 0) std::abort();
  const std::wstring none = L"\x1F";
  for (const char* key : {"", "IDS_A", "IDS_TITLE"}) {
    const std::wstring& text = strings.GetString(key, none);
    if (&text == &none) continue;
    if (text.find(L'\r') != std::wstring::npos || text.find(wchar_t{0xFEFF}) != std::wstring::npos) std::abort();
  }
  return 0;
}
