/*
 * A two-pan balance puzzle drawn from a scene. BindScene finds the "beam" object, its "pan0" and
 * "pan1" polygon children, the root-level "weight" polygons and an optional "special" sprite, and
 * stores pointers to their records in each object's owner data. Dragging a weight onto a pan moves
 * it under that pan and adds its weight to the pan's total. RetargetBeam then eases the beam
 * toward the tilt the difference gives; when that ends a wobble plays, and when the wobble ends
 * the listener hears SETTLED. UpdateF advances both movers each frame, and ApplyBeamAngle writes
 * the combined angle to the beam and the opposite angle to the pans.
 */
#include "game/balance/BalanceField.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/puzzle/PuzzleField.h"  // QuadInsideRect
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/ScenePolygon.h"
#include "scene/SceneSprite.h"
#include "ui/AttributeValues.h"
#include "ui/FadeCurtainMenu.h"  // AppFrameTime
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {

const float kWobblePoints[4] = {1.0f, -0.5f, 0.25f, 0.0f};
constexpr float kPi = 3.14159265f;

// rfind starting at position 0 matches only at the start, so this is a prefix test.
bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// The integer part of a weight, when it has one that an int holds.
bool WholePart(float v, int32_t* out) {
  // The negated comparison also rejects NaN and the infinities. Both bounds are exclusive, so the
  // cast always fits.
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

int32_t Trunc(float v) {
  int32_t n = 0;
  // A value out of range saturates: 3e9 gives INT32_MAX. NaN fails v > 0 and gives INT32_MIN.
  if (!WholePart(v, &n)) return v > 0 ? INT32_MAX : INT32_MIN;
  return n;
}

}  // namespace

// The duration is the distance over the speed: from 0 to 6 at speed 3 takes 2. Zero speed, zero
// distance, or a NaN or infinite duration leave the mover as it is.
void MoveToAtSpeed(ravk::mover1d& mover, float target, float speed) {
  if (speed == 0) return;
  const float duration = std::fabs(target - mover.value) / std::fabs(speed);
  if (!(duration > 0) || !std::isfinite(duration)) return;
  mover.move_to(target, duration);
}

BalanceField::BalanceField() {
  beamMover.listener = this;
  wobbleMover.listener = this;
  wobbleMover.points = kWobblePoints;
  wobbleMover.pointCount = 4;
}

BalanceField::~BalanceField() {
  // The special may show a picture its caller owns; leave it nothing to draw.
  if (special != nullptr) special->mImage = nullptr;
}

// The order matters: the scene is loaded and its pictures resolved before BindScene looks its
// objects up.
void BalanceField::OnLoaded() {
  AnimationWidget::OnLoaded();
  bounds = Rect(0, 0, width, height);
  const std::string scene = GetUserAttr("Animation", "");
  if (!scene.empty()) LoadAnimation(scene);
  // The scene's pictures come from the screen's own group, loaded by now.
  ResolveResources();
  BindScene();
  hintImage = LookupImage("IMAGE_BALANCE_HINT");
}

// All state is rebuilt from the scene. A pan id other than pan0 or pan1, a second pan with the
// same number, or a child that is not a polygon is ignored.
void BalanceField::BindScene() {
  bounds = Rect(0, 0, width, height);
  dragged = nullptr;
  hintList.clear();
  weights.clear();
  pans[0] = pans[1] = BalancePan();
  beamMover.stop();
  wobbleMover.stop();
  beamMover.value = 0;
  wobbleMover.segment.value = 0;
  SceneObject& root = GetRoot();
  beam = root.FindById("beam");
  special = dynamic_cast<SceneSprite*>(root.FindById("special"));
  // Only a direct child of the root is accepted. RemoveSpecial puts the special back there, and
  // PanOf judges by its parent.
  if (special != nullptr && special->mParent != &root) special = nullptr;
  if (special != nullptr) special->SetVisibility(false);
  specialWeight = 0;
  if (beam != nullptr) {
    for (SceneObject* c = beam->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
      if (!StartsWith(c->mId, "pan")) continue;
      int32_t n = -1;
      if (!StringToInt(c->mId.substr(3), &n) || n < 0 || n > 1) continue;
      auto* polygon = dynamic_cast<ScenePolygon*>(c);
      if (polygon == nullptr || pans[n].object != nullptr) continue;
      pans[n].object = polygon;
      // The item line lies 20 units above corner 2 of the pan's quad.
      pans[n].itemLineY = polygon->mQuad[2].y - 20.0f;
      // The owner data points into the fixed pans array and into list nodes of weights; neither
      // moves while the scene stays bound.
      polygon->mOwnerData = reinterpret_cast<uintptr_t>(&pans[n]);
    }
  }
  for (SceneObject* c = root.GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!StartsWith(c->mId, "weight")) continue;
    auto* polygon = dynamic_cast<ScenePolygon*>(c);
    if (polygon == nullptr) continue;
    BalanceWeight& w = weights.emplace_back();
    w.object = polygon;
    ParseFloat(c->GetCustomProperty("weight", ""), &w.weight);
    w.homeX = c->mPosition.x;
    w.homeY = c->mPosition.y;
    polygon->mOwnerData = reinterpret_cast<uintptr_t>(&w);
  }
}

