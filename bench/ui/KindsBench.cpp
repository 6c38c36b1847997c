// Per-frame costs of the widget kinds: a list view of 10,000 items scrolled
// one row per frame by its scroll bar, and 200 buttons under a moving mouse;
// each frame is one update walk and one draw of what changed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "graphics/MemoryImage.h"
#include "ui/ButtonExWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

// A strip of `cells` flat cells, each w x h.
void MakeCells(MemoryImage& image, int cells, int w, int h) {
  image.Create(cells * w, h);
  image.mNumCols = cells;
  for (int py = 0; py < h; ++py)
    for (int px = 0; px < cells * w; ++px)
      image.GetBits()[py * cells * w + px] = 0xFF000000u | static_cast<uint32_t>(0x203040 * (px / w + 1));
  image.BitsChanged();
}

void BM_ListView10000ScrolledARowPerFrame(benchmark::State& state) {
  WidgetManager manager(nullptr);
  MemoryImage screen;
  screen.Create(800, 600);
  manager.SetImage(&screen);
  MemoryImage cells;
  MakeCells(cells, 5, 16, 16);
  auto* list = new ListViewWidget();
  list->Resize(100, 100, 300, 400);
  list->clips = true;
  list->itemImage = &cells;
  list->SetAttribute("ItemSize", "290,20");
  for (int i = 0; i < 10000; ++i) list->AddItem(L"item", false);
  auto* bar = new ScrollbarExWidget();
  bar->orientation = 3;
  for (ButtonExWidget* b : {&bar->incButton, &bar->decButton, &bar->thumb}) b->width = b->height = 20;
  bar->Resize(410, 100, 20, 400);
  manager.AddWidget(list);
  manager.AddWidget(bar);
  bar->NotifyLoaded();
  list->SetVScrollbar(bar);
  manager.UpdateFrame();
  manager.DrawScreen();
  const int row = 25;  // item height plus spacing
  int value = 0;
  for (auto _ : state) {
    value += row;
    if (value > bar->maximum) value = 0;
    bar->SetValue(value);
    manager.UpdateFrame();
    benchmark::DoNotOptimize(manager.DrawScreen());
  }
  manager.RemoveWidget(bar);
  manager.RemoveWidget(list);
  delete bar;
  delete list;
}
BENCHMARK(BM_ListView10000ScrolledARowPerFrame)->Unit(benchmark::kMicrosecond);

void BM_MouseOver200Buttons(benchmark::State& state) {
  WidgetManager manager(nullptr);
  MemoryImage screen;
  screen.Create(800, 600);
  manager.SetImage(&screen);
  MemoryImage cells;
  MakeCells(cells, 5, 30, 20);
  std::vector<ButtonExWidget*> buttons;
  for (int i = 0; i < 200; ++i) {
    auto* button = new ButtonExWidget();
    button->Resize((i % 20) * 40, (i / 20) * 60, 36, 50);
    button->SetImages(&cells);
    button->SetOption(ImageStretch, true);
    manager.AddWidget(button);
    button->NotifyLoaded();
    buttons.push_back(button);
  }
  manager.UpdateFrame();
  manager.DrawScreen();
  int step = 0;
  for (auto _ : state) {
    // Diagonal sweeps across the grid, 7 pixels per frame.
    const int px = (step * 7) % 800, py = (step * 5) % 600;
    ++step;
    manager.MouseMove(px, py);
    manager.UpdateFrame();
    benchmark::DoNotOptimize(manager.DrawScreen());
  }
  for (ButtonExWidget* button : buttons) {
    manager.RemoveWidget(button);
    delete button;
  }
}
BENCHMARK(BM_MouseOver200Buttons)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
