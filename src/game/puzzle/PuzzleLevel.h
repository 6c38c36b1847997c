// The jigsaw level file: the picture, the task text and the grid, all as
// attributes of "level".
#pragma once

#include <cstdint>
#include <string>

#include "game/level/GameLevel.h"

namespace Kite {

class PuzzleLevel : public GameLevel {
 public:
  PuzzleLevel() { Reset(); }

  void Reset() override;
  void SetParam(const std::string& name, const std::string& value) override;

  std::string image;  // file name of the picture
  std::string task;
  int32_t cols = 5;
  int32_t rows = 5;
  int32_t fixs = 5;  // pieces fixed at the start
};

}  // namespace Kite
