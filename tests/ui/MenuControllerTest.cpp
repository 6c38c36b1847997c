// The screen cache and stack, the script hooks of screens and the script
// functions that drive them.
#include "ScreenFixture.h"
#include "ui/ButtonExWidget.h"
#include "ui/MenuExWidget.h"

namespace Kite {
namespace {

// Logs what a plain screen hears.
class Probe final : public MenuListener {
 public:
  // Event 0 is logged as on and any other event as off; a1 is read as the previous screen, or "-"
  // when null, and a2 is logged as a number.
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t a1, intptr_t a2) override {
    auto* prev = reinterpret_cast<MenuWidget*>(a1);
    log.push_back(menu->name + (event == 0 ? " on " : " off ") + (prev != nullptr ? prev->name : "-") + " " +
                  std::to_string(a2));
  }
  std::vector<std::string> log;
};

using MenuControllerTest = ScreenFixture;

TEST_F(MenuControllerTest, StackedAndReplacingActivations) {
  Probe probe;
  MenuWidget* a = menus->GetMenu("A");
  MenuWidget* b = menus->GetMenu("B");
  MenuWidget* c = menus->GetMenu("C");
  // All three screens share one probe, so their events interleave in one log.
  a->listener = b->listener = c->listener = &probe;

  EXPECT_EQ(menus->Activate("A", false, true), a);  // the first: depth 1, no previous
  EXPECT_EQ(menus->Activate("B", false, true), b);
  // With false the new screen replaces the top one: B hears off, then C comes in with B as its
  // previous screen at B's depth 2.
  EXPECT_EQ(menus->Activate("C", false, false), c);
  EXPECT_EQ(probe.log, (std::vector<std::string>{"A on - 1", "B on A 2", "B off - 0", "C on B 2"}));
  // The stack lists the top screen first.
  EXPECT_EQ(menus->stack, (std::list<MenuWidget*>{c, a}));
  EXPECT_TRUE(manager->HasWidget(c));
  // The replaced screen leaves the manager.
  EXPECT_FALSE(manager->HasWidget(b));
  // The top screen becomes the base modal widget and takes focus.
  EXPECT_EQ(manager->baseModalWidget, c);
  EXPECT_EQ(manager->focusWidget, c);
  // A screen that is off the stack has depth -1.
  EXPECT_EQ(b->depth, -1);

  EXPECT_FALSE(menus->Deactivate("A", false));  // not the top
  EXPECT_FALSE(menus->Deactivate("B", false));  // not on the stack
  EXPECT_FALSE(menus->Deactivate("X", false));  // not cached
  EXPECT_TRUE(menus->Deactivate("C", false));
  EXPECT_EQ(probe.log.back(), "C off - 0");
  EXPECT_FALSE(menus->Deactivate("A", false));  // the last screen is only replaced
  EXPECT_EQ(menus->GetTop(), a);

  // Replacing the only screen: depth 1 again, the old one hears the new one.
  menus->Activate("B", false, false);
  EXPECT_EQ(probe.log[probe.log.size() - 2], "A off - 0");
  EXPECT_EQ(probe.log.back(), "B on A 1");
}

TEST_F(MenuControllerTest, ParametersAndDeferredActivation) {
  // The text after ? gives parameters that become user attributes; true queues the activation.
  MenuWidget* first = menus->Activate("Options?k=v&text=IDS_X", true, false);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(menus->stack.empty());  // deferred: shown at the next update
  Update();
  EXPECT_EQ(menus->GetTop(), first);
  // The name before ? selects the cached object; a later k replaces the old value, while text
  // stays.
  EXPECT_EQ(menus->Activate("Options?k=w", false, false), first);  // one object per name
  EXPECT_EQ(menus->Activate("Options", false, false), first);
  EXPECT_EQ(first->GetUserAttr("k", ""), "w");
  EXPECT_EQ(first->GetUserAttr("text", ""), "IDS_X");
  EXPECT_EQ(menus->stack.size(), 1u);  // a screen is on the stack once
  // An unknown screen gives null and leaves the stack as it was.
  EXPECT_EQ(menus->Activate("Nope?a=1", false, true), nullptr);
  EXPECT_EQ(menus->stack.size(), 1u);
}

TEST_F(MenuControllerTest, AutoDestroyScreensGoAtTheNextUpdateUnlessBackOnTheStack) {
  menus->Activate("Base", false, false);
  MenuWidget* autoMenu = menus->Activate("Auto", false, true);
  ASSERT_NE(autoMenu, nullptr);
  // The option comes from the screen's own description.
  EXPECT_TRUE(autoMenu->HasOption(AutoDestroy));
  EXPECT_TRUE(menus->Deactivate("Auto", false));
  EXPECT_EQ(menus->Activate("Auto", false, true), autoMenu);  // back before the update
  Update();
  // Being back on the stack at the update keeps the screen cached.
  EXPECT_EQ(menus->FindMenu("Auto"), autoMenu);
  menus->Deactivate("Auto", false);
  // A screen on the stack is not unloaded.
  EXPECT_FALSE(menus->UnloadMenu("Base"));  // active
  EXPECT_TRUE(menus->UnloadMenu("Auto"));   // a second record for the same screen
  Update();
  EXPECT_EQ(menus->FindMenu("Auto"), nullptr);
  Update();  // the second record finds the screen gone (ASan)
}

TEST_F(MenuControllerTest, DeferredRecordsOfADestroyedScreenAreIgnored) {
  menus->Activate("Base", false, false);
  MenuWidget* gone = menus->GetMenu("Gone");
  // true, true queues a stacked activation for the next update.
  menus->Activate("Gone", true, true);  // queued
  menus->DestroyMenu(gone);
  Update();
  // The queued record for the destroyed screen is skipped; only Base remains.
  EXPECT_EQ(menus->stack.size(), 1u);
}

TEST_F(MenuControllerTest, ScriptHooksReachTheScreensTable) {
  MenuWidget* menu = menus->Activate("Scripted", false, false);
  ASSERT_NE(menu, nullptr);
  // The screen's script table holds a Handle equal to the one ActivateMenu returns for it.
  EXPECT_EQ(Lua("Scripted.Handle == ActivateMenu('Scripted')"), "true");
  EXPECT_EQ(ScriptLog("Scripted"), (std::vector<std::string>{"activate true 1"}));
  auto* direct = dynamic_cast<ButtonExWidget*>(menu->FindChild("btnDirect"));
  auto* nested = dynamic_cast<ButtonExWidget*>(menu->FindChild("imgBox")->FindChild("btnNested"));
  ASSERT_NE(direct, nullptr);
  ASSERT_NE(nested, nullptr);
  // Direct children of the screen report to it; buttons nested inside another child get no
  // listener.
  EXPECT_EQ(direct->listener, dynamic_cast<ButtonExListener*>(menu));
  EXPECT_EQ(nested->listener, nullptr);

  manager->MouseMove(20, 15);
  manager->MouseDown(20, 15, 1);
  manager->MouseUp(20, 15, 1);
  manager->MouseMove(110, 105);  // the nested button: no script call
  manager->MouseDown(110, 105, 1);
  manager->MouseUp(110, 105, 1);
  manager->MouseDown(400, 400, -1);  // the screen itself, right button
  manager->MouseUp(400, 400, -1);    // its script method raises an error
  // rfind with position 0 tests that the error starts with this prefix.
  EXPECT_EQ(lua->GetLastError().rfind("error function call: ", 0), 0u) << lua->GetLastError();
  manager->KeyDown(65);
  manager->KeyUp(65);
  // The direct button's events reach the script in order, each with its two arguments. The nested
  // click adds nothing, the right-button press logs as mousedown, and both keys follow.
  EXPECT_EQ(ScriptLog("Scripted"),
            (std::vector<std::string>{"activate true 1", "button btnDirect 4 0", "button btnDirect 5 0",
                                      "button btnDirect 0 1", "button btnDirect 1 0", "button btnDirect 3 0",
                                      "mousedown 400,400 1 1", "keydown 65", "keyup 65"}));
  // The script changed a widget when it was activated.
  EXPECT_EQ(menu->FindChild("fillMark")->GetColor(0), Color(255, 0, 0));
  // Replacing the screen calls its deactivate hook with false.
  menus->Activate("Other", false, false);
  EXPECT_EQ(ScriptLog("Scripted").back(), "deactivate false");
}

TEST_F(MenuControllerTest, ScreensWithoutScriptOrWithFailingHooksGoOn) {
  // The error is cleared first so the check below sees only this screen's errors.
  lua->SetLastError("");
  MenuWidget* bare = menus->Activate("Bare", false, false);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->GetRect(), Rect(0, 0, 800, 600));  // a position without a size ends at 0, 0
  manager->MouseMove(20, 20);
  manager->MouseDown(20, 20, 1);
  manager->MouseUp(20, 20, 1);
  // A screen without a script raises no error on clicks.
  EXPECT_EQ(lua->GetLastError(), "");

