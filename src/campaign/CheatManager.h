// The cheat words: the last characters typed on the keyboard and the cheat
// mode, which the application switches on when its word was typed; game
// screens and scripts then test further words.
#pragma once

#include <deque>
#include <string>

#include "util/Singleton.h"

namespace Kite {

class CheatManager : public tusm::singleton<CheatManager> {
 public:
  // Appends c; only the last 10 characters are kept.
  void AddChar(wchar_t c);
  // Whether the recent characters end with word (case-sensitive); words
  // longer than 10 characters never match.
  bool EndsWith(const std::wstring& word) const;
  // EndsWith, but only while the cheat mode is on.
  bool CheckWord(const std::wstring& word) const;

  std::deque<wchar_t> recent;
  bool enabled = false;  // once on, on for the rest of the run
};

}  // namespace Kite
