/*
 * Sets the dialog's result range to 0 to 3. Result 0 is written as a play time through
 * FormatPlayTime, and the others are left to GameCompleteMenu.
 */
#include "game/ispy/ISpyCompleteMenu.h"

#include "campaign/GameHelpers.h"

namespace Kite {

ISpyCompleteMenu::ISpyCompleteMenu() {
  firstParam = 0;
  lastParam = 3;
}

std::wstring ISpyCompleteMenu::GetParamText(int32_t index, int32_t value) {
  if (index == 0) return FormatPlayTime(value);
  return GameCompleteMenu::GetParamText(index, value);
}

}  // namespace Kite
