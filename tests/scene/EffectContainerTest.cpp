// The effect table: effects and their emitters, merging, the 20-emitter cap,
// degrees to radians, curves, flags, name filters, area images and broken
// files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "../graphics/TestImages.h"
#include "app/KiteAppBase.h"
#include "platform/Registry.h"
#include "scene/EffectContainer.h"

using namespace Kite;

namespace {

// Factor from degrees to radians. The table converts emitter angles and effect spin when it reads
// them, so expected values are written as degrees times kDeg.
constexpr float kDeg = static_cast<float>(3.141592653589793 / 180.0);

// Each test gets a fresh EffectContainer. LoadText always writes to the same effects.xml under the
// temp directory, so every later load in a test overwrites the earlier file.
struct EffectTable : ::testing::Test {
  EffectContainer table;
  std::string dir = ::testing::TempDir();
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir + name;
    // The temporary stream is flushed and closed at the end of this statement, before Load opens
    // the file. Binary mode keeps the bytes exactly as given, with no newline translation and a
    // leading signature intact.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // An empty filter reads every effect. A named filter reads only that effect and leaves the rest
  // of the table as it was (see NameFilterReadsOnlyThatEffect).
  bool LoadText(const std::string& text, const std::string& filter = "") {
    return table.Load(Write("effects.xml", text), filter);
  }
};

}  // namespace

