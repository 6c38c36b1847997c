/*
 * Turns the player's and the campaign's state into one profile XML document and back. ProfileText
 * writes everything from the Player, GlobalMap, Town, Market and Objective singletons and the
 * app's settings, and SaveProfile hands those bytes to an atomic write. LoadProfile first resets
 * all of that state, then walks the document with Reader, whose depth count lets ReadMap, ReadTown
 * and ReadObjective each consume their element's nested content and hand back at its end tag. Any
 * singleton or gApp that is null is skipped on both paths, and the root's settings attributes are
 * applied last, only once the closing profile tag has been reached without a parser error.
 */
#include "campaign/ProfileFile.h"

#include <cmath>
#include <cstdio>

#include "app/KiteAppBase.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Town.h"
#include "platform/AtomicFile.h"
#include "resources/XMLParser.h"
#include "resources/XMLWriter.h"
#include "util/Common.h"

namespace Kite {

bool ParseProfileInt(const std::wstring& text, int32_t& value) {
  value = 0;
  if (text.empty()) return false;
  bool negative = false, hex = false;
  uint64_t magnitude = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    uint32_t digit;
    // Only the first character may be a sign; a '-' anywhere else fails as a non-digit.
    if (i == 0 && c == L'-') {
      negative = true;
      continue;
    }
    // The 'x' counts only as the second character after a zero or a sign: "0x1F" and "-x1F" read
    // 31 and -31, while "5x1" fails.
    if (i == 1 && magnitude == 0 && !hex && (c == L'x' || c == L'X')) {
      hex = true;
      continue;
    }
    if (c >= L'0' && c <= L'9')
      digit = static_cast<uint32_t>(c - L'0');
    else if (hex && c >= L'a' && c <= L'f')
      digit = static_cast<uint32_t>(c - L'a' + 10);
    else if (hex && c >= L'A' && c <= L'F')
      digit = static_cast<uint32_t>(c - L'A' + 10);
    else
      return false;
    magnitude = magnitude * (hex ? 16u : 10u) + digit;
    // Checked after every digit, so magnitude never passes 2^31 before the next step and the
    // 64-bit product cannot overflow; the negative side allows one more, so "-2147483648" is
    // accepted and "2147483648" is not.
    if (magnitude > (negative ? 2147483648ull : 2147483647ull)) return false;
  }
  // The negation is done in 64 bits because 2147483648 has no positive 32-bit form.
  value = static_cast<int32_t>(negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude));
  return true;
}

void ReadItemMap(const XMLItem& element, ItemMap& map, wchar_t letter) {
  for (const auto& [name, text] : element.attributes) {
    // Attributes with another first letter belong to the element's other data (the town element
    // holds 'd' decor entries next to "enabled"), so they are passed over.
    if (name.empty() || name[0] != letter) continue;
    int32_t id = 0, count = 0;
    if (!ParseProfileInt(name.substr(1), id) || !ParseProfileInt(text, count)) continue;
    ItemMapSet(map, id, count);
  }
}

void WriteItemMap(XMLWriter& writer, const ItemMap& map, wchar_t letter) {
  // The name is the letter followed by the decimal id, so id -3 with letter 'i' writes i-3, which
  // ParseProfileInt reads back.
  for (const auto& [id, count] : map) writer.WriteIntAttribute(std::wstring(1, letter) + std::to_wstring(id), count);
}

namespace {

// The campaign's part of a player: the map's records only a profile made
// go, so that the next player starts from the map the game itself holds.
void ResetCampaign() {
  if (GlobalMap* map = GlobalMap::instance()) {
    map->Reset();
    map->ForgetUnboundRecords();
  }
  if (Town* town = Town::instance()) town->Reset();
  if (Objective* objective = Objective::instance()) objective->Clear();
  if (Market* market = Market::instance()) market->Reset();
}

}  // namespace

// The maps are emptied before the campaign is reset and the name is set last; LoadProfile replaces
// the name only from a profile it reads whole.
void Player::Reset() {
  flags.clear();
  items.clear();
  tutorials.clear();
  ResetCampaign();
  name = L"Player";
}

bool Player::LoadProfile(const std::string& path) { return Kite::LoadProfile(path); }