  MenuWidget* failing = menus->Activate("Failing", false, true);
  ASSERT_NE(failing, nullptr);
  // The activate hook's error is recorded, but the screen is still returned and shown.
  EXPECT_NE(lua->GetLastError().find("activate fails"), std::string::npos);
  manager->MouseMove(5, 5);
  manager->MouseDown(5, 5, 1);
  manager->MouseUp(5, 5, 1);
  EXPECT_NE(lua->GetLastError().find("button fails"), std::string::npos);
  // Deactivation still succeeds when its hook fails, and the screen below is on top again.
  EXPECT_TRUE(menus->Deactivate("Failing", false));
  EXPECT_NE(lua->GetLastError().find("deactivate fails"), std::string::npos);
  EXPECT_EQ(menus->GetTop(), bare);
}

TEST_F(MenuControllerTest, AScriptFileThatCannotBeReadIsSaidWithItsName) {
  // The script loader reports the unreadable file on stderr.
  testing::internal::CaptureStderr();
  MenuWidget* menu = menus->Activate("MissingScript", false, false);
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_NE(menu, nullptr);  // the screen still shows
  EXPECT_NE(err.find("screens/NoSuchScript.lua"), std::string::npos) << err;
  EXPECT_NE(lua->GetLastError().find("MissingScript"), std::string::npos);
}

