// Reads arbitrary bytes as a scene file, then plays, updates and draws the
// scene for a few frames: whatever the file holds, memory and time stay
// bounded and nothing is touched out of place. Sprites and emitters get a
// picture of 4 x 2 cels and texts a font, as the resource manager would give
// them, so that cels, clipping, particles and text are drawn too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "../graphics/BlockImageFont.h"
#include "FuzzScratch.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/XMLParser.h"
#include "scene/SceneEmitter.h"
#include "scene/SceneObject.h"
#include "scene/SceneReader.h"
#include "scene/SceneSprite.h"
#include "scene/SceneText.h"
#include "swtri/SwRasterizer.h"
#include "util/Common.h"

namespace {

// A bitmap font (texts are written through their matrix only in one) whose
// every character is a block 5 pixels wide and 8 high in an advance of 6.
Kite::Font* Blocks() {
  static std::unique_ptr<Kite::ImageFont> font = KiteTest::MakeBlockImageFont(fuzzscratch::Path("blocks.txt"), 6, 5, 8, 7);
  if (font == nullptr || !font->IsLoaded()) std::abort();
  return font.get();
}

Kite::MemoryImage& Picture() {
  static Kite::MemoryImage picture;
  if (picture.GetWidth() == 0) {
    picture.Create(32, 16);
    uint32_t* bits = picture.GetBits();
    for (int i = 0; i < 32 * 16; ++i) bits[i] = (i % 3 == 0) ? 0x80FF8040u : 0xFF2060A0u;
    picture.BitsChanged();
    picture.mNumCols = 4;
    picture.mNumRows = 2;
  }
  return picture;
}

void GiveResources(Kite::SceneObject* object, Kite::Font* font) {
  if (auto* sprite = dynamic_cast<Kite::SceneSprite*>(object)) sprite->mImage = &Picture();
  if (auto* text = dynamic_cast<Kite::SceneText*>(object)) {
    text->mFont = font;
    // Without a string table the text is the object's id.
    if (text->mFullText.empty()) text->SetText(Kite::StringToWString(text->mId));
  }
  if (auto* emitter = dynamic_cast<Kite::SceneEmitter*>(object)) emitter->mImage = &Picture();
  for (Kite::SceneObject* c = object->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) GiveResources(c, font);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (Kite::SwRasterizerInit(), true);
  (void)ready;
  Kite::Font* font = Blocks();
  Kite::XMLParser parser;
  parser.ForceEncoding(Kite::XML_ENCODING_SINGLE_BYTE);
  parser.OpenMemory(data, size, "fuzz_scene.xml");
  Kite::SceneObject root;
  Kite::SceneReader reader(&root, nullptr);
  reader.ReadParser(parser);
  GiveResources(&root, font);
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
  root.DrawRecursive(&g);
  root.Reset();
  Kite::SceneEmitter::FreeParticlePool();
  return 0;
}
