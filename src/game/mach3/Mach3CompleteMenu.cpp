/*
 * Narrows the match-3 result dialog to results 26 to 33 and changes two of them: result 32 is
 * shown as a play time and result 26 as its item's picture; the rest use the base dialog.
 */
#include "game/mach3/Mach3CompleteMenu.h"

#include "campaign/GameHelpers.h"

namespace Kite {

Mach3CompleteMenu::Mach3CompleteMenu() {
  firstParam = 26;
  lastParam = 33;
}

std::wstring Mach3CompleteMenu::GetParamText(int32_t index, int32_t value) {
  if (index == kTimeParam) return FormatPlayTime(value);
  return GameCompleteMenu::GetParamText(index, value);
}

std::string Mach3CompleteMenu::GetParamSprite(int32_t index, int32_t value) {
  if (index == kResourceParam) return QueryItemImageId(value);
  return GameCompleteMenu::GetParamSprite(index, value);
}

}  // namespace Kite
