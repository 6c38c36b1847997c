/*
 * Fills a level from its named attributes: Reset clears the texts and sets the grid counts to 5,
 * and SetParam ignores names it does not know.
 */
#include "game/puzzle/PuzzleLevel.h"

#include "util/Common.h"

namespace Kite {

void PuzzleLevel::Reset() {
  image.clear();
  task.clear();
  cols = rows = fixs = 5;
}

void PuzzleLevel::SetParam(const std::string& name, const std::string& value) {
  if (name == "image") {
    image = value;
  } else if (name == "task") {
    task = value;
  } else if (name == "cols") {
    StringToInt(value, &cols);
  } else if (name == "rows") {
    StringToInt(value, &rows);
  } else if (name == "fixs") {
    StringToInt(value, &fixs);
  }
}

}  // namespace Kite
