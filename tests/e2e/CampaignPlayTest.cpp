// The sample campaign won by play, headless, from a data folder that holds
// nothing yet: from the studio's logo to the ending and back to the title,
// with no cheat word and no console. Only mouse and key events go in, as SDL
// events through the window procedure; what to do next is decided from what
// a player could know by looking at the screen (the board's pieces, the
// hidden objects, the letters, the jigsaw's pieces, the scales, the goals,
// the prices and the player's goods), never by changing the game's state.
//
// Each kind of level has its player: match-3 boards by the swap or chain
// that takes the most of what the level still asks for, and the spells of
// the bonus slots where they reach the resource; the hidden objects clicked;
// the phrase's letters swapped home; each jigsaw piece turned upright and
// dragged home; each thing on the scales weighed with the weights that sum
// to it. Between levels the town builds, produces and trades toward the
// region's goals. Every level won must pay what it promises (a board its
// resource and coins, any other level what its point names), every level
// must be won within a bound, and the campaign must end within a bound of
// game time and levels; the test prints the game time and the levels it took.
//
// The run is recorded as a demo; played back as fast as it goes it must show
// the same frames and leave the same profile. A second test plays every
// sample board, chosen on the river, with the same player.
// KITE_PLAY_SHOTS=<folder> saves pictures of each result dialog, the town and
// the ending there.
//
// Their game time is long for the sanitizers' pace: tests/e2e/CMakeLists.txt
// builds them in the optimised builds only.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/GameController.h"
#include "campaign/GameHelpers.h"
#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "game/balance/BalanceField.h"
#include "game/balance/BalanceGame.h"
#include "game/base/GameCompleteMenu.h"
#include "game/ispy/ISpyElementWidget.h"
#include "game/ispy/ISpyField.h"
#include "game/ispy/ISpyGame.h"
#include "game/mach3/Mach3Game.h"
#include "game/puzzle/PuzzleField.h"
#include "game/puzzle/PuzzleGame.h"
#include "game/words/WordsField.h"
#include "game/words/WordsGame.h"
#include "platform/DDraw.h"
#include "scene/ScenePolygon.h"
#include "screens/town/TownDialogs.h"
#include "ui/ButtonExWidget.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/StaticWidget.h"
#include "CampaignRun.h"
#include "Match3Moves.h"

namespace Kite {
namespace {

// A player finishes the sample campaign well under an hour of game time.
constexpr int64_t kCampaignBoundMs = 30 * 60 * 1000;
constexpr int kLevelsBound = 12;
// One level, from its first move to its win.
constexpr int64_t kLevelBoundMs = 8 * 60 * 1000;

constexpr int32_t kMoney = 7;
constexpr int32_t kBuildingSlots = 9;
constexpr int32_t kFirstBonusItem = 14;

// The player's goods and coins: what levels pay and the town trades (the
// bonus items come and go during play).
ItemMap Goods(const ItemMap& items) {
  ItemMap goods;
  for (const auto& [id, count] : items)
    if (id < kFirstBonusItem) ItemMapSet(goods, id, count);
  return goods;
}

std::string Show(const ItemMap& items) {
  std::ostringstream out;
  for (const auto& [id, count] : items) out << " i" << id << "=" << count;
  return out.str();
}

// What the region's goals still ask: the goods the player must hold and the
// least levels of buildings.
struct Goal {
  ItemMap goods;
  ItemMap buildings;
};

Goal CurrentGoal() {
  Goal goal;
  for (const auto& [id, item] : Objective::instance()->items) {
    if (item.completed) continue;
    AddItemCounts(item.price, goal.goods);
    for (const auto& [building, level] : item.buildings)
      if (ItemMapGet(goal.buildings, building) < level) ItemMapSet(goal.buildings, building, level);
  }
  return goal;
}

// The building and its lowest level that make a product, as the town's
// dialogs show them.
struct Maker {
  int32_t building = -1;
  int32_t level = 0;
  const TownProduct* product = nullptr;
};

Maker FindMaker(int32_t item) {
  Town* town = Town::instance();
  for (int32_t b = 0; b < kBuildingSlots; ++b) {
    const TownBuilding* building = town->GetBuilding(b);
    for (int32_t n = 1; n <= building->LevelCount(); ++n)
      if (const TownProduct* p = building->GetLevel(n)->FindProduct(item)) return Maker{b, n, p};
  }
  return Maker{};
}

// One thing to do in the town.
struct TownStep {
  enum Kind { kNothing, kBuild, kProduce, kSell, kBuy } kind = kNothing;
  int32_t building = -1;
  int32_t item = -1;
  int32_t count = 0;
};

// The next step toward the goals: the buildings they need (or that make
// what they need) first, then the goods made, then the trading post, built
// with what the plan leaves over, to sell that surplus for the coins and
// goods the plan still lacks.
class TownPlan {
 public:
  TownPlan() : town(Town::instance()), have(Goods(Player::instance()->items)) {
    const Goal goal = CurrentGoal();
    ItemMap levels = goal.buildings;
    for (const auto& [item, count] : goal.goods) {
      const Maker maker = FindMaker(item);
      if (maker.building >= 0 && ItemMapGet(have, item) < count && ItemMapGet(levels, maker.building) < maker.level)
        ItemMapSet(levels, maker.building, maker.level);
    }
    for (const auto& [b, level] : levels) {
      const TownBuilding* building = town->GetBuilding(b);
      for (int32_t n = building->level + 1; n <= level; ++n) {
        AddItemCounts(building->GetLevel(n)->cost, reserve);
        upgrades.push_back(b);
      }
    }
    for (const auto& [item, count] : goal.goods) {
      const Maker maker = FindMaker(item);
      const int32_t missing = count - ItemMapGet(have, item);
      if (maker.building < 0) {
        ItemMapAdd(reserve, item, count);
      } else if (missing > 0) {
        const int32_t batches = (missing + maker.product->value - 1) / maker.product->value;
        AddItemCounts(ScaleItemCounts(maker.product->cost, batches), reserve);
        orders.push_back({maker.building, item, batches});
      }
      if (maker.building >= 0) ItemMapAdd(reserve, item, std::min(count, ItemMapGet(have, item)));
    }
  }

