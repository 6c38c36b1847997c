// The animated curtain and the animated screen, driven update by update and
// read back from the drawn display; the script table AnimationWidget.
#include <functional>

#include "ScreenFixture.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectContainer.h"
#include "swtri/SwRasterizer.h"
#include "ui/AnimateCurtainMenu.h"
#include "ui/AnimateMenu.h"
#include "ui/FadeCurtainMenu.h"

namespace Kite {
namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

class CurtainLog : public CurtainListener {
 public:
  void OnCurtainEvent(CurtainMenu*, int32_t event) override { events.push_back(event); }
  std::vector<int32_t> events;
};

class AnimatedFactory : public TestFactory {
 public:
  MenuWidget* NewMenu(const std::string& n) override {
    if (n.rfind("AniCurtain", 0) == 0) return new AnimateCurtainMenu();
    if (n.rfind("Anim", 0) == 0) return new AnimateMenu();
    return TestFactory::NewMenu(n);
  }
};

class AnimatedScreensTest : public ScreenFixture {
 protected:
  static void SetUpTestSuite() { SwRasterizerInit(); }  // scenes draw polygons through it
  void SetUp() override {
    ScreenFixture::SetUp();
    delete factory;
    MenuFactory::reset_instance();
    factory = new AnimatedFactory();
    factory->prefix = "screens/";
    lua->DoString("AnimationPath = 'scenes/'");
  }
  void TearDown() override {
    if (auto* c = dynamic_cast<CurtainMenu*>(menus->FindMenu("AniCurtain"))) c->curtainListener = nullptr;
    ScreenFixture::TearDown();
  }
  AnimateCurtainMenu* Curtain(const std::string& n = "AniCurtain") {
    return dynamic_cast<AnimateCurtainMenu*>(menus->GetMenu(n));
  }
  AnimateMenu* Anim(const std::string& n = "Anim") { return dynamic_cast<AnimateMenu*>(menus->FindMenu(n)); }
  static bool Playing(AnimationWidget* a, const char* id) {
    SceneObject* o = a->FindObject(id);
    return o != nullptr && o->mPlayer.IsPlaying();
  }
  // The backdrop, the curtain "AniCurtain" stacked over it and closing, told to the log.
  AnimateCurtainMenu* CloseOverBackdrop() {
    menus->Activate("Backdrop", false, false);
    AnimateCurtainMenu* curtain = Curtain();
    if (curtain == nullptr) return nullptr;
    curtain->curtainListener = &log;
    menus->Activate("AniCurtain", false, true);
    curtain->Close();
    return curtain;
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  // Runs updates until the named screen is alone on the stack.
  int UpdateUntilAlone(const std::string& n, int maxUpdates = 1000) {
    int i = 0;
    for (; i < maxUpdates && (Top() != n || menus->stack.size() != 1); ++i) Update();
    return i;
  }
  // The display keeps whole bytes: colours compare exactly or as a blend.
  static bool Blend(uint32_t c, uint32_t a, uint32_t b) { return c != a && c != b; }
  CurtainLog log;
};

// ---- animated curtain

TEST_F(AnimatedScreensTest, CurtainClosesAndOpensOnItsKeysAndReportsOneUpdateLater) {
  menus->Activate("Backdrop", false, false);
  AnimateCurtainMenu* curtain = Curtain();
  ASSERT_NE(curtain, nullptr);
  EXPECT_EQ(curtain->kind, WIDGETKIND_ANIMATECURTAIN);
  ASSERT_NE(curtain->animation, nullptr);
  EXPECT_EQ(curtain->animation->listener, curtain);
  EXPECT_EQ(curtain->endFrameDown, 10);
  curtain->curtainListener = &log;
  menus->Activate("AniCurtain", false, true);
  curtain->Close();
  EXPECT_EQ(log.events, (std::vector<int32_t>{5, 2}));
  EXPECT_TRUE(Playing(curtain->animation, "cover"));
  EXPECT_TRUE(Playing(curtain->animation, "panel"));  // closing always plays the descendants

  Update(5);
  Draw();
  EXPECT_PRED3(Blend, Pixel(400, 300), kRed, kGreen);
  // Until the key at frame 10 is reached nothing is told; the end comes one update after it.
  SceneObject* cover = curtain->animation->FindObject("cover");
  int updates = 5;
  while (updates < 30 && cover->mPlayer.workingKey->frame != 10) {
    EXPECT_EQ(log.events.size(), 2u);
    Update();
    ++updates;
  }
  EXPECT_GE(updates, 10);
  EXPECT_LE(updates, 11);
  EXPECT_EQ(log.events.size(), 2u);
  Update();
  EXPECT_EQ(log.events, (std::vector<int32_t>{5, 2, 3}));
  EXPECT_FALSE(Playing(curtain->animation, "cover"));
  EXPECT_FALSE(Playing(curtain->animation, "panel"));
  Draw();
  EXPECT_EQ(Pixel(400, 300), kGreen);
  // Covered, it stays covered.
  Update(20);
  EXPECT_EQ(log.events.size(), 3u);
  Draw();
  EXPECT_EQ(Pixel(400, 300), kGreen);

  curtain->Open();
  EXPECT_EQ(log.events.back(), 0);
  EXPECT_TRUE(Playing(curtain->animation, "panel"));
  Update(5);
  Draw();
  EXPECT_PRED3(Blend, Pixel(400, 300), kRed, kGreen);
  Update(7);
  EXPECT_EQ(log.events, (std::vector<int32_t>{5, 2, 3, 0, 1}));
  Draw();
  EXPECT_EQ(Pixel(400, 300), kRed);
}

TEST_F(AnimatedScreensTest, CurtainWithoutFocusStandsStillAndGoesOnWithIt) {
  AnimateCurtainMenu* curtain = CloseOverBackdrop();
  ASSERT_NE(curtain, nullptr);
  Update(4);
  SceneObject* panel = curtain->animation->FindObject("panel");
  const int32_t alpha = panel->mColor.alpha;
  menus->Activate("Dialog", false, true);  // the curtain loses the focus
  EXPECT_EQ(log.events.back(), 4);
  Update(30);
  EXPECT_EQ(panel->mColor.alpha, alpha);
  menus->Deactivate("Dialog", false);
  EXPECT_EQ(log.events.back(), 5);
  Update(8);
  EXPECT_EQ(log.events.back(), 3);
}

TEST_F(AnimatedScreensTest, CurtainsThatCannotReportTheirEnd) {
  menus->Activate("Backdrop", false, false);
  // A movement whose end can never come is said with the scene's file and
  // why, and the curtain cuts: each movement ends at the next update, so a
  // switch behind it still finishes. Each fault is said once.
  struct Case {
    const char* curtain;
    const char* said;
  } cases[] = {
      {"AniCurtainEndless", "scene 'scenes/cover.xml': the curtain has no end frame for closing"},
      {"AniCurtainNoObject", "scene 'scenes/cover.xml': it has no object \"nobody\""},
      {"AniCurtainStill", "scene 'scenes/still.xml': its object \"cover\" has a frame time length of 0"},
      {"AniCurtainNoFile", "scene 'scenes/nosuchcurtain.xml': it has no object \"cover\""},
      {"AniCurtainNoKey", "scene 'scenes/cover.xml': its object \"cover\" has no key at frame 12 after frame 0"},
  };
  for (const Case& c : cases) {
    AnimateCurtainMenu* curtain = Curtain(c.curtain);
    ASSERT_NE(curtain, nullptr);
    CurtainLog events;
    curtain->curtainListener = &events;
    menus->Activate(c.curtain, false, true);
    testing::internal::CaptureStderr();
    curtain->Close();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(std::string("curtain ") + c.curtain + ": " + c.said), std::string::npos) << err;
    EXPECT_FALSE(Playing(curtain->animation, "cover")) << c.curtain;
    EXPECT_EQ(events.events, (std::vector<int32_t>{5, 2})) << c.curtain;
    Update();
    EXPECT_EQ(events.events, (std::vector<int32_t>{5, 2, 3})) << c.curtain;
    testing::internal::CaptureStderr();
    curtain->Close();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.curtain;
    Update();
    curtain->Open();
    for (int i = 0; i < 15 && events.events.back() != 1; ++i) Update();
    EXPECT_EQ(events.events.back(), 1) << c.curtain;
    curtain->curtainListener = nullptr;
    menus->Deactivate(c.curtain, false);
  }
  EXPECT_EQ(Curtain("AniCurtainEndless")->endFrameDown, -1);

