// The player's items, the day counter with its listeners and the cheat words.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/Player.h"

using namespace Kite;

namespace {

// Records each notice's code and value. When removeFrom is set, it removes itself from that
// controller inside the callback.
struct DayLog : GameControllerListener {
  std::vector<int32_t> days;
  std::vector<int32_t> codes;
  GameController* removeFrom = nullptr;  // leaves the list on its first notice
  void OnGameControllerEvent(int32_t code, int32_t value, int32_t extra) override {
    codes.push_back(code);
    days.push_back(value);
    EXPECT_EQ(extra, 0);
    if (removeFrom != nullptr) removeFrom->remove_listener(this);
  }
};

}  // namespace

TEST(Player, AddItemNeverLeavesACountBelowZero) {
  Player player;
  struct Step {
    int32_t id, delta, expected;
    size_t entries;
  };
  // The steps run in order on one player, so each starts from the previous count.
  const Step steps[] = {
      {7, 3, 3, 1},     // a gain
      {7, -5, 0, 0},    // a loss beyond what is owned leaves no entry
      {7, -1, 0, 0},    // nothing owned: still nothing
      {14, 2, 2, 1},    {14, 0, 2, 1},
      {14, -2, 0, 0},   // exactly what is owned
      {1, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(), 1},
      {1, 5, std::numeric_limits<int32_t>::max(), 1},  // the top of the range holds
  };
  for (const Step& s : steps) {
    player.AddItem(s.id, s.delta);
    EXPECT_EQ(player.GetItem(s.id), s.expected) << s.id << " " << s.delta;
    EXPECT_EQ(player.items.size(), s.entries) << s.id << " " << s.delta;
  }
  // The player built on the stack is the instance until reset_instance, which the test calls
  // before the player goes out of scope.
  EXPECT_EQ(Player::instance(), &player);
  Player::reset_instance();
}

TEST(GameController, EachDayIsToldToTheListenersInOrder) {
  GameController controller;
  EXPECT_EQ(controller.GetDay(), 0);
  DayLog first, second;
  controller.add_listener(&first);
  controller.add_listener(&second);
  // The second add of first is refused, and both logs get each day exactly once.
  EXPECT_FALSE(controller.add_listener(&first)) << "a listener is held once";
  EXPECT_EQ(controller.ChangeDay(), 1);
  EXPECT_EQ(controller.ChangeDay(), 2);
  EXPECT_EQ(first.days, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(second.days, (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(first.codes, (std::vector<int32_t>{0, 0}));

  // A listener that leaves during the notice is not told again.
  second.removeFrom = &controller;
  // second is told day 3 and removes itself during that notice. first, added earlier, still gets
  // all four days.
  controller.ChangeDay();
  controller.ChangeDay();
  EXPECT_EQ(second.days, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(first.days.size(), 4u);

  controller.SetLevelName("m3_quad_swap.xml");
  EXPECT_EQ(controller.GetLevelName(), "m3_quad_swap.xml");
  GameController::reset_instance();
}

TEST(CheatManager, WordsMatchTheLastTenCharactersAndCountOnlyInCheatMode) {
  CheatManager cheats;
  // "say torquel" is 11 characters, one more than the ten kept.
  for (wchar_t c : std::wstring(L"say torquel")) cheats.AddChar(c);
  EXPECT_TRUE(cheats.EndsWith(L"torquel"));
  EXPECT_FALSE(cheats.CheckWord(L"torquel")) << "the mode is off";
  // Matching is case-sensitive.
  EXPECT_FALSE(cheats.EndsWith(L"Torquel"));
  EXPECT_FALSE(cheats.EndsWith(L"say torquel")) << "eleven characters: the first one is gone";
  EXPECT_TRUE(cheats.EndsWith(L"ay torquel"));
  cheats.enabled = true;
  EXPECT_TRUE(cheats.CheckWord(L"torquel"));
  EXPECT_FALSE(cheats.CheckWord(L"brisko"));
  // After the 'x', the kept characters end in x, so the word no longer matches.
  cheats.AddChar(L'x');
  EXPECT_FALSE(cheats.CheckWord(L"torquel")) << "only the end of the typing counts";
  CheatManager::reset_instance();
}
