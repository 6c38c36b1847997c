// The main, options and profiles screens on a game application that is not
// started, with a scratch profiles folder; screens come from
// tests/screens/data/screens through the game's factory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "campaign/Player.h"
#include "campaign/ProfileFile.h"
#include "campaign/ProfileManager.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "resources/StringManager.h"
#include "screens/EditTextDialog.h"
#include "screens/MainMenu.h"
#include "screens/OptionsMenu.h"
#include "screens/ProfilesMenu.h"
#include "screens/YesNoDialog.h"
#include "script/LuaManager.h"
#include "ui/DialogSwitcher.h"
#include "ui/MenuController.h"
#include "ui/MenuSwitcher.h"
#include "widgets/WidgetManager.h"
#include "../GameTestSetup.h"

namespace Kite {
namespace {

// A display that may refuse to change its mode.
class ShellApp : public GameApp {
 public:
  // Records every requested mode in switches, leaves mIsWindowed as it was when refuse is set,
  // then tells listeners through mLoadMessenger the mode actually in force (1 windowed, 0 full
  // screen). A refused request therefore reports the old mode, which is what lets the options
  // screen put its checkbox back.
  void SwitchScreenMode(bool windowed, bool is3D, bool force) override {
    switches.push_back(windowed);
    if (!refuse) mIsWindowed = windowed;
    (void)is3D;
    (void)force;
    mLoadMessenger.send(this, 0, mIsWindowed ? 1 : 0, 0);  // as the application tells its listeners
  }
  // When true, mode requests change nothing but are still recorded and reported.
  bool refuse = false;
  // The windowed argument of each request, in call order, refused or not.
  std::vector<bool> switches;
};

class ShellScreensTest : public ::testing::Test {
 protected:
  // The scratch folder must exist before profiles->Init points the profile manager at it. The
  // working folder moves to the parent of KITE_TEST_DATA before the application is built, and the
  // singletons are fetched only after it exists.
  void SetUp() override {
    ASSERT_FALSE(scratch.path().empty());
    dir = scratch.path();
    ASSERT_EQ(chdir(KITE_TEST_DATA "/.."), 0);
    app = new ShellApp();
    app->mCmdLineParsed = true;
    lua = LuaManager::instance();
    menus = MenuController::instance();
    profiles = ProfileManager::instance();
    player = Player::instance();
    ASSERT_NE(profiles, nullptr);
    profiles->Init(dir);
  }
  // Only the application is deleted here. The members are destroyed afterwards in reverse
  // declaration order: scratch, then workingFolder, then testSettings.
  void TearDown() override { delete app; }
  // One step is an application update followed by a widget frame of 1.0; fades and dialog openings
  // advance only through these steps.
  void Update(int count = 1) {
    for (int i = 0; i < count; ++i) {
      app->TryUpdate();
      app->mWidgetManager->UpdateFrameF(1.0f);
    }
  }
  // Returns "" when the menu stack is empty, so name comparisons fail instead of dereferencing
  // null.
  std::string Top() const { return menus->GetTop() != nullptr ? menus->GetTop()->name : ""; }
  // Searches direct children only and returns the first one of type T with that name, or nullptr.
  template <class T>
  T* Child(MenuWidget* menu, const std::string& name) {
    for (Widget* child : menu->children)
      if (auto* w = dynamic_cast<T*>(child); w != nullptr && w->name == name) return w;
    return nullptr;
  }
  // The dialog opened over the screens, once its fade has ended.
  MenuWidget* OpenedDialog(const std::string& name) {
    // Polls at most 100 steps; returns nullptr if the dialog is still not on top by then.
    for (int i = 0; i < 100 && Top() != name; ++i) Update();
    return Top() == name ? menus->GetTop() : nullptr;
  }
  // A dialog the screen listens to, closed with an answer.
  template <class T>
  T* Answer(MenuListener* screen, const std::string& request) {
    // Opens the request as a dialog over the screens and makes the screen its listener, so the
    // dialog's Deactivate delivers the answer to that screen. Returns nullptr if the factory built
    // another type.
    auto* dialog = dynamic_cast<T*>(menus->Activate(request, false, true));
    if (dialog != nullptr) dialog->listener = screen;
    return dialog;
  }
  // Item texts in child order; children of the list that are not items are skipped.
  std::vector<std::wstring> ListItems(ProfilesMenu* screen) {
    std::vector<std::wstring> names;
    for (Widget* child : screen->list->children)
      if (auto* item = dynamic_cast<ListViewItemWidget*>(child)) names.push_back(item->text);
    return names;
  }
  // "-" marks no selection, so it cannot be confused with an empty name.
  std::wstring Chosen(ProfilesMenu* screen) { return screen->list->selected ? screen->list->selected->text : L"-"; }

