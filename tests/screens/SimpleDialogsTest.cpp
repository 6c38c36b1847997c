// The game's simple dialogs on a game application that is not started (no
// window): the yes/no question, the text entry (the player-name dialog), the
// help and score screens and the in-game menu, built by the game's factory
// from tests/screens/data/screens.
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/StringManager.h"
#include "screens/MyMenuFactory.h"
#include "screens/EditTextDialog.h"
#include "screens/HelpMenu.h"
#include "screens/InGameMenu.h"
#include "screens/YesNoDialog.h"
#include "script/LuaManager.h"
#include "ui/EditExWidget.h"
#include "util/Common.h"
#include "ui/MenuController.h"
#include "ui/MenuSwitcher.h"
#include "widgets/WidgetFlags.h"
#include "widgets/WidgetManager.h"

namespace Kite {
namespace {

class SimpleDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseMemoryRegistry();
    platform::UseManualClock(true);
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    oldDir = buffer;
    ASSERT_EQ(chdir(KITE_TEST_DATA "/.."), 0);
    app = new GameApp();
    app->mCmdLineParsed = true;
    lua = LuaManager::instance();
    menus = MenuController::instance();
  }
  void TearDown() override {
    delete app;
    platform::UseManualClock(false);
    ASSERT_EQ(chdir(oldDir.c_str()), 0);
  }
  void Update(int count = 1) {
    for (int i = 0; i < count; ++i) {
      app->TryUpdate();
      app->mWidgetManager->UpdateFrameF(1.0f);
    }
  }
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  std::vector<std::string> ScriptLog(const std::string& table) {
    std::vector<std::string> log;
    int32_t n = 0;
    lua->DoString("__n = #" + table + ".log");
    lua->GetGlobal("__n", 'i', &n);
    for (int i = 1; i <= n; ++i) {
      std::string entry;
      lua->DoString("__e = tostring(" + table + ".log[" + std::to_string(i) + "])");
      lua->GetGlobal("__e", 's', &entry);
      log.push_back(entry);
    }
    return log;
  }
  template <class T>
  T* Child(MenuWidget* menu, const std::string& name) {
    for (Widget* child : menu->children)
      if (auto* w = dynamic_cast<T*>(child); w != nullptr && w->name == name) return w;
    return nullptr;
  }
  void Click(MenuExWidget* menu, const std::string& button) {
    auto* b = Child<ButtonExWidget>(menu, button);
    ASSERT_NE(b, nullptr) << button;
    menu->OnButtonEvent(b, BUTTON_EVENT_CLICKED, 0, nullptr);
  }
  // The screen below, and a dialog opened over it.
  template <class T>
  T* OpenOverBackdrop(const std::string& request) {
    menus->Activate("Backdrop", false, false);
    return dynamic_cast<T*>(menus->Activate(request, false, true));
  }

  std::string oldDir;
  GameApp* app = nullptr;
  LuaManager* lua = nullptr;
  MenuController* menus = nullptr;
};

class Listener : public MenuListener {
 public:
  void OnMenuEvent(MenuWidget* menu, int32_t event, intptr_t, intptr_t) override {
    if (event != MENU_EVENT_DEACTIVATED) return;
    if (auto* yesNo = dynamic_cast<YesNoDialog*>(menu)) results.push_back(yesNo->result);
    if (auto* entry = dynamic_cast<EditTextDialog*>(menu)) {
      results.push_back(entry->result);
      texts.push_back(entry->text);
    }
  }
  std::vector<int32_t> results;
  std::vector<std::wstring> texts;
};