// One effect sets almost every emitter element. A second emitter sets only range_x and range_y,
// and the second effect has one bare emitter.
TEST_F(EffectTable, ReadsEffectsAndEmitters) {
  ASSERT_TRUE(LoadText(R"(<effects>
  <effect name="find" life_time="1500" x="3" y="4" size="0" velocity="2" angle="0.5" spin="90">
    <emitter name="sparks">
      <params add="1" single_particle="0" attached_to_effect="1" keep_angle="yes" preverse_color="1"/>
      <image id="IMAGE_SPARK" frame_time="40" random_frame="1" center_x="2" center_y="-3"/>
      <area type="round" x="1" y="2" radius="10" radius_range="5"/>
      <life val="600" range="200"/>
      <number val="40" range="10" start_count="5"/>
      <angle val="90" range="180"/>
      <image_angle val="45" range="0" spin="360" spin_range="-90"/>
      <spin val="30" range="15"/>
      <motion_rand val="2" range="1" over_life="0-1;1-0"/>
      <size val="16" range="4"/>
      <scale x="2" y="0.5"/>
      <velocity val="60" range="20"/>
      <weight val="100" range="0"/>
      <color val="[255,200,40]" random="1" from_dest="0"/>
      <alpha val="200" over_life="0-200;1-0"/>
    </emitter>
    <emitter name="glow"><area range_x="30" range_y="10"/></emitter>
  </effect>
  <effect name="coin_action"><emitter name="c"/></effect>
</effects>)"));
  EXPECT_EQ(table.GetEffectCount(), 2u);
  EffectDescription* d = table.Find("find");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->emitterCount, 2);
  EXPECT_FLOAT_EQ(d->lifeTime, 1500);
  EXPECT_FLOAT_EQ(d->x, 3);
  EXPECT_FLOAT_EQ(d->size, 1);  // 0 becomes 1
  EXPECT_FLOAT_EQ(d->velocity, 2);
  // The effect's own angle is stored unconverted, while its spin of 90 becomes 90 * kDeg.
  EXPECT_FLOAT_EQ(d->angle, 0.5f);  // taken as written
  EXPECT_FLOAT_EQ(d->spin, 90 * kDeg);
  const EmitterDescription& e = d->emitters[0];
  EXPECT_EQ(e.name, "sparks");
  EXPECT_TRUE(e.additive);
  EXPECT_FALSE(e.singleParticle);
  EXPECT_TRUE(e.attachedToEffect);
  EXPECT_FALSE(e.keepAngle);  // only "1" is true
  EXPECT_TRUE(e.preserveColor);
  EXPECT_EQ(e.imageName, "IMAGE_SPARK");
  EXPECT_FALSE(e.pathImage);
  EXPECT_FLOAT_EQ(e.frameTime, 40);
  EXPECT_TRUE(e.randomFrame);
  EXPECT_FLOAT_EQ(e.centerY, -3);
  // "round" is read as area type 1. The glow emitter, which has no type, keeps type 0 (checked
  // further down).
  EXPECT_EQ(e.areaType, 1);
  EXPECT_FLOAT_EQ(e.areaX, 1);
  EXPECT_FLOAT_EQ(e.radius.range, 5);
  EXPECT_FLOAT_EQ(e.life.value, 600);
  EXPECT_FLOAT_EQ(e.number.range, 10);
  EXPECT_EQ(e.startCount, 5);
  EXPECT_FLOAT_EQ(e.angle.value, 90 * kDeg);
  EXPECT_FLOAT_EQ(e.angle.range, 180 * kDeg);
  EXPECT_FLOAT_EQ(e.imageAngle.value, 45 * kDeg);
  EXPECT_FLOAT_EQ(e.imageSpin.value, 360 * kDeg);
  EXPECT_FLOAT_EQ(e.imageSpin.range, -90 * kDeg);
  EXPECT_FLOAT_EQ(e.spin.range, 15 * kDeg);
  // Both parts of motion_rand are scaled by 20: a value of 2 becomes 40 and a range of 1 becomes
  // 20.
  EXPECT_FLOAT_EQ(e.motion.value, 40);  // x 20
  EXPECT_FLOAT_EQ(e.motion.range, 20);
  EXPECT_EQ(e.motionCurve.points.size(), 2u);
  EXPECT_FLOAT_EQ(e.size.value, 16);
  EXPECT_FLOAT_EQ(e.scaleY, 0.5f);
  EXPECT_FLOAT_EQ(e.velocity.range, 20);
  EXPECT_FLOAT_EQ(e.weight.value, 100);
  // RGB comes from color's val and alpha from alpha's val, so [255,200,40] plus 200 is stored as
  // one Color.
  EXPECT_EQ(e.color, Color(255, 200, 40, 200));
  EXPECT_TRUE(e.randomColor);
  EXPECT_FALSE(e.colorFromDest);
  // With the curve 0-200;1-0, halfway through life the value is interpolated linearly: 200 + 0.5 *
  // (0 - 200) = 100.
  EXPECT_FLOAT_EQ(e.alphaCurve.Sample(0.5f), 100);
  EXPECT_EQ(d->emitters[1].areaType, 0);
  EXPECT_FLOAT_EQ(d->emitters[1].rangeX, 30);
  EXPECT_EQ(table.Find("coin_action")->emitterCount, 1);
  EXPECT_EQ(table.Find("missing"), nullptr);
}

// Twenty emitters with life 5 and range 1 fill the cap. A 21st, "late", gives only life 7 with no
// range.
TEST_F(EffectTable, TwentyEmittersAtMost) {
  std::string text = "<effects><effect name=\"many\">";
  for (int i = 0; i < 20; ++i) text += "<emitter name=\"e" + std::to_string(i) + "\"><life val=\"5\" range=\"1\"/></emitter>";
  text += "<emitter name=\"late\"><life val=\"7\"/></emitter></effect></effects>";
  ASSERT_TRUE(LoadText(text));
  EffectDescription* d = table.Find("many");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->emitterCount, 20);
  // The 21st renames the 20th and overwrites only what it gives.
  EXPECT_EQ(d->emitters[19].name, "late");
  EXPECT_FLOAT_EQ(d->emitters[19].life.value, 7);
  // The range is left from e19 because the 21st emitter's life element had no range to overwrite
  // it.
  EXPECT_FLOAT_EQ(d->emitters[19].life.range, 1);
}

