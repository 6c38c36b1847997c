// The campaign's screens as a player sees them: the game runs headless on the
// sample data from an empty data folder, through every screen of the title,
// the river, the intro, the map, each kind of level (its lesson, its start
// and stop banners, its result dialog), the town with a tip shown and closed,
// the trading post, the inventory and the ending; at each stage the presented
// frame is saved (tools/contact-sheet.sh lays them side by side), and where a
// fault once showed a few pixels are looked at: a banner's letters span its
// whole text, the word game's letters lie in their cells, a result dialog's
// rows are written where its scene puts them and nothing is written outside
// its panel, a sale at the trading post changes the counts the player reads,
// the things to weigh on the scales stand out from what lies round them,
// what a tip or a dialog covered is repainted when it goes, and the game's
// own pointer has its tip on the point that clicks. Levels are won by
// the cheat words, the town's goods given through the console.
#include <gtest/gtest.h>
#include <SDL.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "campaign/Player.h"
#include "campaign/Town.h"
#include "game/base/GameBase.h"
#include "game/words/WordsField.h"
#include "game/words/WordsGame.h"
#include "graphics/DDInterface.h"
#include "graphics/Font.h"
#include "platform/Text.h"
#include "scene/AnimationWidget.h"
#include "scene/EffectWidget.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectKey.h"
#include "scene/ScenePolygon.h"
#include "scene/SceneText.h"
#include "screens/map/MapMenu.h"
#include "screens/map/MapWidgets.h"
#include "screens/town/TownDialogs.h"
#include "screens/town/TownMenu.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewWidget.h"
#include "ui/ScrollbarExWidget.h"
#include "ui/StaticWidget.h"
#include "../RunningGame.h"
#include "../ScreenAlbum.h"