  // Switching behind such a curtain finishes.
  menus->Activate("Backdrop", false, false);
  testing::internal::CaptureStderr();
  switcher->Switch("AniCurtainNoObject", "Screen");
  UpdateUntilAlone("Screen", 20);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Top(), "Screen");

  // No animation child named "aniCurtain": the curtain cuts, each movement
  // ending at the next update, so a switch behind it still finishes.
  AnimateCurtainMenu* cut = Curtain("AniCurtainNoScene");
  ASSERT_NE(cut, nullptr);
  EXPECT_EQ(cut->animation, nullptr);
  cut->curtainListener = &log;
  menus->Activate("AniCurtainNoScene", false, true);
  cut->Close();
  EXPECT_EQ(log.events, (std::vector<int32_t>{5, 2}));
  Update();
  EXPECT_EQ(log.events, (std::vector<int32_t>{5, 2, 3}));
  cut->Open();
  Update();
  EXPECT_EQ(log.events, (std::vector<int32_t>{5, 2, 3, 0, 1}));
  cut->curtainListener = nullptr;
}

TEST_F(AnimatedScreensTest, CurtainAttributes) {
  AnimateCurtainMenu c;
  struct Case {
    const char* name;
    const char* value;
    bool accepted;
  } cases[] = {
      {"BeginFrameUp", "12", true},  {"EndFrameUp", "x", false},     {"BeginFrameDown", "3", true},
      {"EndFrameDown", "-5", true},  {"EndFrameDown", "7q", false},  {"Object", "cover", true},
      {"Recursive", "0", true},      {"Recursive", "yes", false},
  };
  for (const Case& k : cases) EXPECT_EQ(c.SetAttribute(k.name, k.value), k.accepted) << k.name << "=" << k.value;
  EXPECT_EQ(c.beginFrameUp, 12);
  EXPECT_EQ(c.endFrameUp, -1);  // a rejected text leaves the field
  EXPECT_EQ(c.beginFrameDown, 3);
  EXPECT_EQ(c.endFrameDown, -5);
  EXPECT_EQ(c.objectId, "cover");
  EXPECT_FALSE(c.recursive);  // "yes" was refused: the 0 stays
  EXPECT_TRUE(c.IsUserAttr("Recursive"));
}

