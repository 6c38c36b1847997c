// Per-frame costs of the world map and the console: the map screen with a
// 1600 x 1200 map and 200 visited points whose over-layers animate, scrolled
// by the pointer resting in an edge strip (one update, one fractional update
// and one draw a frame), and the console's line list holding 10,000 lines,
// drawn whole every frame as a new line arrives.
#include <benchmark/benchmark.h>

#include <string>

#include "campaign/GlobalMap.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "screens/ListExWidget.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

// Builds a picture of cols x rows cells of w x h pixels, all opaque, each 8 x 8 block one colour
// that changes with the block and the seed; for example Fill(pointImage, 4, 1, 32, 32, 2) gives a
// 128 x 32 strip of four cells.
void Fill(MemoryImage& image, int cols, int rows, int w, int h, uint32_t seed) {
  image.Create(cols * w, rows * h);
  image.mNumCols = cols;
  image.mNumRows = rows;
  uint32_t* bits = image.GetBits();
  for (int py = 0; py < rows * h; ++py)
    for (int px = 0; px < cols * w; ++px)
      bits[py * cols * w + px] = 0xFF000000u | ((seed * 2654435761u + static_cast<uint32_t>(px / 8 + py / 8) * 40503u) & 0xFFFFFFu);
  image.BitsChanged();
  image.RecomputeAlphaFlags();  // as a loaded picture: opaque where it is
}

// Every character a 6 x 10 box, as a simple bitmap font costs.
class BoxFont : public Font {
 public:
  // A 10-pixel line with an ascent of 8: the boxes reach 8 pixels above the baseline and 2 below
  // it.
  BoxFont() {
    mAscent = 8;
    mHeight = 10;
  }
  int StringWidth(const std::wstring& text) override { return 6 * static_cast<int>(text.size()); }
  int CharWidth(wchar_t) override { return 6; }
  // Character i fills a 5 x 10 box 6 * i pixels to the right, so neighbours keep a one-pixel gap;
  // "ab" at (10, 20) with no translation fills (10, 12, 5, 10) and (16, 12, 5, 10), each cut to
  // the clip first.
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color, const Rect& clip) override {
    for (size_t i = 0; i < text.size(); ++i) {
      const Rect r = Rect(static_cast<int>(g->mTransX) + x + 6 * static_cast<int>(i),
                          static_cast<int>(g->mTransY) + y - 8, 5, 10)
                         .Intersection(clip);
      // A box wholly outside the clip intersects to an empty rectangle and is skipped.
      if (r.width > 0 && r.height > 0) g->GetDestImage()->FillRect(r, color, 0);
    }
  }
  Font* Duplicate() override { return new BoxFont(*this); }
};

