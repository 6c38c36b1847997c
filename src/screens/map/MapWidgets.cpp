/*
 * Holds the world map's widgets, each driven by timers advanced by its share of the frame time in
 * UpdateF. MapWidget only picks out its hero child. MapPointWidget draws an under decoration,
 * itself, then, while its special is shown, an over decoration whose cells cycle. MapRegionWidget
 * shows picture 0 until complete and picture 1 after, cross-fading over a 255-step fade while a
 * completion effect runs; the fade's stop event marks it completed. HeroWidget moves by its mover
 * base, keeps its feet at the mover position, and picks its image cell from a walk cycle and one
 * of eight directions.
 */
#include "screens/map/MapWidgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "graphics/Graphics.h"
#include "scene/EffectContainer.h"
#include "scene/SceneMath.h"
#include "ui/AttributeValues.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The n of an attribute named prefix + decimal n; false when the rest is no number.
bool AttributeNumber(const std::string& attrName, size_t prefixLength, int32_t& n) {
  // A name that is only the prefix, such as "SpecialImage", is no number, so the caller falls
  // through to the base attributes; "SpecialImage1" gives n = 1.
  if (attrName.size() <= prefixLength) return false;
  return StringToInt(attrName.substr(prefixLength), &n);
}

// On a bad value a and b keep what they held.
bool ReadPair(const std::string& value, int32_t& a, int32_t& b) {
  int32_t pair[2] = {0, 0};
  if (!ParseIntPair(ListValue(value), kAttributeListSeparators, pair)) return false;
  a = pair[0];
  b = pair[1];
  return true;
}

// For example, a frame time of 20 with fraction 0.5 gives 10.
float FrameShareMs(float fraction) { return static_cast<float>(AppFrameTime()) * fraction; }

}  // namespace

// ---- MapWidget

MapWidget::MapWidget() { kind = WIDGETKIND_MAP; }

void MapWidget::OnChildLoaded(WidgetEx* child) {
  ImageWidget::OnChildLoaded(child);
  // hero stays null when no child is named "imgHero" or that child is not a HeroWidget.
  if (child->name == "imgHero") hero = dynamic_cast<HeroWidget*>(child);
}

void MapWidget::OnButtonEvent(ButtonExWidget* /*button*/, int32_t /*event*/, int32_t /*arg*/,
                              const int32_t* /*point*/) {}

// ---- MapPointWidget

MapPointWidget::MapPointWidget() { cycle.duration = kCycleMs; }

// A second call does nothing; only an over image of two or more rows or columns animates, a single
// cell is drawn still.
void MapPointWidget::ShowSpecial() {
  if (specialShown) return;
  specialShown = true;
  const Image* over = decorations[1].image;
  if (over != nullptr && (over->mNumRows >= 2 || over->mNumCols >= 2)) {
    cycle.frameCount = static_cast<uint32_t>(over->GetCelCount());
    cycle.set_loop(true);
    cycle.start(kCycleMs);
  }
  Invalidate();
}

void MapPointWidget::HideSpecial() {
  specialShown = false;
  cycle.resume();
  cycle.stop();
  Invalidate();
}

// Index 0 is drawn under the point and 1 over it; any other n is ignored.
void MapPointWidget::SetSpecialImage(int32_t n, Image* specialImage) {
  if (n == 0 || n == 1) decorations[n].image = specialImage;
}

void MapPointWidget::SetSpecialOffset(int32_t n, int32_t ox, int32_t oy) {
  if (n != 0 && n != 1) return;
  decorations[n].x = ox;
  decorations[n].y = oy;
}

void MapPointWidget::UpdateF(float fraction) {
  AlphaButtonWidget::UpdateF(fraction);
  cycle.advance(FrameShareMs(fraction));
  // Redraws each frame only while the animation runs and is visible.
  if (cycle.is_running() && specialShown) Invalidate();
}

void MapPointWidget::Draw(Graphics* g) {
  const Decoration& under = decorations[0];
  if (under.image != nullptr) g->DrawImage(under.image, under.x, under.y, under.image->GetCelRect(0));
  StaticWidget::Draw(g);
  const Decoration& over = decorations[1];
  if (specialShown && over.image != nullptr) {
    int32_t cell = cycle.currentFrame;
    const int32_t cells = over.image->GetCelCount();
    if (cell < 0 || cell >= cells) cell = 0;  // an image changed under a running cycle
    g->DrawImage(over.image, over.x, over.y, over.image->GetCelRect(cell));
  }
}