TEST_F(SimpleDialogsTest, TheFactoryBuildsTheDialogsByTheirExactNames) {
  struct Case {
    const char* name;
    const char* kind;
  };
  const Case cases[] = {{"YesNoDialog", "yesno"}, {"EditTextDialog", "edit"}, {"PlayerDialog", "edit"},
                        {"HelpMenu", "help"},     {"ScoresMenu", "scores"},    {"InGameMenu", "ingame"},
                        {"yesnodialog", "plain"}, {"PlayerDialogs", "plain"}};
  for (const Case& c : cases) {
    MenuWidget* menu = MenuFactory::instance()->NewMenu(c.name);
    ASSERT_NE(menu, nullptr) << c.name;
    std::string kind = "plain";
    if (dynamic_cast<YesNoDialog*>(menu)) kind = "yesno";
    if (dynamic_cast<EditTextDialog*>(menu)) kind = "edit";
    if (dynamic_cast<HelpMenu*>(menu)) kind = "help";
    if (dynamic_cast<ScoresMenu*>(menu)) kind = "scores";
    if (auto* inGame = dynamic_cast<InGameMenu*>(menu)) {
      kind = "ingame";
      EXPECT_TRUE(inGame->translucent);
    }
    EXPECT_EQ(kind, c.kind) << c.name;
    delete menu;
  }
}

TEST_F(SimpleDialogsTest, YesNoAnswersForItsListenerAndScriptAndStartsUnansweredEachTime) {
  Listener listener;
  struct Case {
    const char* button;
    int32_t result;
  };
  for (const Case& c : {Case{"YesButton", 1}, Case{"NoButton", 2}}) {
    auto* dialog = OpenOverBackdrop<YesNoDialog>("YesNoDialog?text=IDS_QUIT_QUESTION");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->result, 0);
    dialog->listener = &listener;
    // Another button leaves the answer as it is but still stores it.
    Click(dialog, "OtherButton");
    Click(dialog, c.button);
    EXPECT_EQ(dialog->result, c.result);
    EXPECT_TRUE(dialog->IsActive());  // the script closes it
    int32_t stored = -1;
    ASSERT_TRUE(lua->GetTableField("YesNoDialog", "Result", 'i', &stored));
    EXPECT_EQ(stored, c.result);
    dialog->Deactivate(false);
    ASSERT_FALSE(listener.results.empty());
    EXPECT_EQ(listener.results.back(), c.result);
  }
  EXPECT_EQ(ScriptLog("YesNoDialog"),
            (std::vector<std::string>{"OtherButton=0", "YesButton=1", "OtherButton=0", "NoButton=2"}));
}

TEST_F(SimpleDialogsTest, YesNoFreezesTheScreenBelowUntilItCloses) {
  MenuWidget* backdrop = menus->Activate("Backdrop", false, false);
  ASSERT_NE(backdrop, nullptr);
  backdrop->flagsAdd = 64;
  backdrop->flagsRemove = 128;
  auto* dialog = dynamic_cast<YesNoDialog*>(menus->Activate("YesNoDialog", false, true));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(backdrop->flagsAdd, WIDGETFLAGS_MARK_DIRTY);
  EXPECT_EQ(backdrop->flagsRemove, WIDGETFLAGS_UPDATE);
  dialog->Deactivate(false);
  EXPECT_EQ(backdrop->flagsAdd, 64);
  EXPECT_EQ(backdrop->flagsRemove, 128);
}

