/*
 * Fills a Mach3Level from a level file. SetParam takes the flat parameters by name, and ReadChild
 * offers each child item to four section readers. A reader that recognises its section start pulls
 * items from the parser up to that section's end. Entries whose numeric attributes do not parse
 * are skipped rather than stored, while bad scalar parameters fall back to 0, to a default, or to
 * a clamped value.
 */
#include "game/board/Mach3Level.h"

#include <cstdio>

#include "resources/XMLParser.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

void Mach3Level::Reset() {
  mGameType = -1;
  mMapName.clear();
  mColorCount = 1;
  mElements.clear();
  mTask.clear();
  mEmitterList.Clear();
  mEmitterPeriod = 0;
  mActivityList.Clear();
}

void Mach3Level::SetParam(const std::string& name, const std::string& value) {
  if (name == "map_name") {
    mMapName = value;
    return;
  }
  int32_t number = 0;
  StringToInt(value, &number);  // a value that does not parse stores 0
  // Names other than those listed here are ignored.
  if (name == "game_type") {
    mGameType = number;
  } else if (name == "cell_type") {
    mCellType = number;
  } else if (name == "resource") {
    mResource = number;
  } else if (name == "color_count") {
    // The refill draws kinds 0 .. count - 1, and plain colours end at 14.
    if (number < 1 || number > kMaxColorCount) {
      // Example: "0" gives 1 and "20" gives 15. A message naming the file and the raw value goes
      // to stderr.
      const int32_t clamped = number < 1 ? 1 : kMaxColorCount;
      std::fprintf(stderr, "%s: color_count \"%s\" is not a number from 1 to %d; using %d\n",
                   EchoText(GetPath()).c_str(), EchoText(value).c_str(), kMaxColorCount, clamped);
      number = clamped;
    }
    mColorCount = number;
  }
}

bool Mach3Level::ReadChild(XMLParser& parser, XMLItem& item) {
  // Each reader does nothing unless the item starts its own section; after a
  // section the item is that section's end and the later readers pass.
  ReadTask(parser, item);
  ReadElements(parser, item);
  ReadEmitter(parser, item);
  ReadActivityBar(parser, item);
  // The result is always true, even when a reader stopped on a parse error; the error stays
  // visible through parser.HasError().
  return true;
}

bool Mach3Level::ReadTask(XMLParser& parser, XMLItem& item) {
  if (parser.HasError() || item.kind != XML_START || item.value != L"task") return false;
  // The loop ends at the closing task item or when the parser has no more items.
  while (parser.NextItem(item)) {
    if (item.kind == XML_END && item.value == L"task") break;
    if (item.kind != XML_START || item.value != L"item") continue;
    int32_t id = 0;
    int32_t count = 0;
    // An item whose id or count is not a whole number is skipped.
    if (!WStringToInt(item.GetAttribute(L"id"), &id) || !WStringToInt(item.GetAttribute(L"count"), &count)) continue;
    ItemMapSet(mTask, id, count);
  }
  return !parser.HasError();
}

bool Mach3Level::ReadElements(XMLParser& parser, XMLItem& item) {
  if (parser.HasError() || item.kind != XML_START || item.value != L"elements") return false;
  while (parser.NextItem(item)) {
    if (item.kind == XML_END && item.value == L"elements") break;
    if (item.kind != XML_START) continue;
    // A start item of another name ends the section early and stays in item. ReadChild then offers
    // it to the readers after this one.
    if (item.value != L"element") break;
    int32_t id = 0;
    if (!WStringToInt(item.GetAttribute(L"id"), &id)) continue;
    mElements.emplace(id, WStringToString(item.GetAttribute(L"image")));  // the first image stays
  }
  return !parser.HasError();
}

bool Mach3Level::ReadWeightedElements(XMLParser& parser, XMLItem& item, const wchar_t* section, WeightedList& list) {
  while (parser.NextItem(item)) {
    if (item.kind == XML_END && item.value == section) break;
    if (item.kind != XML_START) continue;
    if (item.value != L"element") break;
    int32_t id = 0;
    int32_t probability = 0;
    if (!WStringToInt(item.GetAttribute(L"id"), &id) || !WStringToInt(item.GetAttribute(L"prob"), &probability)) continue;
    // Records are appended in file order, which is the order PickWeightedAt scans them.
    list.Append(probability, id);
  }
  return !parser.HasError();
}

bool Mach3Level::ReadEmitter(XMLParser& parser, XMLItem& item) {
  if (parser.HasError() || item.kind != XML_START || item.value != L"emitter") return false;
  int32_t period = 0;
  // A missing or non-numeric period gives kNoPeriod. Records are appended to mEmitterList without
  // clearing it, so a second emitter section adds to the first.
  mEmitterPeriod = WStringToInt(item.GetAttribute(L"period"), &period) ? period : kNoPeriod;
  return ReadWeightedElements(parser, item, L"emitter", mEmitterList);
}

bool Mach3Level::ReadActivityBar(XMLParser& parser, XMLItem& item) {
  if (parser.HasError() || item.kind != XML_START || item.value != L"activity_bar") return false;
  float speed = 0.0f;
  // Each speed falls back to kDefaultSpeed on its own when its attribute is missing or does not
  // parse.
  mDownSpeed = ParseFloatW(item.GetAttribute(L"down_speed"), &speed) ? speed : kDefaultSpeed;
  mUpSpeed = ParseFloatW(item.GetAttribute(L"up_speed"), &speed) ? speed : kDefaultSpeed;
  return ReadWeightedElements(parser, item, L"activity_bar", mActivityList);
}

}  // namespace Kite