void MapPointWidget::OnLoaded() { RefreshState(); }

bool MapPointWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  static const std::string kOffset = "SpecialImageOffset";
  static const std::string kImage = "SpecialImage";
  int32_t n = 0;
  // "SpecialImageOffset1" also begins with "SpecialImage", so the offset test must come first;
  // under the image test its rest, "Offset1", is no number.
  if (attrName.compare(0, kOffset.size(), kOffset) == 0 && AttributeNumber(attrName, kOffset.size(), n)) {
    int32_t ox = 0, oy = 0;
    if (!ReadPair(value, ox, oy)) return false;
    SetSpecialOffset(n, ox, oy);
    Invalidate();
    return true;
  }
  if (attrName.compare(0, kImage.size(), kImage) == 0 && AttributeNumber(attrName, kImage.size(), n)) {
    // An index other than 0 or 1 is accepted and ignored; an unknown image name fails.
    if (n != 0 && n != 1) return true;
    Image* found = LookupImage(value);
    if (found == nullptr) return false;
    SetSpecialImage(n, found);
    Invalidate();
    return true;
  }
  return AlphaButtonWidget::SetAttribute(attrName, value);
}

// ---- MapRegionWidget

MapRegionWidget::MapRegionWidget() {
  // The fade's frames 0..255 become picture 1's alpha in Draw.
  fade.frameCount = 255;
  fade.duration = kFadeMs;
  fade.set_listener(this);
  effect = new EffectWidget();
  effect->mouseVisible = false;
  AddWidget(effect);  // deleted with the other children
}

MapRegionWidget::~MapRegionWidget() { fade.set_listener(nullptr); }

void MapRegionWidget::SetRegionImage(int32_t n, Image* regionImage) {
  if (n < 0 || n > 2 || regionImage == nullptr) return;
  pictures[n].image = regionImage;
  pictures[n].rect = regionImage->GetCelRect(0);
}

// A region already completed does not replay; the effect is resized to cover the region only when
// its size differs.
void MapRegionWidget::PlayComplete() {
  if (completed) return;
  completing = 1;
  fade.set_listener(this);
  fade.frameCount = 255;
  fade.set_loop(false);
  fade.start(kFadeMs);
  if (effect->width != width || effect->height != height) effect->Resize(0, 0, width, height);
  effect->Start();
  Invalidate();
}

void MapRegionWidget::UpdateF(float fraction) {
  WidgetEx::UpdateF(fraction);
  fade.advance(FrameShareMs(fraction));
  if (fade.is_running()) Invalidate();
}

// During completion both pictures draw, picture 1 on top; at fade frame 128 it is about half
// opaque over picture 0.
void MapRegionWidget::Draw(Graphics* g) {
  if ((!completed || completing != 0) && pictures[0].image != nullptr)
    g->DrawImage(pictures[0].image, 0, 0, pictures[0].rect);
  if ((completed || completing != 0) && pictures[1].image != nullptr) {
    // Colour and colorize state are restored afterwards so later draws are not tinted.
    const Color savedColor = g->GetColor();
    const bool savedColorize = g->GetColorizeImages();
    if (completing != 0) {
      int32_t alpha = fade.currentFrame;
      alpha = alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha);
      g->SetColorizeImages(true);
      g->SetColor(Color(255, 255, 255, alpha));
    } else {
      g->SetColorizeImages(false);
    }
    g->DrawImage(pictures[1].image, 0, 0, pictures[1].rect);
    g->SetColor(savedColor);
    g->SetColorizeImages(savedColorize);
  }
}

bool MapRegionWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // An unknown effect name still records the attribute and succeeds, leaving the effect as it was.
  if (attrName == "CompleteEffect") {
    if (EffectContainer* table = EffectContainer::instance()) {
      if (const EffectDescription* found = table->Find(value)) {
        table->LoadImages(value);
        // The position a later "CompleteEffectPos" gave stays.
        const float ex = effect->description.x, ey = effect->description.y;
        effect->SetDescription(*found);
        effect->description.x = ex;
        effect->description.y = ey;
      }
    }
    SetUserAttr(attrName, value);
    return true;
  }
  if (attrName == "CompleteEffectPos") {
    SetUserAttr(attrName, value);
    return effect->SetAttribute("EffectPos", ListValue(value));
  }
  static const std::string kImage = "Image";
  int32_t n = 0;
  if (attrName.compare(0, kImage.size(), kImage) == 0 && AttributeNumber(attrName, kImage.size(), n)) {
    // Indices outside 0..2 are accepted and ignored.
    if (n < 0 || n > 2) return true;
    Image* found = LookupImage(value);
    if (found == nullptr) return false;
    SetRegionImage(n, found);
    Invalidate();
    return true;
  }
  return WidgetEx::SetAttribute(attrName, value);
}

