// The scene file reader: structure, kinds by type, refusals of elements
// without attributes, duplicates, skipping of unknown elements, XML errors
// and deep nesting.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "SceneTestUtil.h"
#include "resources/XMLParser.h"
#include "scene/SceneController.h"
#include "scene/ScenePolygon.h"
#include "scene/SceneReader.h"

using namespace Kite;

namespace {

struct Read {
  SceneObject root;
  std::string group;
  bool xmlError = false;
  explicit Read(const std::string& text) {
    XMLParser parser;
    parser.ForceEncoding(XML_ENCODING_SINGLE_BYTE);
    EXPECT_TRUE(parser.OpenMemory(text.data(), text.size(), "scene.xml"));
    SceneReader reader(&root, nullptr);
    EXPECT_TRUE(reader.ReadParser(parser));
    group = reader.GetResourceGroup();
    xmlError = reader.HadXmlError();
  }
};

std::vector<std::string> ChildIds(SceneObject* o) {
  std::vector<std::string> ids;
  for (SceneObject* c = o->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ids.push_back(c->mId);
  return ids;
}

}  // namespace

TEST(SceneReaderTest, ReadsTreeTracksAndKeys) {
  Read r(R"(<body resource_group="Logo">
  <object id="root" Music="theme">
    <childs>
      <object id="frame" type="polygon" draw_mode="1">
        <animations>
          <animation id="show" ftl="0.1" loop="1">
            <key frame="0" quad="0;0;10;0;10;10;0;10" color="255,0,0,255"/>
            <key frame="4" position="20;0"/>
          </animation>
          <animation id="hide"><key frame="0" visible="0"/></animation>
          <animation><key frame="0"/></animation>
        </animations>
        <childs><object id="inner" type="dummy"/></childs>
      </object>
      <object id="ctl" type="controller"/>
    </childs>
  </object>
</body>)");
  EXPECT_FALSE(r.xmlError);
  EXPECT_EQ(r.group, "Logo");
  EXPECT_EQ(r.root.mId, "root");
  EXPECT_EQ(r.root.GetCustomProperty("Music", ""), "theme");
  EXPECT_EQ(ChildIds(&r.root), (std::vector<std::string>{"frame", "ctl"}));
  auto* frame = dynamic_cast<ScenePolygon*>(r.root.FindById("frame"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->mDrawMode, 1);
  EXPECT_NE(dynamic_cast<SceneController*>(r.root.FindById("ctl")), nullptr);
  SceneObject* inner = r.root.FindById("inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(typeid(*inner), typeid(SceneObject));
  ASSERT_EQ(frame->mAnimations.size(), 3u);
  SceneAnimation* show = frame->GetCurrentAnimation();
  ASSERT_EQ(show, frame->FindAnimation("show"));
  EXPECT_FLOAT_EQ(show->frameTimeLength, 0.1f);
  EXPECT_TRUE(show->loop);
  ASSERT_EQ(show->GetKeyCount(), 2u);
  auto* k0 = dynamic_cast<ScenePolygonKey*>(show->GetKey(0));
  ASSERT_NE(k0, nullptr);
  EXPECT_EQ(k0->quad[2], KiteVector2(10, 10));
  EXPECT_EQ(k0->color, Color(255, 0, 0, 255));
  EXPECT_EQ(show->GetKey(4)->position, KiteVector2(20, 0));
  // An "animation" without attributes is an empty track: its key is skipped.
  ASSERT_NE(frame->FindAnimation(""), nullptr);
  EXPECT_EQ(frame->FindAnimation("")->GetKeyCount(), 0u);
}

TEST(SceneReaderTest, KindsByType) {
  Read r(R"(<body><object id="r" type="sprite" texture="IMG">
    <childs>
      <object id="a" type="dummy"/><object id="b" type="polygon"/><object id="c" type="controller"/>
      <object id="d"/><object id="e" type="Polygon"/>
    </childs></object></body>)");
  // The root is always a plain object; sprite properties on it are custom ones.
  EXPECT_EQ(r.root.mType, "sprite");
  EXPECT_EQ(r.root.GetCustomProperty("texture", ""), "IMG");
  SceneObject* a = r.root.FindById("a");
  EXPECT_EQ(typeid(*a), typeid(SceneObject));
  EXPECT_NE(dynamic_cast<ScenePolygon*>(r.root.FindById("b")), nullptr);
  EXPECT_NE(dynamic_cast<SceneController*>(r.root.FindById("c")), nullptr);
  // No type, or a misspelt one, makes a sprite.
  EXPECT_NE(dynamic_cast<ScenePolygon*>(r.root.FindById("d")), nullptr);
  EXPECT_NE(dynamic_cast<ScenePolygon*>(r.root.FindById("e")), nullptr);
}

TEST(SceneReaderTest, ElementsWithoutAttributesAreRefused) {
  Read r(R"(<body>
  <object>
    <childs>
      <object id="x" type="dummy"><animation ftl="0.5"><key position="1;1"/><key frame="0" position="2;2"/></animation></object>
      <object id="x" type="dummy"><childs><object id="kept" type="dummy"/></childs></object>
      <object><animation ftl="1"><key frame="3"/></animation></object>
    </childs>
  </object>
  <wrapper><object id="wrapped" type="dummy"/></wrapper>
</body>)");
  // The root "object" has no attributes: the objects of its "childs" are read
  // as further root objects, merging into the root, and an object wrapped in
  // an unknown element is read at the level that meets it.
  EXPECT_EQ(r.root.mId, "wrapped");
  EXPECT_EQ(r.root.mType, "dummy");
  EXPECT_EQ(ChildIds(&r.root), (std::vector<std::string>{"kept"}));
  // One track, from the first "x": a key without a frame lands at frame 0,
  // and the later key at frame 0 replaces its values. The refused object's
  // track and key are skipped.
  ASSERT_EQ(r.root.mAnimations.size(), 1u);
  SceneAnimation* track = r.root.GetCurrentAnimation();
  ASSERT_NE(track, nullptr);
  EXPECT_FLOAT_EQ(track->frameTimeLength, 0.5f);
  ASSERT_EQ(track->GetKeyCount(), 1u);
  EXPECT_EQ(track->GetKey(0)->position, KiteVector2(2, 2));
}

TEST(SceneReaderTest, DuplicateSiblingIsDropped) {
  Read r(R"(<body><object id="r"><childs>
    <object id="x" type="dummy" draw_mode="1"/>
    <object id="x" type="dummy" draw_mode="0"><childs><object id="lost" type="dummy"/></childs></object>
    <object id="y" type="dummy"/>
  </childs></object></body>)");
  EXPECT_EQ(ChildIds(&r.root), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.root.FindById("x")->mDrawMode, 1);
  EXPECT_EQ(r.root.FindById("lost"), nullptr);

  // Ids are compared across every "childs" of a parent and every "object"
  // of the root, and under each parent on its own.
  Read more(R"(<body><object id="r"><childs>
    <object id="x" type="dummy"><childs><object id="a" type="dummy"/><object id="a" type="dummy" draw_mode="1"/></childs></object>
    <object id="y" type="dummy"/>
  </childs><childs><object id="y" type="dummy" draw_mode="1"/><object id="z" type="dummy"/></childs></object>
  <object id="r"><childs><object id="x" type="dummy" draw_mode="1"/><object id="a" type="dummy"/></childs></object></body>)");
  EXPECT_EQ(ChildIds(&more.root), (std::vector<std::string>{"x", "y", "z", "a"}));
  EXPECT_EQ(ChildIds(more.root.FindById("x")), (std::vector<std::string>{"a"}));
  EXPECT_EQ(more.root.FindById("x")->mDrawMode, 0);
  EXPECT_EQ(more.root.FindById("y")->mDrawMode, 0);
  EXPECT_EQ(more.root.FindById("x")->GetFirstChild()->mDrawMode, 0);
}

TEST(SceneReaderTest, XmlErrorKeepsWhatWasRead) {
  Read r(R"(<body><object id="r"><childs><object id="a" type="dummy"/><object id="b" type="dummy" <</childs></object></body>)");
  EXPECT_TRUE(r.xmlError);
  EXPECT_EQ(r.root.mId, "r");
  EXPECT_NE(r.root.FindById("a"), nullptr);
}

TEST(SceneReaderTest, NestingBeyondTheLimitIsDroppedWholeAndTheRestIsReadInPlace) {
  // A chain of objects nested 1000 deep, each level followed by a sibling;
  // the deepest level read keeps its sibling, the levels below are left out
  // with theirs, and every sibling above stays at its own level.
  const int depth = 1000;
  std::string text = "<body><object id=\"r\">";
  for (int i = 0; i < depth; ++i) text += "<childs><object id=\"n" + std::to_string(i) + "\" type=\"dummy\">";
  for (int i = depth - 1; i >= 0; --i)
    text += "</object><object id=\"s" + std::to_string(i) + "\" type=\"dummy\"/></childs>";
  text += "<animation ftl=\"0.1\"><key frame=\"3\"/></animation></object></body>";
  Read r(text);
  EXPECT_FALSE(r.xmlError);
  EXPECT_EQ(r.root.mId, "r");
  int levels = 0;
  for (SceneObject* o = &r.root; o->GetFirstChild() != nullptr; o = o->GetFirstChild()) ++levels;
  EXPECT_EQ(levels, SceneReader::kMaxDepth - 1);
  EXPECT_EQ(r.root.FindById("n999"), nullptr);
  EXPECT_EQ(ChildIds(&r.root), (std::vector<std::string>{"n0", "s0"}));
  const std::string deepest = std::to_string(SceneReader::kMaxDepth - 2);
  SceneObject* last = r.root.FindById("n" + deepest);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->GetFirstChild(), nullptr);
  EXPECT_EQ(ChildIds(last->mParent), (std::vector<std::string>{"n" + deepest, "s" + deepest}));
  EXPECT_EQ(r.root.FindById("s" + std::to_string(SceneReader::kMaxDepth - 1)), nullptr);
  // The root's own track, after the chain, is still the root's.
  ASSERT_NE(r.root.GetCurrentAnimation(), nullptr);
}

TEST(SceneReaderTest, MissingFile) {
  SceneObject root;
  SceneReader reader(&root, nullptr);
  EXPECT_FALSE(reader.ReadFile("no/such/scene.xml"));
}