TEST_F(SimpleDialogsTest, NameEntryStartsWithTheDefaultTextAndTakesOnlyTenLettersOrDigits) {
  StringManager::instance()->SetString("IDS_PLAYER_DEFAULT", L"Anna");
  auto* dialog = OpenOverBackdrop<EditTextDialog>("PlayerDialog?title=IDS_PLAYER_EDIT_TITLE&text=IDS_PLAYER_DEFAULT");
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->edit, nullptr);
  ASSERT_NE(dialog->okButton, nullptr);
  EXPECT_EQ(dialog->edit->listener, dialog);
  EXPECT_EQ(dialog->text, L"Anna");
  Update();
  EXPECT_EQ(dialog->edit->GetText(), L"Anna");
  EXPECT_EQ(app->mWidgetManager->focusWidget, dialog->edit);
  dialog->edit->KeyDown(35);  // End: type after the default name
  // Letters of every script count, as under the program's UTF-8 locale.
  const std::string oldLocale = std::setlocale(LC_CTYPE, nullptr);
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  // A space, a dash, a character beyond U+FFFF (which the profile could not
  // keep) and control characters are refused; letters of any script are not.
  for (wchar_t c : {L' ', L'-', static_cast<wchar_t>(0x1D400), L'\t', L'é', L'7', L'Z'}) dialog->edit->KeyChar(c);
  EXPECT_EQ(dialog->edit->GetText(), L"Annaé7Z");
  for (wchar_t c : std::wstring(L"bcdefg")) dialog->edit->KeyChar(c);
  EXPECT_EQ(dialog->edit->GetText(), L"Annaé7Zbcd");  // ten at most
  EXPECT_TRUE(dialog->IsActive());
  dialog->edit->KeyDown(13);
  EXPECT_FALSE(dialog->IsActive());  // Enter confirms and closes at once
  EXPECT_EQ(dialog->result, EditTextDialog::kConfirmed);
  EXPECT_EQ(dialog->text, L"Annaé7Zbcd");
  std::setlocale(LC_CTYPE, oldLocale.c_str());
}

// The dialog sets its text into the field as it gains the focus and leaves
// the caret where the field keeps it, held to the new text: typing goes where
// it stands, before the name offered in a field not used yet, and where the
// last name left it on the next opening.
TEST_F(SimpleDialogsTest, NameEntryTypesWhereTheFieldKeepsItsCaret) {
  struct Case {
    const wchar_t* offered;
    const wchar_t* typed;
    int32_t keys[2];  // pressed before typing (0: none)
    int32_t caret;    // where the caret stands when the dialog shows
    const wchar_t* name;
  };
  const Case cases[] = {
      {L"Player", L"Bo", {0, 0}, 0, L"BoPlayer"},   // a new field: in front
      {L"Player", L"x", {0, 0}, 2, L"Plxayer"},     // where the last name left it
      {L"Player", L"s", {35, 0}, 3, L"Players"},    // End
      {L"Bo", L"b", {0, 0}, 2, L"Bob"},             // a caret past the end: at the end
      {L"Player", L"Rowan", {36, 39}, 3, L"PRowalayer"},  // Home, Right; ten at most
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WStringToString(c.name));
    StringManager::instance()->SetString("IDS_PLAYER_DEFAULT", c.offered);
    auto* dialog = OpenOverBackdrop<EditTextDialog>("PlayerDialog?text=IDS_PLAYER_DEFAULT");
    ASSERT_NE(dialog, nullptr);
    Update();
    EditExWidget* field = dialog->edit;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(app->mWidgetManager->focusWidget, field);
    EXPECT_EQ(field->GetText(), c.offered);
    EXPECT_EQ(field->caretIndex, c.caret);
    for (int32_t key : c.keys)
      if (key != 0) field->KeyDown(key);
    for (const wchar_t* ch = c.typed; *ch != L'\0'; ++ch) field->KeyChar(*ch);
    field->KeyDown(13);
    EXPECT_EQ(dialog->result, EditTextDialog::kConfirmed);
    EXPECT_EQ(dialog->text, c.name);
  }
  EditExWidget field;
  field.SetText(L"Player");
  EXPECT_EQ(field.caretIndex, 0);
}

TEST_F(SimpleDialogsTest, NameEntryRefusesEnterOnAnEmptyFieldAndDisablesItsButtonMeanwhile) {
  auto* dialog = OpenOverBackdrop<EditTextDialog>("EditTextDialog?text=NO_SUCH_KEY");
  ASSERT_NE(dialog, nullptr);
  ASSERT_NE(dialog->edit, nullptr);
  EXPECT_EQ(dialog->text, L"");
  Update();
  dialog->edit->KeyChar(L'a');
  EXPECT_FALSE(dialog->okButton->disabled);
  dialog->edit->KeyDown(8);  // Backspace empties the field
  EXPECT_EQ(dialog->edit->GetText(), L"");
  EXPECT_TRUE(dialog->okButton->disabled);
  dialog->edit->KeyDown(13);
  EXPECT_TRUE(dialog->IsActive());
  EXPECT_EQ(dialog->result, 0);
}

