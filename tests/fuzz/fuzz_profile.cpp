// Loads arbitrary bytes as a profile file into the campaign's singletons; a
// profile that loads is saved, and what the writer wrote always loads whole.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "campaign/GameController.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileFile.h"
#include "campaign/Town.h"

namespace {

const std::string& ScratchFile() {
  static const std::string path = "/tmp/kite_fuzz_profile_" + std::to_string(getpid()) + ".xml";
  return path;
}

void WriteScratch(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ScratchFile().c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Kite::GameController controller;
  static Kite::GlobalMap map;
  static Kite::Town town;
  static Kite::Market market;
  static Kite::Objective objective;
  static Kite::Player player;
  WriteScratch(data, size);
  if (!Kite::LoadProfile(ScratchFile())) return 0;
  const std::string saved = Kite::ProfileText();
  WriteScratch(reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
  if (!Kite::LoadProfile(ScratchFile())) std::abort();
  return 0;
}
