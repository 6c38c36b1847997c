// Reads arbitrary bytes as a word level file, then lays out the input's text
// (each byte one character) as a phrase in a field whose size the first
// bytes give, shuffles it and plays presses, hovers, hints and updates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/words/WordsField.h"
#include "game/words/WordsLevel.h"
#include "util/Random.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  if (size < 3) return 0;
  WordsLevel level;
  level.LoadFromMemory(data, size, "fuzz.xml");

  SeedRandom(data[0]);
  WordsField field;
  field.width = data[0] * 4;
  field.height = data[1] * 3;
  const size_t length = size < 200 ? size : 200;
  for (size_t i = 2; i < length; ++i) field.text += static_cast<wchar_t>(data[i] % 64 == 0 ? ' ' : data[i]);
  field.Layout();
  field.Shuffle();
  field.RefreshTiles();
  for (size_t i = 2; i + 2 < size && i < 600; i += 3) {
    const int x = data[i] * 3 - 60, y = data[i + 1] * 2 - 60;
    switch (data[i + 2] % 4) {
      case 0: field.MouseDown(x, y, 0, 1); break;
      case 1: field.MouseMove(x, y); break;
      case 2: field.FindHint(); break;
      default: field.UpdateF(static_cast<float>(data[i + 2] % 16)); break;
    }
  }
  for (int i = 0; i < 100; ++i) field.UpdateF(10.0f);
  // Every flight has landed and every tile stands in the cell it names.
  if (field.moving != 0) __builtin_trap();
  for (const auto& cell : field.cells)
    if (cell->tile == nullptr || cell->tile->cell != cell.get()) __builtin_trap();
  return 0;
}
