// The animation widget: reading scenes, playing them through the fractional
// update, the animation events its listener hears, attributes, and scenes
// replaced from inside their own events.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/KiteAppBase.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "resources/ResourceManager.h"
#include "scene/AnimationWidget.h"
#include "scene/SceneEmitter.h"
#include "scene/SceneSprite.h"

using namespace Kite;

namespace {

const char kTwoObjects[] = R"(<body resource_group="Group">
<object id="root">
  <childs>
    <object id="a" type="dummy"><animation ftl="0.2"><key frame="0"/><key frame="5"/></animation></object>
    <object id="b" type="dummy"><animation ftl="0.2"><key frame="0"/><key frame="10"/></animation></object>
  </childs>
</object></body>)";

struct Recorder : AnimationListener {
  std::vector<std::string> events;
  std::function<void(int32_t, AnimationWidget*, SceneObject*)> onEvent;
  void OnAnimationEvent(int32_t code, AnimationWidget* widget, SceneObject* object) override {
    static const char* names[] = {"AllBegin", "AllEnd", "Begin", "End", "Restart", "Key",
                                  "LastKey", "Tick", "Paused", "Resumed", "Changed"};
    if (code != AnimationEvent_Tick && code != AnimationEvent_Changed)
      events.push_back(std::string(names[code]) + (object->mId.empty() ? "" : ":" + object->mId));
    if (onEvent) onEvent(code, widget, object);
  }
};

std::string WriteScene(const std::string& name, const char* text) {
  std::string path = ::testing::TempDir() + name;
  std::ofstream(path) << text;
  return path;
}

}  // namespace

TEST(AnimationWidgetTest, AllBeginOnceAndAllEndAfterTheLastObject) {
  AnimationWidget widget;
  Recorder rec;
  widget.listener = &rec;
  ASSERT_TRUE(widget.LoadAnimation(WriteScene("two.xml", kTwoObjects)));
  EXPECT_EQ(widget.resourceGroup, "Group");
  EXPECT_FALSE(widget.IsPlaying());
  // The root has no track: playing it starts nothing; its children start together.
  widget.GetRoot().Play();
  EXPECT_EQ(rec.events, std::vector<std::string>{});
  widget.FindObject("a")->Play();
  widget.FindObject("b")->Play();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"AllBegin:a", "Begin:a", "Restart:a", "Key:a", "Begin:b",
                                                  "Restart:b", "Key:b"}));
  EXPECT_EQ(widget.runningCount, 2);
  EXPECT_TRUE(widget.IsPlaying());
  rec.events.clear();
  widget.Advance(1.0f);  // a ends
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Key:a", "LastKey:a", "End:a"}));
  rec.events.clear();
  widget.FindObject("b")->Pause();
  widget.FindObject("b")->Resume();
  EXPECT_EQ(widget.pausedCount, 0);
  widget.Advance(1.0f);  // b ends: the last one
  EXPECT_EQ(rec.events, (std::vector<std::string>{"Paused:b", "Resumed:b", "Key:b", "LastKey:b", "End:b", "AllEnd:b"}));
  EXPECT_FALSE(widget.IsPlaying());
}

TEST(AnimationWidgetTest, FractionalUpdateUsesTheFrameTime) {
  AnimationWidget widget;
  ASSERT_TRUE(widget.LoadAnimation(WriteScene("two.xml", kTwoObjects)));
  SceneObject* a = widget.FindObject("a");
  a->Play();
  for (int i = 0; i < 99; ++i) widget.UpdateF(1.0f);  // 10 ms each without an application
  EXPECT_TRUE(a->mPlayer.IsPlaying());
  widget.UpdateF(2.0f);
  EXPECT_FALSE(a->mPlayer.IsPlaying());
}

