// The town's costs per frame and per click: the hit test of a mouse move
// over nine buildings with alpha (each base a 120 x 100 cell, overlapping
// rows), a full refresh of the town screen with 100 objective items that
// need buildings, and trades in the trading post with 500 distinct items in
// each list.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <memory>
#include <string>

#include "campaign/GameController.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"
#include "graphics/MemoryImage.h"
#include "resources/StringManager.h"
#include "scene/SceneSprite.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "ui/EventManager.h"
#include "ui/ImageWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/StaticWidget.h"
#include "util/Common.h"

using namespace Kite;

namespace {

// Size of one building cell. Buildings are 90 pixels apart in x and 70 in y, so neighbours overlap
// by 30 pixels in both directions.
constexpr int kCellW = 120, kCellH = 100;

// Nine buildings in three overlapping rows, two levels each.
std::string SceneText() {
  std::string s = "<body><object id=\"root\"><childs>\n";
  for (int b = 0; b < 9; ++b) {
    // Row-major grid of three: building 4 sits at (150, 110), so its cell spans x 150..270 and y
    // 110..210.
    const int x = 60 + (b % 3) * 90, y = 40 + (b / 3) * 70;
    s += StrFormat("<object id=\"building%d\" type=\"dummy\"><animation ftl=\"0.1\"><key frame=\"0\" position=\"%d;%d\"/></animation><childs>\n", b, x, y);
    for (int l = 1; l <= 2; ++l) {
      s += StrFormat("<object id=\"build%d-%d\" type=\"dummy\"><animation ftl=\"0.1\"><key frame=\"0\"/><key frame=\"5\"/></animation></object>\n", b, l);
      s += StrFormat("<object id=\"produce%d-%d\" type=\"dummy\"><animation ftl=\"0.1\"><key frame=\"0\"/><key frame=\"5\"/></animation><childs>\n", b, l);
      // The quad lists the cell's four corners as x;y pairs, (0,0) (120,0) (120,100) (0,100), so
      // each base sprite is one full cell.
      s += StrFormat("<object id=\"base%d-%d\" type=\"sprite\"><animation ftl=\"0.1\"><key frame=\"0\" quad=\"0;0;%d;0;%d;%d;0;%d\"/></animation></object>\n", b, l, kCellW, kCellW, kCellH, kCellH);
      s += "</childs></object>\n";
    }
    s += "</childs></object>\n";
  }
  return s + "</childs></object></body>\n";
}

// A house shape: opaque inside an inset rectangle of column 1, clear elsewhere.
void DrawStrip(MemoryImage& strip) {
  strip.Create(kCellW * 3, kCellH);
  strip.mNumCols = 3;
  uint32_t* bits = strip.GetBits();
  for (int y = 0; y < kCellH; ++y)
    for (int x = 0; x < kCellW * 3; ++x) {
      const int cx = x % kCellW;
      // A house with a roof: columns 21..99 of each cell are filled below a line that is lowest at
      // the middle. For example, cx = 60 needs y > 30 and cx = 21 needs y > 49.
      const bool inside = cx > 20 && cx < 100 && y > 30 + (cx < 60 ? 60 - cx : cx - 60) / 2;
      // Pixels outside the shape get alpha 0x10 rather than 0, with no colour.
      bits[y * kCellW * 3 + x] = inside ? 0xFF996633u : 0x10000000u;
    }
}

// The members are the campaign's state objects. The destructor resets each type's reset_instance
// so the next benchmark starts from fresh ones.
struct Campaign {
  GameController controller;
  Town town;
  Market market;
  Prices prices;
  Objective objective;
  Player player;
  StringManager strings;
  EventManager events;
  ~Campaign() {
    Town::reset_instance();
    Market::reset_instance();
    Prices::reset_instance();
    Objective::reset_instance();
    Player::reset_instance();
    GameController::reset_instance();
    StringManager::reset_instance();
    EventManager::reset_instance();
  }
};

std::string WriteScene() {
  // The process id keeps paths apart when several benchmark processes run at once.
  const std::string path = "/tmp/kite-bench-town-" + std::to_string(getpid()) + ".xml";
  // The temporary stream is flushed and closed at the end of this statement, before LoadAnimation
  // reads the file.
  std::ofstream(path) << SceneText();
  return path;
}

TownWidget* MakePicture(MemoryImage& strip) {
  auto* picture = new TownWidget();
  picture->name = "Town";
  const std::string path = WriteScene();
  picture->LoadAnimation(path);
  std::remove(path.c_str());
  for (int b = 0; b < 9; ++b)
    for (int l = 1; l <= 2; ++l)
      if (auto* base = dynamic_cast<SceneSprite*>(picture->FindObject(StrFormat("base%d-%d", b, l)))) {
        // The sprite keeps a pointer to strip, so strip must outlive the picture; in the hit test
        // strip is declared first and therefore destroyed last.
        base->mImage = &strip;
        base->SetTextureCell(1, 0);
      }
  return picture;
}

template <class W>
W* Add(WidgetEx* parent, const std::string& name) {
  auto* w = new W();
  w->name = name;
  parent->AddWidget(w);
  w->NotifyLoaded();
  return w;
}

void BM_TownHitTestPerMouseMove(benchmark::State& state) {
  MemoryImage strip;
  DrawStrip(strip);
  std::unique_ptr<TownWidget> picture(MakePicture(strip));
  picture->OnLoaded();
  // Even buildings show level 1 and odd ones level 2, so both base sprites of the scene are in
  // use.
  for (int b = 0; b < 9; ++b) picture->ShowBuildingLevel(b, 1 + b % 2);
  picture->GetRoot().RefreshRecursive();
  // A pointer sweeping the picture, most moves over buildings, some over
  // clear pixels that fall through to the buildings behind.
  int i = 0;
  for (auto _ : state) {
    // x runs over 40..379 and y over 30..289. At i = 10 the pointer is at (70, 260).
    const int x = 40 + (i * 37) % 340, y = 30 + (i * 23) % 260;
    picture->MouseMove(x, y);
    benchmark::DoNotOptimize(picture->hovered);
    ++i;
  }
}
BENCHMARK(BM_TownHitTestPerMouseMove);

void BM_TownScreenRefreshWith100ObjectiveItems(benchmark::State& state) {
  Campaign campaign;
  for (int b = 0; b < 9; ++b) {
    TownBuilding* building = campaign.town.GetBuilding(b);
    building->GetOrCreateLevel(3);
    // Each level costs items 0 and 7, scaled by its level. Level 2, for example, costs {0, 20} and
    // {7, 10}.
    for (int l = 1; l <= 3; ++l) building->GetLevel(l)->cost = {{0, 10 * l}, {7, 5 * l}};
    building->level = 1 + b % 2;
  }
  // The player holds 100..120 units of items 0..20, one entry for each sttItem widget added below.
  for (int id = 0; id <= 20; ++id) campaign.player.items[id] = 100 + id;
  for (int i = 0; i < 100; ++i) {
    const std::string id = "goal" + std::to_string(i);
    campaign.objective.AddItem(id, "IDS_GOAL", "");
    // Goal i costs 50 + i units of item i % 20 and needs building i % 9 at level 1 + i % 3. Goal
    // 13, for example, costs 63 of item 13 and needs building 4 at level 2.
    campaign.objective.items[id].price = {{i % 20, 50 + i}};
    campaign.objective.AddItemBuilding(id, i % 9, 1 + i % 3);
  }
  MemoryImage strip;
  DrawStrip(strip);
  TownMenu screen;
  screen.name = "TownMenu";
  TownWidget* picture = MakePicture(strip);
  screen.AddWidget(picture);
  // The picture is attached by hand rather than with Add, so it gets NotifyLoaded only after it
  // has a parent, as Add's widgets do.
  picture->NotifyLoaded();
  for (int b = 0; b < 9; ++b) {
    Add<ButtonExWidget>(&screen, StrFormat("btnBuilding%d", b));
    Add<ButtonExWidget>(&screen, StrFormat("btnActionBuilding%d", b));
    Add<ImageWidget>(&screen, StrFormat("Flag%dImage", b));
  }
  for (int id = 0; id <= 20; ++id) Add<StaticWidget>(&screen, StrFormat("sttItem%02d", id));
  Add<ButtonExWidget>(&screen, "btnMap");
  screen.OnLoaded();
  for (auto _ : state) {
    // Each frame refreshes the screen's widgets and then the picture's scene tree.
    screen.RefreshAll();
    picture->GetRoot().RefreshRecursive();
  }
}
BENCHMARK(BM_TownScreenRefreshWith100ObjectiveItems)->Unit(benchmark::kMicrosecond);

// One sale of a unit and one purchase of a unit (each refreshes the counts,
// both lists' entries of the item, the marks and the buttons) with 500
// items in each list.
void BM_TradeWith500ItemsInTheLists(benchmark::State& state) {
  Campaign campaign;
  for (int id = 0; id < 700; ++id) campaign.prices.basePrices[id] = 1 + id % 17;
  for (int id = 0; id < 500; ++id) {
    // The sales side gets ids 0..499 with 7 replaced by 600. The stock side gets ids 50..549
    // without 57, plus 601. That is 500 ids on each side.
    campaign.player.items[id == 7 ? 600 : id] = 1000;
    campaign.market.stock[id == 7 ? 601 : id + 50] = 1000;
  }
  // 1 << 30 = 1,073,741,824 units of item 7, set after the loop.
  campaign.player.items[7] = 1 << 30;
  campaign.town.GetBuilding(8)->GetOrCreateLevel(2);
  campaign.town.GetBuilding(8)->level = 2;
  Building8Menu dialog;
  dialog.name = "Building8Menu";
  dialog.SetUserAttr("BuildingId", "8");
  Add<ListViewWidget>(&dialog, "lvwSales")->Resize(0, 0, 240, 270);
  Add<ScrollbarExWidget>(&dialog, "scbSales");
  Add<ListViewWidget>(&dialog, "lvwPurchases")->Resize(300, 0, 240, 270);
  Add<ScrollbarExWidget>(&dialog, "scbPurchases");
  Add<ButtonExWidget>(&dialog, "btnSale");
  Add<ButtonExWidget>(&dialog, "btnPurchase");
  Add<StaticWidget>(&dialog, "sttItem07");
  dialog.OnLoaded();
  dialog.OnActivate(nullptr, 0);
  // Trading needs an entry for every item traded below, so the case stops here if either list
  // holds fewer than 500.
  if (dialog.sales.byItem.size() < 500 || dialog.purchases.byItem.size() < 500) {
    state.SkipWithError("the lists are not full");
    return;
  }
  int i = 0;
  for (auto _ : state) {
    // Items 100..399 are on both sides. At i = 305, for example, item 105 is sold and then bought.
    const int32_t item = 100 + i % 300;
    dialog.Sell(dialog.sales.byItem[item], 1);
    dialog.Buy(1, dialog.purchases.byItem[item]);
    ++i;
  }
  // The list sizes after the loop are reported.
  state.counters["sales"] = static_cast<double>(dialog.sales.byItem.size());
  state.counters["purchases"] = static_cast<double>(dialog.purchases.byItem.size());
}
BENCHMARK(BM_TradeWith500ItemsInTheLists)->Unit(benchmark::kMicrosecond);

// Opening the trading post: both lists filled with 500 items each.
void BM_TradingPostActivationWith500Items(benchmark::State& state) {
  Campaign campaign;
  for (int id = 0; id < 700; ++id) campaign.prices.basePrices[id] = 1 + id % 17;
  for (int id = 0; id < 500; ++id) {
    campaign.player.items[id == 7 ? 600 : id] = 1000;
    // Unlike the trade case, the stock uses the same ids as the player's items, 0..499 with 7
    // replaced by 601.
    campaign.market.stock[id == 7 ? 601 : id] = 1000;
  }
  Building8Menu dialog;
  dialog.name = "Building8Menu";
  Add<ListViewWidget>(&dialog, "lvwSales")->Resize(0, 0, 240, 270);
  Add<ListViewWidget>(&dialog, "lvwPurchases")->Resize(300, 0, 240, 270);
  dialog.OnLoaded();
  // Each iteration activates the dialog again, refilling both lists.
  for (auto _ : state) dialog.OnActivate(nullptr, 0);
}
BENCHMARK(BM_TradingPostActivationWith500Items)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