// A screen that listens to other screens.
class ListeningMenu : public MenuWidget, public MenuListener {
 public:
  // Records the screen's name and the event number.
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t, intptr_t) override {
    heard.push_back(menu->name + " " + std::to_string(event));
  }
  std::vector<std::string> heard;
};

TEST_F(MenuControllerTest, SetListenerTakesOnlyListeners) {
  Probe probe;
  ListeningMenu listening;
  // 'p' stores a raw pointer, here the probe as a MenuListener.
  lua->SetGlobal("probe", 'p', static_cast<void*>(static_cast<MenuListener*>(&probe)));
  lua->SetGlobal("listening", 'p', ScriptHandle(&listening));
  lua->DoString("base = ActivateMenu('Bare') other = ActivateMenu('Other', false, true)");
  MenuWidget* base = menus->FindMenu("Bare");
  ASSERT_NE(base, nullptr);
  lua->DoString("Menu.SetListener(base, probe)");
  EXPECT_EQ(base->listener, &probe);
  // A screen that is no listener, a stale listener, values of other kinds:
  // refused as a bad argument, said, and the listener stays.
  auto* gone = new Probe();
  // The pointer is registered and then deleted, leaving the global stale.
  lua->SetGlobal("gone", 'p', static_cast<void*>(static_cast<MenuListener*>(gone)));
  delete gone;
  // Each argument is refused with a bad argument #2 message on stderr, and the listener set before
  // stays.
  for (const char* arg : {"other", "gone", "12", "'text'", "{}"}) {
    testing::internal::CaptureStderr();
    lua->DoString(std::string("Menu.SetListener(base, ") + arg + ")");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(base->listener, &probe) << arg;
    EXPECT_NE(err.find("bad argument #2 to 'Menu.SetListener'"), std::string::npos) << arg << ": " << err;
  }
  // A screen that is a listener is taken as one; nil clears.
  lua->DoString("Menu.SetListener(base, listening)");
  EXPECT_EQ(base->listener, static_cast<MenuListener*>(&listening));
  menus->Activate("Other2", false, false);  // replaces Other: base hears nothing yet
  menus->Deactivate("Other2", false);
  EXPECT_TRUE(listening.heard.empty());
  menus->Activate("Bare2", false, false);
  // Bare2 replaces base itself, so the listener hears base's event 1.
  EXPECT_EQ(listening.heard, (std::vector<std::string>{"Bare 1"}));
  lua->DoString("Menu.SetListener(base, nil)");
  EXPECT_EQ(base->listener, nullptr);
}

