/*
 * Exposes campaign singletons to Lua scripts as functions grouped in global tables such as Player,
 * Market, Objective and Town. Each binding checks the argument count, fetches its singleton and
 * does nothing if either check fails; otherwise it reads or changes that singleton's state. Every
 * binding reads its arguments from stack index 2 onward and ignores index 1. Getters push one
 * value and return 1, while setters return 0, so a failed check leaves the script with nil.
 * RegisterGameScriptBindings walks kBindings once to create each table and attach its functions.
 */
#include "campaign/GameScriptBindings.h"

#include <lua.hpp>

#include <string>

#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/ItemMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "script/LuaManager.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The count includes index 1, so Enough(L, 2) means at least one argument at index 2.
bool Enough(lua_State* L, int needed) { return lua_gettop(L) >= needed; }

// lua_tointeger gives 0 for a value that is neither a number nor a numeric string, and the cast
// narrows it to 32 bits.
int32_t Int(lua_State* L, int index) { return static_cast<int32_t>(lua_tointeger(L, index)); }

// A text argument: a string, or a number as its text. Anything else (nil, a
// table, a boolean) is no text, and the call is taken as one without it.
bool Text(lua_State* L, int index, std::string& out) {
  const int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return false;
  size_t length = 0;
  // For a number, lua_tolstring yields its text, so 12 becomes "12", and it also replaces that
  // stack slot with the string.
  const char* s = lua_tolstring(L, index, &length);
  // Assigning with the length keeps embedded zero bytes that a C-string copy would cut off.
  out.assign(s, length);
  return true;
}

// These helpers return the count of pushed results, so a binding can return their value directly.
int PushInt(lua_State* L, int32_t value) {
  lua_pushinteger(L, value);
  return 1;
}

int PushBool(lua_State* L, bool value) {
  lua_pushboolean(L, value ? 1 : 0);
  return 1;
}

int PushText(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
  return 1;
}

// ---- Player

int PlayerGetItem(lua_State* L) {
  Player* player = Player::instance();
  // A missing argument or player returns no results, which the script receives as nil.
  if (!Enough(L, 2) || player == nullptr) return 0;
  return PushInt(L, ItemMapGet(player->items, Int(L, 2)));
}

int PlayerSetItem(lua_State* L) {
  if (Player* player = Player::instance(); Enough(L, 3) && player != nullptr)
    ItemMapSet(player->items, Int(L, 2), Int(L, 3));
  return 0;
}

int PlayerAddItem(lua_State* L) {
  // Adds to the current count through the player's AddItem rather than replacing it as SetItem
  // does.
  if (Player* player = Player::instance(); Enough(L, 3) && player != nullptr) player->AddItem(Int(L, 2), Int(L, 3));
  return 0;
}

int PlayerGetFlag(lua_State* L) {
  Player* player = Player::instance();
  if (!Enough(L, 2) || player == nullptr) return 0;
  // Flags are kept in an item-count map of their own and read the same way as items.
  return PushInt(L, ItemMapGet(player->flags, Int(L, 2)));
}

int PlayerSetFlag(lua_State* L) {
  if (Player* player = Player::instance(); Enough(L, 3) && player != nullptr)
    ItemMapSet(player->flags, Int(L, 2), Int(L, 3));
  return 0;
}

// ---- ProfileManager

int ProfileSave(lua_State* /*L*/) {
  // Takes no arguments and saves whichever profile the manager holds as current.
  if (ProfileManager* profiles = ProfileManager::instance()) profiles->SaveCurrentProfile();
  return 0;
}

// ---- Game

int GameSetLevelName(lua_State* L) {
  std::string name;
  GameController* game = GameController::instance();
  // A name that is nil, a table or a boolean leaves the level name unchanged.
  if (Enough(L, 2) && game != nullptr && Text(L, 2, name)) game->SetLevelName(name);
  return 0;
}

int GameChangeDay(lua_State* /*L*/) {
  // ChangeDay also sends kDayPassed with the new day to the controller's listeners.
  if (GameController* game = GameController::instance()) game->ChangeDay();
  return 0;
}

// ---- Market

int MarketAddSupply(lua_State* L) {
  std::string bundle;
  Market* market = Market::instance();
  if (Enough(L, 2) && market != nullptr && Text(L, 2, bundle)) market->AddSupply(bundle);
  return 0;
}

