/*
 * Reads a level XML file by walking the parser's items. ReadItems offers every start item to
 * ReadLevel, which accepts only "level". ReadLevel passes the level's attributes to SetParam and
 * each start element inside it to ReadChild, up to the matching end. The base hooks do nothing, so
 * derived classes supply the content. Load and LoadFromMemory reset, open and read, then record in
 * mReadFault either a syntax error or a missing level element.
 */
#include "game/level/GameLevel.h"

#include "resources/XMLParser.h"
#include "util/Common.h"

namespace Kite {

bool GameLevel::ReadLevel(XMLParser& parser, XMLItem& item) {
  if (parser.HasError() || item.value != L"level") return false;
  mLevelFound = true;
  // The attribute map is ordered by name, so parameters arrive sorted.
  for (const auto& [name, value] : item.attributes) SetParam(WStringToString(name), WStringToString(value));
  while (parser.NextItem(item)) {
    // Start elements that ReadChild does not consume, nested ones included, are offered here in
    // turn.
    if (item.kind == XML_END && item.value == L"level") break;
    if (item.kind == XML_START) ReadChild(parser, item);
  }
  return true;
}

bool GameLevel::ReadChild(XMLParser&, XMLItem&) { return false; }

void GameLevel::SetParam(const std::string&, const std::string&) {}

void GameLevel::ReadItems(XMLParser& parser) {
  mReadFault.clear();
  mLevelFound = false;
  XMLItem item;
  while (parser.NextItem(item)) {
    // ReadLevel refuses start items that are not "level" and reading goes on, so a level element
    // that comes after other elements is still found.
    if (item.kind == XML_START) ReadLevel(parser, item);
  }
  // A file cut short, also between two elements, is an error of the reader.
  if (parser.HasError()) {
    mReadFault = WStringToString(parser.GetErrorText());
    if (mReadFault.empty()) mReadFault = "syntax error";
    mReadFault = "is not well-formed XML: " + mReadFault + StrFormat(" on line %d", static_cast<int>(parser.GetCurrentLine()));
  }
  else if (!mLevelFound)
    mReadFault = "has no <level> element";
}

bool GameLevel::Load(const std::string& path) {
  Reset();
  mPath = path;
  // Preset so that a failed open leaves this reason; ReadItems clears it once reading starts.
  mReadFault = "cannot be opened";
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenFile(path)) return false;
  ReadItems(parser);
  return true;
}

bool GameLevel::LoadFromMemory(const void* data, size_t size, const std::string& name) {
  Reset();
  mPath = name;
  mReadFault = "cannot be opened";
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenMemory(data, size, name)) return false;
  ReadItems(parser);
  return true;
}

}  // namespace Kite
