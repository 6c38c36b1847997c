#include "game/level/GameLevel.h"

#include "resources/XMLParser.h"
#include "util/Common.h"

namespace Kite {

bool GameLevel::ReadLevel(XMLParser& parser, XMLItem& item) {
  if (parser.HasError() || item.value != L"level") return false;
  // The attribute map is ordered by name, so parameters arrive sorted.
  for (const auto& [name, value] : item.attributes) SetParam(WStringToString(name), WStringToString(value));
  while (parser.NextItem(item)) {
    if (item.kind == XML_END && item.value == L"level") break;
    if (item.kind == XML_START) ReadChild(parser, item);
  }
  return true;
}

bool GameLevel::ReadChild(XMLParser&, XMLItem&) { return false; }

void GameLevel::SetParam(const std::string&, const std::string&) {}

void GameLevel::ReadItems(XMLParser& parser) {
  XMLItem item;
  while (parser.NextItem(item)) {
    if (item.kind == XML_START) ReadLevel(parser, item);
  }
}

bool GameLevel::Load(const std::string& path) {
  Reset();
  mPath = path;
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenFile(path)) return false;
  ReadItems(parser);
  return true;
}

bool GameLevel::LoadFromMemory(const void* data, size_t size, const std::string& name) {
  Reset();
  mPath = name;
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
  if (!parser.OpenMemory(data, size, name)) return false;
  ReadItems(parser);
  return true;
}

}  // namespace Kite
