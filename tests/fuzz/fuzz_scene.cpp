// Reads arbitrary bytes as a scene file, then plays, updates and draws the
// scene for a few frames: whatever the file holds, memory and time stay
// bounded and nothing is touched out of place.
#include <cstddef>
#include <cstdint>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "scene/SceneEmitter.h"
#include "scene/SceneObject.h"
#include "scene/SceneReader.h"
#include "swtri/SwRasterizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Kite::SwRasterizerInit(), true);
  (void)ready;
  Kite::XMLParser parser;
  parser.ForceEncoding(Kite::XML_ENCODING_SINGLE_BYTE);
  parser.OpenMemory(data, size, "fuzz_scene.xml");
  Kite::SceneObject root;
  Kite::SceneReader reader(&root, nullptr);
  reader.ReadParser(parser);
  root.Rewind();
  root.RefreshRecursive();
  root.Play();
  root.PlayFromFrame(3, true);
  Kite::MemoryImage target;
  target.Create(64, 48);
  Kite::Graphics g(&target);
  for (int frame = 0; frame < 12; ++frame) {
    root.UpdateRecursive(frame == 5 ? 3.7f : 0.05f);
    if (frame == 7) root.Pause();
    if (frame == 8) root.Resume();
    root.DrawRecursive(&g);
  }
  root.GoToEnd();
  root.Reset();
  Kite::SceneEmitter::FreeParticlePool();
  return 0;
}
