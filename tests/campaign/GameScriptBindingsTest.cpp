// The campaign's script tables, called as the scripts call them (with the
// colon), each answer read back through a global.
#include "ProfileFixture.h"
#include "campaign/CheatManager.h"
#include "campaign/GameController.h"
#include "campaign/GameScriptBindings.h"
#include "script/LuaManager.h"

namespace Kite {
namespace {

class GameScriptBindingsTest : public ProfileFixture {
 protected:
  // ProfileFixture::SetUp must run first, because the script host is read right after it. A fatal
  // failure in the assert also keeps the test body from running.
  void SetUp() override {
    ProfileFixture::SetUp();
    lua = LuaManager::instance();
    ASSERT_NE(lua, nullptr);
    RegisterGameScriptBindings(lua);
  }
  // What the chunk's expression gives: its values joined by commas, "none"
  // for no value (the function returned nothing).
  std::string Eval(const std::string& call) {
    // pack counts its arguments with select('#', ...), so trailing nils still count and a call
    // that returns nothing gives n = 0. Each value passes through tostring, so booleans read
    // "true" or "false".
    const std::string chunk = "local function pack(...) return {n = select('#', ...), ...} end "
                              "local r = pack(" + call + ") __out = (r.n == 0) and 'none' or '' "
                              "for i = 1, r.n do __out = __out .. (i > 1 and ',' or '') .. tostring(r[i]) end";
    // When the chunk fails, the result is the error text, so a failed case shows the host's
    // message instead of an old __out.
    if (!lua->DoString(chunk)) return "error: " + lua->GetLastError();
    std::string out;
    lua->GetGlobal("__out", 's', &out);
    return out;
  }
  LuaManager* lua = nullptr;
};

TEST_F(GameScriptBindingsTest, PlayerMarketAndTownCountsFollowTheirRules) {
  struct Case {
    const char* call;
    const char* result;
  };
  // The cases run in order on shared state, so each read sees the writes above it. A Player count
  // stops at 0 (4 - 10 reads 0), while a Market count goes to -6 and then stops at the 32-bit
  // bottom instead of reaching -6 - 2147483647 = -2147483653. Buildings 9 and -1 give no value
  // back, even after a set.
  const Case cases[] = {
      {"Player:SetItem(7, 4)", "none"},
      {"Player:GetItem(7)", "4"},
      {"Player:AddItem(7, -10)", "none"},
      {"Player:GetItem(7)", "0"},  // never below 0
      {"Player:GetItem('7')", "0"},
      {"Player.GetItem(7)", "none"},  // a dot call lacks the table: too few values
      {"Player:SetFlag(3, 9)", "none"},
      {"Player:GetFlag(3)", "9"},
      {"Player:GetFlag(true)", "0"},  // a boolean reads as 0
      {"Market:SetItem(7, 4)", "none"},
      {"Market:AddItem(7, -10)", "none"},
      {"Market:GetItem(7)", "-6"},  // the stock may go below 0
      {"Market:AddItem(7, -2147483647)", "none"},
      {"Market:AddItem(7, -100)", "none"},
      {"Market:GetItem(7)", "-2147483648"},  // stops at the end of the range
      {"Town:SetBuildingLevel(3, 2)", "none"},
      {"Town:GetBuildingLevel(3)", "2"},
      {"Town:SetBuildingLevel(9, 2)", "none"},
      {"Town:GetBuildingLevel(9)", "none"},
      {"Town:GetBuildingLevel(-1)", "none"},
      {"Town:SetEnabled(true)", "none"},
      {"Town:SetDecor(4, 1)", "none"},
      {"Game:SetLevelName('level_1.xml')", "none"},
      {"Game:ChangeDay()", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;
  // These checks show that calls which answered "none" still acted on the town and the controller.
  EXPECT_TRUE(town->enabled);
  EXPECT_EQ(town->decor, (ItemMap{{4, 1}}));
  EXPECT_EQ(GameController::instance()->GetLevelName(), "level_1.xml");
  EXPECT_EQ(GameController::instance()->GetDay(), 1);
}

TEST_F(GameScriptBindingsTest, MapFunctionsTakeTheCurrentRegionWhenNoneIsGiven) {
  // There are two regions, each with points 1 and 2. Region 2, point 1 is current, so the calls
  // without numbers act there.
  for (int r = 1; r <= 2; ++r) {
    map->regions[r] = GlobalMapRegion();
    map->regions[r].points[1] = GlobalMapPoint();
    map->regions[r].points[2] = GlobalMapPoint();
  }
  map->currentRegion = 2;
  map->currentPoint = 1;
  struct Case {
    const char* call;
    const char* result;
  };
  // EnableRegion(1, false) turns on region 1 but not its points; EnablePoint then sets those one
  // at a time. GetPointVisits with a single number, or for a missing point, gives nothing back.
  const Case cases[] = {
      {"GlobalMap:EnableRegion()", "none"},
      {"GlobalMap:EnableRegion(1, false)", "none"},
      {"GlobalMap:IsRegionCompleted()", "false"},
      {"GlobalMap:CompleteRegion()", "none"},
      {"GlobalMap:IsRegionCompleted()", "true"},
      {"GlobalMap:IsRegionCompleted(1)", "false"},
      {"GlobalMap:GetPointVisits(2, 1)", "0"},
      {"GlobalMap:VisitPoint()", "none"},
      {"GlobalMap:GetPointVisits(2, 1)", "1"},
      {"GlobalMap:VisitPoint(1, 2)", "none"},
      {"GlobalMap:GetPointVisits(1, 2)", "1"},
      {"GlobalMap:GetPointVisits(1, 9)", "none"},
      {"GlobalMap:GetPointVisits(1)", "none"},
      {"GlobalMap:EnablePoint(1, 1, 1)", "none"},
      {"GlobalMap:EnablePoint(1, 2, true)", "none"},  // a boolean reads as 0: off
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;
  EXPECT_TRUE(map->FindRegion(2)->enabled);
  EXPECT_TRUE(map->FindPoint(2, 2)->enabled);  // with its points
  EXPECT_TRUE(map->FindRegion(1)->enabled);
  EXPECT_TRUE(map->FindPoint(1, 1)->enabled);
  EXPECT_FALSE(map->FindPoint(1, 2)->enabled);
}

TEST_F(GameScriptBindingsTest, ObjectiveItemsAreBuiltCheckedAndCompleted) {
  // The player holds 10 of item 2 before any objective call.
  player->items = {{2, 10}};
  struct Case {
    const char* call;
    const char* result;
  };
  // The second AddItem of 'wood' answers 0 and keeps the first text. Changed() then reads false,
  // as adding an existing item clears the flag. After Clear, the empty objective counts as
  // completed.
  const Case cases[] = {
      {"Objective:SetText('IDS_OBJ')", "none"},
      {"Objective:GetText()", "IDS_OBJ"},
      {"Objective:AddItem('wood', 'IDS_WOOD')", "1"},
      {"Objective:AddItem('wood', 'IDS_OTHER', nil, false)", "0"},
      {"Objective:IsItem('wood')", "true"},
      {"Objective:IsItem('stone')", "false"},
      {"Objective:Changed()", "false"},  // the last add found the item
      {"Objective:GetItemText('wood')", "IDS_WOOD"},
      {"Objective:GetItemText('stone')", "none"},
      {"Objective:AddItemBuilding('wood', 1, 2)", "none"},
      {"Objective:Completed()", "0"},
      {"Objective:CheckItem('wood')", "1"},
      {"Objective:CompleteItem('wood')", "0"},
      {"Objective:Completed()", "1"},
      {"Objective:Clear()", "none"},
      {"Objective:Completed()", "1"},  // none left
      {"Cheat:IsActive()", "false"},
      {"Cheat:CheckWord('torquel')", "false"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.call), c.result) << c.call;
  // CheckWord answered false above while the mode was off. Once the mode is on and the letters are
  // typed into the manager, both script calls answer true.
  CheatManager::instance()->enabled = true;
  for (wchar_t ch : std::wstring(L"torquel")) CheatManager::instance()->AddChar(ch);
  EXPECT_EQ(Eval("Cheat:CheckWord('torquel')"), "true");
  EXPECT_EQ(Eval("Cheat:IsActive()"), "true");
}

// A text argument that is nil or a table makes the call one with too few
// arguments: nothing happens and nothing is returned.
TEST_F(GameScriptBindingsTest, ATextArgumentThatIsNoTextCountsAsMissing) {
  // Both values are set to "kept" first, so any call that did act would show up as a change.
  GameController::instance()->SetLevelName("kept");
  objective->textId = "kept";
  const char* calls[] = {"Game:SetLevelName(nil)", "Game:SetLevelName({})", "Objective:SetText(nil)",
                         "Objective:AddItem(nil, 'T')", "Objective:AddItem('a', {})", "Objective:IsItem(nil)",
                         "Objective:CompleteItem({})", "Objective:GetItemText(nil)", "Cheat:CheckWord(nil)",
                         "Cheat:CheckWord()", "Market:AddSupply(nil)", "Objective:SetItemPrice('a', nil)"};
  for (const char* call : calls) EXPECT_EQ(Eval(call), "none") << call;
  EXPECT_EQ(GameController::instance()->GetLevelName(), "kept");
  EXPECT_EQ(objective->textId, "kept");
  // The list is still empty, so none of the AddItem calls above added an item.
  EXPECT_TRUE(objective->items.empty());
  // Numbers stand for their text.
  EXPECT_EQ(Eval("Objective:AddItem(12, 34)"), "1");
  EXPECT_EQ(Eval("Objective:GetItemText('12')"), "34");
}

TEST_F(GameScriptBindingsTest, SaveProfileSavesTheCurrentProfile) {
  // Init points the manager at the fixture's folder. The first profile created there is saved as
  // profile0.xml, which LoadProfile reads back.
  profiles->Init(dir);
  ASSERT_TRUE(profiles->CreateProfile(L"Sam"));
  ASSERT_TRUE(profiles->SelectProfile(L"Sam"));
  player->items[7] = 77;
  EXPECT_EQ(Eval("ProfileManager:SaveProfile()"), "none");
  // The items are cleared before loading, so the check shows they came from the file and not from
  // memory.
  player->items.clear();
  ASSERT_TRUE(LoadProfile(Path("profile0.xml")));
  EXPECT_EQ(player->items, (ItemMap{{7, 77}}));
}

}  // namespace
}  // namespace Kite