  TownStep Next() const {
    // The buildings, one level at a time, as soon as they are paid for.
    for (int32_t b : upgrades) {
      const TownBuilding* building = town->GetBuilding(b);
      if (ItemMapCovers(building->GetLevel(building->level + 1)->cost, have)) return {TownStep::kBuild, b};
    }
    // The goods, as many batches as the materials allow.
    for (const Order& order : orders) {
      const TownBuilding* building = town->GetBuilding(order.building);
      if (building->CurrentLevel() == nullptr || building->CurrentLevel()->FindProduct(order.item) == nullptr)
        continue;
      const int32_t batches = std::min(order.batches, building->MostBatches(order.item));
      if (batches > 0) return {TownStep::kProduce, order.building, order.item, batches};
    }
    // What the plan lacks, and what it leaves over for the market.
    ItemMap lacking, spare;
    for (const auto& [item, count] : reserve)
      if (ItemMapGet(have, item) < count) ItemMapSet(lacking, item, count - ItemMapGet(have, item));
    for (const auto& [item, count] : have)
      if (item != kMoney && Prices::instance()->GetPrice(item) > 0 && count > ItemMapGet(reserve, item))
        ItemMapSet(spare, item, count - ItemMapGet(reserve, item));
    if (lacking.empty()) return {};
    const TownBuilding* post = town->GetBuilding(kTradingPost);
    if (post->level == 0) {
      const TownLevel* first = post->GetLevel(1);
      ItemMap left = have;
      SubtractItemCounts(reserve, left);
      if (first != nullptr && ItemMapCovers(first->cost, left)) return {TownStep::kBuild, kTradingPost};
      return {};
    }
    // Goods the market offers, bought with the coins to spare.
    const int32_t coinsToSpare = ItemMapGet(have, kMoney) - ItemMapGet(reserve, kMoney);
    for (const auto& [item, count] : lacking) {
      if (item == kMoney) continue;
      const int32_t price = PurchasePrice(item);
      const int32_t offered = ItemMapGet(Market::instance()->stock, item);
      const int32_t most = std::min({count, offered, price > 0 ? coinsToSpare / price : 0});
      if (most > 0) return {TownStep::kBuy, kTradingPost, item, most};
    }
    // Goods to spare sold for the coins lacking (and those to buy the rest).
    int32_t coinsWanted = std::max(0, -coinsToSpare);
    for (const auto& [item, count] : lacking)
      if (item != kMoney)
        coinsWanted += std::min(count, ItemMapGet(Market::instance()->stock, item)) * PurchasePrice(item);
    if (coinsWanted == 0) return {};
    for (const auto& [item, count] : spare) {
      const int32_t price = Prices::instance()->GetPrice(item);
      const int32_t units = std::min(count, (coinsWanted + price - 1) / price);
      if (units > 0) return {TownStep::kSell, kTradingPost, item, units};
    }
    return {};
  }

  static constexpr int32_t kTradingPost = 8;

 private:
  struct Order {
    int32_t building;
    int32_t item;
    int32_t batches;
  };
  int32_t PurchasePrice(int32_t item) const {
    const int32_t base = Prices::instance()->GetPrice(item);
    const int32_t level = town->GetBuilding(kTradingPost)->level;
    return level == 1 ? 2 * base : level == 2 ? base + base / 2 : base;
  }

  Town* town;
  ItemMap have;
  ItemMap reserve;  // what the rest of the plan takes
  std::vector<int32_t> upgrades;
  std::vector<Order> orders;
};

class CampaignPlayTest : public testsetup::CampaignRun {
 protected:
  CampaignPlayTest() : CampaignRun("kite-campaign-play", "played") {
    if (const char* shots = std::getenv("KITE_PLAY_SHOTS")) shotFolder = shots;
  }

  // ---- pictures