TEST_F(AnimatedScreensTest, CurtainOpeningWithoutRecursionLeavesTheDescendantsStill) {
  AnimateCurtainMenu* curtain = CloseOverBackdrop();
  ASSERT_NE(curtain, nullptr);
  Update(12);
  EXPECT_EQ(log.events.back(), 3);
  curtain->SetAttribute("Recursive", "0");
  curtain->Open();
  EXPECT_TRUE(Playing(curtain->animation, "cover"));
  EXPECT_FALSE(Playing(curtain->animation, "panel"));
  Update(12);
  EXPECT_EQ(log.events.back(), 1);
  Draw();
  EXPECT_EQ(Pixel(400, 300), kGreen);  // the panel never moved back
}

TEST_F(AnimatedScreensTest, SwitchingBehindTheAnimatedCurtain) {
  menus->Activate("Scripted", false, false);
  Draw();
  EXPECT_EQ(Pixel(10, 10), 0x000000u);
  switcher->Switch("AniCurtain", "Backdrop");
  EXPECT_EQ(Top(), "AniCurtain");
  Update(10);
  Draw();
  EXPECT_EQ(Pixel(10, 10), kGreen);  // covered, the old screen no longer shows
  const int updates = 10 + UpdateUntilAlone("Backdrop");
  // Ten frames each way and the two reports, against 160 updates of the fade.
  EXPECT_GE(updates, 20);
  EXPECT_LE(updates, 26);
  EXPECT_EQ(ScriptLog("Scripted").back(), "deactivate false");  // it heard the new screen
  Draw();
  EXPECT_EQ(Pixel(10, 10), kRed);
  EXPECT_EQ(Pixel(400, 300), kRed);
}

// ---- animated screen

