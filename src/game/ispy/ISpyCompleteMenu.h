// The result dialog of a hidden-object level: results 0 to 3, the first (the
// play time) written as a time. The word, jigsaw and balance result dialogs
// write their play time the same way.
#pragma once

#include "game/base/GameCompleteMenu.h"

namespace Kite {

class ISpyCompleteMenu : public GameCompleteMenu {
 public:
  ISpyCompleteMenu();

  std::wstring GetParamText(int32_t index, int32_t value) override;
};

}  // namespace Kite