int MarketGetItem(lua_State* L) {
  Market* market = Market::instance();
  if (!Enough(L, 2) || market == nullptr) return 0;
  return PushInt(L, ItemMapGet(market->stock, Int(L, 2)));
}

int MarketSetItem(lua_State* L) {
  if (Market* market = Market::instance(); Enough(L, 3) && market != nullptr)
    ItemMapSet(market->stock, Int(L, 2), Int(L, 3));
  return 0;
}

// The stock may go below 0; a sum beyond 32 bits stops at the range's end.
int MarketAddItem(lua_State* L) {
  if (Market* market = Market::instance(); Enough(L, 3) && market != nullptr)
    ItemMapAdd(market->stock, Int(L, 2), Int(L, 3));
  return 0;
}

// ---- GlobalMap

int32_t RegionArg(lua_State* L) { return Enough(L, 2) ? Int(L, 2) : GlobalMap::kCurrent; }

int MapEnableRegion(lua_State* L) {
  // The region defaults to GlobalMap::kCurrent when absent. The flag at index 3 defaults to true,
  // so passing only a region enables it and passing false disables it.
  if (GlobalMap* map = GlobalMap::instance())
    map->EnableRegion(RegionArg(L), Enough(L, 3) ? lua_toboolean(L, 3) != 0 : true);
  return 0;
}

int MapCompleteRegion(lua_State* L) {
  if (GlobalMap* map = GlobalMap::instance()) map->CompleteRegion(RegionArg(L));
  return 0;
}

int MapIsRegionCompleted(lua_State* L) {
  GlobalMap* map = GlobalMap::instance();
  if (map == nullptr) return 0;
  // Pushes a boolean, whereas Objective's Completed pushes 0 or 1.
  return PushBool(L, map->IsRegionCompleted(RegionArg(L)));
}

int MapGetPointVisits(lua_State* L) {
  GlobalMap* map = GlobalMap::instance();
  if (!Enough(L, 3) || map == nullptr) return 0;
  // Region comes first, then point. An unknown pair pushes nothing.
  const GlobalMapPoint* point = map->FindPoint(Int(L, 2), Int(L, 3));
  if (point == nullptr) return 0;
  return PushInt(L, point->visits);
}

int MapVisitPoint(lua_State* L) {
  GlobalMap* map = GlobalMap::instance();
  if (map == nullptr) return 0;
  // Each omitted argument falls back to the map's current region or point. VisitPoint takes point
  // before region, the reverse of the script's order.
  const int32_t region = Enough(L, 2) ? Int(L, 2) : map->currentRegion;
  const int32_t point = Enough(L, 3) ? Int(L, 3) : map->currentPoint;
  map->VisitPoint(point, region);
  return 0;
}

int MapEnablePoint(lua_State* L) {
  GlobalMap* map = GlobalMap::instance();
  if (!Enough(L, 4) || map == nullptr) return 0;
  // The flag is read as a number: 1 enables the point and 0 disables it.
  if (GlobalMapPoint* point = map->FindPoint(Int(L, 2), Int(L, 3))) point->enabled = Int(L, 4) != 0;
  return 0;
}

// ---- Objective

int ObjectiveGetText(lua_State* L) {
  const Objective* objective = Objective::instance();
  if (objective == nullptr) return 0;
  return PushText(L, objective->textId);
}

int ObjectiveSetText(lua_State* L) {
  std::string text;
  Objective* objective = Objective::instance();
  if (Enough(L, 2) && objective != nullptr && Text(L, 2, text)) objective->textId = text;
  return 0;
}

int ObjectiveAddItem(lua_State* L) {
  std::string id, text, bundle;
  Objective* objective = Objective::instance();
  // Both the id and the text are required; without either nothing is added and nothing is pushed.
  if (!Enough(L, 3) || objective == nullptr || !Text(L, 2, id) || !Text(L, 3, text)) return 0;
  if (Enough(L, 4) && !Text(L, 4, bundle)) bundle.clear();  // no text: no bundle
  // payPrice defaults to true when omitted. Any value other than nil or false counts as true.
  const bool payPrice = Enough(L, 5) ? lua_toboolean(L, 5) != 0 : true;
  // Checked before AddItem, so the result tells whether this call created the item (1) or whether
  // it already existed (0).
  const bool added = !objective->IsItem(id);
  objective->AddItem(id, text, bundle);
  // payPrice is written to the stored item after AddItem, so it also changes on an item that
  // already existed.
  if (ObjectiveItem* item = objective->FindItem(id)) item->payPrice = payPrice;
  return PushInt(L, added ? 1 : 0);
}