  void Shot(const std::string& name) {
    if (shotFolder.empty()) return;
    const ddraw::Frame frame = ddraw::LastPresentedFrame();
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    EXPECT_TRUE(frame.width != 0 && ddraw::SavePng(frame, shotFolder + "/" + test + "-" + name + ".png")) << name;
  }

  // ---- the map

  static bool IsGameScreen(const std::string& name) {
    return name == "Mach3Game" || name == "ISpyGame" || name == "WordsGame" || name == "PuzzleGame" ||
           name == "BalanceGame";
  }
  bool MapAtRest() {
    return Top() == "MapMenu" && menus->stack.size() == 1 && !map->map->hero->is_running() &&
           map->walkState == MAP_WALK_AT_REGION;
  }
  // Back on the map: the goals shown when they changed, a region done or
  // entered said so (the east bank's goals come after the message that
  // greets the hero there), until the hero rests at the region's centre;
  // false when the ending plays instead.
  bool ArriveOnTheMap() {
    for (int step = 0; step < 20; ++step) {
      EXPECT_TRUE(RunUntil(
          [&] {
            return MapAtRest() || Top() == "ObjectiveMenu" || Top() == "MessageDialog" || Top() == "StoryExMenu";
          },
          6000))
          << "on " << Top();
      RunUpdates(2);
      if (Top() == "StoryExMenu") return false;
      if (Top() == "ObjectiveMenu") {
        ClickButton("btnClose");
      } else if (Top() == "MessageDialog") {
        ClickButton("OkButton");
      } else if (MapAtRest()) {
        return true;
      } else {
        ADD_FAILURE() << "neither the map nor a dialog of it: " << Top();
        return false;
      }
    }
    ADD_FAILURE() << "the map never came to rest";
    return false;
  }

  // What the level of the point the hero has reached pays when won, as the
  // point names it ("Reward<n>" beside the "LevelName<n>" its visits choose).
  ItemMap PointReward() {
    GlobalMap* world = GlobalMap::instance();
    const GlobalMapPoint* point = world->FindPoint(world->currentRegion, world->currentPoint);
    ItemMap reward;
    if (point == nullptr || point->widget == nullptr) return reward;
    const WidgetEx* widget = point->widget;
    for (int32_t n = point->visits; n >= 0; --n) {
      if (widget->GetUserAttr("LevelName" + std::to_string(n), "").empty()) continue;
      std::istringstream text(widget->GetUserAttr("Reward" + std::to_string(n), ""));
      for (std::string entry; text >> entry;) {
        int32_t id = 0, count = 0;
        if (std::sscanf(entry.c_str(), "i%d=%d", &id, &count) == 2) ItemMapAdd(reward, id, count);
      }
      break;
    }
    return reward;
  }
  // What a day brings: the daily gains of the buildings standing.
  static ItemMap DailyGains() {
    ItemMap gains;
    Town* town = Town::instance();
    if (!town->enabled) return gains;
    for (int32_t b = 0; b < kBuildingSlots; ++b)
      if (const TownLevel* level = town->GetBuilding(b)->CurrentLevel()) AddItemCounts(level->gain, gains);
    return gains;
  }

  // The play button walks the hero on to the next point (or first to the
  // centre of a region opened since) and its level is played and won.
  // The game's screen on the stack (a tutorial may cover it: a board's
  // shows at once); "" when there is none.
  std::string GameScreen() {
    for (const MenuWidget* screen : menus->stack)
      if (IsGameScreen(screen->name)) return screen->name;
    return "";
  }

  // The play button walks the hero on to the next point (or first to the
  // centre of a region opened since) and its level is played and won.
  void PlayTheNextLevel() {
    ASSERT_TRUE(MapAtRest()) << Top();
    const int32_t region = GlobalMap::instance()->currentRegion;
    ClickButton("btnPlay");
    ASSERT_TRUE(RunUntil([&] { return !GameScreen().empty() || GlobalMap::instance()->currentRegion != region; }, 6000))
        << "the play button led nowhere: " << Top();
    if (GameScreen().empty()) {
      // A new region: its centre first, where its goals are set.
      ASSERT_TRUE(ArriveOnTheMap());
      return;
    }
    GlobalMap* world = GlobalMap::instance();
    const std::string where = "point " + std::to_string(world->currentRegion) + "-" + std::to_string(world->currentPoint);
    // The map pays the point's reward and passes a day.
    const ItemMap reward = PointReward();
    const int day = GameController::instance()->GetDay();
    ASSERT_NO_FATAL_FAILURE(PlayLevel(where, reward, DailyGains(), "MapMenu"));
    EXPECT_EQ(GameController::instance()->GetDay(), day + 1) << where;
  }

