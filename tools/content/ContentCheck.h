// The content check: starts the game headless on a data folder and looks at
// the data as the game sees it, through its own loaders (the resource
// manager, the XML reader, the fonts, the screen factory, the scene reader and
// the level readers), for what would show wrong or nothing at all:
//
//   glyphs      every text a screen, a widget's tip, a scene, a dialog
//               opened with a text (by a script or a level's task button)
//               or a level shows is drawable in its font, glyph for glyph;
//   scene-keys  every scene track with keys has one at frame 0, where the
//               scene player starts (a track without it is never played, and
//               its object stays as it was made: a text at the panel's
//               corner, a sprite of no size);
//   text-fit    every text widget's text fits its box at its font (no word
//               wider than the box, the lines no taller than it and placed
//               inside it, not written over one another) and the box lies on
//               the screen; a list's items hold their text; a scene's text
//               fits its quad the same way; a word level's phrase lays out
//               in its word field with no word split across lines;
//   references  every picture, sound and font a description, scene, level,
//               table or script names is declared (and in a group loaded
//               where it shows), every text it names is in the string table,
//               every file named exists, and every record of the manifest,
//               every table, scene and tune named loads;
//   levels      every level of every kind loads and plays in its game screen
//               without a word on standard error or a message box;
//   task        a match-3 level asks only for the resource under its cells,
//               the one thing of its task its screen shows the player's
//               progress toward (on the level bar), and its map holds some;
//   start-pieces  the pieces a match-3 level's map lays out, on the board of
//               the level's rule set and cell shape, stand in no run (the
//               swap rules would clear it before the player's first move)
//               and, on a map that leaves no cell empty, leave the player a
//               move (nothing refills a full board to give one); the finding
//               is the map's, and names the cells of each run.
//
// Each finding names its rule, the file it is about and what is wrong.
#pragma once

#include <string>
#include <vector>

namespace Kite::content {

struct Finding {
  std::string rule;
  std::string file;
  std::string message;

  bool operator<(const Finding& o) const {
    if (file != o.file) return file < o.file;
    if (rule != o.rule) return rule < o.rule;
    return message < o.message;
  }
  bool operator==(const Finding& o) const = default;
};

// How much was looked at.
struct Coverage {
  int screens = 0;
  int dialogs = 0;  // opened with a text, as a script or the game opens them
  int scenes = 0;
  int levels = 0;
  int texts = 0;
  int files = 0;  // files named and found
};

// Runs every rule on the data folder (the folder the game would start in);
// the findings sorted by file. A folder the game cannot start on gives one
// finding of the rule "start".
std::vector<Finding> CheckContent(const std::string& dataFolder, Coverage* coverage = nullptr);

// "file: rule: message".
std::string FormatFinding(const Finding& finding);

}  // namespace Kite::content