namespace Kite {
namespace {

using testsetup::Box;
using testsetup::Ink;

// The box a scene's polygon, text or picture covers as it stands now (its
// quad through its world matrix), in window coordinates.
bool SceneBox(AnimationWidget* scene, SceneObject* object, Box* box) {
  auto* polygon = dynamic_cast<ScenePolygon*>(object);
  if (scene == nullptr || polygon == nullptr) return false;
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  for (const KiteVector2& c : polygon->mQuad.corners) {
    float x = 0, y = 0, z = 0;
    polygon->mMatrix.TransformVector3(c.x, c.y, 1.0f, x, y, z);
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  const Point at = scene->GetAbsolutePos();
  *box = {at.x + static_cast<int>(left), at.y + static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
  return box->w > 0 && box->h > 0;
}

// Every object of a scene below root, depth first.
void SceneObjects(SceneObject* root, std::vector<SceneObject*>& objects) {
  for (SceneObject* o = root->GetFirstChild(); o != nullptr; o = o->GetNextSibling()) {
    objects.push_back(o);
    SceneObjects(o, objects);
  }
}

class ScreensTest : public testsetup::RunningGame {
 protected:
  ScreensTest() : RunningGame("kite-screens", Pace::kPlay) {}

  void AtStartStage(const std::string& stage) override {
    if (stage == "logo") RunUpdates(60);
    album.Take(stage);
  }

  // ---- moving about

  static Point Centre(const WidgetEx* widget) {
    const Point at = widget->GetAbsolutePos();
    return Point{at.x + widget->width / 2, at.y + widget->height / 2};
  }
  WidgetEx* Child(const std::string& name) {
    MenuWidget* top = menus->GetTop();
    WidgetEx* child = top != nullptr ? top->FindChild(name) : nullptr;
    EXPECT_NE(child, nullptr) << name << " on " << Top();
    return child;
  }
  void ClickChild(const std::string& name) {
    if (WidgetEx* child = Child(name)) {
      const Point c = Centre(child);
      Click(c.x, c.y);
    }
  }
  void Hover(int x, int y) {
    Mouse(SDL_MOUSEMOTION, x, y, 0);
    RunUpdates(30);
  }
  // The screen alone on the stack, its curtain gone and the focus its own.
  bool Shown(const std::string& name, int maxUpdates = 3000) {
    const bool shown = RunUntilTop(name, {.maxUpdates = maxUpdates, .alone = true, .settle = 20});
    return shown && RunUntilShown(name, 200);
  }
  // A dialog over the screen, faded in.
  bool Dialog(const std::string& name, int maxUpdates = 3000) { return RunUntilDialog(name, maxUpdates); }
  // Opens a dialog with a button of the screen, pictures it and closes it
  // with its own button: what it covered is repainted.
  void LookAtDialog(const std::string& button, const std::string& dialog, const std::string& close,
                    const std::string& stage) {
    const std::string under = Top();
    ClickChild(button);
    ASSERT_TRUE(Dialog(dialog)) << Top();
    album.Take(stage);
    ClickChild(close);
    ASSERT_TRUE(RunUntilTop(under, {.settle = 30}));
    ExpectRepainted(stage + " closed");
  }
  // A screen of its own, then back.
  void LookAtScreen(const std::string& button, const std::string& screen, const std::string& back,
                    const std::string& stage, const std::string& returnTo) {
    ClickChild(button);
    ASSERT_TRUE(Shown(screen)) << Top();
    album.Take(stage);
    ClickChild(back);
    ASSERT_TRUE(Shown(returnTo)) << Top();
  }

  // The boxes of the particle effects shown (their particles move every
  // update), in window coordinates.
  static void EffectBoxes(WidgetContainer* root, std::vector<Box>& boxes) {
    for (Widget* child : root->children) {
      if (!child->visible) continue;
      if (auto* effect = dynamic_cast<EffectWidget*>(child)) {
        const Point at = effect->GetAbsolutePos();
        boxes.push_back({at.x, at.y, effect->width, effect->height});
      }
      EffectBoxes(child, boxes);
    }
  }
  // Where two frames differ by more than faint particles do, outside the
  // effects' boxes.
  Ink Changed(const ddraw::Frame& a, const ddraw::Frame& b) {
    std::vector<Box> effects;
    EffectBoxes(app->mWidgetManager, effects);
    Ink changed;
    if (a.width != b.width || a.height != b.height) return changed;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        if (a.At(x, y) == b.At(x, y) || !testsetup::Differ(a.At(x, y), b.At(x, y), 40) ||
            std::any_of(effects.begin(), effects.end(), [&](const Box& e) { return e.Contains(x, y); }))
          continue;
        changed.Add(x, y);
      }
    return changed;
  }
  // Runs until the screen stands still (five frames alike but for the
  // effects), at most maxUpdates.
  void RunUntilStill(int maxUpdates = 400) {
    ddraw::Frame previous = ddraw::LastPresentedFrame();
    for (int i = 0, still = 0; i < maxUpdates && still < 5; ++i) {
      RunUpdates(1);
      ddraw::Frame now = ddraw::LastPresentedFrame();
      still = Changed(previous, now).count == 0 ? still + 1 : 0;
      previous = std::move(now);
    }
  }
  // Once the screen stands still, its frame equals a full repaint: nothing
  // a dialog, a tip or a scene drew is left where it no longer is.
  void ExpectRepainted(const std::string& what) {
    RunUntilStill();
    const ddraw::Frame shown = ddraw::LastPresentedFrame();
    const ddraw::Frame fresh = testsetup::FullRepaint(app);
    const Ink left = Changed(shown, fresh);
    EXPECT_EQ(left.count, 0) << what << ": " << left.count << " pixels left over between (" << left.left << ", "
                             << left.top << ") and (" << left.right << ", " << left.bottom << ")";
  }

  // A text written in its colour on the presented frame stands out from
  // what lies round its letters: the mean colour of its letters against
  // that of the rest of its box, two pixels clear of them, at a contrast
  // of 3 to 1 at least, what lettering of the list's size needs to read
  // (the grey of the balance list's waiting things, smoothed at its edges,
  // reaches no more than about 4.5 even on black).
  void ExpectReadable(const std::string& what, const WidgetEx* box, const Color& ink) {
    const ddraw::Frame& shot = album.last;
    const Point at = box->GetAbsolutePos();
    const Box b{at.x, at.y, box->width, box->height};
    const auto isInk = [&](uint32_t c) {
      return std::abs(testsetup::Red(c) - ink.red) < 40 && std::abs(testsetup::Green(c) - ink.green) < 40 &&
             std::abs(testsetup::Blue(c) - ink.blue) < 40;
    };
    const auto nearInk = [&](int x, int y) {
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx) {
          const int px = x + dx, py = y + dy;
          if (px >= 0 && py >= 0 && px < shot.width && py < shot.height && isInk(shot.At(px, py))) return true;
        }
      return false;
    };
    double letters[3] = {0, 0, 0}, round[3] = {0, 0, 0};
    int inkCount = 0, roundCount = 0;
    for (int y = std::max(b.y, 0); y < std::min(b.Bottom(), shot.height); ++y)
      for (int x = std::max(b.x, 0); x < std::min(b.Right(), shot.width); ++x) {
        const uint32_t c = shot.At(x, y);
        double* sum = isInk(c) ? letters : nearInk(x, y) ? nullptr : round;
        if (sum == nullptr) continue;
        sum[0] += testsetup::Red(c);
        sum[1] += testsetup::Green(c);
        sum[2] += testsetup::Blue(c);
        ++(sum == letters ? inkCount : roundCount);
      }
    ASSERT_GT(inkCount, 20) << what << ": not written in its colour";
    ASSERT_GT(roundCount, 20) << what << ": nothing round its letters";
    const double text = testsetup::Luminance(letters[0] / inkCount, letters[1] / inkCount, letters[2] / inkCount);
    const double ground = testsetup::Luminance(round[0] / roundCount, round[1] / roundCount, round[2] / roundCount);
    EXPECT_GE(testsetup::ContrastRatio(text, ground), 3.0)
        << what << " at (" << b.x << ", " << b.y << "): its letters (luminance " << text
        << ") hardly stand out from what lies round them (" << ground << ")";
  }

  // ---- the map

  MapMenu* Map() { return dynamic_cast<MapMenu*>(menus->FindMenu("MapMenu")); }
  void RunUntilHeroRests() {
    MapMenu* map = Map();
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(RunUntil([&] { return Top() == "MapMenu" && !map->map->hero->is_running() &&
                                      map->walkState == MAP_WALK_AT_REGION; },
                         4000));
    RunUpdates(20);
  }
  void BackOnTheMap() {
    ASSERT_TRUE(RunUntilLoaded([&] { return (Top() == "MapMenu" && menus->stack.size() == 1) || Top() == "ObjectiveMenu"; },
                               4000))
        << Top();
    if (Top() == "ObjectiveMenu") {
      RunUpdates(30);
      ClickChild("btnClose");
      ASSERT_TRUE(Shown("MapMenu")) << Top();
    }
    RunUntilHeroRests();
  }

  // ---- a level

  // A banner of the level's start or end scene as it stands in full: its
  // letters (light on the dark band) span as much as the whole text.
  void LookAtBanner(AnimationWidget* scene, const std::string& stage) {
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(RunUntil([&] { return scene->visible; }, 300)) << stage;
    RunUpdates(60);  // the band has dropped in and is not yet fading
    ASSERT_EQ(menus->stack.size(), 1u) << stage << " under " << Top();
    album.Take(stage);
    auto* title = dynamic_cast<SceneText*>(scene->FindObject("title"));
    Box band;
    ASSERT_NE(title, nullptr) << stage;
    ASSERT_TRUE(SceneBox(scene, scene->FindObject("band"), &band)) << stage;
    ASSERT_NE(title->mFont, nullptr) << stage;
    // The letters' pixels: near the text's colour.
    const Color ink = title->mColor;
    const Ink letters = testsetup::InkIn(album.last, band, [&](uint32_t c) {
      return std::abs(testsetup::Red(c) - ink.red) < 50 && std::abs(testsetup::Green(c) - ink.green) < 50 &&
             std::abs(testsetup::Blue(c) - ink.blue) < 50;
    });
    // A letter is at least a third as wide as the font is high: a text whose
    // font lacks some of its letters (and so measures them as nothing) is
    // narrower than that.
    int shown = 0;
    for (wchar_t c : title->mFullText) shown += c != L' ';
    const int least = shown * title->mFont->GetHeight() / 3;
    EXPECT_GT(letters.count, 40) << stage << ": no letters on the banner";
    EXPECT_GE(letters.Width(), least) << stage << ": the banner's letters span " << letters.Width()
                                      << " px, too little for the " << shown << " letters of its text";
    EXPECT_LE(letters.Width(), band.w) << stage;
  }

  // Presses a point of the map and plays its level to the result dialog:
  // the lesson (the first level of a kind), the start banner, the game, the
  // stop banner and the result dialog, each pictured.
  void PlayPoint(int region, int point, const std::string& screen, const std::string& kind, const std::string& result,
                 const std::function<void(GameBase*)>& atPlay = nullptr) {
    MapMenu* map = Map();
    ASSERT_NE(map, nullptr);
    WidgetEx* button = map->map->FindChild("btnPoint" + std::to_string(region) + "-" + std::to_string(point));
    ASSERT_NE(button, nullptr);
    const Point c = Centre(button);
    Click(c.x, c.y);
    ASSERT_TRUE(RunUntilLoaded([&] { return (Top() == screen && menus->stack.size() == 1) || Top() == "TutorialDialog"; },
                               6000))
        << Top();
    // A board at rest shows its lesson as soon as the screen has the focus.
    ASSERT_NO_FATAL_FAILURE(LessonIfShown(kind, screen, 10));
    auto* game = dynamic_cast<GameBase*>(menus->FindMenu(screen));
    ASSERT_NE(game, nullptr);
    if (game->startAnimation != nullptr) {
      LookAtBanner(game->startAnimation, "banner-start-" + kind);
      ASSERT_TRUE(RunUntil([&] { return !game->startAnimation->visible; }, 2000));
    }
    // The other games show theirs once the start scene has played.
    ASSERT_NO_FATAL_FAILURE(LessonIfShown(kind, screen, 400));
    ASSERT_TRUE(RunUntil([&] { return Top() == screen && game->timerRunning; }, 600)) << Top();
    RunUpdates(30);
    album.Take(kind);
    if (atPlay) atPlay(game);
    if (!cheating) {
      Type("plumvory");
      cheating = true;
    }
    Type("torquel");
    ASSERT_TRUE(RunUntil([&] { return game->ended; }, 400));
    if (game->stopAnimation != nullptr) LookAtBanner(game->stopAnimation, "banner-stop-" + kind);
    const ddraw::Frame before = ddraw::LastPresentedFrame();
    ASSERT_TRUE(Dialog(result, 3000)) << Top();
    LookAtResult(kind, result, before);
    Click(400, 300);
    RunUpdates(5);
    if (Top() == result) Click(400, 300);
    ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
  }
  // The first level of a kind shows its lesson (the dialog fading in over
  // the screen first).
  void LessonIfShown(const std::string& kind, const std::string& screen, int within) {
    RunUntil([&] { return Top() != screen; }, within);
    if (Top() == screen) return;
    ASSERT_TRUE(Dialog("TutorialDialog", 200)) << Top();
    LookAtLesson(kind, screen);
  }
  void LookAtLesson(const std::string& kind, const std::string& screen) {
    LookAtLessonDialog("lesson-" + kind);
    ClickChild("btnOk");
    ASSERT_TRUE(RunUntilTop(screen, {.settle = 10})) << Top();
  }
  // A dialog's scene written on a panel of one colour, once it has played:
  // each of its texts has ink in its own box, and there is no ink on the
  // panel outside the boxes of the scene's objects and of the dialog's
  // other widgets given (a line not played stays at its corner, a column
  // of letters).
  void ExpectWrittenInTheirBoxes(const std::string& what, AnimationWidget* scene, const Box& panel,
                                 const Color& paperColor, const std::vector<Box>& others) {
    const ddraw::Frame& shot = album.last;
    // Ink on the panel: far from the panel's colour in some channel.
    const uint32_t paper = (paperColor.red << 16) | (paperColor.green << 8) | paperColor.blue;
    const auto isInk = [&](uint32_t c) { return testsetup::Differ(c, paper, 70); };
    std::vector<Box> boxes = others;
    std::vector<SceneObject*> objects;
    SceneObjects(&scene->GetRoot(), objects);
    int lines = 0;
    for (SceneObject* o : objects) {
      Box box;
      if (!SceneBox(scene, o, &box) || (box.x == panel.x && box.y == panel.y && box.w == panel.w)) continue;
      boxes.push_back({box.x - 3, box.y - 3, box.w + 6, box.h + 6});
      auto* text = dynamic_cast<SceneText*>(o);
      if (text == nullptr || text->mShownText.empty()) continue;
      ++lines;
      EXPECT_GT(testsetup::InkIn(shot, box, isInk).count, 10)
          << what << ": nothing written for \"" << o->mId << "\" in its box";
    }
    EXPECT_GE(lines, 1) << what;
    Ink stray;
    for (int y = panel.y; y < panel.Bottom(); ++y)
      for (int x = panel.x; x < panel.Right(); ++x)
        if (isInk(shot.At(x, y)) && std::none_of(boxes.begin(), boxes.end(), [&](const Box& b) { return b.Contains(x, y); }))
          stray.Add(x, y);
    EXPECT_LT(stray.count, 20) << what << ": " << stray.count << " pixels of ink on the panel outside every box, between ("
                               << stray.left << ", " << stray.top << ") and (" << stray.right << ", " << stray.bottom
                               << ")";
  }
  // The panel a dialog writes on: a fill of one colour ("fillPanel"), or
  // the dialogs' panel picture ("imgFrame"), whose parchment lies inside its
  // wooden frame; the widget, the box and the paper's colour.
  static WidgetEx* DialogPanel(MenuWidget* dialog, Box* panel, Color* paper) {
    if (WidgetEx* fill = dialog->FindChild("fillPanel")) {
      const Point at = fill->GetAbsolutePos();
      *panel = {at.x, at.y, fill->width, fill->height};
      *paper = fill->GetColor(0);
      return fill;
    }
    WidgetEx* frame = dialog->FindChild("imgFrame");
    if (frame == nullptr) return nullptr;
    constexpr int kFrame = 16;  // the outline, the wood and the groove inside it
    const Point at = frame->GetAbsolutePos();
    *panel = {at.x + kFrame, at.y + kFrame, frame->width - 2 * kFrame, frame->height - 2 * kFrame};
    *paper = Color(232, 208, 154);  // the parchment's middle (its grain and its shade by the frame stay near)
    return frame;
  }
  // A lesson (the tutorial dialog over a game or the town) once its scene
  // has played: its lines in their boxes on its panel.
  void LookAtLessonDialog(const std::string& stage) {
    MenuWidget* dialog = menus->GetTop();
    auto* scene = dynamic_cast<AnimationWidget*>(dialog->FindChild("Animation"));
    ASSERT_NE(scene, nullptr) << stage;
    RunUpdates(30);
    RunUntil([&] { return !scene->IsPlaying(); }, 600);
    RunUpdates(10);
    album.Take(stage);
    // The panel the lesson is written on, and the dialog's widgets on it.
    Box panel;
    Color paper;
    WidgetEx* fill = DialogPanel(dialog, &panel, &paper);
    ASSERT_NE(fill, nullptr) << stage;
    std::vector<Box> others;
    for (Widget* child : dialog->children) {
      auto* widget = dynamic_cast<WidgetEx*>(child);
      if (widget == nullptr || widget == scene || widget == fill || !widget->visible) continue;
      const Point p = widget->GetAbsolutePos();
      const Box box{p.x - 2, p.y - 2, widget->width + 4, widget->height + 4};
      if (box.Contains(panel.x, panel.y) && box.Contains(panel.Right() - 1, panel.Bottom() - 1)) continue;  // a frame
      others.push_back(box);
    }
    ExpectWrittenInTheirBoxes(stage, scene, panel, paper, others);
  }

  // The result dialog once its scene has played: each line's label and
  // figure written in the box its scene gives it, nothing written outside
  // the panel (the screen under it only dimmed there).
  void LookAtResult(const std::string& kind, const std::string& result, const ddraw::Frame& before) {
    MenuWidget* dialog = menus->GetTop();
    auto* scene = dynamic_cast<AnimationWidget*>(dialog->FindChild("Animation"));
    ASSERT_NE(scene, nullptr) << result;
    ASSERT_TRUE(RunUntil([&] { return !scene->IsPlaying(); }, 1500)) << result;
    RunUpdates(20);
    const ddraw::Frame& shot = album.Take("result-" + kind);
    // The panel: the dialog's panel picture, or a panel of the scene's own.
    Box panel, outer;
    Color paper;
    if (DialogPanel(dialog, &panel, &paper) != nullptr) {
      const Point at = dialog->GetAbsolutePos();
      outer = {at.x, at.y, dialog->width, dialog->height};
    } else {
      SceneObject* panelObject = scene->FindObject("panel");
      ASSERT_TRUE(SceneBox(scene, panelObject, &panel)) << result;
      paper = panelObject->mColor;
      outer = panel;
    }
    ExpectWrittenInTheirBoxes(result, scene, panel, paper, {});
    // Outside the dialog the screen under it shows through, at most dimmed
    // evenly: no letter's edge.
    const Box around[] = {{outer.x - 60, outer.y - 20, 60, outer.h + 40},
                          {outer.Right(), outer.y - 20, 60, outer.h + 40},
                          {outer.x, outer.Bottom(), outer.w, 40}};
    for (const Box& b : around) {
      int stray = 0;
      for (int y = std::max(b.y + 1, 1); y < std::min(b.Bottom(), shot.height) - 1; ++y)
        for (int x = std::max(b.x + 1, 1); x < std::min(b.Right(), shot.width) - 1; ++x) {
          // A letter's edge: the change here differs sharply from the change
          // beside it, where dimming changes neighbours alike.
          const int d = testsetup::Luma(shot.At(x, y)) - testsetup::Luma(before.At(x, y));
          const int e = testsetup::Luma(shot.At(x + 1, y)) - testsetup::Luma(before.At(x + 1, y));
          if (std::abs(d - e) > 60) ++stray;
        }
      EXPECT_LT(stray, 8) << result << ": letters outside the dialog near (" << b.x << ", " << b.y << ")";
    }
  }

  // ---- the town

  // Timber, stone and coins beyond what levels won by the cheat words pay,
  // through the console on the map.
  void GiveGoods() {
    Key(SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE);
    ASSERT_TRUE(RunUntilTop("ConsoleMenu", {.settle = 10})) << Top();
    // One text event carries at most 31 bytes.
    const std::string line =
        "Player:AddItem(0, 90) Player:AddItem(1, 12) Player:AddItem(7, 160) Player:AddItem(14, 2) Player:AddItem(16, 1)";
    for (size_t at = 0; at < line.size(); at += 24) Type(line.substr(at, 24).c_str());
    Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
    album.Take("console");
    Key(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(Shown("MapMenu")) << Top();
  }
  void RunUntilTownIdle() {
    auto* town = dynamic_cast<TownMenu*>(menus->FindMenu("TownMenu"));
    ASSERT_NE(town, nullptr);
    EXPECT_TRUE(RunUntil([&] { return town->GetBusyCount() == 0; }, 3000));
    RunUpdates(10);
  }
  // Builds or upgrades a building: yes to the question.
  void Build(int building, const std::string& stage = "") {
    ClickChild("btnActionBuilding" + std::to_string(building));
    ASSERT_TRUE(Dialog("YesNoDialog")) << Top();
    if (!stage.empty()) album.Take(stage);
    ClickChild("YesButton");
    ASSERT_TRUE(RunUntilTop("TownMenu", {.settle = 10})) << Top();
    RunUntilTownIdle();
  }
  // Orders batches of a product of the woodshop (the row of its bar: 0
  // planks, 1 beams).
  void Produce(int row, int batches, const std::string& stage = "") {
    ClickChild("btnBuilding1");
    ASSERT_TRUE(Dialog("Building1Menu")) << Top();
    for (int i = 0; i < batches; ++i) Click(490, 264 + 100 * row);
    RunUpdates(20);
    if (!stage.empty()) album.Take(stage);
    ClickChild("btnOk");
    ASSERT_TRUE(RunUntilTop("TownMenu", {.settle = 10})) << Top();
    RunUntilTownIdle();
  }

  // Sells timber at the trading post as a player does: picks it among the
  // goods, presses Sell, drags the quantity bar's thumb a third of the way
  // along and says yes. The counts the player sees change by what was sold:
  // the goods' entry and the post's coins at once, the town's counters at
  // the top once the post is closed (the town reads them as it has the
  // focus again), each repainted on the presented frame.
  void SellTimber() {
    auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
    ASSERT_NE(trade, nullptr) << Top();
    ASSERT_NE(menus->FindMenu("TownMenu"), nullptr);
    const Player* player = Player::instance();
    ASSERT_NE(player, nullptr);
    ASSERT_NE(trade->sales.byItem.count(0), 0u);
    ListViewItemWidget* timber = trade->sales.byItem[0];
    // Away from the planks first, whose tip stands over the timber.
    Hover(300, 400);
    const Point entryAt = timber->GetAbsolutePos();
    Click(entryAt.x + timber->width / 2, entryAt.y + timber->height / 2);
    ASSERT_EQ(trade->sales.list->selected, timber) << "the click on the timber did not choose it";
    const int held = player->GetItem(0), coins = player->GetItem(Player::kMoney);
    ASSERT_GE(held, 3) << "too little timber for the quantity dialog";

    ClickChild("btnSale");
    ASSERT_TRUE(Dialog("ItemNumberMenu")) << Top();
    auto* quantity = dynamic_cast<ItemNumberMenu*>(menus->GetTop());
    ASSERT_NE(quantity, nullptr);
    ASSERT_NE(quantity->scroll, nullptr);
    EXPECT_EQ(quantity->chosen, 0) << "the quantity starts at none";
    {
      const ScrollbarExWidget* bar = quantity->scroll;
      const Point barAt = bar->GetAbsolutePos();
      const Point thumb = Centre(&bar->thumb);
      Drag(thumb.x, thumb.y, thumb.x + (barAt.x + bar->width - thumb.x) / 3, thumb.y);
      RunUpdates(20);
    }
    const int sold = quantity->chosen, price = quantity->unitPrice;
    EXPECT_GT(sold, 0) << "dragging the thumb chose nothing";
    EXPECT_LE(sold, held);
    EXPECT_GT(price, 0);
    ASSERT_NE(quantity->countText, nullptr);
    EXPECT_EQ(quantity->countText->text, std::to_wstring(sold)) << "the dialog does not say the quantity chosen";
    const ddraw::Frame before = album.Take("trading-quantity");
    ClickChild("OkButton");
    ASSERT_TRUE(RunUntilTop("Building8Menu", {.settle = 20})) << Top();
    ExpectRepainted("the sale");
    const ddraw::Frame& after = album.Take("trading-post-sold");

    EXPECT_EQ(player->GetItem(0), held - sold) << "the timber sold is still the player's";
    EXPECT_EQ(player->GetItem(Player::kMoney), coins + sold * price) << "the sale paid the wrong sum";
    // Where the player reads the counts: each shows the new one and its
    // pixels changed with it.
    const auto shows = [&](const std::string& what, const WidgetEx* widget, const std::wstring& expected) {
      auto* text = dynamic_cast<const StaticWidget*>(widget);
      ASSERT_NE(text, nullptr) << what;
      EXPECT_EQ(text->text, expected) << what;
      const Point at = text->GetAbsolutePos();
      EXPECT_GT(testsetup::DifferenceIn(before, after, {at.x, at.y, text->width, text->height}, 40).count, 10)
          << what << ": its pixels did not change with the sale";
    };
    ASSERT_NE(trade->sales.byItem.count(0), 0u) << "the timber left is not listed";
    shows("the timber's entry", trade->sales.byItem[0], L"x" + std::to_wstring(held - sold));
    shows("the trading post's coins", trade->FindChild("sttItem07"), std::to_wstring(coins + sold * price));

    ClickChild("btnClose");
    ASSERT_TRUE(RunUntilTop("TownMenu", {.settle = 20})) << Top();
    ExpectRepainted("the trading post closed");
    const ddraw::Frame& closed = album.Take("town-after-the-sale");
    const auto counter = [&](const std::string& what, const std::string& name, const std::wstring& expected) {
      auto* text = dynamic_cast<const StaticWidget*>(menus->GetTop()->FindChild(name));
      ASSERT_NE(text, nullptr) << what;
      EXPECT_EQ(text->text, expected) << what;
      const Point at = text->GetAbsolutePos();
      EXPECT_GT(testsetup::DifferenceIn(before, closed, {at.x, at.y, text->width, text->height}, 40).count, 10)
          << what << ": its pixels did not change with the sale";
    };
    counter("the town's timber", "sttItem00", std::to_wstring(held - sold));
    counter("the town's coins", "sttItem07", std::to_wstring(coins + sold * price));
  }

  testsetup::ScreenAlbum album{"campaign"};
  bool cheating = false;
};

TEST_F(ScreensTest, EveryScreenOfTheCampaignAsThePlayerSeesIt) {
  // The title asks a new player's name.
  ASSERT_TRUE(Dialog("PlayerDialog")) << Top();
  album.Take("player-name");
  Type("Wren");
  Key(SDLK_RETURN, SDL_SCANCODE_RETURN);
  ASSERT_TRUE(Shown("MainMenu")) << Top();
  album.Take("title");
  ASSERT_NO_FATAL_FAILURE(LookAtDialog("btnOptions", "OptionsMenu", "btnClose", "options"));
  ClickChild("btnProfiles");
  ASSERT_TRUE(Dialog("ProfilesMenu")) << Top();
  album.Take("players");
  ASSERT_NO_FATAL_FAILURE(LookAtDialog("NewButton", "EditTextDialog", "CancelButton", "players-new"));
  ClickChild("CancelButton");
  ASSERT_TRUE(RunUntilTop("MainMenu", {.settle = 30}));
  ExpectRepainted("players closed");
  ASSERT_NO_FATAL_FAILURE(LookAtDialog("btnQuit", "YesNoDialog", "NoButton", "quit-question"));
  ASSERT_NO_FATAL_FAILURE(LookAtScreen("btnHelp", "HelpMenu", "btnOk", "help", "MainMenu"));
  ASSERT_NO_FATAL_FAILURE(LookAtScreen("btnScores", "ScoresMenu", "btnOk", "scores", "MainMenu"));

  // The river, the intro and the map with its goals.
  ClickChild("btnPlay");
  ASSERT_TRUE(Shown("RiverMenu")) << Top();
  album.Take("river");
  ASSERT_NO_FATAL_FAILURE(LookAtScreen("btnBoards", "Mach3LevelsMenu", "btnBack", "river-boards", "RiverMenu"));
  ASSERT_NO_FATAL_FAILURE(LookAtScreen("btnPastimes", "PastimesMenu", "btnBack", "river-pastimes", "RiverMenu"));
  ClickChild("btnMap");
  ASSERT_TRUE(Shown("StoryMenu")) << Top();
  RunUpdates(100);
  album.Take("intro");
  ClickChild("btnSkip");
  ASSERT_TRUE(Dialog("ObjectiveMenu", 4000)) << Top();
  album.Take("goals");
  ClickChild("btnClose");
  ASSERT_TRUE(Shown("MapMenu")) << Top();
  ASSERT_NO_FATAL_FAILURE(RunUntilHeroRests());
  album.Take("map");
  {
    // A point's tip, and the game's own pointer with its tip on the point
    // that clicks.
    WidgetEx* point = Map()->map->FindChild("btnPoint1-2");
    ASSERT_NE(point, nullptr);
    const Point c = Centre(point);
    Hover(c.x, c.y);
    album.Take("map-point-tip");
    const int x = 60, y = 560;
    Hover(x, y);
    ExpectRepainted("the point's tip gone");
    app->mDDInterface->SetPendingCursorPos(x, y);
    app->EnableCustomCursors(false);
    RunUpdates(3);
    const ddraw::Frame without = ddraw::LastPresentedFrame();
    app->EnableCustomCursors(true);
    app->mDDInterface->SetPendingCursorPos(x, y);
    RunUpdates(3);
    album.Take("map-pointer");
    const Ink cursor = testsetup::DifferenceIn(album.last, without, {x - 40, y - 40, 80, 80});
    EXPECT_GT(cursor.count, 20) << "no pointer drawn";
    EXPECT_EQ(cursor.left, x) << "the pointer is drawn left of the point that clicks";
    EXPECT_EQ(cursor.top, y) << "the pointer is drawn above the point that clicks";
    app->EnableCustomCursors(false);
    RunUpdates(3);
  }

  // Every kind of level.
  ASSERT_NO_FATAL_FAILURE(PlayPoint(1, 1, "Mach3Game", "match3", "Mach3CompleteMenu"));
  ASSERT_NO_FATAL_FAILURE(PlayPoint(1, 2, "ISpyGame", "hidden-objects", "ISpyCompleteMenu"));
  ASSERT_NO_FATAL_FAILURE(PlayPoint(1, 3, "WordsGame", "words", "WordsCompleteMenu", [&](GameBase* game) {
    // Each letter lies inside its cell: every cell holds the ink of a
    // letter, and nearly all the letters' ink on the field is in the cells.
    auto* words = dynamic_cast<WordsGame*>(game);
    ASSERT_NE(words, nullptr);
    const Point at = words->field->GetAbsolutePos();
    // The field writes its letters in a dark red.
    const auto letter = [](uint32_t c) {
      return std::abs(testsetup::Red(c) - 109) < 30 && std::abs(testsetup::Green(c) - 37) < 30 && testsetup::Blue(c) < 30;
    };
    int looked = 0, inCells = 0;
    for (const auto& cell : words->field->cells) {
      if (!cell->isLetter || cell->tile == nullptr) continue;
      const Box box{at.x + cell->left, at.y + cell->top, cell->right - cell->left, cell->bottom - cell->top};
      const int inside = testsetup::InkIn(album.last, box, letter).count;
      inCells += inside;
      ++looked;
      EXPECT_GT(inside, 20) << "no letter in the cell at (" << box.x << ", " << box.y << ")";
    }
    const int all =
        testsetup::InkIn(album.last, {at.x, at.y, words->field->width, words->field->height}, letter).count;
    EXPECT_GE(inCells * 20, all * 19) << "of the letters' " << all << " pixels only " << inCells << " lie in their cells";
    EXPECT_GT(looked, 3);
  }));
  ASSERT_NO_FATAL_FAILURE(PlayPoint(1, 4, "PuzzleGame", "jigsaw", "PuzzleCompleteMenu"));
  ASSERT_NO_FATAL_FAILURE(PlayPoint(1, 5, "BalanceGame", "scales", "BalanceCompleteMenu", [&](GameBase* game) {
    // The things to weigh read clearly against what lies round their
    // letters, the grey of those waiting as well as the white of the one
    // on the scales.
    auto* list = dynamic_cast<ListViewWidget*>(game->FindChild("ItemList"));
    ASSERT_NE(list, nullptr);
    int looked = 0;
    for (Widget* child : list->children) {
      auto* entry = dynamic_cast<ListViewItemWidget*>(child);
      if (entry == nullptr) continue;
      ++looked;
      ExpectReadable(std::string("the thing to weigh ") + platform::WideToUtf8(entry->text), entry, entry->GetColor(1));
    }
    EXPECT_GE(looked, 2) << "the list shows too few things to weigh";
  }));

  // The town: its lesson, a tip shown over it and gone, the woodshop built
  // and making planks, the trading post built and selling.
  ASSERT_NO_FATAL_FAILURE(GiveGoods());
  ClickChild("btnTown");
  ASSERT_TRUE(Dialog("TownTutorialDialog")) << Top();
  ASSERT_NO_FATAL_FAILURE(LookAtLessonDialog("lesson-town"));
  ClickChild("OkButton");
  ASSERT_TRUE(Shown("TownMenu")) << Top();
  ASSERT_NO_FATAL_FAILURE(RunUntilTownIdle());
  album.Take("town");
  {
    WidgetEx* action = Child("btnActionBuilding1");
    ASSERT_NE(action, nullptr);
    const Point c = Centre(action);
    Hover(c.x, c.y);
    album.Take("town-tip");
    Hover(400, 200);  // the sky over the town: no tip there
    album.Take("town-tip-closed");
    ExpectRepainted("the town's tip gone");
  }
  ASSERT_NO_FATAL_FAILURE(Build(1, "town-build-question"));
  ASSERT_NO_FATAL_FAILURE(Produce(0, 3, "woodshop"));
  ExpectRepainted("the woodshop's dialog closed");
  ASSERT_NO_FATAL_FAILURE(Build(8));
  album.Take("town-built");
  ClickChild("btnBuilding8");
  ASSERT_TRUE(Dialog("Building8Menu")) << Top();
  {
    auto* trade = dynamic_cast<Building8Menu*>(menus->GetTop());
    ASSERT_NE(trade, nullptr);
    ASSERT_NE(trade->sales.byItem.count(2), 0u);
    ListViewItemWidget* planks = trade->sales.byItem[2];
    const Point at = planks->GetAbsolutePos();
    Click(at.x + planks->width / 2, at.y + planks->height / 2);
    Hover(at.x + planks->width / 2, at.y + planks->height / 2 + 1);
  }
  album.Take("trading-post");
  {
    // The price of the good chosen shows in the tip before it is sold.
    WidgetEx* info = Child("infoItem");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->visible) << "no tip on the good chosen";
    auto* price = dynamic_cast<StaticWidget*>(info->FindChild("sttPrice"));
    ASSERT_NE(price, nullptr);
    EXPECT_FALSE(price->text.empty()) << "no price";
    const Point at = price->GetAbsolutePos();
    const Color ink = price->GetColor(1);
    const Ink written = testsetup::InkIn(album.last, {at.x, at.y, price->width, price->height}, [&](uint32_t c) {
      return std::abs(testsetup::Red(c) - ink.red) < 40 && std::abs(testsetup::Green(c) - ink.green) < 40 &&
             std::abs(testsetup::Blue(c) - ink.blue) < 40;
    });
    EXPECT_GT(written.count, 10) << "the price is not written in the tip";
  }
  ASSERT_NO_FATAL_FAILURE(SellTimber());

  // Back on the map the region's goals are met; its things and its menu.
  ClickChild("btnMap");
  ASSERT_TRUE(Dialog("MessageDialog", 4000)) << Top();
  album.Take("region-done");
  ClickChild("OkButton");
  ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
  album.Take("map-region-done");
  ClickChild("btnInventory");
  ASSERT_TRUE(Dialog("InventoryMenu")) << Top();
  album.Take("inventory");
  {
    // Each thing's count is written inside its entry, below its picture,
    // and nothing of the counts outside the entries.
    auto* list = dynamic_cast<ListViewWidget*>(Child("ItemList"));
    ASSERT_NE(list, nullptr);
    const Point at = list->GetAbsolutePos();
    std::vector<Box> entries;
    Color ink;
    for (Widget* child : list->children)
      if (auto* item = dynamic_cast<ListViewItemWidget*>(child)) {
        const Point p = item->GetAbsolutePos();
        entries.push_back({p.x, p.y, item->width, item->height});
        ink = item->GetColor(1);
      }
    ASSERT_EQ(entries.size(), 2u) << "the two kinds of thing given";
    const auto count = [&](uint32_t c) {
      return std::abs(testsetup::Red(c) - ink.red) < 30 && std::abs(testsetup::Green(c) - ink.green) < 30 &&
             std::abs(testsetup::Blue(c) - ink.blue) < 30;
    };
    for (const Box& e : entries)
      EXPECT_GT(testsetup::InkIn(album.last, {e.x, e.Bottom() - 24, e.w, 24}, count).count, 10)
          << "no count written at the foot of the entry at (" << e.x << ", " << e.y << ")";
    Ink outside;
    for (int y = at.y; y < at.y + list->height; ++y)
      for (int x = at.x; x < at.x + list->width; ++x)
        if (count(album.last.At(x, y)) &&
            std::none_of(entries.begin(), entries.end(), [&](const Box& e) { return e.Contains(x, y); }))
          outside.Add(x, y);
    EXPECT_LT(outside.count, 5) << outside.count << " pixels of the counts outside their entries, between (" << outside.left
                                << ", " << outside.top << ") and (" << outside.right << ", " << outside.bottom << ")";
  }
  ClickChild("btnClose");
  ASSERT_TRUE(RunUntilTop("MapMenu", {.settle = 30}));
  ExpectRepainted("inventory closed");
  ClickChild("btnMenu");
  ASSERT_TRUE(Dialog("InGameMenu")) << Top();
  album.Take("in-game-menu");
  ASSERT_NO_FATAL_FAILURE(LookAtDialog("btnHelp", "HelpDialog", "btnClose", "in-game-help"));
  ClickChild("btnResume");
  ASSERT_TRUE(RunUntilTop("MapMenu", {.settle = 30}));
  ExpectRepainted("the in-game menu closed");

  // The east bank: the hero crosses, a message greets him and its goals
  // show; its point, beams from the upgraded woodshop, the ending.
  ClickChild("btnObjective");
  ASSERT_TRUE(Dialog("ObjectiveMenu")) << Top();
  ClickChild("btnClose");
  ASSERT_TRUE(Shown("MapMenu")) << Top();
  RunUpdates(100);
  ClickChild("btnPlay");
  ASSERT_TRUE(Dialog("MessageDialog", 4000)) << Top();
  album.Take("east-bank-entered");
  ClickChild("OkButton");
  ASSERT_TRUE(Dialog("ObjectiveMenu")) << Top();
  album.Take("east-bank-goals");
  ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
  ASSERT_NO_FATAL_FAILURE(RunUntilHeroRests());
  album.Take("map-east-bank");
  ClickChild("btnTown");
  ASSERT_TRUE(Shown("TownMenu")) << Top();
  ASSERT_NO_FATAL_FAILURE(Build(1));
  ClickChild("btnMap");
  ASSERT_NO_FATAL_FAILURE(BackOnTheMap());
  ASSERT_NO_FATAL_FAILURE(PlayPoint(2, 1, "Mach3Game", "match3-east", "Mach3CompleteMenu"));
  ClickChild("btnTown");
  ASSERT_TRUE(Shown("TownMenu")) << Top();
  ASSERT_NO_FATAL_FAILURE(Produce(1, 3, "woodshop-beams"));
  ClickChild("btnMap");
  ASSERT_TRUE(Shown("StoryExMenu", 6000)) << Top();
  RunUpdates(100);
  album.Take("ending");
  ClickChild("btnSkip");
  ASSERT_TRUE(Shown("MainMenu")) << Top();
  album.Take("title-after-the-ending");
}

}  // namespace
}  // namespace Kite