  // A level whose screen is coming up is played and won, and its result
  // dialog closed, after which `next` comes up. What it pays must have
  // arrived then: a board its resource and its coins, any other game the
  // reward its point names; with `gains`, what a day brings.
  void PlayLevel(const std::string& where, const ItemMap& reward, const ItemMap& gains, const std::string& next) {
    const std::string screen = GameScreen();
    const std::string what = screen + " at " + where;
    auto* game = BeginLevel<GameBase>(screen, what);
    ASSERT_NE(game, nullptr);
    const std::string level = game->levelName;
    const ItemMap before = Player::instance()->items;
    const int64_t start = GameTime();
    if (screen == "Mach3Game") {
      ASSERT_NO_FATAL_FAILURE(PlayMatch3(dynamic_cast<Mach3Game*>(game)));
    } else if (screen == "ISpyGame") {
      ASSERT_NO_FATAL_FAILURE(PlayHiddenObjects(dynamic_cast<ISpyGame*>(game)));
    } else if (screen == "WordsGame") {
      ASSERT_NO_FATAL_FAILURE(PlayWords(dynamic_cast<WordsGame*>(game)));
    } else if (screen == "PuzzleGame") {
      ASSERT_NO_FATAL_FAILURE(PlayJigsaw(dynamic_cast<PuzzleGame*>(game)));
    } else {
      ASSERT_NO_FATAL_FAILURE(PlayScales(dynamic_cast<BalanceGame*>(game)));
    }
    ASSERT_TRUE(game->ended) << what;
    const int64_t played = GameTime() - start;
    ItemMap expected = Goods(before);
    if (auto* board = dynamic_cast<Mach3Game*>(game)) {
      ItemMapAdd(expected, ItemMapGet(board->results, Mach3Game::RESULT_RESOURCE_ID),
                 ItemMapGet(board->task, Mach3Game::RESULT_RESOURCE));
      ItemMapAdd(expected, kMoney, ItemMapGet(board->results, Mach3Game::RESULT_COINS));
    } else {
      EXPECT_FALSE(reward.empty()) << what << " promises nothing";
    }
    AddItemCounts(Goods(reward), expected);
    AddItemCounts(gains, expected);
    const std::string dialog = screen.substr(0, screen.size() - 4) + "CompleteMenu";
    ASSERT_TRUE(RunUntilTop(dialog, 3000)) << what << ": on " << Top();
    ++levels;
    // The result scene plays to its end (a player may watch it), then a
    // click closes the dialog.
    auto* result = dynamic_cast<GameCompleteMenu*>(menus->GetTop());
    ASSERT_NE(result, nullptr);
    if (result->animation != nullptr) {
      EXPECT_TRUE(RunUntil([&] { return !result->animation->IsPlaying(); }, 1500));
    }
    Shot(std::to_string(levels) + "-" + dialog);
    Click(400, 300);
    RunUpdates(5);
    if (Top() == dialog) Click(400, 300);
    // The dialog closed: the level was won, paid and counted, before the map
    // comes up to check the goals (which may take their price).
    ASSERT_TRUE(RunUntil([&] { return Top() == next || Top() == "StoryExMenu"; }, 3000)) << what << ": on " << Top();
    EXPECT_EQ(Show(Goods(Player::instance()->items)), Show(expected)) << "what " << what << " pays never arrived";
    // Bonus items of the reward come on top of those found during play.
    for (const auto& [id, count] : reward) {
      if (id < kFirstBonusItem) continue;
      EXPECT_GE(ItemMapGet(Player::instance()->items, id), ItemMapGet(before, id) + count)
          << "the bonus item " << id << " that " << what << " pays never arrived";
    }
    std::printf("[ level %2d ] %-11s %-16s %-11s %3lld s  items%s\n", levels, screen.c_str(), level.c_str(),
                where.c_str(), static_cast<long long>(played / 1000), Show(Player::instance()->items).c_str());
  }

  // ---- match-3

