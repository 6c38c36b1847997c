// kitecheck: the content check of a data folder (see ContentCheck.h). Prints
// every finding as "file: rule: message" and exits with 1 when there is one.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ContentCheck.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] == '-') {
    std::fprintf(stderr,
                 "usage: kitecheck <data folder>\n"
                 "Starts the game headless on the folder and checks that every text shown is drawable\n"
                 "in its font and fits its box, that every scene track starts at frame 0, that every\n"
                 "picture, sound, font, tune and file named exists and loads, that every level\n"
                 "loads and plays without a message, and that a match-3 level asks only for the\n"
                 "resource under its cells, which its level bar shows.\n");
    return 2;
  }
  // No window and no sound device: the check reads, it shows nothing.
  setenv("KITE_HEADLESS", "1", 1);
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  Kite::content::Coverage seen;
  const auto findings = Kite::content::CheckContent(argv[1], &seen);
  for (const auto& finding : findings) std::printf("%s\n", Kite::content::FormatFinding(finding).c_str());
  std::printf("kitecheck: %d screens, %d dialogs opened with a text, %d scenes, %d levels, %d texts, %d files named: "
              "%zu finding(s) in %s\n",
              seen.screens, seen.dialogs, seen.scenes, seen.levels, seen.texts, seen.files, findings.size(), argv[1]);
  return findings.empty() ? 0 : 1;
}