BalancePan* BalanceField::PanOf(const SceneObject* object) {
  if (object == nullptr) return nullptr;
  for (BalancePan& pan : pans)
    if (pan.object != nullptr && pan.object == object) return &pan;
  return nullptr;
}

void BalanceField::Reparent(SceneObject* object, SceneObject* parent) {
  // Unlinked by itself, not by id: a parent may hold another child of the same id.
  if (object->mParent != nullptr) {
    object->unlink();
    object->mParent = nullptr;
  }
  SceneObject::AppendChild(parent, object);
  object->SetDirty();
}

// RemoveSpecial and ReturnWeightsHome take their weights off the pans first. The totals are then
// zeroed, and the angles are set at once without animation. Clearing anglesDirty stops a pending
// step from writing an older angle back.
void BalanceField::Reset() {
  RemoveSpecial();
  ReturnWeightsHome();
  dragged = nullptr;
  hintList.clear();
  beamMover.stop();
  wobbleMover.stop();
  beamMover.value = 0;
  wobbleMover.segment.value = 0;
  pans[0].weight = pans[1].weight = 0;
  if (beam != nullptr) beam->mAngle = 0;
  for (BalancePan& pan : pans)
    if (pan.object != nullptr) pan.object->mAngle = 0;
  if (beam != nullptr) {
    beam->SetDirty();
    beam->RefreshRecursive();
  }
  anglesDirty = false;
}

bool BalanceField::PlaceSpecial(Image* image, float weight) {
  if (special == nullptr || pans[0].object == nullptr) return false;
  // A special already on a pan leaves it first, so its weight counts once.
  if (PanOf(special->mParent) != nullptr) RemoveSpecial();
  specialWeight = weight;
  // The special always goes on the left pan, at the centre of its item line.
  Reparent(special, pans[0].object);
  pans[0].weight += weight;
  special->mPosition = KiteVector2(0, pans[0].itemLineY);
  special->mImage = image;
  special->SetTextureCell(0, 0);
  const float cw = image != nullptr ? static_cast<float>(image->GetCelWidth()) : 0.0f;
  const float ch = image != nullptr ? static_cast<float>(image->GetCelHeight()) : 0.0f;
  special->mQuad = MakeCenteredQuad(cw, ch);
  special->mCenter = KiteVector2(0, ch / 2.0f);
  special->SetVisibility(true);
  special->RefreshRecursive();
  return true;
}

// The old image is handed back to the caller. The result is null when the special is not on a pan.
Image* BalanceField::RemoveSpecial() {
  if (special == nullptr) return nullptr;
  BalancePan* pan = PanOf(special->mParent);
  if (pan == nullptr) return nullptr;
  special->SetVisibility(false);
  Reparent(special, &GetRoot());
  pan->weight -= specialWeight;
  Image* old = special->mImage;
  special->mImage = nullptr;
  special->RefreshRecursive();
  return old;
}

void BalanceField::ReturnWeightsHome() {
  for (BalanceWeight& w : weights) {
    // Weights not on a pan keep their position.
    BalancePan* pan = PanOf(w.object->mParent);
    if (pan == nullptr) continue;
    pan->weight -= w.weight;
    Reparent(w.object, &GetRoot());
    w.object->mPosition = KiteVector2(w.homeX, w.homeY);
    w.object->SetDirty();
    w.object->RefreshRecursive();
  }
}

// With t as the difference over kFullTiltDifference, capped at 1, the angle is
// kMaxTilt·sqrt(1−(1−t)²). So t = 0.5 gives about 0.87 of the maximum, and t ≥ 1 gives the
// maximum. A heavier left pan gives a positive angle.
float BalanceField::TiltAngle() const {
  const float difference = pans[0].weight - pans[1].weight;
  if (std::isnan(difference)) return 0;
  const float t = std::min(std::fabs(difference) / kFullTiltDifference, 1.0f);
  const float angle = kMaxTilt * std::sqrt(1.0f - (1.0f - t) * (1.0f - t));
  return difference < 0 ? -angle : angle;
}

