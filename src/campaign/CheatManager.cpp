// The recently typed characters and the cheat words tested against them.
#include "campaign/CheatManager.h"

namespace Kite {

namespace {
constexpr size_t kKeptCharacters = 10;
}

void CheatManager::AddChar(wchar_t c) {
  recent.push_back(c);
  if (recent.size() > kKeptCharacters) recent.pop_front();
}

bool CheatManager::EndsWith(const std::wstring& word) const {
  if (word.size() > recent.size()) return false;
  auto held = recent.rbegin();
  for (auto w = word.rbegin(); w != word.rend(); ++w, ++held)
    if (*w != *held) return false;
  return true;
}

bool CheatManager::CheckWord(const std::wstring& word) const { return enabled && EndsWith(word); }

}  // namespace Kite