// "a", then "a", then "b", then "a" tests merging of adjacent effects with the same name against a
// later reappearance of that name.
TEST_F(EffectTable, ConsecutiveEffectsOfOneNameMerge) {
  ASSERT_TRUE(LoadText(R"(<effects>
  <effect name="a" x="1" spin="180"><emitter name="one"/></effect>
  <effect name="a" y="2"><emitter name="two"/></effect>
  <effect name="b"/>
  <effect name="a" x="9"><emitter name="three"/></effect>
</effects>)"));
  // The first two merge; the later "a" replaces the stored one's scalars and emitters in use.
  EffectDescription* a = table.Find("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->emitterCount, 1);
  EXPECT_EQ(a->emitters[0].name, "three");
  EXPECT_FLOAT_EQ(a->x, 9);
  // y is 0 rather than 2: the later "a" resets the scalars instead of merging onto the earlier
  // values.
  EXPECT_FLOAT_EQ(a->y, 0);
  EXPECT_EQ(a->emitters[1].name, "two");  // beyond the count: left as it was
  // This second unfiltered load replaces the whole table, so "b" from the first load is gone
  // (checked below).
  ASSERT_TRUE(LoadText(R"(<effects>
  <effect name="a" x="1" spin="180"><emitter name="one"/></effect>
  <effect name="a" y="2"><emitter name="two"/></effect>
</effects>)"));
  a = table.Find("a");
  EXPECT_EQ(a->emitterCount, 2);
  EXPECT_FLOAT_EQ(a->x, 1);
  EXPECT_FLOAT_EQ(a->y, 2);
  // If merging converted the spin again, the value would be 180 * kDeg * kDeg instead.
  EXPECT_FLOAT_EQ(a->spin, 180 * kDeg);  // converted once, when read
  EXPECT_EQ(table.Find("b"), nullptr);
}

// A life element directly under an effect, and one nested in a group inside an emitter, are both
// ignored. Only the emitter's direct child sets life.
TEST_F(EffectTable, ParametersOnlyAtTheirPlace) {
  ASSERT_TRUE(LoadText(R"(<effects>
  <effect name="a">
    <life val="99"/>
    <emitter name="e"><life val="5"/><group><life val="77"/></group></emitter>
  </effect>
  <other><effect name="x"/></other>
</effects>)"));
  EXPECT_FLOAT_EQ(table.Find("a")->emitters[0].life.value, 5);
  // An alpha element without val gives alpha 0; the later color element still sets RGB to 1, 2, 3.
  ASSERT_TRUE(LoadText(R"(<effects><effect name="a"><emitter name="e"><alpha/><color val="[1,2,3]"/></emitter></effect></effects>)"));
  // "alpha" without a value is fully transparent.
  EXPECT_EQ(table.Find("a")->emitters[0].color, Color(1, 2, 3, 0));
  // "color" without a value is black; its alpha stays.
  ASSERT_TRUE(LoadText(
      R"(<effects><effect name="a"><emitter name="e"><color val="[9,8,7]"/><alpha val="90"/><color random="1"/></emitter></effect></effects>)"));
  // The second color element without val resets RGB to 0,0,0 but keeps the alpha of 90, while
  // still applying random="1".
  EXPECT_EQ(table.Find("a")->emitters[0].color, Color(0, 0, 0, 90));
  EXPECT_TRUE(table.Find("a")->emitters[0].randomColor);
}

TEST_F(EffectTable, NameFilterReadsOnlyThatEffect) {
  // The first load gives a x=1 and b x=2. The filtered load below changes only "a".
  ASSERT_TRUE(LoadText(R"(<effects><effect name="a" x="1"/><effect name="b" x="2"/></effects>)"));
  ASSERT_TRUE(LoadText(R"(<effects><effect name="a" x="5"><emitter name="e"><life val="3"/></emitter></effect>
    <effect name="b" x="6"/><effect name="c"/></effects>)", "a"));
  EXPECT_FLOAT_EQ(table.Find("a")->x, 5);
  EXPECT_FLOAT_EQ(table.Find("a")->emitters[0].life.value, 3);
  EXPECT_FLOAT_EQ(table.Find("b")->x, 2);
  EXPECT_EQ(table.Find("c"), nullptr);
}

TEST_F(EffectTable, BrokenFiles) {
  ASSERT_TRUE(LoadText(R"(<effects><effect name="kept"/></effects>)"));
  // A file that cannot be opened returns false and leaves the existing table untouched.
  EXPECT_FALSE(table.Load(dir + "no-such-effects.xml", ""));
  EXPECT_NE(table.Find("kept"), nullptr);  // untouched
  // An XML error ends the reading; what was read, the working effect too, stays.
  ASSERT_TRUE(LoadText(R"(<effects><effect name="one"/><effect name="two"><emitter name="e"><life val="4"/></emitter><<</effects>)"));
  EXPECT_NE(table.Find("one"), nullptr);
  ASSERT_NE(table.Find("two"), nullptr);
  EXPECT_FLOAT_EQ(table.Find("two")->emitters[0].life.value, 4);
  EXPECT_EQ(table.Find("kept"), nullptr);
}

// An empty table (no element at all) is said as a cut one is, with the file
// and the line; what it holds, nothing, replaces the table.
TEST_F(EffectTable, AnEmptyTableIsSaidWithItsFileAndLine) {
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"", "Unexpected End of File: No Element on line 1"},
      {"<?xml version=\"1.0\"?>\n<!-- no effects yet -->\n\n", "Unexpected End of File: No Element on line 4"},
      {"<effects><effect name=\"cut\"><emitter", "on line 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(LoadText(R"(<effects><effect name="kept"/></effects>)"));
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LoadText(c.text));
    const std::string err = testing::internal::GetCapturedStderr();
    // rfind with position 0 matches only at the start, so this checks that the message begins with
    // the path prefix.
    EXPECT_EQ(err.rfind("effect table '" + dir + "effects.xml': ", 0), 0u) << err;
    EXPECT_NE(err.find(std::string(c.said) + "\n"), std::string::npos) << err;
    // Even a file with no element replaces the table, leaving it empty.
    EXPECT_EQ(table.Find("kept"), nullptr);
  }
  // A table of no effects is a table, and nothing is said.
  testing::internal::CaptureStderr();
  // An empty but well-formed effects element loads quietly.
  EXPECT_TRUE(LoadText("<effects/>"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(EffectTable, CyrillicAccelerationInUtf8) {
  // The element's second letter is U+0441, so the file is UTF-8 with its signature.
  ASSERT_TRUE(LoadText("\xEF\xBB\xBF<effects><effect name=\"a\"><emitter name=\"e\">"
                       "<a\xD1\x81\x63\x65leration val=\"12\" range=\"3\" over_life=\"0-1;1-2\"/>"
                       "<acceleration val=\"99\"/></emitter></effect></effects>"));
  // Only the first element, with val 12, range 3 and over_life 0-1;1-2, sets acceleration. The
  // later plain "acceleration" with val 99 does not.
  const EmitterDescription& e = table.Find("a")->emitters[0];
  EXPECT_FLOAT_EQ(e.acceleration.value, 12);
  EXPECT_FLOAT_EQ(e.acceleration.range, 3);
  // Halfway between (0,1) and (1,2) the curve gives 1.5.
  EXPECT_FLOAT_EQ(e.accelerationCurve.Sample(0.5f), 1.5f);
}

// Parse takes "time-value" pairs separated by ";" and a default value. When there are two or more
// points, a point (0, default) is added in front if the first time is above 0, and a point (1,
// last value) is added at the end if the last time is below 1.
TEST(LifeCurveTest, ParsingAndSampling) {
  struct Case {
    const char* text;
    std::vector<std::pair<float, float>> points;
  };
  const Case cases[] = {
      {"0.5-2", {{0.5f, 2}}},  // a single point: its value for the whole life
      {"0.5-2;0.8-4", {{0, 1}, {0.5f, 2}, {0.8f, 4}, {1, 4}}},
      {"0-1;1-0", {{0, 1}, {1, 0}}},
      {"0-1;1-0;", {{0, 1}, {1, 0}}},
      {"x", {}},
      {"", {}},
      {"0-5;", {{0, 5}}},
      {"0.2--3;0.4-3", {{0, 1}, {0.2f, -3}, {0.4f, 3}, {1, 3}}},
  };
  for (const Case& c : cases) {
    LifeCurve curve;
    curve.Parse(c.text, 1.0f);
    ASSERT_EQ(curve.points.size(), c.points.size()) << c.text;
    for (size_t i = 0; i < c.points.size(); ++i) {
      EXPECT_FLOAT_EQ(curve.points[i].time, c.points[i].first) << c.text;
      EXPECT_FLOAT_EQ(curve.points[i].value, c.points[i].second) << c.text;
    }
  }
  LifeCurve single;
  single.Parse("0.5-2", 1);
  // With a single point there is no padding, so the curve returns 2 at every time.
  EXPECT_FLOAT_EQ(single.Sample(0), 2);
  EXPECT_FLOAT_EQ(single.Sample(1), 2);
  LifeCurve c;
  c.Parse("0.5-2;0.8-4", 1);
  // 0.25 lies between the padded (0,1) and (0.5,2), giving 1.5. At 0.65, halfway between (0.5,2)
  // and (0.8,4), the result is 3.
  EXPECT_FLOAT_EQ(c.Sample(0.25f), 1.5f);
  EXPECT_FLOAT_EQ(c.Sample(0.65f), 3);
  EXPECT_FLOAT_EQ(c.Sample(2.0f), 0);  // clamped to 1: no point later than 1
  // A time before 0, or NaN, gives the first point's value.
  EXPECT_FLOAT_EQ(c.Sample(-1.0f), 1);
  EXPECT_FLOAT_EQ(c.Sample(std::nanf("")), 1);
  EXPECT_FLOAT_EQ(LifeCurve().Sample(0.5f), 0);
  // Points accumulate when given twice.
  c.Parse("0.9-7", 1);
  // The 4 points already held, plus (0.9,7), plus a new padding point (1,7), make 6.
  EXPECT_EQ(c.points.size(), 6u);  // and completed again to time 1

  ColorLifeCurve colors;
  colors.Parse("0-[255,0,0];1-[0,0,255]", Color::White);
  // Halfway from 255 to 0 each channel gives 127, which shows the value is rounded down. Alpha is
  // 255 because neither colour in the text gives one.
  EXPECT_EQ(colors.Sample(0.5f), Color(127, 0, 127, 255));
  // A colour curve that was never parsed samples as white.
  EXPECT_EQ(ColorLifeCurve().Sample(0.5f), Color::White);
  ColorLifeCurve broken;
  broken.Parse("0-[1;1-[2,3", Color::White);
  // Malformed text only has to parse and sample without crashing; nothing is asserted.
  broken.Sample(0.3f);
}

TEST(EffectAreaImages, PointsOfOpaquePixelsAndPathImages) {
  platform::UseMemoryRegistry();
  // The application object is created before the table and deleted after it, in the order the
  // test's closing lines keep.
  auto* app = new KiteAppBase();
  auto table = std::make_unique<EffectContainer>();
  std::string dir = ::testing::TempDir();
  // A 4 x 3 image with three pixels above alpha 20.
  std::vector<uint32_t> px(12, 0x14FFFFFFu);
  // Three pixels are set apart from the fill. In a 4-wide image, indices 0, 5 and 11 are (column,
  // row) (0,0), (1,1) and (3,2).
  px[0] = 0xFF000000u;
  px[5] = 0x15000000u;
  px[11] = 0x80FFFFFFu;
  ASSERT_TRUE(KiteTest::WritePng(dir + "area.png", 4, 3, px.data()));
  ASSERT_TRUE(KiteTest::WritePng(dir + "spark.png", 4, 3, px.data()));
  std::ofstream(dir + "fx.xml") << "<effects><effect name=\"a\"><emitter name=\"e\">"
                                << "<image path=\"" << dir << "spark.png\" id=\"IMAGE_X\" frame_count=\"2\"/>"
                                << "<area type=\"image\" area_image=\"" << dir << "area.png\"/></emitter>"
                                << "<emitter name=\"f\"><image path=\"" << dir << "none.png\" id=\"IMAGE_Y\"/>"
                                << "<area type=\"image\" area_image=\"" << dir << "none.png\"/></emitter>"
                                << "<emitter name=\"g\"><image path=\"" << dir << "spark.png\" frame_count=\"4\"/>"
                                << "</emitter><emitter name=\"h\"><image path=\"" << dir << "spark.png\" frame_count=\"2\"/>"
                                << "</emitter></effect></effects>";
  ASSERT_TRUE(table->Load(dir + "fx.xml", ""));
  const EmitterDescription& e = table->Find("a")->emitters[0];
  ASSERT_NE(e.areaPoints, nullptr);
  // (column - width / 2, row - height / 2) in row order.
  ASSERT_EQ(e.areaPoints->size(), 3u);
  // Index 0 at (0,0) gives (0 - 2, 0 - 1) = (-2,-1). Index 5 at (1,1) gives (-1,0), and index 11
  // at (3,2) gives (1,1).
  EXPECT_EQ((*e.areaPoints)[0].x, -2);
  EXPECT_EQ((*e.areaPoints)[0].y, -1);
  EXPECT_EQ((*e.areaPoints)[1].x, -1);
  EXPECT_EQ((*e.areaPoints)[1].y, 0);
  EXPECT_EQ((*e.areaPoints)[2].x, 1);
  EXPECT_EQ((*e.areaPoints)[2].y, 1);
  // The point list is cached by path, so the lookup returns the same pointer the emitter holds.
  EXPECT_EQ(table->FindAreaImage(dir + "area.png"), e.areaPoints);
  EXPECT_TRUE(e.pathImage);
  ASSERT_NE(e.image, nullptr);
  // frame_count 2 splits the 4-pixel-wide picture into 2 columns.
  EXPECT_EQ(e.image->mNumCols, 2);
  EXPECT_EQ(e.frameCount, 2);
  // A path that does not load falls back to the id; an area image that does
  // not load leaves no points.
  const EmitterDescription& f = table->Find("a")->emitters[1];
  EXPECT_FALSE(f.pathImage);
  EXPECT_EQ(f.imageName, "IMAGE_Y");
  // "image" is read as area type 2, even when the area image fails to load.
  EXPECT_EQ(f.areaType, 2);
  EXPECT_EQ(f.areaPoints, nullptr);
  // One picture cut into other numbers of frames by another emitter: each
  // keeps its own count; the same count shares the image.
  const EmitterDescription& g = table->Find("a")->emitters[2];
  const EmitterDescription& h = table->Find("a")->emitters[3];
  ASSERT_NE(g.image, nullptr);
  // Emitter g cuts the same file into 4 columns and gets its own image, while e's image keeps 2
  // columns.
  EXPECT_EQ(g.image->mNumCols, 4);
  EXPECT_EQ(g.frameCount, 4);
  EXPECT_EQ(e.image->mNumCols, 2);
  // With 2 columns over a 4 x 3 picture, each cell is 2 wide, so cell 1 starts at x=2 and spans
  // the full height of 3.
  EXPECT_EQ(e.image->GetCelRect(1), Rect(2, 0, 2, 3));
  // Emitter h asks for the same path and the same count as e, so it receives the identical image.
  EXPECT_EQ(h.image, e.image);
  table.reset();  // its images go before the application
  delete app;
}