bool BalanceField::IsBalanced() const { return std::fabs(TiltAngle()) <= 0.01f; }

bool BalanceField::IsSpecialOnLeftPan() const {
  return special != nullptr && pans[0].object != nullptr && special->mParent == pans[0].object;
}

KiteVector2 BalanceField::GetPanItemPoint(int32_t i) const {
  // The & 1 maps any index onto one of the two pans.
  const BalancePan& pan = pans[i & 1];
  if (pan.object == nullptr) return KiteVector2();
  const Matrix3& m = pan.object->mMatrix;
  // The matrix's translation column gives the pan's x, and the item line is offset by its y.
  return KiteVector2(m.m[0][2], pan.itemLineY + m.m[1][2]);
}

// This gives false when the beam already heads for this angle. A running wobble's current offset
// is folded into the beam value, so the new move starts from the angle on screen.
bool BalanceField::RetargetBeam() {
  const float a = TiltAngle();
  if (a == beamMover.value) return false;
  if (wobbleMover.is_running()) {
    wobbleMover.stop();
    beamMover.value += wobbleAmplitude * wobbleMover.value();
    wobbleMover.segment.value = 0;
    anglesDirty = true;
  }
  MoveToAtSpeed(beamMover, a, kBeamSpeed);
  return true;
}

void BalanceField::OnTimeEvent(int32_t code, ravk::time_process<float>* process) {
  using Process = ravk::time_process<float>;
  if (code == Process::EVENT_STEP) {
    if (process == &beamMover || process == &wobbleMover) anglesDirty = true;
    return;
  }
  if (code != Process::EVENT_END) return;
  if (process == &beamMover) {
    anglesDirty = true;
    // The wobble's sign follows the direction the beam was moving.
    wobbleAmplitude = beamMover.speed >= 0 ? 2.0f : -2.0f;
    if (wobbleMover.pointCount > 0) wobbleMover.start(kWobbleMs);
  } else if (process == &wobbleMover) {
    anglesDirty = true;
    ApplyBeamAngle();
    if (fieldListener != nullptr) fieldListener->OnFieldEvent(BalanceFieldListener::EVENT_SETTLED, this, nullptr);
  }
}

void BalanceField::ApplyBeamAngle() {
  if (!anglesDirty) return;
  anglesDirty = false;
  // Degrees are converted to radians. The pans take the negative angle so they hang level while
  // the beam turns.
  const float angle = (wobbleAmplitude * wobbleMover.value() + beamMover.value) * kPi / 180.0f;
  if (beam != nullptr) {
    beam->mAngle = angle;
    beam->SetDirty();
  }
  for (BalancePan& pan : pans)
    if (pan.object != nullptr) {
      pan.object->mAngle = -angle;
      pan.object->SetDirty();
    }
  if (beam != nullptr) beam->RefreshRecursive();
}

void BalanceField::UpdateF(float fraction) {
  AnimationWidget::UpdateF(fraction);
  // The frame time scaled by the fraction gives the milliseconds to advance.
  const float ms = static_cast<float>(AppFrameTime()) * fraction;
  beamMover.advance(ms);
  wobbleMover.advance(ms);
  // Movers report a step before taking it; the angle follows their values after it.
  ApplyBeamAngle();
}

BalanceWeight* BalanceField::WeightAt(const KiteVector2& point) {
  // The scene draws a parent before its children and children in their
  // order, so the last weight met in that order under the point is the one
  // on top there.
  BalanceWeight* top = nullptr;
  // The generic lambda passes itself in, so it can recurse through the tree.
  auto visit = [&](auto& self, SceneObject* object) -> void {
    for (BalanceWeight& w : weights)
      if (w.object == object && TransformQuad(w.object->mMatrix, w.object->mQuad).Contains(point)) top = &w;
    for (SceneObject* c = object->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) self(self, c);
  };
  visit(visit, &GetRoot());
  return top;
}

void BalanceField::MouseDown(int x, int y, int button, int clickCount) {
  AnimationWidget::MouseDown(x, y, button, clickCount);
  const KiteVector2 point(static_cast<float>(x), static_cast<float>(y));
  BalanceWeight* hit = WeightAt(point);
  if (hit == nullptr) return;
  dragged = hit;
  hintList.clear();
  dragOffsetX = dragOffsetY = 0;
  SceneObject* object = hit->object;
  // A weight on a pan is taken off at once: its weight leaves the total, it moves to the root
  // under the cursor with no offset, and the beam retargets.
  if (object->mParent != nullptr && StartsWith(object->mParent->mId, "pan")) {
    if (BalancePan* pan = PanOf(object->mParent)) pan->weight -= hit->weight;
    Reparent(object, &GetRoot());
    object->mPosition = point;
    object->RefreshRecursive();
    RetargetBeam();
  } else {
    // A weight off the pans keeps its grab offset, so it does not jump to the cursor.
    dragOffsetX = point.x - object->mPosition.x;
    dragOffsetY = point.y - object->mPosition.y;
  }
}