  void ClickAt(const Point& at) { Click(at.x, at.y); }
  Point OnScreen(const Mach3Field* board, const GridPoint& cell) {
    const Point at = board->GetAbsolutePos();
    const CFieldCell* c = const_cast<Mach3Field*>(board)->GetCell(cell);
    return Point{at.x + c->center.x, at.y + c->center.y};
  }
  // A swap is two clicks; a chain a press on its first piece, the pointer
  // drawn through the others and let go on the last.
  void MakeMove(Mach3Game* game, const testplayer::Move& move) {
    Mach3Field* board = game->board;
    if (dynamic_cast<CBMach3Field*>(board) != nullptr) {
      ClickAt(OnScreen(board, move.cells[0]));
      ClickAt(OnScreen(board, move.cells[1]));
      return;
    }
    const Point first = OnScreen(board, move.cells.front());
    Mouse(SDL_MOUSEMOTION, first.x, first.y);
    RunUpdates(1);
    Press(first.x, first.y, SDL_BUTTON_LEFT);
    RunUpdates(1);
    for (size_t i = 1; i < move.cells.size(); ++i) {
      const Point at = OnScreen(board, move.cells[i]);
      Mouse(SDL_MOUSEMOTION, at.x, at.y, SDL_BUTTON_LMASK);
      RunUpdates(1);
    }
    const Point last = OnScreen(board, move.cells.back());
    Release(last.x, last.y, SDL_BUTTON_LEFT);
    RunUpdates(1);
  }
  // The spells the player may cast now: slots shown and not renewing.
  static void UsableSpells(Mach3Game* game, bool usable[7]) {
    for (int32_t slot = 0; slot < 7; ++slot) {
      const BonusSlotBar::Slot* s = game->slotBar.GetSlot(slot);
      usable[slot] = s != nullptr && s->button != nullptr && s->button->visible && !s->button->frozen &&
                     !s->button->disabled;
    }
  }
  // Moves each time the board has come to rest until the level is won; a
  // spell from the bonus slots when one reaches the resource better than a
  // move would.
  void PlayMatch3(Mach3Game* game) {
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->board, nullptr) << game->levelName;
    const int64_t start = GameTime();
    while (!game->ended) {
      ASSERT_LT(GameTime() - start, kLevelBoundMs) << "the board " << game->levelName << " was not won; results"
                                                   << Show(game->results) << ", task" << Show(game->task);
      Mach3Field* board = game->board;
      RunUntil([&] { return game->ended || (board->HasFlag(Mach3Field::BOARD_SETTLED) && Top() != "Mach3Game") ||
                            (board->HasFlag(Mach3Field::BOARD_SETTLED) && Top() == "Mach3Game"); },
               3000);
      if (game->ended) break;
      if (Top() != "Mach3Game") {
        // The lesson of the rules comes up once the first board has settled.
        CloseTutorialIfShown("Mach3Game");
        continue;
      }
      // The level's bar is full: what is still flying lands and the level
      // ends once the board rests with nothing in the air.
      if (ItemMapCovers(game->task, game->results)) {
        RunUntil([&] { return game->ended; }, 100);
        continue;
      }
      bool usable[7];
      UsableSpells(game, usable);
      const testplayer::Move move = testplayer::BestMove(*game);
      const testplayer::SpellCast cast = testplayer::BestSpell(*game, usable);
      if (cast.slot != 0 && cast.score > std::max(40, move.score)) {
        const BonusSlotBar::Slot* s = game->slotBar.GetSlot(cast.slot);
        const Point button = Centre(s->button);
        Click(button.x, button.y);
        ClickAt(OnScreen(board, cast.target));
        ++spells;
      } else if (move.found) {
        MakeMove(game, move);
        ++moves;
      } else {
        // No move: the board finds itself one (its colour bomb) in a moment.
        RunUpdates(20);
        continue;
      }
      RunUntil([&] { return game->ended || !board->HasFlag(Mach3Field::BOARD_SETTLED); }, 60);
    }
  }

  // ---- hidden objects

  // A point of a sought object that a press hits: on its picture and under
  // no other object a press would take.
  static bool PointOn(ISpyField* field, ISpyElementWidget* element, Point* at) {
    const Point origin = field->GetAbsolutePos();
    auto above = std::find(field->children.begin(), field->children.end(), element);
    for (int y = element->height / 4; y < element->height; y += 2)
      for (int x = element->width / 4; x < element->width; x += 2) {
        if (!element->HitTestPixel(x, y)) continue;
        const int fx = element->x + x, fy = element->y + y;
        bool covered = false;
        for (auto it = above == field->children.end() ? above : std::next(above); it != field->children.end(); ++it) {
          auto* other = dynamic_cast<ISpyElementWidget*>(*it);
          if (other == nullptr || !other->visible || (!other->IsSought() && other->elementType == ISPY_ELEMENT_OBJECT))
            continue;
          if (fx >= other->x && fy >= other->y && fx < other->x + other->width && fy < other->y + other->height &&
              other->HitTestPixel(fx - other->x, fy - other->y))
            covered = true;
        }
        if (covered) continue;
        *at = Point{origin.x + fx, origin.y + fy};
        return true;
      }
    return false;
  }
  // Clicks every sought object the list names (and the bonus gem on the way)
  // until the last has reached the counter.
  void PlayHiddenObjects(ISpyGame* game) {
    ASSERT_NE(game, nullptr);
    ISpyField* field = game->field;
    ASSERT_NE(field, nullptr);
    const int64_t start = GameTime();
    std::vector<const ISpyElementWidget*> tried;
    while (!game->ended) {
      ASSERT_LT(GameTime() - start, kLevelBoundMs) << "the hidden objects of " << game->levelName << " were not found";
      ISpyElementWidget* target = nullptr;
      for (Widget* child : field->children) {
        auto* bonus = dynamic_cast<ISpyElementWidget*>(child);
        if (bonus != nullptr && bonus->visible && bonus->elementType == ISPY_ELEMENT_BONUS &&
            std::find(tried.begin(), tried.end(), bonus) == tried.end())
          target = bonus;
      }
      for (ISpyGroup* group : field->ActiveGroups())
        for (ISpyElementWidget* element : group->elements)
          if (target == nullptr && element->visible && element->IsSought()) target = element;
      if (target == nullptr) {
        // Everything found: the last ones are on their way to the counter.
        RunUpdates(10);
        continue;
      }
      tried.push_back(target);
      Point at;
      ASSERT_TRUE(PointOn(field, target, &at)) << "no point of " << target->name << " to click";
      const int misses = ItemMapGet(game->results, ISpyGame::RESULT_MISSES);
      Click(at.x, at.y);
      EXPECT_EQ(ItemMapGet(game->results, ISpyGame::RESULT_MISSES), misses) << "missed " << target->name;
    }
  }

