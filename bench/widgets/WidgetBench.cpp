// Costs of the widget tree per frame on a screen-sized tree: the update walk,
// the hit test behind every mouse event, the dirty marking of one widget, and
// the drawing of a dirty screen into a memory image; and the showing and
// hiding of a screen of many sibling widgets (a hidden-object level of 40,000
// elements), which must stay linear in their number.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace {

using namespace Kite;

class Filled : public Widget {
 public:
  void Draw(Graphics* g) override {
    g->SetColor(Color(40, 80, 120));
    g->FillRect(0, 0, width, height);
  }
};

// `screens` full-screen panels, each with a grid of `perScreen` buttons.
struct Tree {
  explicit Tree(int screens, int perScreen) : mgr(nullptr) {
    mgr.SetMouseMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    for (int s = 0; s < screens; ++s) {
      auto* screen = new Filled();
      screen->Resize(0, 0, 800, 600);
      mgr.AddWidget(screen);
      for (int i = 0; i < perScreen; ++i) {
        auto* button = new Filled();
        button->Resize((i % 10) * 80, (i / 10) * 40, 70, 30);
        screen->AddWidget(button);
        buttons.push_back(button);
      }
    }
  }
  ~Tree() { mgr.RemoveAllWidgets(true, true); }
  WidgetManager mgr;
  std::vector<Widget*> buttons;
};

void BM_UpdateFrame(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)), 100);
  for (auto _ : state) benchmark::DoNotOptimize(tree.mgr.UpdateFrame());
  state.SetItemsProcessed(state.iterations() * state.range(0) * 101);
}
BENCHMARK(BM_UpdateFrame)->Arg(1)->Arg(10);

void BM_HitTest(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)), 100);
  int x = 0;
  for (auto _ : state) {
    x = (x + 37) % 800;
    benchmark::DoNotOptimize(tree.mgr.GetWidgetAt(x, (x * 3) % 600, nullptr, nullptr));
  }
}
BENCHMARK(BM_HitTest)->Arg(1)->Arg(10);

void BM_MouseMove(benchmark::State& state) {
  Tree tree(1, 100);
  int x = 0;
  for (auto _ : state) {
    x = (x + 37) % 800;
    tree.mgr.MouseDrag(x, (x * 3) % 600);
  }
}
BENCHMARK(BM_MouseMove);

void BM_InvalidateButton(benchmark::State& state) {
  Tree tree(static_cast<int>(state.range(0)), 100);
  size_t i = 0;
  for (auto _ : state) {
    for (Widget* w : tree.mgr.children) w->dirty = false;
    Widget* button = tree.buttons[i++ % tree.buttons.size()];
    button->dirty = false;
    button->Invalidate();
  }
}
BENCHMARK(BM_InvalidateButton)->Arg(1)->Arg(10);

void BM_DrawDirtyScreen(benchmark::State& state) {
  Tree tree(1, 100);
  MemoryImage screen;
  screen.Create(800, 600);
  tree.mgr.SetImage(&screen);
  for (auto _ : state) {
    tree.mgr.children.front()->Invalidate();
    benchmark::DoNotOptimize(tree.mgr.DrawScreen());
  }
}
BENCHMARK(BM_DrawDirtyScreen);

// A screen of `n` sibling buttons shown (added to the manager, which attaches
// every button) and hidden again (removed, which detaches them).
void BM_ShowAndHideScreen(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  WidgetManager mgr(nullptr);
  mgr.SetMouseMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
  auto* screen = new Filled();
  screen->Resize(0, 0, 800, 600);
  for (int i = 0; i < n; ++i) {
    auto* button = new Filled();
    button->Resize((i * 7) % 780, (i * 13) % 580, 20, 20);
    screen->AddWidget(button);
  }
  for (auto _ : state) {
    mgr.AddWidget(screen);
    mgr.RemoveWidget(screen);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
  screen->RemoveAllWidgets(true, true);
  delete screen;
}
BENCHMARK(BM_ShowAndHideScreen)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
