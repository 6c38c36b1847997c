// Shared set-up of the sound reader fuzzers: a headless sound manager, and the
// input written to a file each reader opens by name (as it opens sounds).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzScratch.h"

#include "platform/Modules.h"
#include "platform/Present.h"
#include "sound/DSoundManager.h"

namespace soundfuzz {

inline Kite::DSoundManager& Manager() {
  static Kite::DSoundManager* manager = [] {
    platform::SetHeadless(true);
    Kite::gDirectSoundModule = LoadLibraryA("dsound.dll");
    return new Kite::DSoundManager(reinterpret_cast<HWND>(static_cast<intptr_t>(1)), false);
  }();
  return *manager;
}

// Writes the input to a file of this process and hands its path to read;
// every sound the read loaded is released again.
template <typename Read>
void RunReader(const uint8_t* data, size_t size, const char* extension, Read read) {
  const std::string path =
      fuzzscratch::WriteFile(std::string("sound") + extension, {reinterpret_cast<const char*>(data), size});
  Kite::DSoundManager& manager = Manager();
  read(manager, path);
  manager.ReleaseSound(0);
}

}  // namespace soundfuzz