void BM_MapScreenScrollingWith200AnimatedPoints(benchmark::State& state) {
  GlobalMap world;
  WidgetManager manager(nullptr);
  MemoryImage screenImage, mapImage, pointImage, under, over, heroSheet, regionImage;
  screenImage.Create(800, 600);
  screenImage.SetTransAlpha(false, false);  // the screen is opaque
  manager.SetImage(&screenImage);
  Fill(mapImage, 1, 1, 1600, 1200, 1);
  Fill(pointImage, 4, 1, 32, 32, 2);
  Fill(under, 1, 1, 40, 12, 3);
  Fill(over, 4, 1, 20, 20, 4);
  Fill(heroSheet, 4, 8, 32, 48, 5);
  Fill(regionImage, 1, 1, 240, 160, 6);

  auto* screen = new MapMenu();
  screen->Resize(0, 0, 800, 600);
  auto* map = new MapWidget();
  map->name = "imgMap";
  map->Resize(0, 0, 1600, 1200);
  map->SetImage(&mapImage);
  screen->AddWidget(map);
  // Every widget made below is named, sized and placed as a child of the map, so it scrolls with
  // it.
  auto add = [&](WidgetEx* w, const std::string& name, int x, int y, int width, int height) {
    w->name = name;
    w->Resize(x, y, width, height);
    map->AddWidget(w);
  };
  for (int r = 1; r <= 2; ++r) {
    auto* back = new MapRegionWidget();
    back->SetRegionImage(0, &regionImage);
    add(back, StrFormat("imgRegionBack%02i", r), r * 600 - 400, 400, 240, 160);
    auto* centre = new MapPointWidget();
    centre->SetImages(&pointImage);
    add(centre, StrFormat("btnCenter%i", r), r * 600 - 300, 500, 32, 32);
  }
  // Twenty columns 76 apart and ten rows 110 apart: x runs from 40 to 1,484 and y from 60 to
  // 1,050, all inside the 1600 x 1200 map. The names alternate between regions 1 and 2, and i / 2
  // numbers the points within each region.
  for (int i = 0; i < 200; ++i) {
    auto* point = new MapPointWidget();
    point->SetImages(&pointImage);
    point->SetSpecialImage(0, &under);
    point->SetSpecialOffset(0, -4, 26);
    point->SetSpecialImage(1, &over);
    point->SetSpecialOffset(1, 20, -12);
    add(point, StrFormat("btnPoint%i-%i", i % 2 + 1, i / 2), 40 + (i % 20) * 76, 60 + (i / 20) * 110, 32, 32);
  }
  auto* hero = new HeroWidget();
  hero->SetImage(&heroSheet);
  add(hero, "imgHero", 0, 0, 32, 48);
  // The map's children are told first, then the map, then the screen.
  for (Widget* child : map->children) static_cast<WidgetEx*>(child)->NotifyLoaded();
  map->NotifyLoaded();
  screen->OnLoaded();
  manager.AddWidget(screen);
  // Every region and point is enabled and visited once, so all 200 points show with their under-
  // and over-layers.
  for (auto& [id, region] : world.regions) {
    region.enabled = true;
    for (auto& [p, point] : region.points) {
      point.enabled = true;
      point.visits = 1;
    }
  }
  world.UpdateWidgets();
  screen->hasFocus = true;
  // One untimed update and draw, so the timed frames begin from a drawn screen.
  manager.UpdateFrame();
  manager.DrawScreen();

  bool right = true;
  int points = 0;
  for (auto _ : state) {
    // The pointer rests in the right or the left edge strip at mid-height and keeps the map
    // scrolling.
    manager.lastMouseX = right ? 790 : 10;
    manager.lastMouseY = 300;
    manager.UpdateFrame();
    manager.UpdateFrameF(1.0f);
    benchmark::DoNotOptimize(manager.DrawScreen());
    // The map's x runs from 800 - 1600 = -800 up to 0. At -800 the pointer moves to the left
    // strip, and at 0 it moves back to the right strip.
    if (map->x <= 800 - 1600 || map->x >= 0) right = map->x >= 0;
    points = static_cast<int>(world.regions[1].points.size() + world.regions[2].points.size());
  }
  state.counters["points"] = points;
  // The screen leaves the manager before it is deleted.
  manager.RemoveWidget(screen);
  delete screen;
}
BENCHMARK(BM_MapScreenScrollingWith200AnimatedPoints)->Unit(benchmark::kMicrosecond);

void BM_ConsoleListOf10000Lines(benchmark::State& state) {
  WidgetManager manager(nullptr);
  MemoryImage screenImage;
  screenImage.Create(800, 600);
  screenImage.SetTransAlpha(false, false);
  manager.SetImage(&screenImage);
  BoxFont font;
  auto* list = new ListExWidget();
  list->font = &font;
  // 240 pixels at 16 per item shows 15 lines, out of 10,000 or more.
  list->Resize(10, 10, 780, 240);
  list->itemHeight = 16;
  list->orientation = 0;
  list->reverse = true;
  for (int i = 0; i < 10000; ++i) list->AddLine(L"Player:AddItem(7, " + std::to_wstring(i) + L")");
  manager.AddWidget(list);
  manager.UpdateFrame();
  manager.DrawScreen();
  int n = 10000;
  for (auto _ : state) {
    // One new line each frame, so the list grows by one line an iteration.
    list->AddLine(L"n = " + std::to_wstring(n++));
    manager.UpdateFrame();
    benchmark::DoNotOptimize(manager.DrawScreen());
  }
  // This is 10,000 plus one for each iteration run.
  state.counters["lines"] = static_cast<double>(list->LineCount());
  manager.RemoveWidget(list);
  delete list;
}
BENCHMARK(BM_ConsoleListOf10000Lines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
