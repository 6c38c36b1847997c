// The script tables through which the campaign's scripts read and change the
// campaign: Player, ProfileManager, Game, Market, GlobalMap, Objective, Town
// and Cheat. The scripts call them with the colon (Player:GetItem(7)), so the
// table itself comes first and a function's own arguments from position 2;
// a call with fewer arguments than a function needs does nothing and returns
// nothing, and so does one whose text argument is not a text or a number.
#pragma once

namespace Kite {

class LuaManager;

// Creates the tables and their functions in the given host (nothing without one).
void RegisterGameScriptBindings(LuaManager* lua);

}  // namespace Kite
