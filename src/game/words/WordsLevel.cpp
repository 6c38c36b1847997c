/*
 * Holds the level's text and task attributes. Any other parameter name is ignored, and Reset
 * empties both.
 */
#include "game/words/WordsLevel.h"

namespace Kite {

void WordsLevel::Reset() {
  text.clear();
  task.clear();
}

void WordsLevel::SetParam(const std::string& paramName, const std::string& value) {
  if (paramName == "text")
    text = value;
  else if (paramName == "task")
    task = value;
}

}  // namespace Kite