bool Player::SaveProfile(const std::string& path) { return Kite::SaveProfile(path); }

// Without a Player the campaign is still reset, so a load always starts from an empty campaign.
void ResetProfileState() {
  if (Player* player = Player::instance()) {
    player->Reset();
    return;
  }
  ResetCampaign();
}

namespace {

const std::wstring& Attr(const XMLItem& item, const wchar_t* name) { return item.GetAttribute(name); }

bool IntAttr(const XMLItem& item, const wchar_t* name, int32_t& value) {
  return item.HasAttribute(name) && ParseProfileInt(item.GetAttribute(name), value);
}

// The parser with the depth of the elements open now.
struct Reader {
  XMLParser parser;
  XMLItem item;
  // An element opened at depth 2 has depth 2 while its start tag is current; its own end tag
  // brings depth to 1, which Closes(2) detects, while a child's end tag only returns it to 2.
  int depth = 0;

  // Every item must be read through Next, or depth drifts from the document and Closes stops at
  // the wrong tag.
  bool Next() {
    if (!parser.NextItem(item)) return false;
    if (item.IsStart())
      ++depth;
    else if (item.IsEnd())
      --depth;
    return true;
  }
  // True at the end tag that closes the element opened at depth d.
  bool Closes(int d) const { return item.IsEnd() && depth < d; }
};

// A volume of the profile: a number, kept inside 0..1.
bool VolumeAttr(const XMLItem& item, const wchar_t* name, double& volume) {
  // A missing, unparsable, infinite or NaN volume leaves the setting unchanged; 1.5 becomes 1 and
  // -0.2 becomes 0.
  if (!item.HasAttribute(name) || !WStringToDouble(item.GetAttribute(name), volume) || !std::isfinite(volume))
    return false;
  volume = std::fmin(1.0, std::fmax(0.0, volume));
  return true;
}

void ApplyProfileAttributes(const XMLItem& item) {
  // The name comes from the root's attribute here, not during reading, so a failed load keeps the
  // "Player" name that Reset gave.
  if (Player* player = Player::instance()) player->name = Attr(item, L"name");
  if (gApp == nullptr) return;
  double volume = 0.0;
  if (VolumeAttr(item, L"music_volume", volume)) gApp->SetMusicVolume(volume);
  if (VolumeAttr(item, L"sfx_volume", volume)) gApp->SetSfxVolume(volume);
  int32_t value = 0;
  if (IntAttr(item, L"screen_mode", value)) {
    const bool windowed = value == 0;
    // Screen mode 0 is windowed and any other value full screen, matching what ProfileText writes;
    // the mode is switched only when it differs, keeping the current 3D acceleration setting.
    if (windowed != gApp->mIsWindowed) gApp->SwitchScreenMode(windowed, gApp->Is3DAccelerated(), false);
  }
  if (IntAttr(item, L"custom_cursor", value)) {
    const bool custom = value != 0;
    if (custom != gApp->mCustomCursorsEnabled) gApp->EnableCustomCursors(custom);
  }
}

// "enabled", "completed" and "visits" of a region or point record.
template <class Record>
void ReadMapRecord(const XMLItem& item, Record& record) {
  // Absent attributes leave the record as it was; an "enabled" that does not parse is ignored,
  // while a present but unparsable "visits" sets 0.
  int32_t value = 0;
  if (IntAttr(item, L"enabled", value)) record.enabled = value != 0;
  if (item.HasAttribute(L"visits")) {
    ParseProfileInt(item.GetAttribute(L"visits"), value);  // malformed: 0
    record.visits = value;
  }
}

void ReadMap(Reader& r) {
  GlobalMap* map = GlobalMap::instance();
  int32_t value = 0;
  if (map != nullptr) {
    if (IntAttr(r.item, L"region", value)) map->currentRegion = value;
    if (IntAttr(r.item, L"point", value)) map->currentPoint = value;
  }
  // d is the depth of the map element; the loop ends at its end tag or when the parser stops.
  const int d = r.depth;
  GlobalMapRegion* region = nullptr;  // the region being read
  int32_t regionId = 0;
  int regionDepth = 0;
  int skipDepth = 0;  // inside a region without an "id" while not 0
  while (r.Next() && !r.Closes(d)) {
    if (r.item.IsEnd()) {
      // Leaving the skipped region ends the skipping; leaving the current region means later
      // points no longer attach to it.
      if (skipDepth != 0 && r.depth < skipDepth) skipDepth = 0;
      if (region != nullptr && r.depth < regionDepth) region = nullptr;
      continue;
    }
    // While skipping, every nested start tag, even a well-formed region, is ignored; with no
    // GlobalMap the whole element is only read past.
    if (!r.item.IsStart() || skipDepth != 0 || map == nullptr) continue;
    if (r.item.value == L"region") {
      if (!IntAttr(r.item, L"id", regionId)) {
        skipDepth = r.depth;
        region = nullptr;
        continue;
      }
      // A region the profile names but the map lacks is added empty, so its recorded state is not
      // lost.
      if (map->FindRegion(regionId) == nullptr) map->AddRegion(GlobalMapRegion(), regionId);
      region = map->FindRegion(regionId);
      regionDepth = r.depth;
      if (region == nullptr) continue;
      ReadMapRecord(r.item, *region);
      if (IntAttr(r.item, L"completed", value)) region->completed = value != 0;
    } else if (r.item.value == L"point" && region != nullptr) {
      // Points count only inside a region that was found or added; a point without an id is
      // ignored.
      int32_t id = 0;
      if (!IntAttr(r.item, L"id", id)) continue;
      ReadMapRecord(r.item, region->points[id]);
    }
  }
}

void ReadTown(Reader& r) {
  Town* town = Town::instance();
  int32_t value = 0;
  if (town != nullptr) {
    if (IntAttr(r.item, L"enabled", value)) town->enabled = value != 0;
    ReadItemMap(r.item, town->decor, L'd');
  }
  const int d = r.depth;
  while (r.Next() && !r.Closes(d)) {
    if (!r.item.IsStart() || r.item.value != L"building" || town == nullptr) continue;
    int32_t id = 0;
    // Ids outside 0..kBuildingCount-1 are skipped so the index into buildings stays in range; the
    // level itself is taken as written.
    if (!IntAttr(r.item, L"id", id) || id < 0 || id >= Town::kBuildingCount) continue;
    if (IntAttr(r.item, L"level", value)) town->buildings[static_cast<size_t>(id)].level = value;
  }
}

void ReadObjective(Reader& r) {
  Objective* objective = Objective::instance();
  if (objective != nullptr && r.item.HasAttribute(L"text_id"))
    objective->textId = WStringToString(Attr(r.item, L"text_id"));
  const int d = r.depth;
  ObjectiveItem* current = nullptr;  // the item being read
  int itemDepth = 0;
  int skipDepth = 0;  // inside an item without "id" while not 0
  while (r.Next() && !r.Closes(d)) {
    if (r.item.IsEnd()) {
      if (skipDepth != 0 && r.depth < skipDepth) skipDepth = 0;
      if (current != nullptr && r.depth < itemDepth) current = nullptr;
      continue;
    }
    if (!r.item.IsStart() || skipDepth != 0 || objective == nullptr) continue;
    const std::wstring& name = r.item.value;
    if (name == L"item") {
      if (!r.item.HasAttribute(L"id")) {
        // An item without an id has its nested price and buildings ignored until its end tag.
        skipDepth = r.depth;
        continue;
      }
      const std::string id = WStringToString(Attr(r.item, L"id"));
      // AddItem creates the item if it is new; FindItem then gives its address, and text,
      // completion and pay flag are taken only from the attributes present.
      objective->AddItem(id, std::string(), std::string());
      current = objective->FindItem(id);
      itemDepth = r.depth;
      if (current == nullptr) continue;
      if (r.item.HasAttribute(L"text_id")) current->textId = WStringToString(Attr(r.item, L"text_id"));
      int32_t value = 0;
      if (IntAttr(r.item, L"completed", value)) current->completed = value != 0;
      if (IntAttr(r.item, L"price_flag", value)) current->payPrice = value != 0;
    } else if (current != nullptr && name == L"price") {
      // Price and buildings elements count only inside the current item; outside one they are
      // skipped.
      ReadItemMap(r.item, current->price, L'i');
    } else if (current != nullptr && name == L"buildings") {
      ReadItemMap(r.item, current->buildings, L'b');
    }
  }
  // Loading clears the changed flag that AddItem set, so the map screen does not treat the loaded
  // objective as new.
  if (objective != nullptr) objective->changed = false;
}

// The content of the profile element, up to its end tag (true when reached).
bool ReadProfileContent(Reader& r) {
  // d is the profile's depth; reaching its end tag is the only way to return true.
  const int d = r.depth;
  while (r.Next()) {
    if (r.Closes(d)) return true;
    if (!r.item.IsStart()) continue;
    const std::wstring& name = r.item.value;
    Player* player = Player::instance();
    if (name == L"flags") {
      if (player != nullptr) ReadItemMap(r.item, player->flags, L'f');
    } else if (name == L"items") {
      if (player != nullptr) ReadItemMap(r.item, player->items, L'i');
    } else if (name == L"tutorials") {
      if (player != nullptr) ReadItemMap(r.item, player->tutorials, L't');
    } else if (name == L"market") {
      if (Market* market = Market::instance()) ReadItemMap(r.item, market->stock, L'i');
    } else if (name == L"map") {
      ReadMap(r);
      // The sub-reader stopped on an end tag; if that tag already lies below the profile's depth
      // the profile is over, and calling Next again would read past it.
      if (r.Closes(d)) return true;
    } else if (name == L"town") {
      ReadTown(r);
      if (r.Closes(d)) return true;  // the parser ended inside
    } else if (name == L"objective") {
      ReadObjective(r);
      if (r.Closes(d)) return true;
    }
  }
  return false;
}

}  // namespace