  // ---- words

  // Swaps letters home: a letter out of place goes where its letter is
  // wanted, best where the one coming back is wanted too.
  void PlayWords(WordsGame* game) {
    ASSERT_NE(game, nullptr);
    WordsField* field = game->field;
    ASSERT_NE(field, nullptr);
    const int64_t start = GameTime();
    auto flying = [&] {
      for (const auto& tile : field->tiles)
        if (tile->IsFlying()) return true;
      return false;
    };
    while (!game->ended) {
      ASSERT_LT(GameTime() - start, kLevelBoundMs) << "the phrase of " << game->levelName << " was not restored";
      RunUntil([&] { return game->ended || !flying(); }, 600);
      if (game->ended) break;
      if (field->IsSolved()) {
        RunUpdates(10);
        continue;
      }
      WordsCell *from = nullptr, *to = nullptr;
      for (const auto& cell : field->cells) {
        if (cell->tile == nullptr || cell->IsCorrect()) continue;
        for (const auto& other : field->cells) {
          if (other.get() == cell.get() || other->tile == nullptr || other->IsCorrect() ||
              other->wordIndex != cell->wordIndex || other->character != cell->tile->letter)
            continue;
          const bool both = other->tile->letter == cell->character;
          if (from == nullptr || both) {
            from = cell.get();
            to = other.get();
          }
          if (both) break;
        }
        if (from != nullptr && from->tile->letter == to->character && to->tile->letter == from->character) break;
      }
      ASSERT_NE(from, nullptr) << "no letter to swap in " << game->levelName;
      const Point at = field->GetAbsolutePos();
      Click(at.x + from->CentreX(), at.y + from->CentreY());
      Click(at.x + to->CentreX(), at.y + to->CentreY());
    }
  }

  // ---- jigsaw

  // The topmost loose piece turned upright with the right button and
  // dragged home, until every piece is in.
  void PlayJigsaw(PuzzleGame* game) {
    ASSERT_NE(game, nullptr);
    PuzzleField* field = game->field;
    ASSERT_NE(field, nullptr);
    const int64_t start = GameTime();
    while (!game->ended) {
      ASSERT_LT(GameTime() - start, kLevelBoundMs) << "the jigsaw " << game->levelName << " was not put together";
      PuzzleElement& piece = field->GetPieces().front();
      ASSERT_FALSE(piece.fixed) << "no loose piece left in an unfinished jigsaw";
      const Point at = field->GetAbsolutePos();
      for (int turns = 0; piece.rotation != 0 && turns < 4; ++turns) {
        Click(at.x + static_cast<int>(piece.posX), at.y + static_cast<int>(piece.posY), SDL_BUTTON_RIGHT);
        RunUntil([&] { return !piece.IsTurning(); }, 200);
      }
      ASSERT_EQ(piece.rotation, 0);
      const int placed = field->GetPlacedCount();
      Drag(at.x + static_cast<int>(piece.posX), at.y + static_cast<int>(piece.posY),
           at.x + static_cast<int>(piece.homeX), at.y + static_cast<int>(piece.homeY));
      ASSERT_EQ(field->GetPlacedCount(), placed + 1) << "a piece dragged home did not snap in";
    }
  }

  // ---- scales

  // Each thing on the left pan weighed: the weights at home whose sum is its
  // weight go onto the right pan (or, when no such sum exists, some onto the
  // left pan beside it).
  void PlayScales(BalanceGame* game) {
    ASSERT_NE(game, nullptr);
    BalanceField* field = game->field;
    ASSERT_NE(field, nullptr);
    const int64_t start = GameTime();
    while (!game->ended) {
      ASSERT_LT(GameTime() - start, kLevelBoundMs) << "the scales of " << game->levelName << " were not balanced";
      if (!RunUntil([&] { return game->ended || field->IsSpecialOnLeftPan(); }, 600)) continue;
      if (game->ended) break;
      const int left = ItemMapGet(game->results, BalanceGame::RESULT_LEFT);
      const int weight = static_cast<int>(field->GetSpecialWeight());
      std::vector<BalanceWeight*> home;
      for (BalanceWeight& w : field->GetWeights())
        if (w.object->mParent == &field->GetRoot()) home.push_back(&w);
      // Each weight stays home (0), goes right (1) or left (2).
      std::vector<int> side(home.size(), 0), best;
      for (int code = 0, codes = 1; code < codes || codes == 1; ++code) {
        if (codes == 1) for (size_t i = 0; i < home.size(); ++i) codes *= 3;
        int right = 0, leftPan = weight, c = code;
        for (size_t i = 0; i < home.size(); ++i, c /= 3) {
          side[i] = c % 3;
          if (side[i] == 1) right += static_cast<int>(home[i]->weight);
          if (side[i] == 2) leftPan += static_cast<int>(home[i]->weight);
        }
        if (right == leftPan) {
          best = side;
          break;
        }
      }
      ASSERT_FALSE(best.empty()) << "no weights balance " << weight;
      const Point at = field->GetAbsolutePos();
      for (size_t i = 0; i < home.size(); ++i) {
        if (best[i] == 0) continue;
        BalanceWeight* w = home[i];
        const KiteVector2 pan = field->GetPanItemPoint(best[i] == 1 ? 1 : 0);
        const int size = static_cast<int>(w->object->mQuad[2].x - w->object->mQuad[0].x);
        Drag(at.x + static_cast<int>(w->homeX), at.y + static_cast<int>(w->homeY) - size / 2,
             at.x + static_cast<int>(pan.x), at.y + static_cast<int>(pan.y) - 10);
        EXPECT_EQ(w->object->mParent, field->GetPan(best[i] == 1 ? 1 : 0).object) << "the weight of " << w->weight;
      }
      ASSERT_TRUE(RunUntil([&] { return game->ended || ItemMapGet(game->results, BalanceGame::RESULT_LEFT) < left; },
                           1200))
          << "the scales never settled level under " << weight;
    }
  }