TEST_F(MenuControllerTest, AScreenAskingForItselfWhileBuiltGetsNull) {
  MenuWidget* menu = menus->Activate("SelfLoop", false, false);
  ASSERT_NE(menu, nullptr);
  // The screen's script asked for itself while being built and got null, and no second copy was
  // cached.
  EXPECT_EQ(Lua("IsNull(SelfLoopResult)"), "true");
  EXPECT_EQ(menus->cache.size(), 1u);
}

TEST_F(MenuControllerTest, ScriptFunctionsForScreensAndWidgets) {
  EXPECT_EQ(Lua("IsNull(ActivateMenu('Nope'))"), "true");
  EXPECT_EQ(Lua("IsNull(ActivateMenu())"), "true");  // too few arguments: no result
  lua->DoString("base = ActivateMenu('Bare')");
  lua->DoString("top = ActivateMenu('Scripted', false, true)");
  EXPECT_EQ(menus->stack.size(), 2u);
  EXPECT_EQ(Lua("Widget.GetName(top)"), "Scripted");
  // An absent attribute reads as an empty string.
  EXPECT_EQ(Lua("Widget.GetUserAttr(top, 'absent')"), "");
  lua->DoString("Widget.SetUserAttr(top, 'k', 12)");
  // A number is stored and read back as the text "12".
  EXPECT_EQ(Lua("Widget.GetUserAttr(top, 'k')"), "12");
  EXPECT_EQ(Lua("Widget.IsUserAttr(top, 'k')"), "true");
  EXPECT_EQ(Lua("IsNull(Widget.FindChild(top, 'btnNested'))"), "true");  // direct children only
  // SetDisabled takes 1 as true.
  lua->DoString("b = Widget.FindChild(top, 'btnDirect') Widget.SetVisible(b, false) Widget.SetDisabled(b, 1)");
  WidgetEx* b = menus->FindMenu("Scripted")->FindChild("btnDirect");
  EXPECT_FALSE(b->visible);
  EXPECT_TRUE(b->disabled);
  // The position's two numbers may be separated by a space.
  lua->DoString("Widget.SetAttribute(b, 'Position', '7 8')");
  EXPECT_EQ(b->x, 7);
  // Anything but a live described widget is refused without an error.
  EXPECT_EQ(Lua("select('#', Widget.GetName(nil))"), "0");
  EXPECT_EQ(Lua("select('#', Widget.GetName('text'))"), "0");
  lua->DoString("Menu.Deactivate(top)");
  EXPECT_EQ(menus->stack.size(), 1u);
  // Destroying the screen leaves the script's handle stale.
  menus->DestroyMenu(menus->FindMenu("Scripted"));
  EXPECT_EQ(Lua("select('#', Widget.GetName(top))"), "0");  // a stale handle
  lua->DoString("Menu.Deactivate(top)");

  // An empty name is ignored, so only MyCurtain takes effect.
  lua->DoString("SetDefCuratin('') SetDefCuratin('MyCurtain')");
  EXPECT_EQ(switcher->defaultCurtain, "MyCurtain");
  lua->DoString("SetDefCuratin('')");
  EXPECT_EQ(switcher->defaultCurtain, "MyCurtain");

  // Listeners: another screen that is no listener gives null.
  Probe probe;
  lua->SetGlobal("probe", 'p', static_cast<void*>(static_cast<MenuListener*>(&probe)));
  lua->DoString("Menu.SetListener(base, probe)");
  EXPECT_EQ(menus->FindMenu("Bare")->listener, &probe);
  lua->DoString("Menu.SetListenerEx(base, ActivateMenu('Other', false, true))");
  EXPECT_EQ(menus->FindMenu("Bare")->listener, nullptr);
}