  testsetup::TestClockAndSettings testSettings;
  testsetup::WorkingFolder workingFolder;
  testsetup::ScratchFolder scratch{"kite-shell"};
  std::string dir;
  ShellApp* app = nullptr;
  LuaManager* lua = nullptr;
  MenuController* menus = nullptr;
  ProfileManager* profiles = nullptr;
  Player* player = nullptr;
};

TEST_F(ShellScreensTest, FirstStartAsksForANameAndCreatesThatProfile) {
  // The welcome format has two placeholders; only %s is expected to be filled, leaving "%d" in the
  // text.
  StringManager::instance()->SetString("IDS_PLAYER_DEFAULT", L"Player");
  StringManager::instance()->SetString("IDS_PLAYER_WELCOME", L"Hello %s %d");
  auto* mainMenu = dynamic_cast<MainMenu*>(menus->Activate("MainMenu", false, false));
  ASSERT_NE(mainMenu, nullptr);
  ASSERT_NE(mainMenu->welcome, nullptr);
  // Attempt 0 cancels the name dialog, attempt 1 types a name; both must find the dialog offering
  // the default text.
  for (int attempt = 0; attempt < 2; ++attempt) {
    mainMenu->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
    auto* dialog = dynamic_cast<EditTextDialog*>(OpenedDialog("PlayerDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->listener, mainMenu);
    EXPECT_EQ(dialog->text, L"Player");
    if (attempt == 0) {
      // Cancelled: no profile, and the next opening of the curtain asks again.
      dialog->result = EditTextDialog::kCancelled;
      DialogSwitcher::instance()->SwitchOff("PlayerDialog");
      for (int i = 0; i < 100 && Top() != "MainMenu"; ++i) Update();
      EXPECT_TRUE(profiles->profilesByName.empty());
      continue;
    }
    // One step before typing lets the dialog put its text into the field and give it the focus.
    Update();
    // End puts the caret after "Player", so typing Ann gives "PlayerAnn"; key 13 (Enter) then
    // confirms.
    dialog->edit->KeyDown(35);  // End
    for (wchar_t c : std::wstring(L"Ann")) dialog->edit->KeyChar(c);
    dialog->edit->KeyDown(13);
  }
  EXPECT_EQ(player->name, L"PlayerAnn");
  EXPECT_TRUE(std::filesystem::exists(dir + "/profile0.xml"));
  std::ifstream in(dir + "/default.bin", std::ios::binary);
  // The length 4 is needed: built from a plain literal of zero bytes, the string would be empty.
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            std::string("\0\0\0\0", 4));
  for (int i = 0; i < 100 && Top() != "MainMenu"; ++i) Update();
  // Called directly so the welcome line is rebuilt from the new player's name.
  mainMenu->GotFocus();
  EXPECT_EQ(mainMenu->welcome->text, L"Hello PlayerAnn %d");
  // With a profile the curtain's opening asks nothing.
  mainMenu->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
  // Five steps give any dialog time to appear; none should, since a profile now exists.
  Update(5);
  EXPECT_EQ(Top(), "MainMenu");
}

// The name is asked for when the curtain opens on the title while no profile
// exists, not when the title is shown without one.
TEST_F(ShellScreensTest, TheTitleAsksForANameWhenTheCurtainOpensOnIt) {
  auto* mainMenu = dynamic_cast<MainMenu*>(menus->Activate("MainMenu", false, false));
  ASSERT_NE(mainMenu, nullptr);
  // Showing the title and running 100 steps without the curtain event opens nothing; only the
  // title is on the stack.
  Update(100);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_EQ(menus->stack.size(), 1u);
  mainMenu->OnSwitcherEvent(MenuSwitcher::instance(), SWITCHER_OPENED);
  auto* dialog = dynamic_cast<EditTextDialog*>(OpenedDialog("PlayerDialog"));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->listener, mainMenu);
}

TEST_F(ShellScreensTest, MainScreenEndsTheGameOnlyOnYes) {
  auto* mainMenu = dynamic_cast<MainMenu*>(menus->Activate("MainMenu", false, false));
  ASSERT_NE(mainMenu, nullptr);
  auto* question = Answer<YesNoDialog>(mainMenu, "YesNoDialog?text=IDS_QUIT_QUESTION");
  ASSERT_NE(question, nullptr);
  // No leaves mLeaveLoop false; the same question answered Yes below sets it.
  question->result = YesNoDialog::kNo;
  question->Deactivate(false);
  EXPECT_FALSE(app->mLeaveLoop);
  question = Answer<YesNoDialog>(mainMenu, "YesNoDialog?text=IDS_QUIT_QUESTION");
  question->result = YesNoDialog::kYes;
  question->Deactivate(false);
  EXPECT_TRUE(app->mLeaveLoop);
}

TEST_F(ShellScreensTest, OptionsShowAndApplyTheSettingsAndSaveThemIntoTheProfile) {
  // A selected profile is needed so that closing the options has a profile file to save into.
  ASSERT_TRUE(profiles->CreateProfile(L"Opt"));
  ASSERT_TRUE(profiles->SelectProfile(L"Opt"));
  app->mSfxVolume = 0.25;
  app->mMusicVolume = 0.5;
  app->mIsWindowed = true;
  app->mCustomCursorsEnabled = true;
  // The backdrop stands under the options, which open as a translucent dialog over it.
  menus->Activate("Backdrop", false, false);
  auto* options = dynamic_cast<OptionsMenu*>(menus->Activate("OptionsMenu", false, true));
  ASSERT_NE(options, nullptr);
  ASSERT_NE(options->sound, nullptr);
  ASSERT_NE(options->cursor, nullptr);
  EXPECT_TRUE(options->translucent);
  EXPECT_FLOAT_EQ(options->sound->GetValue(), 0.25f);
  EXPECT_FLOAT_EQ(options->music->GetValue(), 0.5f);
  EXPECT_TRUE(options->windowed->IsChecked());
  // The box means the system cursor, so it is unchecked while custom cursors are enabled.
  EXPECT_FALSE(options->cursor->IsChecked());
  // The sliders moved by the player (their thumbs dragged): set, then told.
  options->sound->SetValue(0.75f);
  // SetValue alone applies nothing; the slider event tells the screen to push the value to the
  // application.
  options->OnSliderEvent(options->sound, 0, 0);
  options->music->SetValue(0.125f);
  options->OnSliderEvent(options->music, 0, 0);
  EXPECT_DOUBLE_EQ(app->mSfxVolume, 0.75);
  EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.125);
  options->cursor->SetChecked(true, true);  // the system cursor
  EXPECT_FALSE(app->mCustomCursorsEnabled);
  // Full screen refused: the box goes back and the error is shown.
  app->refuse = true;
  // With refuse set, ShellApp keeps windowed mode and reports 1, so the box must return to
  // checked.
  options->windowed->SetChecked(false, true);
  EXPECT_TRUE(options->windowed->IsChecked());
  EXPECT_TRUE(app->mIsWindowed);
  EXPECT_NE(OpenedDialog("MessageDialog"), nullptr);
  EXPECT_EQ(menus->GetTop()->GetUserAttr("text", ""), "IDS_OPTIONS_ERR_MSG");
  menus->GetTop()->Deactivate(false);
  // Preset to -1, so a field the script never wrote cannot pass as 0.
  int32_t told = -1;
  lua->GetTableField("OptionsMenu", "told", 'i', &told);
  EXPECT_EQ(told, 0);
  // The application's own switch shows on the box.
  app->refuse = false;
  // A switch the application makes itself (not refused) reports 0 through the messenger and
  // unchecks the box.
  app->SwitchScreenMode(false, false, false);
  EXPECT_FALSE(options->windowed->IsChecked());
  // Closing saves the profile with the settings.
  options->Deactivate(false);
  EXPECT_FALSE(options->IsActive());
  // The settings and name are wiped so that everything checked after LoadProfile can only come
  // from the saved file.
  app->mSfxVolume = 0.0;
  app->mMusicVolume = 0.0;
  player->name.clear();
  ASSERT_TRUE(LoadProfile(dir + "/profile0.xml"));
  EXPECT_DOUBLE_EQ(app->mSfxVolume, 0.75);
  EXPECT_DOUBLE_EQ(app->mMusicVolume, 0.125);
  EXPECT_FALSE(app->mCustomCursorsEnabled);
  EXPECT_FALSE(app->mIsWindowed);
}

TEST_F(ShellScreensTest, ProfilesAreListedChosenCreatedAndDeleted) {
  // Created out of alphabetical order; the list is expected sorted by name.
  for (const wchar_t* name : {L"Cy", L"Ann", L"Bo"}) ASSERT_TRUE(profiles->CreateProfile(name));
  ASSERT_TRUE(profiles->SelectProfile(L"Bo"));
  auto* screen = dynamic_cast<ProfilesMenu*>(menus->Activate("ProfilesMenu", false, false));
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->list, nullptr);
  EXPECT_EQ(screen->list->vScrollbar, screen->scrollBar);  // bound although it came first
  EXPECT_EQ(ListItems(screen), (std::vector<std::wstring>{L"Ann", L"Bo", L"Cy"}));
  EXPECT_EQ(Chosen(screen), L"Bo");
  EXPECT_FALSE(screen->okButton->disabled);