int ObjectiveIsItem(lua_State* L) {
  std::string id;
  Objective* objective = Objective::instance();
  if (!Enough(L, 2) || objective == nullptr || !Text(L, 2, id)) return 0;
  return PushBool(L, objective->IsItem(id));
}

int ObjectiveChanged(lua_State* L) {
  const Objective* objective = Objective::instance();
  if (objective == nullptr) return 0;
  return PushBool(L, objective->changed);
}

int ObjectiveGetItemText(lua_State* L) {
  std::string id;
  Objective* objective = Objective::instance();
  if (!Enough(L, 2) || objective == nullptr || !Text(L, 2, id)) return 0;
  // An unknown id pushes nothing rather than an empty string.
  const ObjectiveItem* item = objective->FindItem(id);
  if (item == nullptr) return 0;
  return PushText(L, item->textId);
}

int ObjectiveSetItemPrice(lua_State* L) {
  std::string id, bundle;
  Objective* objective = Objective::instance();
  // The bundle text passed here becomes the item's price.
  if (Enough(L, 3) && objective != nullptr && Text(L, 2, id) && Text(L, 3, bundle))
    objective->SetItemPrice(id, bundle);
  return 0;
}

int ObjectiveAddItemBuilding(lua_State* L) {
  std::string id;
  Objective* objective = Objective::instance();
  // Only the id must be text; the two numbers pass through as read, becoming 0 when they are not
  // numbers.
  if (Enough(L, 4) && objective != nullptr && Text(L, 2, id)) objective->AddItemBuilding(id, Int(L, 3), Int(L, 4));
  return 0;
}

int ObjectiveCompleteItem(lua_State* L) {
  std::string id;
  Objective* objective = Objective::instance();
  if (!Enough(L, 2) || objective == nullptr || !Text(L, 2, id)) return 0;
  // Pushes 1 when CompleteItem reports success, otherwise 0. The same function is also registered
  // as CheckItem.
  return PushInt(L, objective->CompleteItem(id) ? 1 : 0);
}

int ObjectiveCompleteItems(lua_State* /*L*/) {
  if (Objective* objective = Objective::instance()) objective->CompleteItems();
  return 0;
}

int ObjectiveCheckAndCompleteItems(lua_State* /*L*/) {
  if (Objective* objective = Objective::instance()) objective->CheckAndCompleteItems();
  return 0;
}

int ObjectiveCompleted(lua_State* L) {
  const Objective* objective = Objective::instance();
  if (objective == nullptr) return 0;
  // Pushes 0 or 1 rather than a boolean.
  return PushInt(L, objective->Completed() ? 1 : 0);
}

int ObjectiveClear(lua_State* /*L*/) {
  if (Objective* objective = Objective::instance()) objective->Clear();
  return 0;
}

// ---- Town

int TownSetEnabled(lua_State* L) {
  // Any value other than nil or false enables the town.
  if (Town* town = Town::instance(); Enough(L, 2) && town != nullptr) town->enabled = lua_toboolean(L, 2) != 0;
  return 0;
}

int TownSetBuildingLevel(lua_State* L) {
  Town* town = Town::instance();
  if (!Enough(L, 3) || town == nullptr) return 0;
  const int32_t slot = Int(L, 2);
  // Slots outside 0 to kBuildingCount - 1 are ignored, so slot -1 or slot kBuildingCount writes
  // nothing.
  if (slot >= 0 && slot < Town::kBuildingCount) town->buildings[static_cast<size_t>(slot)].level = Int(L, 3);
  return 0;
}

int TownGetBuildingLevel(lua_State* L) {
  Town* town = Town::instance();
  if (!Enough(L, 2) || town == nullptr) return 0;
  const int32_t slot = Int(L, 2);
  // An out-of-range slot pushes nothing, which the script receives as nil.
  if (slot < 0 || slot >= Town::kBuildingCount) return 0;
  return PushInt(L, town->buildings[static_cast<size_t>(slot)].level);
}