TEST_F(MenuControllerTest, SoundMusicAndShellFunctionsWithTheirDefaults) {
  std::vector<std::string> calls;
  ScriptSoundServices& s = GetScriptSoundServices();
  s.playSoundByName = [&](const std::string& id) { calls.push_back("play " + id); };
  s.loadMusic = [&](int id, const std::string& path) {
    calls.push_back("load " + std::to_string(id) + " " + path);
    return true;
  };
  s.unloadMusic = [&](int id) { calls.push_back("unload " + std::to_string(id)); };
  s.fadeInMusic = [&](int id, int offset, double speed, bool noLoop) {
    calls.push_back("in " + std::to_string(id) + " " + std::to_string(offset) + " " + std::to_string(speed) + " " +
                    std::to_string(noLoop));
  };
  s.fadeOutMusic = [&](int id, bool stop, double speed) {
    calls.push_back("out " + std::to_string(id) + " " + std::to_string(stop) + " " + std::to_string(speed));
  };
  s.fadeOutAllMusic = [&](bool stop, double speed) {
    calls.push_back("all " + std::to_string(stop) + " " + std::to_string(speed));
  };
  s.shellExecute = [&](const std::string& path) { calls.push_back("shell " + path); };
  // Calls without their required argument, and the resource group functions, reach none of these
  // services, as the expected list shows.
  lua->DoString(
      "PlaySound('SOUND_BTN_DOWN') LoadMusic(2) LoadMusic(2, 'data/music/a.ogg') UnloadMusic(2) FadeInMusic(3) "
      "FadeInMusic(3, 100, 0.5, true) FadeOutMusic(3) FadeOutMusic(3, true, 0.1) FadeOutAllMusic() "
      "ShellExecute('https://example.org/') PlaySound() LoadResourceGroup('NoSuchGroup') "
      "UploadResourceGroup('NoSuchGroup')");
  // The defaults show here: fade in at offset -1, speed 0.002, looping; fade out at speed 0.004,
  // without stopping.
  EXPECT_EQ(calls, (std::vector<std::string>{"play SOUND_BTN_DOWN", "load 2 data/music/a.ogg", "unload 2",
                                             "in 3 -1 0.002000 0", "in 3 100 0.500000 1", "out 3 0 0.004000",
                                             "out 3 1 0.100000", "all 0 0.004000", "shell https://example.org/"}));
  // The services are reset to their defaults so that later tests do not call into this test's
  // captures.
  s = ScriptSoundServices();
}

// A tune that does not load is said with its file and why.
TEST_F(MenuControllerTest, ATuneThatDoesNotLoadIsSaid) {
  ScriptSoundServices& s = GetScriptSoundServices();
  // Loading succeeds only for the Bare.xml path.
  s.loadMusic = [](int, const std::string& path) { return path == "screens/Bare.xml"; };
  struct Case {
    const char* path;
    const char* said;  // empty: nothing
  } cases[] = {{"screens/Bare.xml", ""},
               {"screens/Scripted.lua", "tune 'screens/Scripted.lua': cannot be decoded"},
               {"screens/none.ogg", "tune 'screens/none.ogg': cannot be opened"}};
  // The other two paths fail to load; the message tells a file that opens but does not load from
  // one that cannot be opened.
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    lua->DoString(std::string("LoadMusic(1, '") + c.path + "')");
    const std::string err = testing::internal::GetCapturedStderr();
    // An empty message means stderr must stay empty.
    if (*c.said == '\0')
      EXPECT_EQ(err, "") << c.path;
    else
      EXPECT_EQ(err, std::string(c.said) + "\n") << c.path;
  }
  s = ScriptSoundServices();
}

}  // namespace
}  // namespace Kite
