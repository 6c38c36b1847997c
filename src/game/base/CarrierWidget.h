// The widget that flies collected things from where they were won to where
// they are counted: a pool of elements, each moved along an aimed or a thrown
// path, turned, scaled, drawn centred on its position and optionally trailed
// by a particle effect from the effect pool. One listener hears every
// flight start, step and end; a finished element goes back to the pool.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "scene/EffectWidget.h"
#include "ui/WidgetEx.h"
#include "util/IList.h"
#include "util/Movers.h"

namespace Kite {

class CarrierElement;
class CarrierWidget;
class Graphics;
class Image;

enum CarrierEvent : int32_t {
  CARRIER_EVENT_STARTED = 0,
  CARRIER_EVENT_STEP = 1,
  CARRIER_EVENT_FINISHED = 2,
};

class CarrierElementListener {
 public:
  virtual void OnCarrierElementEvent(int32_t event, CarrierElement* element) = 0;

 protected:
  ~CarrierElementListener() = default;
};

class CarrierListener {
 public:
  // Told while the element is still among the carrier's active flights.
  virtual void OnCarrierEvent(int32_t event, CarrierWidget* carrier, CarrierElement* element) = 0;

 protected:
  ~CarrierListener() = default;
};

class CarrierElement : public ravk::time_process_listener<float>, public INTRUSIVE::ilist_node_d<0> {
 public:
  CarrierElement();
  void on_event(int32_t code, ravk::time_process<float>* process) override;
  virtual ~CarrierElement();

  // Aimed: from start toward target with a start speed and an acceleration
  // along the line (pixels per ms, per ms squared). False when the flight
  // cannot start (no distance to cover, or an unreachable target).
  bool StartFlight(const MoverPoint& start, const MoverPoint& target, float speed, float acceleration);
  // Thrown: start + velocity t + acceleration t^2 / 2 for duration ms.
  bool StartThrow(const MoverPoint& start, const MoverPoint& velocity, const MoverPoint& acceleration,
                  float duration);
  // Turns from the current angle at speed radians per ms for the flight.
  void StartSpin(float speed);
  // Scales from `from` to `to` over the flight.
  void StartScale(float from, float to);
  // Follows the element; started at its position. Null detaches nothing.
  void AttachEffect(EffectWidget* newEffect);
  MoverPoint GetPosition() const { return position.position; }
  float GetAngle() const { return rotation.value; }
  float GetScale() const { return scale.value; }
  bool IsFlying() const { return position.is_running(); }

  void Update(float dt);
  void Draw(Graphics* g);

  RapidMover2d position;
  ravk::mover1d rotation;
  ravk::mover1d scale;
  int32_t payloadKey = 0;
  int32_t payloadAmount = 0;
  void* payloadRecord = nullptr;  // a launcher's own record, when it passes one
  Image* image = nullptr;         // not owned; null draws nothing
  CarrierElementListener* listener = nullptr;
  EffectWidget* effect = nullptr;  // lent by the effect pool

 private:
  void ResetMotion();
};

class CarrierWidget : public WidgetEx, public CarrierElementListener, public EffectListener {
 public:

  CarrierWidget();
  // Gives the trailing effects back to the effect pool, then frees the pool.
  ~CarrierWidget() override;

  // Creates elements until the pool holds n.
  void ReservePool(int32_t n);
  // Starts an aimed flight on a free element; null when none is free or the
  // flight cannot start (then nothing is heard of it).
  CarrierElement* Launch(const std::string& effectName, float startX, float startY, float targetX, float targetY,
                         float speed, float acceleration);
  CarrierElement* Launch(const std::string& effectName, const MoverPoint& start, const MoverPoint& target,
                         float speed, float acceleration);
  CarrierElement* Launch(const std::string& effectName, int32_t startX, int32_t startY, int32_t targetX,
                         int32_t targetY, float speed, float acceleration);
  CarrierElement* Throw(const std::string& effectName, const MoverPoint& start, const MoverPoint& velocity,
                        const MoverPoint& acceleration, float duration);
  // Ends every flight at once without telling the listener (nothing it
  // carries is delivered) and gives its effect back to the pool.
  void ReleaseAll();

  int32_t GetPoolSize() const { return static_cast<int32_t>(mPool.size()); }
  int32_t GetActiveCount() const;
  int32_t GetFreeCount() const;
  bool HasActive() const { return !mActive.empty(); }
  // The active flights, newest first.
  template <class Fn>
  void ForEachActive(Fn fn) {
    for (auto* n = mActive.next(); n != &mActive; n = n->next()) fn(static_cast<CarrierElement*>(n));
  }

  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  // Advances every flight by dt ms (the fractional update passes a frame's share).
  void Advance(float dt);

  void OnCarrierElementEvent(int32_t event, CarrierElement* element) override;
  void OnEffectEvent(EffectWidget* widget, int32_t code, void* argument) override;

  CarrierListener* listener = nullptr;
  Image* defaultImage = nullptr;  // not owned; every new flight takes it

 private:
  CarrierElement* TakeFree(const std::string& effectName);
  void Release(CarrierElement* element);
  void DetachEffect(CarrierElement* element);

  INTRUSIVE::ilist_node_d<0> mActive;  // newest first
  INTRUSIVE::ilist_node_d<0> mFree;
  std::vector<std::unique_ptr<CarrierElement>> mPool;
  uint32_t mReleaseAllCount = 0;  // tells a running update that every flight was released
};

}  // namespace Kite
