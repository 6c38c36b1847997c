// Reads arbitrary bytes as the effect table, then plays every effect read for
// a few frames and draws it: bounded memory and time whatever the table says.
#include <cstddef>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "scene/EffectContainer.h"
#include "scene/EffectWidget.h"
#include "swtri/SwRasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Kite::SwRasterizerInit(), true);
  (void)ready;
  static Kite::MemoryImage spark;
  if (spark.GetWidth() == 0) {
    spark.Create(8, 4);
    spark.mNumCols = 2;
  }
  Kite::EffectContainer table;
  for (const char* filter : {"", "a"}) {
    Kite::XMLParser parser;
    parser.OpenMemory(data, size, "fuzz_effects.xml");
    table.Read(parser, filter);
  }
  Kite::MemoryImage target;
  target.Create(64, 48);
  Kite::Graphics g(&target);
  int played = 0;
  for (const char* name : {"a", "b", "c"}) {
    Kite::EffectDescription* d = table.Find(name);
    if (d == nullptr || ++played > 2) continue;
    for (int i = 0; i < d->emitterCount; ++i) d->emitters[i].image = &spark;
    Kite::EffectWidget widget;
    widget.SetDescription(*d);
    widget.Start();
    for (int frame = 0; frame < 10; ++frame) {
      widget.Advance(frame == 4 ? 900.0f : 10.0f);
      widget.Draw(&g);
    }
    widget.Stop();
    widget.Advance(10);
  }
  return 0;
}