TEST(AnimationWidgetTest, Attributes) {
  AnimationWidget widget;
  Recorder rec;
  widget.listener = &rec;
  const std::string path = WriteScene("played.xml", R"(<body><object id="root">
    <animation ftl="0.2"><key frame="0"/><key frame="5"/></animation>
    <childs><object id="c" type="polygon"><animation ftl="0.2"><key frame="0"/><key frame="5"/></animation></object></childs>
  </object></body>)");
  EXPECT_TRUE(widget.SetAttribute("AnimationFile", path));
  EXPECT_NE(widget.FindObject("c"), nullptr);
  EXPECT_TRUE(widget.SetAttribute("AnimationPlay", "yes"));  // not a number: nothing
  EXPECT_TRUE(rec.events.empty());
  EXPECT_TRUE(widget.SetAttribute("AnimationPlay", "1"));
  EXPECT_EQ(rec.events.front(), "AllBegin:root");
  EXPECT_TRUE(widget.SetAttribute("Color0", "1 2 3"));
  EXPECT_TRUE(widget.SetAttribute("Custom", "x"));
  EXPECT_EQ(widget.GetUserAttr("Custom", ""), "x");
  // A missing file leaves the widget cleared.
  EXPECT_TRUE(widget.SetAttribute("AnimationFile", "no/such/scene.xml"));
  EXPECT_EQ(widget.FindObject("c"), nullptr);
  EXPECT_FALSE(widget.LoadAnimation("no/such/scene.xml"));
  EXPECT_EQ(widget.resourceGroup, "");
}

