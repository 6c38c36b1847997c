// Reading the campaign's XML tables: elements found by name inside their
// parent, attribute texts narrowed byte by byte (the tables are read one byte
// per character), and the message for a table the parser refused.
#pragma once

#include <string>

#include "resources/XMLParser.h"

namespace Kite {

// Offers every start element inside the element just read (up to its end
// tag) to onStart, which returns true when it has read that element's content
// itself (through its end tag); the content of the others is offered too.
template <class OnStart>
void ReadElementContent(XMLParser& parser, XMLItem& item, OnStart&& onStart) {
  int depth = 0;
  while (parser.NextItem(item)) {
    if (item.kind == XML_START) {
      if (!onStart(item)) ++depth;
    } else if (item.kind == XML_END) {
      if (depth == 0) return;
      --depth;
    }
  }
}

// Passes over the content of the element just read.
void SkipElementContent(XMLParser& parser, XMLItem& item);

// A text of single-byte characters as the bytes they came from.
std::string NarrowBytes(const std::wstring& text);

// Says on standard error that the parser stopped on the table, with the
// file, line and reason.
void ReportTableError(const XMLParser& parser, const char* table);
// Says on standard error what is wrong with a table file as a whole (it
// cannot be opened, it holds nothing) and what follows: "<file>: <why>;
// <outcome>".
void ReportTableFault(const std::string& file, const std::string& why, const std::string& outcome);

}  // namespace Kite