void BalanceField::MouseDrag(int x, int y) {
  AnimationWidget::MouseDrag(x, y);
  if (dragged == nullptr) return;
  SceneObject* object = dragged->object;
  const KiteVector2 old = object->mPosition;
  object->mPosition = KiteVector2(static_cast<float>(x) - dragOffsetX, static_cast<float>(y) - dragOffsetY);
  object->UpdateMatrix();
  // A move that would leave the field is undone. The offset is then reset so the weight follows
  // from where it stayed on the next move.
  if (!QuadInsideRect(bounds, TransformQuad(object->mMatrix, dragged->object->mQuad))) {
    object->mPosition = old;
    object->UpdateMatrix();
    dragOffsetX = static_cast<float>(x) - old.x;
    dragOffsetY = static_cast<float>(y) - old.y;
  }
  object->SetDirty();
  object->RefreshRecursive();
}

void BalanceField::MouseUp(int x, int y, int button, int clickCount) {
  AnimationWidget::MouseUp(x, y, button, clickCount);
  BalanceWeight* weight = dragged;
  if (weight == nullptr) return;
  const KiteVector2 point(static_cast<float>(x), static_cast<float>(y));
  BalancePan* target = nullptr;
  // Only the cursor point is tested, not the weight's outline, and the first pan that contains it
  // wins.
  for (BalancePan& pan : pans)
    if (pan.object != nullptr && TransformQuad(pan.object->mMatrix, pan.object->mQuad).Contains(point)) {
      target = &pan;
      break;
    }
  SceneObject* object = weight->object;
  if (target != nullptr) {
    Reparent(object, target->object);
    target->weight += weight->weight;
    // x is made relative to the pan's world x, so the weight sits under the cursor on the pan's
    // item line.
    object->mPosition = KiteVector2(point.x - target->object->mMatrix.m[0][2], target->itemLineY);
    object->SetDirty();
    object->RefreshRecursive();
    for (auto it = weights.begin(); it != weights.end(); ++it)
      if (&*it == weight) {
        // splice moves the node without moving its element, so the owner data pointer stays valid.
        weights.splice(weights.end(), weights, it);
        break;
      }
    RetargetBeam();
  } else {
    // A weight dropped off the pans goes home. One lifted from a pan already left that pan's total
    // in MouseDown.
    object->mPosition = KiteVector2(weight->homeX, weight->homeY);
    object->SetDirty();
    object->RefreshRecursive();
  }
  if (fieldListener != nullptr) fieldListener->OnFieldEvent(BalanceFieldListener::EVENT_DROPPED, this, weight);
  dragged = nullptr;
}

// The result is false only when a hint is already showing. Fractions are cut off: with a special
// of 12.7, a weight of 4 gives 12/4 = 3, which is odd, so it is marked; a weight of 3 gives 4, so
// it is not.
bool BalanceField::ShowHint() {
  if (!hintList.empty()) return false;
  int32_t whole = 0;
  if (!WholePart(specialWeight, &whole)) return true;
  for (BalanceWeight& w : weights) {
    int32_t each = 0;
    // A weight below one has no share of the special's weight to mark.
    if (!WholePart(w.weight, &each) || each == 0) continue;
    // INT32_MIN divided by −1 would overflow, so that pair is skipped.
    if (each == -1 && whole == INT32_MIN) continue;
    if ((whole / each) % 2 != 0) hintList.push_back(&w);
  }
  return true;
}

void BalanceField::Draw(Graphics* g) {
  AnimationWidget::Draw(g);
  if (hintList.empty() || hintImage == nullptr) return;
  const int32_t cw = hintImage->GetCelWidth(), ch = hintImage->GetCelHeight();
  for (const BalanceWeight* w : hintList) {
    const Quad q = TransformQuad(w->object->mMatrix, w->object->mQuad);
    // The hint is centred on the midpoint of corners 0 and 1, with its bottom at corner 0's y.
    const int32_t x = (Trunc(q[0].x + q[1].x) >> 1) - cw / 2;
    const int32_t y = Trunc(q[0].y) - ch;
    g->DrawImageCel(hintImage, x, y, 0);
  }
}

}  // namespace Kite