TEST(AnimationWidgetTest, ObjectTypesAndTheListenerOfEveryObject) {
  AnimationWidget widget;
  ASSERT_TRUE(widget.LoadAnimation(WriteScene("kinds.xml", R"(<body><object id="r"><childs>
    <object id="s" type="Sprite"/><object id="e" type="emitter"/><object id="d" type="dummy"><childs><object id="deep" type="text"/></childs></object>
  </childs></object></body>)")));
  EXPECT_NE(dynamic_cast<SceneSprite*>(widget.FindObject("s")), nullptr);  // a misspelt type
  EXPECT_NE(dynamic_cast<SceneEmitter*>(widget.FindObject("e")), nullptr);
  EXPECT_EQ(widget.FindObject("deep")->mListener, &widget);
  EXPECT_EQ(widget.GetRoot().mListener, &widget);
}

TEST(AnimationWidgetTest, ABrokenFileKeepsWhatWasRead) {
  AnimationWidget widget;
  EXPECT_FALSE(widget.LoadAnimation(WriteScene("broken.xml", R"(<body><object id="r"><childs><object id="x" type="dummy">
    <animation ftl="0.2"><key frame="0" position="5;6"/><key frame="4"/></animation></object><<</childs></object></body>)")));
  SceneObject* x = widget.FindObject("x");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->mPosition, KiteVector2(5, 6));  // rewound: its frame-0 key applied
}

// A scene file that cannot be played is said with its file and, where the
// reading stopped, its line: an empty file as a cut or a garbled one. The
// load fails, so the screens that play scenes go on without it.
TEST(AnimationWidgetTest, AnUnusableSceneFileIsSaidWithItsFileAndLine) {
  const std::string whole = kTwoObjects;
  struct Case {
    const char* name;
    const char* text;  // null: no file
    std::string said;
  };
  const std::string cut = whole.substr(0, whole.size() / 2);
  std::string garbled = whole;
  garbled.replace(whole.size() / 2, 4, "\"<&>");
  const Case cases[] = {
      {"empty", "", "Unexpected End of File: No Element on line 1"},
      {"blanks and a comment", "\n\n<!-- nothing yet -->\n", "Unexpected End of File: No Element on line 4"},
      {"cut", cut.c_str(), "Unexpected End of File on line 4"},
      {"garbled", garbled.c_str(), "Unexpected End of File on line 7"},
      {"missing", nullptr, "cannot be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = ::testing::TempDir() + "unusable.xml";
    std::remove(path.c_str());
    if (c.text != nullptr) WriteScene("unusable.xml", c.text);
    AnimationWidget widget;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(widget.LoadAnimation(path));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("scene '" + path + "': ", 0), 0u) << err;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
  // The whole file reads without a word.
  AnimationWidget widget;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(widget.LoadAnimation(WriteScene("unusable.xml", kTwoObjects)));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(AnimationWidgetTest, SceneReplacedFromItsOwnEvents) {
  AnimationWidget widget;
  Recorder rec;
  widget.listener = &rec;
  const std::string two = WriteScene("two.xml", kTwoObjects);
  ASSERT_TRUE(widget.LoadAnimation(two));
  int loads = 0;
  rec.onEvent = [&](int32_t code, AnimationWidget* w, SceneObject*) {
    if (code == AnimationEvent_AllEnd && loads++ == 0) {
      EXPECT_TRUE(w->LoadAnimation(two));
      w->FindObject("b")->Play();
    }
    if (code == AnimationEvent_KeyReached && loads == 2) w->Clear();
  };
  widget.FindObject("a")->Play();
  widget.Advance(1.0f);  // a ends: AllEnd, and the scene is read again mid-update
  EXPECT_EQ(loads, 1);
  EXPECT_NE(widget.FindObject("b"), nullptr);
  EXPECT_TRUE(widget.FindObject("b")->mPlayer.IsPlaying());
  EXPECT_EQ(widget.runningCount, 1);
  loads = 2;
  widget.Advance(1.0f);
  widget.Advance(1.0f);  // the last key of b: the scene is cleared from inside its update
  EXPECT_EQ(widget.FindObject("b"), nullptr);
  EXPECT_EQ(widget.runningCount, 0);
  widget.Advance(1.0f);
}

TEST(AnimationWidgetTest, DestructionFreesTheParticlePool) {
  {
    AnimationWidget widget;
    ASSERT_TRUE(widget.LoadAnimation(WriteScene("emit.xml", R"(<body><object id="r"><childs>
      <object id="e" type="emitter" period="0.01" life_time="5"><animation ftl="0.2"><key frame="0" emitter_cmd="1"/><key frame="10"/></animation></object>
    </childs></object></body>)")));
    widget.FindObject("e")->Play();
    widget.Advance(0.5f);
  }
  // The destroyed scene's live particles wait in the shared list for the next scene...
  EXPECT_GT(SceneEmitter::GetFreeParticleCount(), 0);
  // ...until another animation widget goes.
  { AnimationWidget gone; }
  EXPECT_EQ(SceneEmitter::GetFreeParticleCount(), 0);
}

// A scene whose resource group does not load shows the resource manager's
// error text in the application's error box, and the scene draws nothing
// from the group.
TEST(AnimationWidgetTest, AGroupThatDoesNotLoadShowsTheErrorBox) {
  platform::UseMemoryRegistry();
  auto* app = new KiteAppBase();
  const std::string manifest =
      "<ResourceManifest><Resources id=\"Broken\"><Font id=\"FONT_GONE\" path=\"gone.txt\" "
      "image=\"no/such/strip.png\"/></Resources></ResourceManifest>";
  ASSERT_TRUE(app->mResourceManager->ParseResourcesData(manifest.data(), manifest.size(), "resources.xml"));
  AnimationWidget widget;
  ASSERT_TRUE(widget.LoadAnimation(WriteScene("broken_group.xml", R"(<body resource_group="Broken">
<object id="root"><childs><object id="t" type="text" font="FONT_GONE" text="x"/></childs></object></body>)")));
  platform::InterceptMessageBoxes(true);
  platform::TakeMessageBoxRecords();
  EXPECT_FALSE(widget.LoadResourceGroup());
  const std::vector<platform::MessageBoxRecord> shown = platform::TakeMessageBoxRecords();
  platform::InterceptMessageBoxes(false);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "FATAL ERROR");
  EXPECT_EQ(shown[0].text, "Failed to load image: no/such/strip.png");
  EXPECT_NE(shown[0].type & MB_ICONERROR, 0u);
  delete app;
}
