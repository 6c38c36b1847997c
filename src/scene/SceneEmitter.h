// Scene kind "emitter": while its emission runs it emits one particle per
// period from a point, a circle or a quadrangle; each particle moves, turns,
// scales, fades and steps through image cells over its life, then goes back
// to a free list shared by every emitter. Keys start, stop, pause and resume
// the emission.
#pragma once

#include <string>

#include "scene/SceneObject.h"
#include "util/IList.h"
#include "util/TimeProcess.h"

namespace Kite {

class Image;
class SceneEmitter;

class SceneEmitterParticle : public ravk::time_process_listener<float>, public INTRUSIVE::ilist_node_d<0> {
 public:
  SceneEmitter* owner = nullptr;
  KiteVector2 startPosition, position, startVelocity, velocity, acceleration;
  Matrix3 matrix;
  ravk::time_process<float> life;  // age = elapsed, life = duration
  float scale = 1, scaleBegin = 1, scaleEnd = 1;
  float angle = 0, angleBegin = 0, angleEnd = 0;
  Color color = Color::White, colorBegin = Color::White, colorEnd = Color::White;
  int32_t frame = 0, frameBegin = 0, frameEnd = 0;

  SceneEmitterParticle() = default;
  SceneEmitterParticle(const SceneEmitterParticle&) = delete;
  SceneEmitterParticle& operator=(const SceneEmitterParticle&) = delete;
  virtual ~SceneEmitterParticle() = default;

  void Reset();
  void Start(float lifeTime);
  void Update(float dt) { life.advance(dt); }
  void Draw(Graphics* g, Image* image);
  void OnUpdate();
  void on_event(int32_t code, ravk::time_process<float>* process) override;
};

class SceneEmitter : public SceneObject, public ravk::time_process_listener<float> {
 public:
  // Live particles one emitter keeps at most; further emissions are dropped.
  static constexpr int32_t kMaxParticles = 20000;
  // Live particles all emitters together keep at most, so that a scene of
  // many emitters stays bounded as one emitter is.
  static constexpr int32_t kMaxSceneParticles = 20000;

  std::string mTextureName;
  Image* mImage = nullptr;
  float mPeriod = 0.1f;
  float mLifeTime = 1.0f, mLifeTimeDelta = 0;
  float mSpread = 0;
  float mVelocity = 0, mVelocityDelta = 0;
  float mAcc = 0, mAccDelta = 0;
  float mScaleBegin = 1, mScaleEnd = 1;
  float mAngleBegin = 0, mAngleEnd = 0;
  Color mColorBegin = Color::White, mColorEnd = Color::White;
  int32_t mFrameBegin = 0, mFrameEnd = 0;
  int32_t mAreaType = 0;  // 0 point, 1 circle, 2 quadrangle
  float mAreaRadius = 16;
  Quad mAreaQuad;
  bool mOrient = true;
  int32_t mCommand = 0;
  ravk::time_process<float> mTimer;
  Matrix3 mSpawnMatrix;
  INTRUSIVE::ilist_node_d<0> mParticles;  // list head, in emission order
  int32_t mParticleCount = 0;

  SceneEmitter();
  ~SceneEmitter() override;

  void OnPlayerEvent(SceneObjectPlayer* player, int32_t code) override;
  SceneObjectKey* CreateKey() override { return new SceneEmitterKey(); }
  void ApplyKey(const SceneObjectKey* key) override;
  SceneObjectKey* StoreKey(SceneObjectKey* key) const override;
  void Reset() override;
  bool SetProperty(const std::string& name, const std::string& value) override;
  void ResolveResources() override;
  void Update(float dt) override;
  void ComputeLocalMatrix() override;
  void Draw(Graphics* g) override;
  void on_event(int32_t code, ravk::time_process<float>* process) override;

  void StartEmission();
  void StopEmission();
  void SetTexture(const std::string& name);
  void EmitParticle();
  KiteVector2 GetSpawnPoint();
  SceneEmitterParticle* NewParticle();
  void RecycleParticle(SceneEmitterParticle* particle);
  void RecycleAllParticles();
  SceneEmitterParticle* GetFirstParticle() const;
  SceneEmitterParticle* GetNextParticle(const SceneEmitterParticle* particle) const;

  // Deletes every idle particle of the shared free list.
  static void FreeParticlePool();
  static int32_t GetFreeParticleCount();
  static int32_t GetLiveParticleCount();

 private:
  void SetDefaults();
  bool mStoppingEmission = false;
};

}  // namespace Kite
