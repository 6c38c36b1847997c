// The players' profiles in the running game, headless, on the sample data:
// clicks, keys and typed text travel from SDL events through the window
// procedure to the screens. At the first start the main screen asks for a
// name (whenever the curtain opens on it while nobody plays) and writes
// the first profile and default.bin; the players' list then creates, selects
// and deletes profiles, and a player made under a deleted one's name starts
// afresh.
#include <gtest/gtest.h>
#include <SDL.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/GameApp.h"
#include "campaign/ItemMap.h"
#include "campaign/Player.h"
#include "campaign/ProfileManager.h"
#include "screens/EditTextDialog.h"
#include "script/LuaManager.h"
#include "ui/EditExWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/MenuController.h"
#include "ui/StaticWidget.h"
#include "../RunningGame.h"
#include "../widgets/SdlInput.h"

namespace Kite {
namespace {

class ProfilesGameTest : public testsetup::RunningGame {
 protected:
  ProfilesGameTest() : RunningGame("kite-profiles-game") {}
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(RunningGame::SetUp());
    folder = profiles->folder;
  }

  // Types a name into the focused field, which offers none, then Enter.
  void TypeName(const char* text) {
    auto* dialog = dynamic_cast<EditTextDialog*>(menus->GetTop());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->edit, nullptr);
    EXPECT_EQ(dialog->edit->GetText(), L"") << "a name offered";
    sdlinput::Text(text);
    RunUpdates(2);
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  }
  std::string File(const std::string& name) const {
    std::ifstream in(folder + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  std::wstring PlayerName() const { return Player::instance()->name; }
  // On the players' list: a new player of that name, made and chosen there.
  void NewPlayerOnTheList(ListViewWidget* list, const char* name) {
    Click(500, 430);  // new player
    RunUntilTop("EditTextDialog");
    ASSERT_NO_FATAL_FAILURE(TypeName(name));
    RunUntilTop("ProfilesMenu");
    ASSERT_NE(list->selected, nullptr);
    EXPECT_EQ(list->selected->text, std::wstring(name, name + std::strlen(name)));
  }
  // The main screen's greeting, wherever the screen is on the stack.
  std::wstring Welcome() const {
    for (MenuWidget* screen : menus->stack)
      if (screen->name == "MainMenu")
        if (auto* welcome = dynamic_cast<StaticWidget*>(screen->FindChild("WelcomeStatic"))) return welcome->text;
    return L"(no main screen)";
  }

  std::string folder;
};

TEST_F(ProfilesGameTest, TheFirstStartAsksForANameAndARestartGreetsThatPlayer) {
  // The curtain opens on the title, which asks; nobody is greeted yet.
  RunUntilTop("PlayerDialog");
  EXPECT_TRUE(profiles->profilesByName.empty());
  EXPECT_EQ(Welcome(), L"");
  ASSERT_NO_FATAL_FAILURE(TypeName("Ann"));
  RunUntilTop("MainMenu");
  EXPECT_EQ(PlayerName(), L"Ann");
  ASSERT_NE(profiles->GetCurrentProfile(), nullptr);
  EXPECT_EQ(profiles->GetCurrentProfile()->name, L"Ann");
  EXPECT_EQ(File("profile0.xml").rfind("<profile name=\"Ann\"", 0), 0u) << File("profile0.xml");
  EXPECT_EQ(File("default.bin"), std::string("\0\0\0\0", 4));
  EXPECT_EQ(Welcome(), L"Welcome, Ann!");

  // The next start finds the player and asks nothing.
  StopGame();
  ASSERT_NO_FATAL_FAILURE(StartGame());
  RunUpdates(60);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_EQ(PlayerName(), L"Ann");
  EXPECT_EQ(Welcome(), L"Welcome, Ann!");
  EXPECT_EQ(profiles->profilesByName.size(), 1u);
}

TEST_F(ProfilesGameTest, TheFirstStartAsksForANameAndTheListCreatesSelectsAndDeletes) {
  // Cancelled at the first start: still nobody, and the title asks again
  // when the curtain opens on it.
  RunUntilTop("PlayerDialog");
  Click(490, 372);  // cancel
  RunUntilTop("MainMenu");
  RunUpdates(30);
  EXPECT_EQ(Top(), "MainMenu");
  EXPECT_TRUE(profiles->profilesByName.empty());
  EXPECT_EQ(Welcome(), L"");
  ASSERT_TRUE(LuaManager::instance()->DoString("SwitchMenu('AnimateMenu?ani=logo.xml&menu=MainMenu')"));
  RunUntilTop("AnimateMenu");
  Click(400, 300);
  RunUntilTop("PlayerDialog");
  ASSERT_NO_FATAL_FAILURE(TypeName("Ann"));
  RunUntilTop("MainMenu");
  EXPECT_EQ(PlayerName(), L"Ann");
  EXPECT_EQ(File("profile0.xml").rfind("<profile name=\"Ann\"", 0), 0u) << File("profile0.xml");
  EXPECT_EQ(File("default.bin"), std::string("\0\0\0\0", 4));
  auto* welcome = dynamic_cast<StaticWidget*>(menus->GetTop()->FindChild("WelcomeStatic"));
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->text, L"Welcome, Ann!");

  // The players' list: a new player, chosen and played as.
  Click(400, 462);
  RunUntilTop("ProfilesMenu");
  auto* list = dynamic_cast<ListViewWidget*>(menus->GetTop()->FindChild("ProfileList"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(list->selected, nullptr);
  EXPECT_EQ(list->selected->text, L"Ann");
  ASSERT_NO_FATAL_FAILURE(NewPlayerOnTheList(list, "Bo"));
  EXPECT_EQ(File("profile1.xml"), "<profile name=\"Bo\"/>\r\n");
  EXPECT_EQ(PlayerName(), L"Ann");
  Click(300, 430);  // play as the chosen one
  EXPECT_EQ(PlayerName(), L"Bo");
  EXPECT_EQ(File("default.bin"), std::string("\x01\0\0\0", 4));
  RunUntilTop("MainMenu");
  EXPECT_EQ(welcome->text, L"Welcome, Bo!");

  // Deleting the current player plays as the first one left.
  Click(400, 462);
  RunUntilTop("ProfilesMenu");
  EXPECT_EQ(list->selected->text, L"Bo");
  Click(300, 480);  // delete
  RunUntilTop("YesNoDialog");
  Click(320, 352);  // yes
  RunUntilTop("ProfilesMenu");
  EXPECT_FALSE(std::filesystem::exists(folder + "/profile1.xml"));
  EXPECT_EQ(PlayerName(), L"Ann");
  ASSERT_NE(list->selected, nullptr);
  EXPECT_EQ(list->selected->text, L"Ann");
  EXPECT_EQ(profiles->profilesByName.size(), 1u);
}

// The only player deleted on the players' list and a new one made under the
// same name: the new player starts afresh, and the map, which saves the
// profile as it comes up, writes nothing of the deleted player into it.
TEST_F(ProfilesGameTest, TheOnlyPlayerDeletedAndANewOneOfTheSameNameStartsAfresh) {
  RunUntilTop("PlayerDialog");
  ASSERT_NO_FATAL_FAILURE(TypeName("Ann"));
  RunUntilTop("MainMenu");
  ASSERT_EQ(PlayerName(), L"Ann");
  ASSERT_TRUE(LuaManager::instance()->DoString(
      "Player:AddItem(7, 99) Player:SetFlag(2, 1) Town:SetEnabled(true) ProfileManager:SaveProfile()"));
  ASSERT_NE(File("profile0.xml").find("i7=\"99\""), std::string::npos) << File("profile0.xml");

  Click(400, 462);  // the players
  RunUntilTop("ProfilesMenu");
  auto* list = dynamic_cast<ListViewWidget*>(menus->GetTop()->FindChild("ProfileList"));
  ASSERT_NE(list, nullptr);
  Click(300, 480);  // delete
  RunUntilTop("YesNoDialog");
  Click(320, 352);  // yes
  RunUntilTop("ProfilesMenu");
  EXPECT_TRUE(profiles->profilesByName.empty());
  EXPECT_EQ(list->selected, nullptr);
  ASSERT_NO_FATAL_FAILURE(NewPlayerOnTheList(list, "Ann"));
  Click(300, 430);  // play as the chosen one
  RunUntilTop("MainMenu");
  EXPECT_EQ(Player::instance()->GetItem(7), 0);
  EXPECT_EQ(ItemMapGet(Player::instance()->flags, 2), 0);

  // By the river to the map: a new player's intro, then the map.
  Click(400, 272);
  RunUntilShown("RiverMenu");
  Click(660, 522);
  ASSERT_TRUE(RunUntilShown("StoryMenu"));
  Click(720, 560);  // skip
  ASSERT_TRUE(RunUntilDialog("ObjectiveMenu", 1500));
  const std::string saved = File("profile0.xml");
  EXPECT_EQ(saved.find("i7="), std::string::npos) << saved;
  EXPECT_NE(saved.find("<town enabled=\"0\""), std::string::npos) << saved;
}

}  // namespace
}  // namespace Kite
