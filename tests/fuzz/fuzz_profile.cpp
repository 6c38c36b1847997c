// Loads arbitrary bytes as a profile file into the campaign's singletons, as
// a change of player within one run does: an input holding a line "%%" is
// the profile loaded before (the player chosen earlier) and then the one
// loaded now. What a load accepts, and what the writer then makes of it, does
// not depend on the profile loaded before (each load starts from a clean
// campaign state), and what the writer wrote always loads again, whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzScratch.h"
#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileFile.h"
#include "campaign/Town.h"

namespace {

// The campaign's singletons, as the game makes them.
struct Campaign {
  Kite::GameController controller;
  Kite::GlobalMap map;
  Kite::Town town;
  Kite::Market market;
  Kite::Objective objective;
  Kite::Player player;
};

// Loads the bytes from the scratch file; the profile's text when it loaded.
bool Load(std::string_view bytes, std::string* text) {
  const std::string path = fuzzscratch::WriteFile("profile.xml", bytes);
  if (!Kite::LoadProfile(path)) return false;
  if (text != nullptr) *text = Kite::ProfileText();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find("\n%%\n");
  const std::string_view now = split == std::string_view::npos ? input : input.substr(split + 4);

  std::string fresh;
  bool loaded = false;
  {
    Campaign campaign;
    loaded = Load(now, &fresh);
  }
  Campaign campaign;
  if (split != std::string_view::npos) Load(input.substr(0, split), nullptr);
  std::string after;
  if (Load(now, &after) != loaded) std::abort();
  if (!loaded) return 0;
  if (after != fresh) std::abort();
  // The writer's text loads again and is written the same.
  std::string again;
  if (!Load(fresh, &again) || again != fresh) std::abort();
  return 0;
}
