// Plays one particle effect: its own copy of an effect description, whose
// emitters spawn particles at their rates; the particles move, turn, scale and
// recolour over their lives and are drawn centred on their places. Reports
// start, births, deaths and the end to its listener and to the pool that lent
// it. Times are milliseconds, places in the widget's coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/EffectContainer.h"
#include "ui/WidgetEx.h"
#include "util/IList.h"

namespace Kite {

class EffectManager;
class EffectWidget;

struct EffectParticle {
  EmitterDescription* emitter = nullptr;  // in the widget's own copy
  bool alive = true;
  float x = 0, y = 0;
  float speed = 0;  // along the direction; may turn negative
  float weight = 0, acceleration = 0;
  float age = 0, life = 0;
  float size = 0;
  float scaleX = 1, scaleY = 1;
  float direction = 0;  // radians; positive turns upwards on the screen
  float imageAngle = 0, imageSpin = 0, spin = 0;
  float motion = 0, motionAcceleration = 0, motionTurn = 0;
  int32_t startCell = 0;
  Color color = Color::White;
};

enum EffectEvent : int32_t {
  EffectEvent_Started = 0,
  EffectEvent_Finished = 1,
  EffectEvent_ParticleBorn = 2,  // argument: the particle
  EffectEvent_ParticleDied = 3,  // argument: the particle
};

class EffectListener {
 public:
  virtual void OnEffectEvent(EffectWidget* widget, int32_t code, void* argument) = 0;

 protected:
  ~EffectListener() = default;
};

class EffectWidget : public WidgetEx, public INTRUSIVE::ilist_node_d<0> {
 public:
  // Particles one widget keeps at most; further spawns are dropped.
  static constexpr size_t kMaxParticles = 20000;

  std::vector<EffectParticle> particles;  // in spawn order
  bool running = false;
  bool stopping = false;
  float age = 0;
  EffectListener* listener = nullptr;
  EffectManager* effectManager = nullptr;  // set for widgets of the pool
  EffectDescription description;
  void* ownerData = nullptr;  // the owner keeps what it likes here; cleared when the pool lends it again

  EffectWidget();
  ~EffectWidget() override;

  void Update() override;
  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  virtual void DrawParticle(Graphics* g, EffectParticle& particle);
  virtual void EmitParticles(float dt, EmitterDescription& emitter);
  virtual void UpdateParticle(float dt, EffectParticle& particle);
  virtual void OnStarted();
  virtual void OnParticleBorn(EffectParticle& particle);
  virtual void OnFinished();
  virtual void OnParticleDied(EffectParticle& particle);

  void Start();
  void Stop();
  void SetDescription(const EffectDescription& d) { description = d; }
  void Reset();
  bool IsRunning() const { return running; }
  size_t GetLiveParticleCount() const;
  // Advances the effect by dt milliseconds (Update uses the frame time).
  void Advance(float dt);

  // value + a random offset between 0 and range, whatever the sign of range.
  static float RandomOffset(float value, float range);
  static float RandomOffset(const EffectRange& r) { return RandomOffset(r.value, r.range); }
  static float EmissionPeriod(const EmitterDescription& emitter);

 private:
  void SpawnParticle(EmitterDescription& emitter);
  void Send(int32_t code, void* argument);
  void Compact();
};

}  // namespace Kite
