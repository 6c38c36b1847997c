// The profile file: one XML file per player holding the player's state and
// the campaign's progress (world map, town, market stock, objectives) with
// the player's volumes, screen mode and cursor choice.
//
// Saving writes the whole file through a temporary file that replaces the
// old one only once it is complete and synced, so an interrupted save leaves
// the previous profile. Loading refuses a file that is not a whole profile
// (a parser error, a root other than "profile", an end before "</profile>").
#pragma once

#include <cstdint>
#include <string>

#include "campaign/ItemMap.h"

namespace Kite {

class XMLItem;
class XMLWriter;

// An integer of the profile, as the game's integers are written (optional
// '-', decimal digits, or hexadecimal after an 'x' as second character:
// "0x1F", "-x1F"); false (and 0) for anything else and for a value beyond
// the 32-bit range.
bool ParseProfileInt(const std::wstring& text, int32_t& value);

// The attribute codec of an ItemMap: one attribute per entry, the letter and
// the id ("i7") naming it and the count as its value. Reading skips
// attributes whose id or value does not parse; a value of 0 stores nothing.
void ReadItemMap(const XMLItem& element, ItemMap& map, wchar_t letter);
void WriteItemMap(XMLWriter& writer, const ItemMap& map, wchar_t letter);

// Empties the player's state (the name becomes "Player") and the campaign's
// progress: world map, town, objectives and market stock (Player::Reset,
// which is defined with the file). The loaded tables (town levels, prices)
// stay. Player::LoadProfile and Player::SaveProfile are the two below.
void ResetProfileState();

// Resets, then reads the profile at path. False when the file cannot be
// opened or is not a whole profile; *why then says why. After a failure
// whatever was read before the fault stays applied (callers reset again),
// except the player's settings, which only a whole profile sets.
bool LoadProfile(const std::string& path, std::string* why = nullptr);

// The bytes of the profile file for the present state.
std::string ProfileText();

// Writes the profile to path (atomically; sync false skips the syncs). On
// failure the old file stays, the reason goes to standard error and the
// result is false.
bool SaveProfile(const std::string& path, bool sync = true);

}  // namespace Kite