  // ---- the town

  bool TownHasWork() { return Town::instance()->enabled && TownPlan().Next().kind != TownStep::kNothing; }

  // Clicks an entry of a list of the top screen.
  void ClickEntry(ListViewItemWidget* entry) {
    const Point c = Centre(entry);
    Click(c.x, c.y);
  }
  // Moves a scroll bar up by clicks on its increasing button.
  void ScrollUp(ScrollbarExWidget* bar, int clicks) {
    const Point at = bar->GetAbsolutePos();
    for (int i = 0; i < clicks; ++i)
      Click(at.x + bar->incButton.x + bar->incButton.width / 2, at.y + bar->incButton.y + bar->incButton.height / 2);
  }
  void Produce(const TownStep& step) {
    const ItemMap before = Goods(Player::instance()->items);
    ClickButton("btnBuilding" + std::to_string(step.building));
    const std::string dialog = "Building" + std::to_string(step.building) + "Menu";
    ASSERT_TRUE(RunUntilTop(dialog)) << Top();
    auto* bar = dynamic_cast<ScrollbarExWidget*>(menus->GetTop()->FindChild("sbrProduct" + std::to_string(step.item)));
    ASSERT_NE(bar, nullptr) << dialog;
    ScrollUp(bar, step.count);
    EXPECT_EQ(bar->GetValue(), step.count);
    ClickButton("btnOk");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    RunUntilTownIdle();
    EXPECT_GT(ItemMapGet(Player::instance()->items, step.item), ItemMapGet(before, step.item))
        << "the product of " << dialog << " never came";
    ++produced;
  }
  // A sale or purchase of count units at the trading post: the entry chosen
  // in its list, then its button; three units and more through the quantity
  // dialog.
  void Trade(const TownStep& step) {
    const ItemMap before = Goods(Player::instance()->items);
    ClickButton("btnBuilding" + std::to_string(step.building));
    ASSERT_TRUE(RunUntilTop("Building8Menu")) << Top();
    auto* post = dynamic_cast<Building8Menu*>(menus->GetTop());
    ASSERT_NE(post, nullptr);
    const bool sale = step.kind == TownStep::kSell;
    Building8Menu::TradeList& list = sale ? post->sales : post->purchases;
    ASSERT_NE(list.byItem.count(step.item), 0u) << "item " << step.item;
    int left = step.count;
    while (left > 0) {
      ListViewItemWidget* entry = list.byItem[step.item];
      ASSERT_NE(entry, nullptr);
      ClickEntry(entry);
      ClickButton(sale ? "btnSale" : "btnPurchase");
      if (Top() == "ItemNumberMenu" || RunUntil([&] { return Top() == "ItemNumberMenu"; }, 30)) {
        RunUpdates(20);
        auto* quantity = dynamic_cast<ItemNumberMenu*>(menus->GetTop());
        ASSERT_NE(quantity, nullptr);
        ASSERT_NE(quantity->scroll, nullptr);
        const int units = std::min(left, quantity->most);
        ScrollUp(quantity->scroll, units);
        ASSERT_EQ(quantity->chosen, units);
        ClickButton("OkButton");
        ASSERT_TRUE(RunUntilTop("Building8Menu")) << Top();
        left -= units;
      } else {
        --left;
      }
    }
    const ItemMap after = Goods(Player::instance()->items);
    EXPECT_EQ(ItemMapGet(after, step.item), ItemMapGet(before, step.item) + (sale ? -step.count : step.count));
    EXPECT_TRUE(sale ? ItemMapGet(after, kMoney) > ItemMapGet(before, kMoney)
                     : ItemMapGet(after, kMoney) < ItemMapGet(before, kMoney));
    ClickButton("btnClose");
    ASSERT_TRUE(RunUntilTop("TownMenu")) << Top();
    ++(sale ? sold : bought);
  }
  // To the town and back: every step the plan offers, one after the other.
  void VisitTheTown() {
    ClickButton("btnTown");
    ASSERT_TRUE(RunUntil([&] { return Top() == "TownTutorialDialog" || (Top() == "TownMenu" && menus->stack.size() == 1); },
                         3000))
        << Top();
    RunUpdates(2);
    if (Top() == "TownTutorialDialog") {
      RunUpdates(30);
      ClickButton("OkButton");
    }
    ASSERT_TRUE(RunUntilScreen("TownMenu")) << Top();
    RunUntilTownIdle();
    for (int guard = 0; guard < 20; ++guard) {
      const TownStep step = TownPlan().Next();
      if (step.kind == TownStep::kNothing) break;
      const ItemMap before = Goods(Player::instance()->items);
      std::printf("[ town     ] %s building %d item %d count %d with%s\n",
                  step.kind == TownStep::kBuild     ? "build"
                  : step.kind == TownStep::kProduce ? "produce"
                  : step.kind == TownStep::kSell    ? "sell"
                                                    : "buy",
                  step.building, step.item, step.count, Show(before).c_str());
      if (step.kind == TownStep::kBuild) {
        const int level = Town::instance()->GetBuilding(step.building)->level;
        ASSERT_NO_FATAL_FAILURE(Build(step.building));
        ASSERT_EQ(Town::instance()->GetBuilding(step.building)->level, level + 1) << "building " << step.building;
        ++built;
      } else if (step.kind == TownStep::kProduce) {
        ASSERT_NO_FATAL_FAILURE(Produce(step));
      } else {
        ASSERT_NO_FATAL_FAILURE(Trade(step));
      }
    }
    RunUpdates(10);
    Shot("town-" + std::to_string(++townVisits));
    ClickButton("btnMap");
    if (!ArriveOnTheMap()) {
      EXPECT_EQ(Top(), "StoryExMenu");
    }
  }

