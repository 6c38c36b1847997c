// Fuzz entry point of system-font text (SysFont over the GDI stand-in, with
// fontconfig and FreeType below): the first bytes choose a face, a point
// size (from a table of usual and odd ones) and the styles, the
// rest is UTF-8 text that is measured, rendered into a picture of its own
// and drawn clipped into a small one. The fonts are made once per choice.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <iterator>
#include <tuple>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "graphics/SysFont.h"
#include "util/Common.h"

namespace {

const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif", "Tahoma", "", "DejaVu Sans Mono", "/etc/passwd"};
// Point sizes as a manifest may give them; a handful, so that the fonts are
// made once and the inputs spend their time on the text.
const int kSizes[] = {12, 8, 16, 0, -12, 1, 30, -1, 64, 96};

Kite::SysFont& FontFor(uint8_t faceByte, uint8_t sizeByte, uint8_t styles) {
  using Key = std::tuple<int, int, int>;
  // Never destroyed: the font table of the GDI stand-in goes first at exit.
  static auto* fonts = new std::map<Key, std::unique_ptr<Kite::SysFont>>();
  const int face = faceByte % static_cast<int>(std::size(kFaces));
  const int size = kSizes[sizeByte % std::size(kSizes)];
  std::unique_ptr<Kite::SysFont>& font = (*fonts)[Key(face, size, styles & 7)];
  if (font == nullptr)
    font = std::make_unique<Kite::SysFont>(kFaces[face], size, (styles & 1) != 0, (styles & 2) != 0, (styles & 4) != 0);
  return *font;
}

}  // namespace

// fontconfig keeps its caches behind encoded offsets, which the leak checker
// cannot follow; it frees them when the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  if (size < 3) return 0;
  SysFont& font = FontFor(data[0], data[1], data[2]);
  font.mShadow = (data[2] & 8) != 0;
  font.mSimulatedBold = (data[2] & 16) != 0;
  // At most 64 characters: longer texts only cost more of the same.
  const std::wstring text = DecodeUtf8(reinterpret_cast<const char*>(data) + 3, std::min<size_t>(size - 3, 256)).substr(0, 64);

  const int width = font.StringWidth(text);
  if (width < 0) std::abort();
  std::unique_ptr<MemoryImage> rendered(font.RenderText(text, Color(200, 100, 50)));
  // Text that takes no room renders into an empty picture.
  const bool room = width > 0 && font.GetHeight() > 0;
  if (rendered == nullptr || rendered->GetWidth() != (room ? width : 0) ||
      rendered->GetHeight() != (room ? font.GetHeight() : 0))
    std::abort();
  MemoryImage image;
  image.Create(64, 32);
  Graphics g(&image);
  g.SetColor(Color::White);
  g.SetFont(&font);
  g.ClipRect(4, 4, 50, 20);
  g.DrawString(text, static_cast<int>(data[0] % 40) - 10, 24);
  return 0;
}