  // OK selects the chosen profile (after the script has heard the click).
  screen->list->SelectItem(screen->list->FindItem(L"Cy"));
  // OK makes Cy, the chosen item, the player.
  screen->OnButtonEvent(screen->okButton, BUTTON_EVENT_CLICKED, 0, nullptr);
  EXPECT_EQ(player->name, L"Cy");

  // A new name: listed and chosen, not yet the player's; a taken name is refused.
  auto* entry = Answer<EditTextDialog>(screen, "EditTextDialog");
  ASSERT_NE(entry, nullptr);
  entry->text = L"Dee";
  entry->result = EditTextDialog::kConfirmed;
  entry->Deactivate(false);
  // The new name joins the list and becomes chosen, but the player stays Cy.
  EXPECT_EQ(ListItems(screen), (std::vector<std::wstring>{L"Ann", L"Bo", L"Cy", L"Dee"}));
  EXPECT_EQ(Chosen(screen), L"Dee");
  EXPECT_EQ(player->name, L"Cy");
  entry = Answer<EditTextDialog>(screen, "EditTextDialog");
  // A name already taken ("Ann") brings up the message dialog and adds no profile, so the count
  // stays 4.
  entry->text = L"Ann";
  entry->result = EditTextDialog::kConfirmed;
  entry->Deactivate(false);
  EXPECT_NE(OpenedDialog("MessageDialog"), nullptr);
  EXPECT_EQ(menus->GetTop()->GetUserAttr("text", ""), "IDS_PLAYER_DUBLICATE");
  menus->GetTop()->Deactivate(false);
  EXPECT_EQ(profiles->profilesByName.size(), 4u);

