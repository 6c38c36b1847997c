// Reads arbitrary bytes as a jigsaw level file, cuts a small picture by the
// level's grid and fixed count, scatters the pieces and plays them with the
// rest of the input: presses with either button, drags, releases, updates
// and hints. Whatever the level says, the field cuts or refuses, scattering
// ends, and a cut level keeps at least one loose piece.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/puzzle/PuzzleField.h"
#include "game/puzzle/PuzzleLevel.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"
#include "util/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  if (size < 2) return 0;
  static const bool rasterizer = (SwRasterizerInit(), true);
  (void)rasterizer;
  PuzzleLevel level;
  const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  level.LoadFromMemory(text.data(), text.size(), "fuzz.xml");

  // A picture of 8..39 x 8..39 pixels (grids up to 39 x 39 pieces: a level's
  // larger ones are refused for so small a picture, as for any picture
  // narrower than the grid) in a field with room beside it, or none. Without
  // room each piece tries every draw the scattering allows before it settles
  // for less, so such a field gets a grid of at most 2 x 2 of the level's.
  const int roomX = (3 - (data[0] >> 6)) * 100, roomY = (3 - (data[1] >> 6)) * 100;
  const bool room = roomX > 0 || roomY > 0;
  const int w = 8 + data[0] % 32, h = 8 + data[1] % 32;
  std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF336699u);
  DDImage picture;
  picture.SetBits(px.data(), w, h, true);
  SharedImageRef ref;
  ref = &picture;
  PuzzleField field;
  field.Resize(0, 0, w + roomX, h + roomY);
  if (!field.SetImage(ref)) __builtin_trap();
  SeedRandom(data[0] | data[1] << 8);
  const bool cut = room ? field.Cut(level.rows, level.cols, level.fixs)
                        : field.Cut(std::min(level.rows, 2), std::min(level.cols, 2), level.fixs);
  if (cut) {
    if (field.GetFixedCount() >= field.GetPieceCount()) __builtin_trap();
    field.ScatterPieces();
  }
  MemoryImage screen;
  screen.Create(field.width, field.height);
  Graphics g(&screen);
  size_t at = 2;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : static_cast<uint8_t>(at++); };
  for (int step = 0; step < 200; ++step) {
    const int x = next() % (field.width + 20) - 10, y = next() % (field.height + 20) - 10;
    switch (next() % 7) {
      case 0: field.MouseDown(x, y, MOUSE_BUTTON_LEFT, 1); break;
      case 1: field.MouseDown(x, y, MOUSE_BUTTON_RIGHT, 1); break;
      case 2: field.MouseDrag(x, y); break;
      case 3: field.MouseUp(x, y, MOUSE_BUTTON_LEFT, 1); break;
      case 4: field.ShowHint(); break;
      case 5: field.UpdateF(static_cast<float>(next() % 8)); break;
      default: break;
    }
  }
  field.Draw(&g);
  if (field.GetPlacedCount() > field.GetPieceCount()) __builtin_trap();
  return 0;
}
