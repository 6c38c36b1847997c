// The result dialog of a match-3 level: results 26 to 33, the play time
// written as a time and the level's resource shown by its item picture.
#pragma once

#include "game/base/GameCompleteMenu.h"

namespace Kite {

class Mach3CompleteMenu : public GameCompleteMenu {
 public:
  static constexpr int32_t kResourceParam = 26;
  static constexpr int32_t kTimeParam = 32;

  Mach3CompleteMenu();

  std::wstring GetParamText(int32_t index, int32_t value) override;
  std::string GetParamSprite(int32_t index, int32_t value) override;
};

}  // namespace Kite