  std::string shotFolder;
  int levels = 0;
  int moves = 0;
  int spells = 0;
  int built = 0;
  int produced = 0;
  int sold = 0;
  int bought = 0;
  int townVisits = 0;
};

TEST_F(CampaignPlayTest, ThePlayerWinsTheSampleCampaignByPlay) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(FromTheTitleToTheMap());
  // Levels and the town until the last region's goals are met on the map
  // and the ending plays.
  while (Top() != "StoryExMenu") {
    ASSERT_LE(levels, kLevelsBound) << "the campaign was not won within " << kLevelsBound << " levels";
    ASSERT_LT(GameTime(), kCampaignBoundMs) << "the campaign was not won within " << kCampaignBoundMs / 60000
                                            << " minutes of game time";
    if (TownHasWork()) {
      ASSERT_NO_FATAL_FAILURE(VisitTheTown());
    } else {
      ASSERT_NO_FATAL_FAILURE(PlayTheNextLevel());
      if (Top() != "StoryExMenu") ArriveOnTheMap();
    }
  }
  const int64_t gameTime = GameTime();
  RunUpdates(200);
  Shot("ending");
  ASSERT_NO_FATAL_FAILURE(FromTheEndingToTheTitle());
  std::printf("[ campaign ] won in %lld:%02lld of game time over %d levels (%d moves, %d spells), %d buildings, "
              "%d productions, %d sales, %d purchases\n",
              static_cast<long long>(gameTime / 60000), static_cast<long long>(gameTime / 1000 % 60), levels, moves,
              spells, built, produced, sold, bought);
  RecordProperty("game_time_s", static_cast<int>(gameTime / 1000));
  RecordProperty("levels", levels);
  Shot("ending-title");
  ASSERT_NO_FATAL_FAILURE(TheRecordingReplays());
}

// Every sample board, chosen on the river's "Boards", is won by play: the
// swap and the chain rules on each cell shape, and the first lesson. Each
// pays its resource and coins there too.
TEST_F(CampaignPlayTest, EverySampleBoardIsWonByPlay) {
  ASSERT_NO_FATAL_FAILURE(StartGame("recorded", false));
  BeginLoop();
  ASSERT_NO_FATAL_FAILURE(FromTheLogoToTheTitle());
  ClickButton("btnPlay");
  ASSERT_TRUE(RunUntilScreen("RiverMenu")) << Top();
  ClickButton("btnBoards");
  ASSERT_TRUE(RunUntilScreen("Mach3LevelsMenu")) << Top();
  for (const char* button : {"btnLesson", "btnLevel1", "btnLevel2", "btnLevel3", "btnLevel4", "btnLevel5", "btnLevel6"}) {
    SCOPED_TRACE(button);
    ClickButton(button);
    ASSERT_TRUE(RunUntil([&] { return !GameScreen().empty(); }, 3000)) << Top();
    ASSERT_NO_FATAL_FAILURE(PlayLevel(std::string("the river's ") + button, {}, {}, "Mach3LevelsMenu"));
    ASSERT_TRUE(RunUntilScreen("Mach3LevelsMenu")) << Top();
  }
  std::printf("[ boards   ] won in %lld s of game time (%d moves, %d spells)\n",
              static_cast<long long>(GameTime() / 1000), moves, spells);
}

}  // namespace
}  // namespace Kite
