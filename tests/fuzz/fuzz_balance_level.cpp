// Reads arbitrary bytes as a balance level file (every item picture is a
// small made-up one) and weighs its items on the test scales: each item is
// put on the left pan and the rest of the input presses, drags and drops the
// weights, asks for hints and lets the beam move and settle.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/balance/BalanceField.h"
#include "game/balance/BalanceLevel.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "swtri/SwRasterizer.h"

namespace {

class FuzzLevel : public Kite::BalanceLevel {
 public:
  std::shared_ptr<Kite::DDImage> LoadItemImage(const std::string& path) override {
    if (path.empty() || path[0] == '!') return nullptr;
    auto image = std::make_shared<Kite::DDImage>();
    image->Create(1 + static_cast<int>(path.size() % 50), 1 + static_cast<int>(path[0] % 60));
    return image;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kite;
  if (size < 1) return 0;
  SwRasterizerInit();
  FuzzLevel level;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  level.LoadFromMemory(text.data(), text.size(), "fuzz.xml");

  static const std::string kScene = KITE_SOURCE_DIR "/tests/game/data/balance/scales.xml";
  BalanceField field;
  field.Resize(0, 0, 800, 600);
  field.SetUserAttr("Animation", kScene);
  field.OnLoaded();
  if (field.GetBeam() == nullptr) {
    // Without its scales the field has no pans and weights: nothing is tested.
    std::fprintf(stderr, "fuzz_balance_level: no scales in %s\n", kScene.c_str());
    std::abort();
  }
  MemoryImage screen;
  screen.Create(800, 600);
  Graphics g(&screen);
  size_t at = 1;
  auto next = [&]() -> uint8_t { return at < size ? data[at++] : static_cast<uint8_t>(at++); };
  for (const auto& item : level.items) {
    field.Reset();
    field.PlaceSpecial(item->image.get(), item->weight);
    field.RetargetBeam();
    for (int step = 0; step < 40; ++step) {
      const int x = next() * 4 - 100, y = next() * 3 - 100;
      switch (next() % 6) {
        case 0: field.MouseDown(x, y, next() % 3, 1); break;
        case 1: field.MouseDrag(x, y); break;
        case 2: field.MouseUp(x, y, 0, 1); break;
        case 3: field.ShowHint(); break;
        default: field.UpdateF(static_cast<float>(next() % 16)); break;
      }
    }
    field.Draw(&g);
    field.ReturnWeightsHome();
    field.RemoveSpecial();
  }
  return 0;
}
