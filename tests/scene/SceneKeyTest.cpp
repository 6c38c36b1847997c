// Scene keys: attributes as the scene file writes them, copying, and the
// blend between two keys with the player's easing.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "scene/SceneObjectKey.h"
#include "scene/SceneObjectPlayer.h"

using namespace Kite;

// Each case sets one attribute on a fresh key, so a value that does not parse shows the key's
// default: frame "x" gives 0, "-1" wraps to 0xFFFFFFFF, acc falls back to 0.5 and visible stays
// on. Names are case-sensitive ("Frame" is refused and the frame stays kNoFrame), and the base key
// refuses "quad", which only derived keys take.
TEST(SceneKeyTest, BaseAttributes) {
  struct Case {
    const char* name;
    const char* value;
    bool recognised;
    std::function<bool(const SceneObjectKey&)> check;
  };
  const Case cases[] = {
      {"frame", "12", true, [](auto& k) { return k.frame == 12u; }},
      {"frame", "x", true, [](auto& k) { return k.frame == 0u; }},
      {"frame", "-1", true, [](auto& k) { return k.frame == 0xFFFFFFFFu; }},
      {"position", "3.5;-2", true, [](auto& k) { return k.position == KiteVector2(3.5f, -2); }},
      {"position", "  7 8 ", true, [](auto& k) { return k.position == KiteVector2(7, 8); }},
      {"position", "7", true, [](auto& k) { return k.position == KiteVector2(0, 0); }},
      {"center", "1;2", true, [](auto& k) { return k.center == KiteVector2(1, 2); }},
      {"scale", "2 0.5", true, [](auto& k) { return k.scale == KiteVector2(2, 0.5f); }},
      {"angle", "1.5", true, [](auto& k) { return k.angle == 1.5f; }},
      {"color", "10,20 30,40", true, [](auto& k) { return k.color == Color(10, 20, 30, 40); }},
      // Fewer than four numbers leave the colour as it was.
      {"color", "10,20,30", true, [](auto& k) { return k.color == Color::White; }},
      {"visible", "0", true, [](auto& k) { return !k.visible; }},
      {"visible", "no", true, [](auto& k) { return k.visible; }},
      {"interpolation", "0", true, [](auto& k) { return k.interpolation == 0; }},
      // A value that does not parse means hold, not interpolate.
      {"interp", "linear", true, [](auto& k) { return k.interpolation == 0; }},
      {"acc", "0.25", true, [](auto& k) { return k.acc == 0.25f; }},
      {"acc", "fast", true, [](auto& k) { return k.acc == 0.5f; }},
      {"Frame", "3", false, [](auto& k) { return k.frame == SceneObjectKey::kNoFrame; }},
      {"quad", "1 2 3 4 5 6 7 8", false, [](auto&) { return true; }},
  };
  // A new key per case keeps one case's value from hiding another case's failure.
  for (const Case& c : cases) {
    SceneObjectKey key;
    EXPECT_EQ(key.SetAttribute(c.name, c.value), c.recognised) << c.name << "=" << c.value;
    EXPECT_TRUE(c.check(key)) << c.name << "=" << c.value;
  }
}

// Derived keys add their own names and still take the base ones, as "frame" on the polygon key
// shows.
TEST(SceneKeyTest, DerivedAttributes) {
  ScenePolygonKey poly;
  EXPECT_TRUE(poly.SetAttribute("quad", "0;0;10;0;10;5;0;5"));
  EXPECT_EQ(poly.quad[2], KiteVector2(10, 5));
  EXPECT_TRUE(poly.SetAttribute("frame", "4"));

  // Either order of begin index and length gives the segment [b, b + n).
  SceneTextKey a, b;
  // The length is added to the begin index whenever both are known, so either order gives 3 + 4 =
  // 7.
  a.SetAttribute("text_begin_index", "3");
  a.SetAttribute("text_length", "4");
  b.SetAttribute("text_length", "4");
  b.SetAttribute("text_begin_index", "3");
  EXPECT_EQ(a.textBegin, 3);
  EXPECT_EQ(a.textEnd, 7);
  EXPECT_EQ(b.textBegin, 3);
  EXPECT_EQ(b.textEnd, 7);
  SceneTextKey seg;
  EXPECT_TRUE(seg.SetAttribute("text_seg", "2;9"));
  EXPECT_EQ(seg.textBegin, 2);
  EXPECT_EQ(seg.textEnd, 9);
  // A segment needs two numbers; one is refused.
  EXPECT_FALSE(seg.SetAttribute("text_seg", "5"));

  SceneSpriteKey sprite;
  sprite.SetAttribute("texture_cell", "2;1");
  sprite.SetAttribute("clip_rect", "1 2 30 40");
  EXPECT_EQ(sprite.cellColumn, 2);
  EXPECT_EQ(sprite.cellRow, 1);
  EXPECT_EQ(sprite.clipRect, Rect(1, 2, 30, 40));

  SceneControllerKey ctl;
  ctl.SetAttribute("cntrl_cmd", "1");
  ctl.SetAttribute("cntrl_object", "star");
  EXPECT_EQ(ctl.command, 1);
  EXPECT_EQ(ctl.targetId, "star");

  SceneEmitterKey em;
  EXPECT_TRUE(em.SetAttribute("emitter_cmd", "3"));
  EXPECT_EQ(em.command, 3);
  // Command names belong to their key kind: the emitter key refuses the controller's name.
  EXPECT_FALSE(em.SetAttribute("cntrl_cmd", "1"));

  SceneSoundKey snd;
  snd.SetAttribute("sound_start", "1");
  snd.SetAttribute("sound_volume", "0.25");
  snd.SetAttribute("sound_pan", "-0.5");
  EXPECT_EQ(snd.command, 1);
  EXPECT_EQ(snd.volume, 0.25f);
  EXPECT_EQ(snd.pan, -0.5f);
  // The later command attribute wins over the one that sound_start wrote.
  snd.SetAttribute("sound_cmd", "2");
  EXPECT_EQ(snd.command, 2);
}