int TownSetDecor(lua_State* L) {
  if (Town* town = Town::instance(); Enough(L, 3) && town != nullptr) ItemMapSet(town->decor, Int(L, 2), Int(L, 3));
  return 0;
}

// ---- Cheat

int CheatCheckWord(lua_State* L) {
  std::string word;
  const CheatManager* cheats = CheatManager::instance();
  if (!Enough(L, 2) || cheats == nullptr || !Text(L, 2, word)) return 0;
  // The word is widened with StringToWString to compare with the typed wide characters; the result
  // stays false unless cheat mode is on.
  return PushBool(L, cheats->CheckWord(StringToWString(word)));
}

int CheatIsActive(lua_State* L) {
  const CheatManager* cheats = CheatManager::instance();
  // Pushes false when no manager exists, where the other getters push nothing.
  return PushBool(L, cheats != nullptr && cheats->enabled);
}

// One script function: the global table it lives in, its name in that table, and the C function
// that runs it.
struct Binding {
  const char* table;
  const char* name;
  lua_CFunction function;
};

// Each table's entries must stay adjacent, because registration calls SetGlobal(table, 't') only
// when the table name differs from the previous entry's. CheckItem and CompleteItem share one
// function.
const Binding kBindings[] = {
    {"Player", "GetItem", PlayerGetItem},
    {"Player", "SetItem", PlayerSetItem},
    {"Player", "AddItem", PlayerAddItem},
    {"Player", "GetFlag", PlayerGetFlag},
    {"Player", "SetFlag", PlayerSetFlag},
    {"ProfileManager", "SaveProfile", ProfileSave},
    {"Game", "SetLevelName", GameSetLevelName},
    {"Game", "ChangeDay", GameChangeDay},
    {"Market", "AddSupply", MarketAddSupply},
    {"Market", "GetItem", MarketGetItem},
    {"Market", "SetItem", MarketSetItem},
    {"Market", "AddItem", MarketAddItem},
    {"GlobalMap", "EnableRegion", MapEnableRegion},
    {"GlobalMap", "CompleteRegion", MapCompleteRegion},
    {"GlobalMap", "IsRegionCompleted", MapIsRegionCompleted},
    {"GlobalMap", "GetPointVisits", MapGetPointVisits},
    {"GlobalMap", "VisitPoint", MapVisitPoint},
    {"GlobalMap", "EnablePoint", MapEnablePoint},
    {"Objective", "GetText", ObjectiveGetText},
    {"Objective", "SetText", ObjectiveSetText},
    {"Objective", "AddItem", ObjectiveAddItem},
    {"Objective", "IsItem", ObjectiveIsItem},
    {"Objective", "Changed", ObjectiveChanged},
    {"Objective", "GetItemText", ObjectiveGetItemText},
    {"Objective", "SetItemPrice", ObjectiveSetItemPrice},
    {"Objective", "AddItemBuilding", ObjectiveAddItemBuilding},
    {"Objective", "CompleteItem", ObjectiveCompleteItem},
    {"Objective", "CompleteItems", ObjectiveCompleteItems},
    {"Objective", "CheckItem", ObjectiveCompleteItem},
    {"Objective", "CheckAndCompleteItems", ObjectiveCheckAndCompleteItems},
    {"Objective", "Completed", ObjectiveCompleted},
    {"Objective", "Clear", ObjectiveClear},
    {"Town", "SetEnabled", TownSetEnabled},
    {"Town", "SetBuildingLevel", TownSetBuildingLevel},
    {"Town", "GetBuildingLevel", TownGetBuildingLevel},
    {"Town", "SetDecor", TownSetDecor},
    {"Cheat", "CheckWord", CheatCheckWord},
    {"Cheat", "IsActive", CheatIsActive},
};

}  // namespace

void RegisterGameScriptBindings(LuaManager* lua) {
  // Without a manager nothing is registered.
  if (lua == nullptr) return;
  std::string table;
  for (const Binding& b : kBindings) {
    if (table != b.table) {
      table = b.table;
      lua->SetGlobal(b.table, 't');
    }
    // Every entry is registered, whether or not its table was created on this step.
    lua->RegisterTableFunction(b.table, b.name, b.function);
  }
}

}  // namespace Kite
