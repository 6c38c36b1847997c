/*
 * Drives the town picture, an animation scene whose buildings are found by object id and tracked
 * as TownBuildingState entries. BindScene collects buildings and decorations from the scene root,
 * and each building lists its levels as build, produce and base objects. The menu calls
 * ShowBuildingLevel, PlayBuild and PlayProduce, and each of these changes only a state that is not
 * busy. Scene begin and end events on tagged objects become TOWN_EVENT_BEGIN and TOWN_EVENT_END
 * for townListener, and the end event clears busy before the listener runs. Mouse moves highlight,
 * and presses report, the building whose base sprite is opaque under the pointer.
 */
#include "screens/town/TownWidget.h"

#include "campaign/GameHelpers.h"
#include "graphics/MemoryImage.h"
#include "scene/SceneAnimation.h"
#include "scene/SceneSprite.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

#include <climits>
#include <string>

namespace Kite {

namespace {

// The number after prefix in id ("building12" -> 12); false when the rest
// is not a number.
bool NumberAfter(const std::string& id, const char* prefix, int32_t* number) {
  const size_t n = std::char_traits<char>::length(prefix);
  if (id.size() <= n || id.compare(0, n, prefix) != 0) return false;
  // For example, "building12" with prefix "building" gives 12, while "building" alone gives false.
  return ParseInt(id.substr(n), number);
}

// The owner tag of a building's animated objects: the id + 1 (never 0).
uintptr_t TagOf(int32_t id) { return static_cast<uintptr_t>(static_cast<uint32_t>(id)) + 1u; }
// Undoes TagOf: tag 1 gives building 0, and an untagged object (0) is filtered out before this is
// called.
int32_t IdOfTag(uintptr_t tag) { return static_cast<int32_t>(static_cast<uint32_t>(tag - 1u)); }

// A corner coordinate truncated toward zero, kept inside the 32-bit range
// (a quad far off the widget or one of infinite size never reads a pixel).
int64_t Trunc(float v) {
  // NaN fails both comparisons and clamps to INT32_MIN.
  if (!(v > -2147483648.0f)) return INT32_MIN;
  if (!(v < 2147483648.0f)) return INT32_MAX;
  return static_cast<int64_t>(v);
}

void Hide(SceneObject* object) {
  if (object != nullptr) object->SetVisibility(false);
}

bool Ends(const SceneObject* object) {
  const SceneAnimation* track = object->GetCurrentAnimation();
  // Looping tracks never end, so only a non-looping track can produce the end event that frees a
  // building.
  return track != nullptr && !track->loop;
}

}  // namespace

// ---------------------------------------------------------------- one building

const TownLevelObjects* TownBuildingState::Shown() const {
  // shownLevel 0, or any level past the last, yields null.
  if (shownLevel < 1 || static_cast<size_t>(shownLevel) > levels.size()) return nullptr;
  return &levels[static_cast<size_t>(shownLevel) - 1];
}

void TownBuildingState::ShowOnly(int32_t level, bool build) {
  for (size_t i = 0; i < levels.size(); ++i) {
    TownLevelObjects& objects = levels[i];
    // Levels are 1-based, so index i holds level i + 1; a level outside the list hides every
    // object.
    if (static_cast<int64_t>(i) + 1 != level) {
      Hide(objects.build);
      Hide(objects.produce);
      continue;
    }
    SceneObject* shown = build ? objects.build : objects.produce;
    Hide(build ? objects.produce : objects.build);
    shown->SetVisibility(true);
    // Rewinds, so the shown object starts from its first frame.
    shown->Rewind();
  }
}

bool TownBuildingState::ShowLevel(int32_t level) {
  if (levels.empty() || busy) return false;
  shownLevel = level;
  animationKind = TOWN_ANIMATION_NONE;
  // Shows the produce object at rest and clears animationKind without marking the building busy.
  ShowOnly(level, false);
  return true;
}

// A building waits for the end of its animation only when the object has a
// track that ends; a level the scene lacks, or an object without such a
// track, shows the level at once and leaves the building free.
bool TownBuildingState::PlayBuildLevel(int32_t level) {
  if (levels.empty() || busy) return false;
  shownLevel = level;
  const TownLevelObjects* objects = Shown();
  // When it can't animate, the level is shown at once. If the level is missing, ShowOnly hides
  // everything; if the level exists, its build object is shown.
  if (objects == nullptr || !Ends(objects->build)) {
    animationKind = TOWN_ANIMATION_NONE;
    ShowOnly(level, objects != nullptr);
    return false;
  }
  busy = true;
  animationKind = TOWN_ANIMATION_BUILD;
  ShowOnly(level, true);
  // busy and animationKind are set before Play, so the begin event already finds the build kind.
  objects->build->Play();
  return true;
}

bool TownBuildingState::PlayProduceLevel() {
  if (levels.empty() || busy) return false;
  const TownLevelObjects* objects = Shown();
  // A missing shown level or a produce object with no ending track leaves the building idle and
  // resting.
  if (objects == nullptr || !Ends(objects->produce)) {
    animationKind = TOWN_ANIMATION_NONE;
    ShowOnly(shownLevel, false);
    return false;
  }
  busy = true;
  animationKind = TOWN_ANIMATION_PRODUCE;
  ShowOnly(shownLevel, false);
  objects->produce->Play();
  return true;
}

void TownBuildingState::Highlight() {
  if (const TownLevelObjects* objects = Shown()) {
    // Column 2 of the base strip is the highlighted look, and column 1 (in Unhighlight) the normal
    // one.
    objects->base->SetTextureCell(2, 0);
    objects->base->SetDirty();
  }
}

void TownBuildingState::Unhighlight() {
  if (const TownLevelObjects* objects = Shown()) {
    objects->base->SetTextureCell(1, 0);
    objects->base->SetDirty();
  }
}

// ---------------------------------------------------------------- the widget

void TownWidget::OnLoaded() {
  AnimationWidget::OnLoaded();
  BindScene();
}

void TownWidget::BindScene() {
  // hovered points into states, so it is dropped before the states are destroyed.
  hovered = nullptr;
  states.clear();
  decor.clear();
  SceneObject& root = GetRoot();
  // Buildings and then decorations are collected in separate passes over the root's direct
  // children, in scene order.
  for (SceneObject* child = root.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    int32_t number = 0;
    if (NumberAfter(child->mId, "building", &number)) AddBuilding(number, child);
  }
  for (SceneObject* child = root.GetFirstChild(); child != nullptr; child = child->GetNextSibling()) {
    int32_t number = 0;
    if (NumberAfter(child->mId, "decor", &number)) decor[number] = child;
  }
}

void TownWidget::AddBuilding(int32_t id, SceneObject* building) {
  auto state = std::make_unique<TownBuildingState>();
  state->buildingId = id;
  // Levels run from 1 and stop at the first one missing its build, produce or base object, so a
  // gap ends the list.
  for (int32_t level = 1;; ++level) {
    SceneObject* build = building->FindById(StrFormat("build%i-%i", id, level));
    if (build == nullptr) break;
    // The tag lets OnSceneObjectEvent map scene events back to this building.
    build->mOwnerData = TagOf(id);
    SceneObject* produce = building->FindById(StrFormat("produce%i-%i", id, level));
    if (produce == nullptr) break;
    produce->mOwnerData = TagOf(id);
    auto* base = dynamic_cast<SceneSprite*>(building->FindById(StrFormat("base%i-%i", id, level)));
    if (base == nullptr) break;
    state->levels.push_back(TownLevelObjects{build, produce, base});
  }
  states.push_back(std::move(state));
}

TownBuildingState* TownWidget::FindBuilding(int32_t id) {
  for (auto& state : states)
    if (state->buildingId == id) return state.get();
  return nullptr;
}

bool TownWidget::ShowBuildingLevel(int32_t id, int32_t level) {
  TownBuildingState* state = FindBuilding(id);
  if (state == nullptr) return false;
  // The result of ShowLevel is dropped: true only means the building exists, even when it is busy
  // and nothing changed.
  state->ShowLevel(level);
  return true;
}

bool TownWidget::PlayBuild(int32_t id, int32_t level) {
  TownBuildingState* state = FindBuilding(id);
  if (state == nullptr) return false;
  state->PlayBuildLevel(level);
  return true;
}

bool TownWidget::PlayProduce(int32_t id) {
  TownBuildingState* state = FindBuilding(id);
  if (state == nullptr) return false;
  state->PlayProduceLevel();
  return true;
}

bool TownWidget::SetDecorVisible(int32_t number, bool visible) {
  auto it = decor.find(number);
  if (it == decor.end()) return false;
  it->second->SetVisibility(visible);
  return true;
}

TownBuildingState* TownWidget::HitTest(int x, int y) {
  const KiteVector2 point(static_cast<float>(x), static_cast<float>(y));
  for (auto& state : states) {
    // Busy buildings cannot be hovered or pressed.
    if (state->busy) continue;
    const TownLevelObjects* objects = state->Shown();
    if (objects == nullptr || objects->base->mImage == nullptr) continue;
    SceneSprite* base = objects->base;
    const Quad quad = TransformQuad(base->mMatrix, base->mQuad);
    if (!quad.Contains(point)) continue;
    auto* image = dynamic_cast<MemoryImage*>(base->mImage);
    // The quad's left edge is truncated, and one cel width is added, so the pixel is read from
    // column 1 of the strip (the normal look).
    const int64_t localX = int64_t(x) - Trunc(quad[0].x) + base->mImage->GetCelWidth();
    const int64_t localY = int64_t(y) - Trunc(quad[0].y);
    // Points left of or above the corner, or beyond int32_t, are skipped rather than passed to
    // ImageHitTest.
    if (localX < 0 || localY < 0 || localX > INT32_MAX || localY > INT32_MAX) continue;
    if (ImageHitTest(static_cast<int32_t>(localX), static_cast<int32_t>(localY), image)) return state.get();
  }
  return nullptr;
}

void TownWidget::MouseMove(int mx, int my) {
  AnimationWidget::MouseMove(mx, my);
  TownBuildingState* hit = HitTest(mx, my);
  // The old highlight is always cleared, then set again only on a free building under the pointer.
  if (hovered != nullptr) {
    hovered->Unhighlight();
    hovered = nullptr;
  }
  if (hit == nullptr || hit->busy) return;
  hovered = hit;
  if (const TownLevelObjects* objects = hit->Shown()) {
    // The hovered building shows its produce object rewound, its resting first frame, in place of
    // its build object.
    objects->produce->SetVisibility(true);
    objects->produce->Rewind();
    Hide(objects->build);
  }
  hit->Highlight();
}

void TownWidget::MouseLeave() {
  AnimationWidget::MouseLeave();
  if (hovered != nullptr) {
    hovered->Unhighlight();
    hovered = nullptr;
  }
}

void TownWidget::MouseDown(int mx, int my, int button, int clickCount) {
  AnimationWidget::MouseDown(mx, my, button, clickCount);
  TownBuildingState* hit = HitTest(mx, my);
  // A press is reported only when a free building is under the point and a listener is set.
  if (hit != nullptr && townListener != nullptr) townListener->OnTownEvent(TOWN_EVENT_PRESSED, hit);
}

void TownWidget::OnSceneObjectEvent(SceneObject* object, int32_t code) {
  AnimationWidget::OnSceneObjectEvent(object, code);
  // Untagged objects and hidden ones send no building events; ShowOnly hides the unused object of
  // each pair.
  if (object->mOwnerData == 0 || !object->mVisibility) return;
  if (code != SceneEvent_Begin && code != SceneEvent_End) return;
  TownBuildingState* state = FindBuilding(IdOfTag(object->mOwnerData));
  if (state == nullptr) return;
  if (code == SceneEvent_Begin) {
    if (townListener != nullptr) townListener->OnTownEvent(TOWN_EVENT_BEGIN, state);
  } else {
    // Cleared before notifying, so the listener finds the building free unless it marks it busy
    // again.
    state->busy = false;
    if (townListener != nullptr) townListener->OnTownEvent(TOWN_EVENT_END, state);
  }
}

}  // namespace Kite