void MapRegionWidget::on_event(int32_t code, ravk::time_process<float>* process) {
  // Only the fade's own stop during a completion turns the region to its completed picture.
  if (process != &fade || code != ravk::time_process<float>::EVENT_STOP || completing != 1) return;
  completed = true;
  completing = 0;
  Invalidate();
}

// ---- HeroWidget

HeroWidget::HeroWidget() {
  kind = WIDGETKIND_HERO;
  cycle.duration = kCycleMs;
}

// The mover position is the hero's feet: position (100.7, 200.2) with a 32x48 image puts the
// widget's corner at (84, 152).
void HeroWidget::PlaceAtMover() {
  // Held to the integer range, wherever the description puts the hero.
  Move(TruncToInt(static_cast<double>(TruncToInt(position.x)) - width / 2),
       TruncToInt(static_cast<double>(TruncToInt(position.y)) - height));
}

// Returns -1 for a zero or non-finite velocity, else one of eight 45-degree sectors counted
// counter-clockwise on screen: (1, 0) gives 0, (0, -1), which points up, gives 2, (0, 1) gives 6,
// and (1, 0.01) wraps back to 0.
int32_t HeroWidget::DirectionOf(float vx, float vy) {
  const double length = std::sqrt(static_cast<double>(vx) * vx + static_cast<double>(vy) * vy);
  if (!(length > 0) || !std::isfinite(length)) return -1;
  double a = std::acos(std::clamp(static_cast<double>(vx) / length, -1.0, 1.0));
  if (vy > 0) a = 2 * std::numbers::pi - a;
  const double degrees = a * 180.0 / std::numbers::pi;
  const int32_t d = static_cast<int32_t>(std::fmod(degrees + 22.5, 360.0) / 45.0);
  return d < 0 ? 0 : (d > 7 ? 7 : d);
}

void HeroWidget::Advance(float dt) {
  // The walk cycle advances before the mover so a step draws this frame's cell.
  cycle.advance(dt);
  advance(dt);
}

void HeroWidget::UpdateF(float fraction) {
  ImageWidget::UpdateF(fraction);
  Advance(FrameShareMs(fraction));
}

void HeroWidget::OnLoaded() {
  PlaceAtMover();
  // The columns are the walk frames; with none, on_restart starts no cycle.
  cycle.frameCount = image != nullptr && image->mNumCols > 0 ? static_cast<uint32_t>(image->mNumCols) : 0;
}

bool HeroWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // Sets only the mover position; the widget moves there in OnLoaded or the next step.
  if (attrName == "HeroPosition") {
    int32_t px = 0, py = 0;
    if (!ReadPair(value, px, py)) return false;
    SetPosition(static_cast<float>(px), static_cast<float>(py));
    return true;
  }
  return ImageWidget::SetAttribute(attrName, value);
}

// Every mover step repositions the widget and shows the cycle's cell in the current direction.
void HeroWidget::step(float dt) {
  Mover2d::step(dt);
  PlaceAtMover();
  SetImageCell(cycle.currentFrame, direction);
  Invalidate();
}

void HeroWidget::on_restart() {
  Mover2d::on_restart();
  // A walk of no length has no direction: the hero keeps facing as it was.
  const int32_t d = DirectionOf(velocity.x, velocity.y);
  if (d >= 0) direction = d;
  // The walk starts on cell 0 of the chosen direction.
  SetImageCell(0, direction);
  if (cycle.frameCount > 0) {
    cycle.set_loop(true);
    cycle.start(kCycleMs);
  }
}

void HeroWidget::on_end() {
  Mover2d::on_end();
  cycle.stop();
  // On arrival the cell is set with direction 0, not the direction walked.
  SetImageCell(0, 0);
}

void HeroWidget::on_stop() {
  Mover2d::on_stop();
  // A stopped walk still leaves the widget at the mover's last position.
  PlaceAtMover();
}

}  // namespace Kite
