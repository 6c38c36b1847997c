// Shared pieces of the campaign's table readers.
#include "campaign/TableReading.h"

#include <cstdio>

#include "util/Common.h"

namespace Kite {

// The callback declines every element, so nested content is only counted for depth and the walk
// stops at this element's own end tag.
void SkipElementContent(XMLParser& parser, XMLItem& item) {
  ReadElementContent(parser, item, [](XMLItem&) { return false; });
}

std::string NarrowBytes(const std::wstring& text) {
  std::string bytes;
  bytes.reserve(text.size());
  // Only the low eight bits of each character are kept. This matches the single-byte encoding the
  // readers force, where every character stands for one byte of the file.
  for (wchar_t c : text) bytes.push_back(static_cast<char>(static_cast<unsigned char>(c)));
  return bytes;
}

void ReportTableError(const XMLParser& parser, const char* table) {
  std::fprintf(stderr, "%s:%d: %s; the %s is not used\n", EchoText(parser.GetFileName()).c_str(),
               static_cast<int>(parser.GetCurrentLine()), WStringToString(parser.GetErrorText()).c_str(), table);
}

// The file name goes through EchoText before printing, in the same way as ReportTableError.
void ReportTableFault(const std::string& file, const std::string& why, const std::string& outcome) {
  std::fprintf(stderr, "%s: %s; %s\n", EchoText(file).c_str(), why.c_str(), outcome.c_str());
}

}  // namespace Kite