TEST_F(AnimatedScreensTest, ScreenPlaysAtOnceThenSwitchesToItsMenu) {
  MenuWidget* shown = menus->Activate("Anim?ani=show.xml&menu=Backdrop", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(shown, anim);
  ASSERT_NE(anim->animation, nullptr);
  EXPECT_EQ(anim->animation->listener, anim);
  EXPECT_EQ(Lua("Anim.AniFileName"), "show.xml");
  EXPECT_TRUE(anim->armed);
  // The scene starts, and the script hears of it, at the next update.
  EXPECT_FALSE(anim->animation->IsPlaying());
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate"}));
  Update();
  EXPECT_TRUE(anim->animation->IsPlaying());
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate", "begin show.xml Anim"}));
  Draw();
  EXPECT_EQ(Pixel(150, 150), kBlue);
  EXPECT_EQ(Pixel(50, 50), 0x000000u);

  Update(6);  // the scene has ended: the switch begins
  EXPECT_EQ(Top(), "FadeCurtainMenu");
  UpdateUntilAlone("Backdrop");
  EXPECT_EQ(ScriptLog("Anim").back(), "deactivate");
  // The parameters of the request are gone with it.
  EXPECT_FALSE(anim->IsUserAttr("ani"));
  EXPECT_FALSE(anim->IsUserAttr("menu"));
  Draw();
  EXPECT_EQ(Pixel(150, 150), kRed);
}

TEST_F(AnimatedScreensTest, WithoutMenuTheScriptHearsTheEndAndEveryPress) {
  menus->Activate("Anim?ani=show.xml", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  Update(10);
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate", "begin show.xml Anim", "end show.xml Anim"}));
  anim->MouseDown(5, 5, 1, 1);
  anim->MouseDown(5, 5, 1, 1);
  EXPECT_EQ(ScriptLog("Anim"),
            (std::vector<std::string>{"activate", "begin show.xml Anim", "end show.xml Anim", "mousedown",
                                      "end show.xml Anim", "mousedown", "end show.xml Anim"}));
  EXPECT_EQ(Top(), "Anim");
}

TEST_F(AnimatedScreensTest, APressSwitchesAtOnceAndARepeatIsIgnored) {
  menus->Activate("Anim?ani=long.xml&menu=Backdrop", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  // Even before the scene has begun.
  anim->MouseDown(5, 5, 1, 1);
  EXPECT_EQ(Top(), "FadeCurtainMenu");
  anim->MouseDown(5, 5, 1, 1);
  EXPECT_EQ(menus->stack.size(), 2u);
  UpdateUntilAlone("Backdrop");
  EXPECT_EQ(menus->stack.size(), 1u);
}

TEST_F(AnimatedScreensTest, ShownByASwitchItPlaysWhenTheCurtainHasOpened) {
  menus->Activate("Backdrop", false, false);
  switcher->Switch("AniCurtain", "Anim?ani=long.xml");
  int i = 0;
  for (; i < 100 && Anim() == nullptr; ++i) Update();
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  EXPECT_TRUE(anim->switchedIn);
  EXPECT_FALSE(anim->animation->IsPlaying());
  // One update after the activation the script hears the beginning, but the
  // scene waits for the curtain.
  Update();
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate", "begin long.xml Anim"}));
  EXPECT_FALSE(anim->animation->IsPlaying());
  UpdateUntilAlone("Anim");
  EXPECT_TRUE(anim->animation->IsPlaying());
  Draw();
  EXPECT_EQ(Pixel(350, 150), kYellow);
}

TEST_F(AnimatedScreensTest, ARequestAgainStartsCleanAndUploadFreesTheScene) {
  menus->Activate("Anim?ani=show.xml&menu=Backdrop&upload=1", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  Update();
  EXPECT_NE(anim->animation->FindObject("square"), nullptr);
  menus->Activate("Backdrop", false, false);  // replaces it
  EXPECT_EQ(anim->animation->FindObject("square"), nullptr);
  EXPECT_FALSE(anim->IsUserAttr("menu"));

  lua->DoString("Anim.log = {}");
  menus->Activate("Anim?ani=long.xml", false, false);
  EXPECT_EQ(Lua("Anim.AniFileName"), "long.xml");
  Update(60);
  // No "menu" this time: the end goes to the script, the screen stays.
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate", "begin long.xml Anim", "end long.xml Anim"}));
  EXPECT_EQ(Top(), "Anim");
  // Without "upload" the scene stays loaded after the screen is left.
  menus->Activate("Backdrop", false, false);
  EXPECT_NE(anim->animation->FindObject("square"), nullptr);
}

TEST_F(AnimatedScreensTest, TheEndUnderADialogDoesNotFinishTheScreen) {
  menus->Activate("Anim?ani=show.xml&menu=Backdrop", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  Update();
  menus->Activate("Dialog", false, true);
  EXPECT_FALSE(anim->hasFocus);
  Update(3);
  EXPECT_TRUE(anim->animation->IsPlaying());  // it keeps running under the dialog
  Update(10);
  EXPECT_FALSE(anim->animation->IsPlaying());
  EXPECT_EQ(Top(), "Dialog");
  menus->Deactivate("Dialog", false);
  EXPECT_TRUE(anim->hasFocus);
  EXPECT_EQ(anim->flagsAdd, 0);
  EXPECT_EQ(anim->flagsRemove, 0);
  Update(10);
  EXPECT_EQ(Top(), "Anim");
}

TEST_F(AnimatedScreensTest, WhatCannotBeLoadedStillBeginsAndClicksStillFinish) {
  // No scene file of that name: nothing new is loaded, the script still hears
  // the beginning; the file is said, and the screen waits for a click.
  testing::internal::CaptureStderr();
  menus->Activate("Anim?ani=missing.xml", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  EXPECT_EQ(Lua("Anim.AniFileName"), "nil");
  Update(300);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("scene 'scenes/missing.xml': cannot be opened"), std::string::npos) << err;
  EXPECT_NE(err.find("animated screen Anim: scene 'scenes/missing.xml': it is missing or damaged; the screen waits "
                     "for a click"),
            std::string::npos)
      << err;
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate", "begin missing.xml Anim"}));
  anim->MouseDown(5, 5, 1, 1);
  EXPECT_EQ(ScriptLog("Anim"),
            (std::vector<std::string>{"activate", "begin missing.xml Anim", "mousedown", "end missing.xml Anim"}));
  menus->Activate("Backdrop", false, false);

  // Without the global AnimationPath nothing is loaded either.
  lua->DoString("AnimationPath = nil; Anim.log = {}");
  testing::internal::CaptureStderr();
  menus->Activate("Anim?ani=show.xml", false, false);
  Update(10);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(anim->animation->FindObject("square"), nullptr);
  EXPECT_EQ(ScriptLog("Anim"), (std::vector<std::string>{"activate", "begin show.xml Anim"}));
  anim->MouseDown(5, 5, 1, 1);
  EXPECT_EQ(ScriptLog("Anim"),
            (std::vector<std::string>{"activate", "begin show.xml Anim", "mousedown", "end show.xml Anim"}));

  // A screen whose "Animation" is no animation widget: no beginning; a press finishes it.
  menus->Activate("AnimBare?ani=x.xml", false, false);
  AnimateMenu* bare = Anim("AnimBare");
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->animation, nullptr);
  Update(3);
  EXPECT_EQ(ScriptLog("AnimBare"), (std::vector<std::string>{}));
  bare->MouseDown(1, 1, 1, 1);
  EXPECT_EQ(ScriptLog("AnimBare"), (std::vector<std::string>{"end x.xml AnimBare"}));
}

TEST_F(AnimatedScreensTest, AScreenDestroyedBeforeItsBeginningIsForgotten) {
  menus->Activate("Backdrop", false, false);
  menus->Activate("Anim?ani=show.xml&menu=Backdrop", false, false);
  menus->Activate("Backdrop", false, false);
  ASSERT_TRUE(menus->UnloadMenu("Anim"));
  Update(10);  // its posted beginning and its destruction are both due
  EXPECT_EQ(menus->FindMenu("Anim"), nullptr);
  EXPECT_EQ(Top(), "Backdrop");
  EXPECT_EQ(menus->stack.size(), 1u);
}

// A scene that cannot end (a file cut short inside an animation, which loads
// only in part and never arms the screen, or a scene whose frames take no
// time) is said, and the screen waits for a click, shown at once or behind a
// curtain; the click goes on to its next screen.
TEST_F(AnimatedScreensTest, AScreenWhoseSceneCannotEndWaitsForAClick) {
  struct Case {
    const char* file;
    bool curtain;
    const char* said;
  } cases[] = {
      {"cut.xml", false, "scene 'scenes/cut.xml': it is missing or damaged; the screen waits for a click"},
      {"cut.xml", true, "scene 'scenes/cut.xml': it is missing or damaged; the screen waits for a click"},
      {"still.xml", false, "scene 'scenes/still.xml': nothing in it plays; the screen waits for a click"},
      {"still.xml", true, "scene 'scenes/still.xml': nothing in it plays; the screen waits for a click"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.curtain ? " behind a curtain" : " shown at once"));
    menus->Activate("Screen", false, false);
    Update(2);
    testing::internal::CaptureStderr();
    const std::string request = std::string("Anim?ani=") + c.file + "&menu=Backdrop";
    if (c.curtain)
      switcher->Switch(std::string(), request);
    else
      menus->Activate(request, false, false);
    UpdateUntilAlone("Anim", 400);
    Update(400);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Top(), "Anim");
    EXPECT_EQ(menus->stack.size(), 1u);
    EXPECT_NE(err.find(std::string("animated screen Anim: ") + c.said), std::string::npos) << err;
    // The click goes on, and the next screen is what is drawn.
    Anim()->MouseDown(5, 5, 1, 1);
    UpdateUntilAlone("Backdrop", 400);
    EXPECT_EQ(Top(), "Backdrop");
    Draw();
    EXPECT_EQ(Pixel(400, 300), kRed);
  }
}

// Damaged content fails no longer in silence: each kind says its file and why.
// A screen whose description cannot be read to its end is shown with the
// widgets read before the fault.
TEST_F(AnimatedScreensTest, DamagedContentIsSaidWithItsFile) {
  AnimationWidget scene;
  EffectContainer effects;
  menus->Activate("Backdrop", false, false);
  struct Case {
    std::function<void()> load;
    const char* said;
  } cases[] = {
      {[&] { menus->Activate("Damaged", false, false); }, "screen description 'screens/Damaged.xml': "},
      {[&] { scene.LoadAnimation("scenes/broken.xml"); }, "scene 'scenes/broken.xml': "},
      {[&] { effects.Load("screens/Damaged.xml", ""); }, "effect table 'screens/Damaged.xml': "},
      {[&] { effects.Load("screens/none.xml", ""); }, "effect table 'screens/none.xml': cannot be opened"},
      // Cut short between two elements: no syntax error on the way, but the
      // document is not whole.
      {[&] { menus->Activate("CutShort", false, false); },
       "screen description 'screens/CutShort.xml': Unexpected End of File: 'Menu' Not Closed on line 3; the screen "
       "keeps the widgets read before it"},
      {[&] { effects.Load("effects_cut.xml", ""); },
       "effect table 'effects_cut.xml': Unexpected End of File: 'effects' Not Closed on line 5"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    c.load();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind(c.said, 0), 0u) << c.said << " / " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  }
  // The screens, the scene and the table keep what was read before the
  // fault; the screens are shown, the last one on top.
  EXPECT_EQ(Top(), "CutShort");
  EXPECT_EQ(menus->stack.size(), 1u);
  ASSERT_NE(menus->FindMenu("Damaged"), nullptr);
  EXPECT_NE(menus->FindMenu("Damaged")->FindChild("fill"), nullptr);
  EXPECT_NE(menus->GetTop()->FindChild("fill"), nullptr);
  EXPECT_NE(scene.FindObject("a"), nullptr);
  EXPECT_NE(effects.Find("first"), nullptr);
}

// ---- script table AnimationWidget

TEST_F(AnimatedScreensTest, ScriptsStartAndStopAnAnimationWidget) {
  menus->Activate("Anim?ani=long.xml", false, false);
  AnimateMenu* anim = Anim();
  ASSERT_NE(anim, nullptr);
  Update();
  ASSERT_TRUE(anim->animation->IsPlaying());
  lua->DoString("ani = Widget.FindChild(Anim.Handle, 'Animation')");
  lua->DoString("AnimationWidget.Stop(ani)");
  EXPECT_FALSE(Playing(anim->animation, "root"));
  EXPECT_FALSE(Playing(anim->animation, "square"));
  lua->DoString("AnimationWidget.Start(ani)");
  EXPECT_TRUE(Playing(anim->animation, "root"));
  EXPECT_TRUE(Playing(anim->animation, "square"));
  // Other widgets, missing and stale arguments do nothing and raise nothing.
  EXPECT_TRUE(lua->DoString("AnimationWidget.Stop(Anim.Handle); AnimationWidget.Stop(); AnimationWidget.Start(nil)"));
  EXPECT_TRUE(lua->DoString("AnimationWidget.Start(42); AnimationWidget.Stop('x')"));
  EXPECT_TRUE(Playing(anim->animation, "root"));
  EXPECT_EQ(Lua("type(AnimationWidget.Start)"), "function");
}

}  // namespace
}  // namespace Kite