TEST_F(SimpleDialogsTest, NameEntryButtonsAnswerButLeaveClosingToTheScript) {
  Listener listener;
  auto* dialog = OpenOverBackdrop<EditTextDialog>("PlayerDialog");
  ASSERT_NE(dialog, nullptr);
  dialog->listener = &listener;
  Update();
  for (wchar_t c : std::wstring(L"Bo")) dialog->edit->KeyChar(c);
  Click(dialog, "CancelButton");
  EXPECT_EQ(dialog->result, EditTextDialog::kCancelled);
  Click(dialog, "OkButton");
  EXPECT_EQ(dialog->result, EditTextDialog::kConfirmed);
  EXPECT_EQ(dialog->text, L"Bo");
  EXPECT_TRUE(dialog->IsActive());
  dialog->Deactivate(false);
  EXPECT_EQ(listener.results, std::vector<int32_t>{EditTextDialog::kConfirmed});
  EXPECT_EQ(listener.texts, std::vector<std::wstring>{L"Bo"});
  EXPECT_EQ(ScriptLog("PlayerDialog"), (std::vector<std::string>{"CancelButton", "OkButton"}));
  // Opened again it starts unanswered.
  dialog = OpenOverBackdrop<EditTextDialog>("PlayerDialog");
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->result, 0);
}

TEST_F(SimpleDialogsTest, HelpLeadsToTheMainScreenOnlyThroughItsOkButton) {
  auto* help = dynamic_cast<HelpMenu*>(menus->Activate("HelpMenu", false, false));
  ASSERT_NE(help, nullptr);
  auto* other = Child<ButtonExWidget>(help, "btnOther");
  ASSERT_NE(other, nullptr);
  EXPECT_NE(other->listener, help);
  auto* ok = Child<ButtonExWidget>(help, "btnOk");
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->listener, help);
  help->OnButtonEvent(ok, BUTTON_EVENT_PRESSED, 1, nullptr);
  EXPECT_EQ(MenuSwitcher::instance()->request, "");
  help->OnButtonEvent(ok, BUTTON_EVENT_CLICKED, 0, nullptr);
  EXPECT_EQ(MenuSwitcher::instance()->request, "MainMenu");
  // A score screen without "btnOk" has no way out through a button.
  auto* scores = dynamic_cast<ScoresMenu*>(menus->Activate("ScoresMenu", false, false));
  ASSERT_NE(scores, nullptr);
  EXPECT_NE(Child<ButtonExWidget>(scores, "btnOther")->listener, scores);
}

TEST_F(SimpleDialogsTest, InGameMenuTellsItsScriptOfTheDialogsItListensTo) {
  auto* inGame = dynamic_cast<InGameMenu*>(menus->Activate("InGameMenu", false, false));
  ASSERT_NE(inGame, nullptr);
  auto* dialog = dynamic_cast<YesNoDialog*>(menus->Activate("YesNoDialog", false, true));
  ASSERT_NE(dialog, nullptr);
  dialog->listener = inGame;
  dialog->Deactivate(false);
  dialog = dynamic_cast<YesNoDialog*>(menus->Activate("YesNoDialog", false, true));
  ASSERT_NE(dialog, nullptr);
  const std::vector<std::string> log = ScriptLog("InGameMenu");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "YesNoDialog 1 0 0");
  EXPECT_EQ(log[1].substr(0, 14), "YesNoDialog 0 ");  // activated: the previous screen and the depth
}

}  // namespace
}  // namespace Kite