bool LoadProfile(const std::string& path, std::string* why) {
  // Everything is reset first, so the previous player's state never mixes with this file's.
  ResetProfileState();
  Reader r;
  r.parser.ForceEncoding(XML_ENCODING_UTF8);
  auto fail = [&](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  if (!r.parser.OpenFile(path)) return fail("it cannot be opened");
  // Skips declarations and other non-element items up to the first start tag, which must be the
  // root.
  while (r.Next() && !r.item.IsStart()) {
  }
  if (r.parser.HasError()) return fail(WStringToString(r.parser.GetErrorText()));
  if (!r.item.IsStart()) return fail("it holds no element");
  if (r.item.value != L"profile") return fail("its first element is not a profile");
  // The player's settings (volumes, screen mode, cursors) are taken only from
  // a whole profile: a damaged one changes none of them.
  const XMLItem root = r.item;
  // root was copied above because every Next overwrites r.item; the content read here is applied
  // to the singletons as it goes.
  const bool closed = ReadProfileContent(r);
  if (r.parser.HasError())
    return fail(WStringToString(r.parser.GetErrorText()) + " at line " + std::to_string(r.parser.GetCurrentLine()));
  // A parser error is checked before the closing tag, so its text and line become the reason
  // given.
  if (!closed) return fail("it ends before the end of the profile");
  ApplyProfileAttributes(root);
  return true;
}

std::string ProfileText() {
  XMLWriter w;
  w.OpenMemory();
  const Player* player = Player::instance();
  w.StartElement(L"profile");
  w.WriteAttribute(L"name", player != nullptr ? player->name : std::wstring());
  // Without an app both volumes are written as 0, the screen mode as windowed and cursors as off.
  const double music = gApp != nullptr ? gApp->GetMusicVolume() : 0.0;
  const double sfx = gApp != nullptr ? gApp->GetSfxVolume() : 0.0;
  w.WriteAttribute(L"music_volume", StrFormatW(L"%f", music));
  w.WriteAttribute(L"sfx_volume", StrFormatW(L"%f", sfx));
  w.WriteIntAttribute(L"screen_mode", gApp != nullptr && !gApp->mIsWindowed ? 1 : 0);
  w.WriteIntAttribute(L"custom_cursor", gApp != nullptr && gApp->mCustomCursorsEnabled ? 1 : 0);
  const ItemMap none;
  w.StartElement(L"flags");
  WriteItemMap(w, player != nullptr ? player->flags : none, L'f');
  w.StopElement();
  w.StartElement(L"items");
  WriteItemMap(w, player != nullptr ? player->items : none, L'i');
  w.StopElement();
  w.StartElement(L"tutorials");
  WriteItemMap(w, player != nullptr ? player->tutorials : none, L't');
  w.StopElement();

  const GlobalMap* map = GlobalMap::instance();
  w.StartElement(L"map");
  w.WriteIntAttribute(L"region", map != nullptr ? map->currentRegion : 1);
  w.WriteIntAttribute(L"point", map != nullptr ? map->currentPoint : 0);
  if (map != nullptr) {
    for (const auto& [regionId, region] : map->regions) {
      w.StartElement(L"region");
      w.WriteIntAttribute(L"id", regionId);
      w.WriteIntAttribute(L"enabled", region.enabled ? 1 : 0);
      w.WriteIntAttribute(L"completed", region.completed ? 1 : 0);
      w.WriteIntAttribute(L"visits", region.visits);
      for (const auto& [pointId, point] : region.points) {
        w.StartElement(L"point");
        w.WriteIntAttribute(L"id", pointId);
        w.WriteIntAttribute(L"enabled", point.enabled ? 1 : 0);
        w.WriteIntAttribute(L"visits", point.visits);
        w.StopElement();
      }
      w.StopElement();
    }
  }
  w.StopElement();

  const Town* town = Town::instance();
  w.StartElement(L"town");
  w.WriteIntAttribute(L"enabled", town != nullptr && town->enabled ? 1 : 0);
  WriteItemMap(w, town != nullptr ? town->decor : none, L'd');
  // Every building slot is written, with level 0 when there is no town, so the file always lists
  // all kBuildingCount buildings.
  for (int32_t i = 0; i < Town::kBuildingCount; ++i) {
    w.StartElement(L"building");
    w.WriteIntAttribute(L"id", i);
    w.WriteIntAttribute(L"level", town != nullptr ? town->buildings[static_cast<size_t>(i)].level : 0);
    w.StopElement();
  }
  w.StopElement();

  w.StartElement(L"market");
  const Market* market = Market::instance();
  WriteItemMap(w, market != nullptr ? market->stock : none, L'i');
  w.StopElement();

  const Objective* objective = Objective::instance();
  const std::wstring textId = objective != nullptr ? StringToWString(objective->textId) : std::wstring();
  // The reader takes a start tag whose last value ends in '/' for an element
  // closed in place ("<a b="x/">"): such a text goes on an objective element
  // of its own, closed in place, before the one that holds the items.
  const bool apart = !textId.empty() && textId.back() == L'/' && objective != nullptr && !objective->items.empty();
  // Example: text "a/" with two items gives an <objective text_id="a/"> with nothing inside, then
  // an <objective> without text_id holding both items; reading sets the text from the first and
  // keeps it, since the second has no text_id. Without items one element suffices, as nothing
  // inside can be lost.
  if (apart) {
    w.StartElement(L"objective");
    w.WriteAttribute(L"text_id", textId);
    w.StopElement();
  }
  w.StartElement(L"objective");
  if (!apart) w.WriteAttribute(L"text_id", textId);
  if (objective != nullptr) {
    // Each item writes its price and buildings elements even when empty; ReadObjective reads them
    // only inside the item.
    for (const auto& [id, item] : objective->items) {
      w.StartElement(L"item");
      w.WriteAttribute(L"id", StringToWString(id));
      w.WriteAttribute(L"text_id", StringToWString(item.textId));
      w.WriteIntAttribute(L"completed", item.completed ? 1 : 0);
      w.WriteIntAttribute(L"price_flag", item.payPrice ? 1 : 0);
      w.StartElement(L"price");
      WriteItemMap(w, item.price, L'i');
      w.StopElement();
      w.StartElement(L"buildings");
      WriteItemMap(w, item.buildings, L'b');
      w.StopElement();
      w.StopElement();
    }
  }
  w.StopElement();
  w.StopElement();
  w.CloseFile();
  return w.TakeText();
}

bool SaveProfile(const std::string& path, bool sync) {
  std::string why;
  if (platform::WriteFileAtomically(path, ProfileText(), &why, sync)) return true;
  std::fprintf(stderr, "profiles: cannot save the profile %s: %s\n", path.c_str(), why.c_str());
  return false;
}

}  // namespace Kite