  // Deleting the current profile selects the first remaining one.
  screen->list->SelectItem(screen->list->FindItem(L"Cy"));
  auto* question = Answer<YesNoDialog>(screen, "YesNoDialog");
  question->result = YesNoDialog::kYes;
  question->Deactivate(false);
  EXPECT_EQ(ListItems(screen), (std::vector<std::wstring>{L"Ann", L"Bo", L"Dee"}));
  EXPECT_EQ(player->name, L"Ann");
  EXPECT_EQ(Chosen(screen), L"Ann");
  // A no changes nothing; deleting the rest leaves nothing to press.
  question = Answer<YesNoDialog>(screen, "YesNoDialog");
  // Answering No deletes nothing: three names remain.
  question->result = YesNoDialog::kNo;
  question->Deactivate(false);
  EXPECT_EQ(ListItems(screen).size(), 3u);
  // Each Yes deletes the chosen item, which after every deletion is the first remaining one: Ann,
  // Bo, then Dee.
  for (int i = 0; i < 3; ++i) {
    question = Answer<YesNoDialog>(screen, "YesNoDialog");
    question->result = YesNoDialog::kYes;
    question->Deactivate(false);
  }
  EXPECT_TRUE(ListItems(screen).empty());
  EXPECT_TRUE(profiles->profilesByName.empty());
  // With no profiles left, all three buttons are disabled.
  EXPECT_TRUE(screen->okButton->disabled);
  EXPECT_TRUE(screen->deleteButton->disabled);
  EXPECT_TRUE(screen->cancelButton->disabled);
  EXPECT_FALSE(std::filesystem::exists(dir + "/profile0.xml"));
}

}  // namespace
}  // namespace Kite
