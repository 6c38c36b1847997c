/*
 * Flies pooled elements, each an image moved towards a target or along a throw, with optional
 * spin, scaling and a trailing effect. CarrierWidget owns every element in mPool and moves them
 * between the free list and the active list; an element whose listener is this widget counts as
 * active. Launch and Throw take a free element, start its position mover and attach a trail
 * effect. Advance updates the active elements each frame, and when a position mover stops,
 * OnCarrierElementEvent tells the widget's listener and then returns the element to the free list.
 * ReservePool must run before any launch, since an empty free list makes Launch and Throw return
 * null.
 */
#include "game/base/CarrierWidget.h"

#include <cmath>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/EffectManager.h"
#include "ui/FadeCurtainMenu.h"

namespace Kite {

namespace {

bool Finite(const MoverPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Every node placed in mFree or mActive here is a CarrierElement, which this cast depends on.
CarrierElement* AsElement(INTRUSIVE::ilist_node_d<0>* node) { return static_cast<CarrierElement*>(node); }

// Walks the ring from the head back to the head; the head itself is not counted.
int32_t CountList(const INTRUSIVE::ilist_node_d<0>& list) {
  int32_t n = 0;
  for (auto* node = list.next(); node != &list; node = node->next()) ++n;
  return n;
}

}  // namespace

// ---- CarrierElement

CarrierElement::CarrierElement() {
  // The element listens to its own position mover, which is how on_event learns that a flight
  // started, stepped or ended.
  position.set_listener(this);
  scale.value = 1.0f;
}

CarrierElement::~CarrierElement() = default;

void CarrierElement::ResetMotion() {
  position.flags = 0;
  position.elapsed = 0;
  position.duration = 0;  // a flight that cannot start never inherits the last one's time
  rotation.flags = 0;
  rotation.reset();
  scale.flags = 0;
  scale.reset();
  scale.value = 1.0f;
  effect = nullptr;
}

bool CarrierElement::StartFlight(const MoverPoint& start, const MoverPoint& target, float speed, float acceleration) {
  ResetMotion();
  position.SetPosition(start.x, start.y);
  position.start = start;
  position.target = target;
  // Position and target are set before the checks, so a refused flight still leaves the element at
  // start.
  if (!Finite(start) || !Finite(target) || !std::isfinite(speed) || !std::isfinite(acceleration)) return false;
  // No way to cover the distance: the mover would take forever.
  if (speed == 0 && acceleration == 0) return false;
  // Nothing to cover: the mover arrives at once and no flight starts.
  position.MoveToWithSpeed(target.x, target.y, speed, acceleration);
  return position.is_running();
}

bool CarrierElement::StartThrow(const MoverPoint& start, const MoverPoint& velocity, const MoverPoint& acceleration,
                                float duration) {
  ResetMotion();
  position.SetPosition(start.x, start.y);
  position.start = start;
  position.velocity = velocity;
  position.acceleration = acceleration;
  // This is where constant acceleration puts it after duration, start + v·t + a·t²/2; for example,
  // start 0, v 0.1, a 0.001, t 100 gives 0 + 10 + 5 = 15.
  position.target = {start.x + velocity.x * duration + acceleration.x * duration * duration / 2,
                     start.y + velocity.y * duration + acceleration.y * duration * duration / 2};
  // The target is computed first, so a non-finite velocity or acceleration shows up here as a
  // non-finite target.
  if (!Finite(start) || !Finite(position.target) || !std::isfinite(duration) || duration <= 0) return false;
  return position.ravk::time_process<float>::start(duration);
}

void CarrierElement::StartSpin(float speed) {
  if (!position.is_running()) return;
  // The spin lasts exactly as long as the flight; for example, speed 0.01 over a duration of 500
  // adds 5 radians.
  rotation.move_to(rotation.value + speed * position.duration, position.duration);
}

void CarrierElement::StartScale(float from, float to) {
  scale.value = from;
  // With no running flight the scale simply jumps to from and stays there.
  if (position.is_running()) scale.move_to(to, position.duration);
}

void CarrierElement::AttachEffect(EffectWidget* newEffect) {
  effect = newEffect;
  if (effect == nullptr) return;
  // The trail is placed at the element's current point before it starts, and Update keeps it there
  // afterwards.
  effect->description.x = position.position.x;
  effect->description.y = position.position.y;
  effect->Start();
}

void CarrierElement::Update(float dt) {
  position.advance(dt);
  rotation.advance(dt);
  scale.advance(dt);
  if (effect != nullptr) {
    effect->description.x = position.position.x;
    effect->description.y = position.position.y;
  }
}

void CarrierElement::Draw(Graphics* g) {
  if (image == nullptr) return;
  Matrix3 m;
  m.RotateRad(rotation.value);
  m.Scale(scale.value, scale.value);
  m.Translate(position.position.x, position.position.y);
  g->DrawImageMatrix(image, m, image->GetCelRect(0, 0), -0.5f, -0.5f);
}

void CarrierElement::on_event(int32_t code, ravk::time_process<float>* process) {
  // Only events of the position mover are forwarded; rotation and scale end without any event.
  if (process != &position || listener == nullptr) return;
  switch (code) {
    case ravk::time_process<float>::EVENT_START: listener->OnCarrierElementEvent(CARRIER_EVENT_STARTED, this); break;
    case ravk::time_process<float>::EVENT_STEP: listener->OnCarrierElementEvent(CARRIER_EVENT_STEP, this); break;
    case ravk::time_process<float>::EVENT_STOP: listener->OnCarrierElementEvent(CARRIER_EVENT_FINISHED, this); break;
    default: break;
  }
}

// ---- CarrierWidget

CarrierWidget::CarrierWidget() {
  hasTransparentParts = true;
  clips = false;
}

CarrierWidget::~CarrierWidget() {
  // Trails are detached first, so no effect keeps a pointer to an element, and then each element
  // is unlinked from its list before the pool destroys it.
  for (auto& e : mPool) DetachEffect(e.get());
  for (auto& e : mPool) e->unlink();
  mPool.clear();
}

void CarrierWidget::ReservePool(int32_t n) {
  // The pool only grows: an n smaller than the pool size changes nothing.
  while (static_cast<int32_t>(mPool.size()) < n) {
    mPool.push_back(std::make_unique<CarrierElement>());
    mFree.push_back(mPool.back().get());
  }
}

int32_t CarrierWidget::GetActiveCount() const { return CountList(mActive); }
int32_t CarrierWidget::GetFreeCount() const { return CountList(mFree); }

// effectName is not used here, because Launch and Throw attach the trail only after the motion has
// started.
CarrierElement* CarrierWidget::TakeFree(const std::string& /*effectName*/) {
  if (mFree.empty()) return nullptr;
  CarrierElement* e = AsElement(mFree.next());
  mActive.push_front(e);
  // Setting listener to this marks the element as active, which Release checks.
  e->listener = this;
  e->image = defaultImage;
  return e;
}

CarrierElement* CarrierWidget::Launch(const std::string& effectName, const MoverPoint& start,
                                      const MoverPoint& target, float speed, float acceleration) {
  CarrierElement* e = TakeFree(effectName);
  if (e == nullptr) return nullptr;
  // A refused start puts the element back at the front of the free list with no listener or image,
  // so it is the next one taken.
  if (!e->StartFlight(start, target, speed, acceleration)) {
    e->listener = nullptr;
    e->image = nullptr;
    mFree.push_front(e);
    return nullptr;
  }
  if (!effectName.empty()) {
    if (EffectManager* pool = EffectManager::instance()) {
      EffectWidget* trail = pool->AcquireEffect(effectName, this);
      if (trail != nullptr) {
        trail->listener = this;
        // ownerData points back at the element, so OnEffectEvent can unhook the trail from it.
        trail->ownerData = e;
      }
      // Called even with a null trail, which only clears the element's effect.
      e->AttachEffect(trail);
    }
  }
  return e;
}

CarrierElement* CarrierWidget::Launch(const std::string& effectName, float startX, float startY, float targetX,
                                      float targetY, float speed, float acceleration) {
  return Launch(effectName, MoverPoint{startX, startY}, MoverPoint{targetX, targetY}, speed, acceleration);
}

CarrierElement* CarrierWidget::Launch(const std::string& effectName, int32_t startX, int32_t startY,
                                      int32_t targetX, int32_t targetY, float speed, float acceleration) {
  return Launch(effectName, MoverPoint{static_cast<float>(startX), static_cast<float>(startY)},
                MoverPoint{static_cast<float>(targetX), static_cast<float>(targetY)}, speed, acceleration);
}

CarrierElement* CarrierWidget::Throw(const std::string& effectName, const MoverPoint& start,
                                     const MoverPoint& velocity, const MoverPoint& acceleration, float duration) {
  CarrierElement* e = TakeFree(effectName);
  if (e == nullptr) return nullptr;
  if (!e->StartThrow(start, velocity, acceleration, duration)) {
    e->listener = nullptr;
    e->image = nullptr;
    mFree.push_front(e);
    return nullptr;
  }
  if (!effectName.empty()) {
    if (EffectManager* pool = EffectManager::instance()) {
      EffectWidget* trail = pool->AcquireEffect(effectName, this);
      if (trail != nullptr) {
        trail->listener = this;
        trail->ownerData = e;
      }
      e->AttachEffect(trail);
    }
  }
  return e;
}

// The element drops the trail and the trail forgets the element before it is stopped, so nothing
// can reach this element from the trail while it is stopped and released.
void CarrierWidget::DetachEffect(CarrierElement* element) {
  EffectWidget* trail = element->effect;
  if (trail == nullptr) return;
  element->effect = nullptr;
  trail->listener = nullptr;
  trail->ownerData = nullptr;
  trail->Stop();
  if (trail->effectManager != nullptr) {
    trail->effectManager->ReleaseEffect(trail);
  } else {
    // The pool is gone and left its widgets to their owners.
    if (trail->parent != nullptr) trail->parent->RemoveWidget(trail);
    delete trail;
  }
}

void CarrierWidget::Release(CarrierElement* element) {
  // An element without this listener is already free, so releasing it twice does nothing.
  if (element->listener != this) return;  // already free
  DetachEffect(element);
  element->unlink();
  element->image = nullptr;
  element->listener = nullptr;
  mFree.push_front(element);
}

void CarrierWidget::ReleaseAll() {
  while (!mActive.empty()) {
    CarrierElement* e = AsElement(mActive.next());
    e->position.flags = 0;  // stopped without a word: nothing arrives
    Release(e);
  }
  // The counter lets Advance notice that a listener emptied the active list during an update.
  ++mReleaseAllCount;
  Invalidate();
}

void CarrierWidget::Advance(float dt) {
  const uint32_t releases = mReleaseAllCount;
  for (auto* node = mActive.next(); node != &mActive;) {
    auto* next = node->next();  // the element may leave the list while it advances
    AsElement(node)->Update(dt);
    if (mReleaseAllCount != releases) break;  // a listener emptied the list meanwhile
    node = next;
  }
  Invalidate();
}

void CarrierWidget::UpdateF(float fraction) {
  WidgetEx::UpdateF(fraction);
  // The step is the frame time scaled by fraction.
  Advance(static_cast<float>(AppFrameTime()) * fraction);
}

void CarrierWidget::Draw(Graphics* g) {
  for (auto* node = mActive.next(); node != &mActive; node = node->next()) AsElement(node)->Draw(g);
}

void CarrierWidget::OnCarrierElementEvent(int32_t event, CarrierElement* element) {
  if (listener != nullptr) listener->OnCarrierEvent(event, this, element);
  // The listener is told before the element is released, so during the callback the element still
  // has its image and position, which BalanceGame reads on arrival.
  if (event == CARRIER_EVENT_FINISHED) Release(element);
}

void CarrierWidget::OnEffectEvent(EffectWidget* widget, int32_t code, void* /*argument*/) {
  if (code != EffectEvent_Finished) return;
  // A trail that ended by itself is taken back by the pool right after this:
  // the element must not keep moving it.
  auto* element = static_cast<CarrierElement*>(widget->ownerData);
  // effect is cleared only if the element still carries this very trail, so a reused element's new
  // trail is left alone.
  if (element != nullptr && element->effect == widget) element->effect = nullptr;
  widget->listener = nullptr;
  widget->ownerData = nullptr;
}

}  // namespace Kite
