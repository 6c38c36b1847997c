// The balance field: a pair of scales drawn as an animated scene. The scene
// holds the beam ("beam") with its two pans ("pan0", "pan1") among its
// children, the known weights ("weight...", direct children of the root,
// each with a custom "weight" property) and the object to weigh
// ("special"). The player drags weights onto the pans and back; the beam
// turns towards the angle the difference of the pans' totals gives, swings
// past it and settles, and the field tells its listener when it has settled.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "graphics/Rect.h"
#include "scene/AnimationWidget.h"
#include "util/Movers.h"

namespace Kite {

class BalanceField;
class Image;
class ScenePolygon;
class SceneSprite;

struct BalancePan {
  ScenePolygon* object = nullptr;
  float weight = 0;      // total on the pan
  float itemLineY = 0;   // the pan's local y that items stand on
};

struct BalanceWeight {
  ScenePolygon* object = nullptr;
  float weight = 0;
  float homeX = 0, homeY = 0;
};

class BalanceFieldListener {
 public:
  enum : int32_t { EVENT_SETTLED = 0, EVENT_DROPPED = 1 };
  virtual void OnFieldEvent(int32_t event, BalanceField* field, BalanceWeight* weight) = 0;

 protected:
  ~BalanceFieldListener() = default;
};

// Moves the mover to the target at the given speed (units per millisecond);
// no move when there is no way to go.
void MoveToAtSpeed(ravk::mover1d& mover, float target, float speed);

class BalanceField : public AnimationWidget, public ravk::time_process_listener<float> {
 public:
  static constexpr float kBeamSpeed = 0.05f;      // degrees per millisecond
  static constexpr float kWobbleMs = 1000.0f;
  static constexpr float kMaxTilt = 30.0f;        // degrees
  static constexpr float kFullTiltDifference = 256.0f;

  BalanceField();
  ~BalanceField() override;

  void OnLoaded() override;
  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void MouseDown(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseUp(int x, int y, int button, int clickCount) override;
  void on_event(int32_t code, ravk::time_process<float>* process) override { OnTimeEvent(code, process); }
  void OnTimeEvent(int32_t code, ravk::time_process<float>* process);

  // Finds the beam, pans, weights and special in the scene loaded last.
  void BindScene();
  void Reset();
  bool PlaceSpecial(Image* image, float weight);
  Image* RemoveSpecial();
  void ReturnWeightsHome();
  bool RetargetBeam();
  float TiltAngle() const;
  bool IsBalanced() const;
  bool IsSpecialOnLeftPan() const;
  KiteVector2 GetPanItemPoint(int32_t pan) const;
  bool ShowHint();

  void SetListener(BalanceFieldListener* l) { fieldListener = l; }
  const BalancePan& GetPan(int32_t i) const { return pans[i & 1]; }
  std::list<BalanceWeight>& GetWeights() { return weights; }
  const std::vector<BalanceWeight*>& GetHintList() const { return hintList; }
  BalanceWeight* GetDragged() const { return dragged; }
  SceneObject* GetBeam() const { return beam; }
  SceneSprite* GetSpecial() const { return special; }
  float GetSpecialWeight() const { return specialWeight; }
  const Rect& GetBounds() const { return bounds; }
  float GetBeamValue() const { return beamMover.value; }
  bool IsBeamMoving() const { return beamMover.is_running(); }
  bool IsWobbling() const { return wobbleMover.is_running(); }

  BalanceFieldListener* fieldListener = nullptr;
  Image* hintImage = nullptr;  // "IMAGE_BALANCE_HINT"

 private:
  // Moves an object under another parent, last among its children.
  void Reparent(SceneObject* object, SceneObject* parent);
  BalancePan* PanOf(const SceneObject* object);
  // The weight drawn uppermost under a point (weights put on one spot of a
  // pan cover those put there before), null when none is there.
  BalanceWeight* WeightAt(const KiteVector2& point);
  void ApplyBeamAngle();

  SceneObject* beam = nullptr;
  SceneSprite* special = nullptr;
  BalancePan pans[2];
  std::list<BalanceWeight> weights;
  ravk::mover1d beamMover;
  ravk::path_mover1d wobbleMover;
  float wobbleAmplitude = 0;
  bool anglesDirty = false;
  float specialWeight = 0;
  std::vector<BalanceWeight*> hintList;
  BalanceWeight* dragged = nullptr;
  float dragOffsetX = 0, dragOffsetY = 0;
  Rect bounds;
};

}  // namespace Kite
