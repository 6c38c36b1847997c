// A word level: the string-table key of its phrase and the text of its task
// dialog, both attributes of the level element.
#pragma once

#include <string>

#include "game/level/GameLevel.h"

namespace Kite {

class WordsLevel : public GameLevel {
 public:
  void Reset() override;
  void SetParam(const std::string& paramName, const std::string& value) override;

  const std::string& GetText() const { return text; }
  const std::string& GetTask() const { return task; }

 private:
  std::string text;
  std::string task;
};

}  // namespace Kite