// CopyFrom keeps the destination's own frame (9) and takes every other field, the derived ones
// included.
TEST(SceneKeyTest, CopyKeepsFrameAndCopiesOwnFields) {
  SceneSpriteKey a, b;
  a.frame = 3;
  a.position = KiteVector2(5, 6);
  a.interpolation = 0;
  a.acc = 0.1f;
  a.cellColumn = 4;
  a.clipRect = Rect(1, 1, 2, 2);
  b.frame = 9;
  EXPECT_TRUE(b.CopyFrom(&a));
  EXPECT_EQ(b.frame, 9u);
  EXPECT_EQ(b.position, KiteVector2(5, 6));
  EXPECT_EQ(b.interpolation, 0);
  EXPECT_EQ(b.acc, 0.1f);
  EXPECT_EQ(b.cellColumn, 4);
  EXPECT_EQ(b.clipRect, Rect(1, 1, 2, 2));
  // A null source is refused.
  EXPECT_FALSE(b.CopyFrom(nullptr));
  // A plain key copies only the common part into a sprite key.
  SceneObjectKey plain;
  plain.position = KiteVector2(1, 1);
  // From a plain key only the common part is copied, so the sprite's cell column keeps its 4.
  EXPECT_TRUE(b.CopyFrom(&plain));
  EXPECT_EQ(b.cellColumn, 4);
}

// At t = 0.35 between frames 0 and 10 the frame truncates 3.5 to 3, x is 0 + 10 x 0.35 = 3.5 and y
// is 100 - 100 x 0.35 = 65.
TEST(SceneKeyTest, InterpolateBlendsValuesAndKeepsStartCommand) {
  SceneSoundKey from, to, out;
  from.frame = 0;
  to.frame = 10;
  from.position = KiteVector2(0, 100);
  to.position = KiteVector2(10, 0);
  from.color = Color(0, 255, 10, 0);
  to.color = Color(255, 0, 13, 255);
  from.visible = false;
  from.command = 1;
  to.command = 2;
  from.volume = 0;
  to.volume = 1;
  from.center = KiteVector2(5, 5);
  out.center = KiteVector2(-1, -1);
  out.interpolation = 7;
  EXPECT_TRUE(out.Interpolate(&from, &to, 0.35f));
  EXPECT_EQ(out.frame, 3u);
  EXPECT_FLOAT_EQ(out.position.x, 3.5f);
  EXPECT_FLOAT_EQ(out.position.y, 65.0f);
  // Channels step by the truncated difference: 255 x 0.35 = 89.25 -> 89; -255 x 0.35 -> -89; 3 x 0.35 -> 1.
  EXPECT_EQ(out.color, Color(89, 166, 11, 89));
  // Visibility and command are taken from the starting key, not blended.
  EXPECT_FALSE(out.visible);
  EXPECT_EQ(out.command, 1);
  EXPECT_FLOAT_EQ(out.volume, 0.35f);
  // Centre, interpolation and acc are not written.
  EXPECT_EQ(out.center, KiteVector2(-1, -1));
  EXPECT_EQ(out.interpolation, 7);

  // The text end blends as 0 + 11 x 0.5 = 5.5, truncated to 5.
  SceneTextKey ta, tb, tout;
  ta.textEnd = 0;
  tb.textEnd = 11;
  tout.Interpolate(&ta, &tb, 0.5f);
  EXPECT_EQ(tout.textEnd, 5);
}

// Extreme int channels and a NaN or infinite t must pass through Interpolate without trapping;
// afterwards an ordinary t = 0.5 still gives half of the 0..0xFFFFFFFF frame span, rounded down.
TEST(SceneKeyTest, InterpolateSurvivesNumbersNoIntegerHolds) {
  SceneSpriteKey from, to, out;
  from.frame = 0;
  to.frame = 0xFFFFFFFFu;
  to.color = Color(std::numeric_limits<int>::max(), 0, 0, 0);
  from.color = Color(std::numeric_limits<int>::min(), 0, 0, 0);
  to.cellColumn = std::numeric_limits<int>::max();
  from.cellColumn = std::numeric_limits<int>::min();
  out.Interpolate(&from, &to, std::numeric_limits<float>::quiet_NaN());
  out.Interpolate(&from, &to, std::numeric_limits<float>::infinity());
  out.Interpolate(&from, &to, 0.5f);
  EXPECT_EQ(out.frame, 0x7FFFFFFFu);
}

// Every case agrees with t² + 2·acc·(t − t²): acc 0.5 gives t, acc 0 gives t², acc 1 gives 2t −
// t², and acc 2 at t = 0.5 gives 0.25 + 4 x 0.25 = 1.25; t = 0 and t = 1 stay fixed for any acc.
TEST(SceneKeyTest, Easing) {
  struct Case { float t, acc, expected; };
  const Case cases[] = {
      {0.25f, 0.5f, 0.25f}, {0.5f, 0.5f, 0.5f},  // linear
      {0.5f, 0.0f, 0.25f},                        // t squared: slow start
      {0.5f, 1.0f, 0.75f},                        // 2t - t squared: slow end
      {0.0f, 2.0f, 0.0f}, {1.0f, 2.0f, 1.0f},     // ends are fixed whatever acc
      {0.5f, 2.0f, 1.25f},                        // beyond 0..1 overshoots
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(SceneObjectPlayer::Ease(c.t, c.acc), c.expected) << c.t << " " << c.acc;
  }
}
