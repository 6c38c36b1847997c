/*
 * Runs an emitter's period timer and its particles. Each timer start emits one particle. Each
 * timer stop catches up on missed periods and chains the next period, unless a stop or pause
 * command or StopEmission is in effect. Particles come from a free list shared by the whole
 * process or are newly allocated, are linked into mParticles and counted per emitter and globally,
 * step through their own life timers, and return to the free list when their life ends.
 */
#include "scene/SceneEmitter.h"

#include <algorithm>
#include <cmath>

#include "util/Random.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "scene/SceneMath.h"
#include "ui/ResourceLookup.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// The idle particles of every emitter of every scene (main thread only).
struct FreeParticles {
  // Sentinel of a circular intrusive list; head.next() is the first idle particle while the list
  // is not empty.
  INTRUSIVE::ilist_node_d<0> head;
  int32_t count = 0;
  // Runs at static destruction and deletes whatever particles are still idle.
  ~FreeParticles() { Free(); }
  void Free() {
    while (!head.empty()) {
      auto* p = static_cast<SceneEmitterParticle*>(head.next());
      p->unlink();
      delete p;
    }
    count = 0;
  }
};

// A function-local static, so the list is built on first use.
FreeParticles& Pool() {
  static FreeParticles pool;
  return pool;
}

// Live particles of every emitter of every scene (main thread only).
int32_t gLiveParticles = 0;

// A linear step between two channels, truncated: from 0 to 255 at f = 0.5 gives 127.
int32_t LerpChannel(int32_t a, int32_t b, float f) {
  if (a == b) return a;  // what the sum below gives for any f, without it
  return TruncToInt(static_cast<double>(a) + TruncToInt((static_cast<double>(b) - a) * f));
}

// Scales a channel by a tint channel out of 255 using integer division: 200 tinted by 128 gives
// 25600 / 255 = 100.
int32_t Tint(int32_t channel, int32_t by) {
  if (by == 255) return channel;  // the untinted channel, as below
  return TruncToInt(static_cast<double>(static_cast<int64_t>(channel) * by / 255));
}

// Only the two upper rows are checked; OnUpdate always writes 0, 0, 1 into the third.
bool IsFinite(const Matrix3& m) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(m.m[r][c])) return false;
  return true;
}

}  // namespace

// SceneEmitterParticle

void SceneEmitterParticle::Reset() {
  // Returns every field to its construction value, so a particle taken from the free list starts
  // like a new one. Its life timer reports to nobody until Start sets the listener again.
  owner = nullptr;
  startPosition = position = startVelocity = velocity = acceleration = KiteVector2();
  matrix.LoadIdentity();
  life.flags = 0;
  life.elapsed = 0;
  life.duration = 0;
  life.listener = nullptr;
  scale = scaleBegin = scaleEnd = 1;
  angle = angleBegin = angleEnd = 0;
  color = colorBegin = colorEnd = Color::White;
  frame = frameBegin = frameEnd = 0;
}

// Captures the spawn position and velocity as the base that OnUpdate builds on. A lifeTime of zero
// or less keeps the old duration, which Reset leaves at 0. Such a particle, or one whose timer
// does not start, is recycled at once and never drawn.
void SceneEmitterParticle::Start(float lifeTime) {
  startPosition = position;
  startVelocity = velocity;
  life.set_listener(this);
  if (lifeTime > 0) life.duration = lifeTime;
  if (!(life.duration > 0) || !life.start(life.duration)) {
    if (owner != nullptr) owner->RecycleParticle(this);
  }
}

// Each step of the life timer recomputes the particle; the timer's stop hands the particle back to
// its owner for recycling.
void SceneEmitterParticle::on_event(int32_t code, ravk::time_process<float>* process) {
  if (process != &life) return;
  if (code == ravk::time_process<float>::EVENT_STEP) {
    OnUpdate();
  } else if (code == ravk::time_process<float>::EVENT_STOP && owner != nullptr) {
    owner->RecycleParticle(this);
  }
}

void SceneEmitterParticle::OnUpdate() {
  // f is the fraction of life used, held at 1 at the end. An age of 0.25 in a life of 1.0 gives
  // 0.25, and a duration of 0 gives 1.
  const float age = life.elapsed;
  float f = life.duration > 0 ? age / life.duration : 1.0f;
  if (f > 1.0f) f = 1.0f;
  position = startPosition + velocity * age;
  velocity = startVelocity + acceleration * age;
  scale = scaleBegin + f * (scaleEnd - scaleBegin);
  angle = angleBegin + f * (angleEnd - angleBegin);
  // Frames step like the colour channels: begin 0 and end 4 at f = 0.5 give frame 2. Equal ends
  // skip the arithmetic.
  frame = frameBegin == frameEnd
              ? frameBegin
              : TruncToInt(static_cast<double>(frameBegin) + TruncToInt(f * (static_cast<double>(frameEnd) - frameBegin)));
  color = Color(LerpChannel(colorBegin.red, colorEnd.red, f), LerpChannel(colorBegin.green, colorEnd.green, f),
                LerpChannel(colorBegin.blue, colorEnd.blue, f), LerpChannel(colorBegin.alpha, colorEnd.alpha, f));
  // The emitter's effective colour tints red, green and blue only; alpha comes from the particle's
  // own fade alone.
  if (owner != nullptr) {
    const Color& tint = owner->mEffectiveColor;
    color.red = Tint(color.red, tint.red);
    color.green = Tint(color.green, tint.green);
    color.blue = Tint(color.blue, tint.blue);
  }
  // Rotation by the angle, scaling by the scale, translation by the position,
  // written out: the rows of the rotation are (cos a, sin a) and (-sin a, cos a).
  const float c = std::cos(angle) * scale, s = std::sin(angle) * scale;
  matrix.m[0][0] = c;
  matrix.m[0][1] = s;
  matrix.m[0][2] = position.x;
  matrix.m[1][0] = -s;
  matrix.m[1][1] = c;
  matrix.m[1][2] = position.y;
  matrix.m[2][0] = matrix.m[2][1] = 0;
  matrix.m[2][2] = 1;
  // Particle positions are in the parent's space (see ComputeLocalMatrix), so the parent's full
  // matrix completes the transform.
  if (owner != nullptr && owner->mParent != nullptr) matrix = owner->mParent->mMatrix * matrix;
}

void SceneEmitterParticle::Draw(Graphics* g, Image* image) {
  if (color.alpha <= 0 || !IsFinite(matrix)) return;  // nothing to see
  Color saved = g->GetColor();
  g->SetColor(ClampedColor(color));
  // The cell count comes from the image grid, at least 1 each way and held in 64 bits so the
  // product cannot overflow. Frames outside the range wrap, so frame -1 of 4 cells shows cell 3.
  int64_t cels = static_cast<int64_t>(std::max(1, image->mNumCols)) * std::max(1, image->mNumRows);
  // Most particles show a cel in range (or the only one): no division then.
  int cel = frame >= 0 && frame < cels ? frame : static_cast<int>(((frame % cels) + cels) % cels);
  // Colourise mode makes the image take the colour set above. Both the mode and the colour are
  // restored afterwards so the next draw is unaffected.
  g->SetColorizeImages(true);
  g->DrawImageMatrix(image, matrix, image->GetCelRect(cel), -0.5f, -0.5f);
  g->SetColorizeImages(false);
  g->SetColor(saved);
}

// SceneEmitter

SceneEmitter::SceneEmitter() {
  // Binds the player and the timer so that events from both reach this emitter.
  mPlayer.Bind(this);
  mTimer.set_listener(this);
  SetDefaults();
}

SceneEmitter::~SceneEmitter() {
  // Idle particles go to the shared list instead of being deleted. Their owner and listener are
  // cleared so that nothing reports back to this emitter.
  RecycleAllParticles();
  mTimer.set_listener(nullptr);
}

// These values match the member initialisers, so Reset returns the emitter to its constructed
// settings.
void SceneEmitter::SetDefaults() {
  mImage = nullptr;
  mTextureName.clear();
  mPeriod = 0.1f;
  mLifeTime = 1.0f;
  mLifeTimeDelta = 0;
  mSpread = 0;
  mVelocity = mVelocityDelta = 0;
  mAcc = mAccDelta = 0;
  mScaleBegin = mScaleEnd = 1;
  mAngleBegin = mAngleEnd = 0;
  mColorBegin = mColorEnd = Color::White;
  mFrameBegin = mFrameEnd = 0;
  mAreaType = 0;
  mAreaRadius = 16;
  mAreaQuad = Quad(Rect(-16, -16, 32, 32));
  mOrient = true;
  mCommand = 0;
}

void SceneEmitter::Reset() {
  SceneObject::Reset();
  // Writing the timer's fields directly ends emission without a stop event. Live particles stay
  // linked and keep their owner.
  mTimer.flags = 0;
  mTimer.elapsed = 0;
  SetDefaults();
}

bool SceneEmitter::SetProperty(const std::string& name, const std::string& value) {
  struct FloatProperty {
    const char* name;
    float SceneEmitter::*field;
  };
  // Float properties map to members through pointers to members, so a new float property takes one
  // table row.
  static const FloatProperty floats[] = {
      {"period", &SceneEmitter::mPeriod},           {"life_time", &SceneEmitter::mLifeTime},
      {"life_time_delta", &SceneEmitter::mLifeTimeDelta}, {"spread", &SceneEmitter::mSpread},
      {"velocity", &SceneEmitter::mVelocity},       {"velocity_delta", &SceneEmitter::mVelocityDelta},
      {"acc", &SceneEmitter::mAcc},                 {"acc_delta", &SceneEmitter::mAccDelta},
      {"scale_begin", &SceneEmitter::mScaleBegin},  {"scale_end", &SceneEmitter::mScaleEnd},
      {"angle_begin", &SceneEmitter::mAngleBegin},  {"angle_end", &SceneEmitter::mAngleEnd},
      {"area_radius", &SceneEmitter::mAreaRadius},
  };
  for (const FloatProperty& p : floats) {
    if (name == p.name) {
      // A name found in the table is accepted even if ParseFloat fails.
      ParseFloat(value, &(this->*p.field));
      return true;
    }
  }
  int32_t n = 0;
  if (name == "texture") {
    SetTexture(value);
  } else if (name == "color_begin") {
    ParseHexColor(value, mColorBegin);
  } else if (name == "color_end") {
    ParseHexColor(value, mColorEnd);
  } else if (name == "frame_begin") {
    StringToInt(value, &mFrameBegin);
  } else if (name == "frame_end") {
    StringToInt(value, &mFrameEnd);
  } else if (name == "area_type") {
    StringToInt(value, &mAreaType);
  } else if (name == "area_quad") {
    // The corners are given with "; " as the separator.
    ParseQuad(value, "; ", mAreaQuad.corners);
  } else if (name == "orient") {
    // orient changes only when the value parses as an integer.
    if (StringToInt(value, &n)) mOrient = n != 0;
  } else {
    // Unknown names go to SceneObject, which stores them as custom properties and returns false.
    return SceneObject::SetProperty(name, value);
  }
  return true;
}

void SceneEmitter::SetTexture(const std::string& name) {
  mTextureName = name;
  mImage = LookupImage(name);
}

void SceneEmitter::ResolveResources() {
  // Looks the image up again only when none was found before, so a texture named before its image
  // exists can still be resolved later.
  if (mImage == nullptr) mImage = LookupImage(mTextureName);
  SceneObject::ResolveResources();
}

void SceneEmitter::ApplyKey(const SceneObjectKey* key) {
  SceneObject::ApplyKey(key);
  // The key's command is only recorded here; it is acted on when the player reports that the key
  // was reached.
  if (auto* k = dynamic_cast<const SceneEmitterKey*>(key)) mCommand = k->command;
}

SceneObjectKey* SceneEmitter::StoreKey(SceneObjectKey* key) const {
  SceneObject::StoreKey(key);
  if (auto* k = dynamic_cast<SceneEmitterKey*>(key)) k->command = mCommand;
  return key;
}

void SceneEmitter::OnPlayerEvent(SceneObjectPlayer* player, int32_t code) {
  SceneObject::OnPlayerEvent(player, code);
  if (player != &mPlayer) return;
  // Commands: 1 starts emission, 2 stops it, 3 pauses the timer, 4 resumes it. End, Paused and
  // Resumed also record 2, 3 and 4, which on_event reads to decide whether to chain the next
  // period.
  switch (code) {
    case SceneEvent_End:
      // Recording 2 keeps the timer's stop event from starting another period.
      mCommand = 2;
      StopEmission();
      break;
    case SceneEvent_KeyReached:
      if (mCommand == 1) {
        StartEmission();
      } else if (mCommand == 2) {
        StopEmission();
      } else if (mCommand == 3) {
        mTimer.pause();
      } else if (mCommand == 4) {
        mTimer.resume();
      }
      break;
    case SceneEvent_Paused:
      mCommand = 3;
      // Guarded so that a timer that never started is not paused.
      if (mTimer.is_running()) mTimer.pause();
      break;
    case SceneEvent_Resumed:
      mCommand = 4;
      // Resumes only a timer that is both running and paused.
      if (mTimer.is_running() && mTimer.is_paused()) mTimer.resume();
      break;
    default:
      break;
  }
}

void SceneEmitter::StartEmission() {
  mTimer.set_listener(this);
  // mPeriod wins when positive. Otherwise the timer keeps its earlier duration, and a duration of
  // zero or less, or NaN, leaves emission off.
  if (mPeriod > 0) mTimer.duration = mPeriod;
  if (!(mTimer.duration > 0)) return;
  mTimer.start(mTimer.duration);
}

void SceneEmitter::StopEmission() {
  if (!mTimer.is_running()) return;
  // The timer's stop event must not start the next period.
  mStoppingEmission = true;
  mTimer.stop();
  // Cleared at once so that later stop events behave normally.
  mStoppingEmission = false;
}

void SceneEmitter::on_event(int32_t code, ravk::time_process<float>* process) {
  if (process != &mTimer) return;
  // Each period's start emits one particle; each period's end catches up and chains the next
  // period.
  if (code == ravk::time_process<float>::EVENT_START) {
    EmitParticle();
  } else if (code == ravk::time_process<float>::EVENT_STOP) {
    // A stop or pause command, or a StopEmission in progress, ends the chain here.
    if (mCommand == 2 || mCommand == 3 || mStoppingEmission) return;
    const float d = mTimer.duration;
    // over is how far the last update ran past the period's end. A duration of 0.1 and an elapsed
    // time of 0.35 give over = 0.25, so n becomes 2, two particles are emitted here, and rest is
    // 0.05.
    const float over = mTimer.elapsed - d;
    // Periods missed within one update, at most as many as the emitter and
    // the scenes may still take (the others would be dropped).
    int32_t n = TruncToInt(over / d);
    // The cap is held at 0 or above, so no periods are caught up once either limit is reached;
    // TruncToInt turns a NaN ratio into 0.
    n = std::min(n, std::max(0, std::min(kMaxParticles - mParticleCount, kMaxSceneParticles - gLiveParticles)));
    for (int32_t i = 0; i < n; ++i) EmitParticle();
    float rest = over - static_cast<float>(n) * d;
    // A leftover outside [0, d), or NaN, becomes 0. The next mPeriod-long period is then started
    // with that leftover through start_from.
    if (!(rest >= 0 && rest < d)) rest = 0;
    mTimer.start_from(mPeriod, rest);
  }
}

// Area 1 picks an angle over the full circle and a radius up to mAreaRadius, both uniform, so
// points gather towards the centre. Area 2 interpolates along two opposite edges of the
// transformed quadrangle and then between them. Both areas use mSpawnMatrix; any other type spawns
// at mPosition with no transform.
KiteVector2 SceneEmitter::GetSpawnPoint() {
  if (mAreaType == 1) {
    float a = RandFloat(6.2831855f);
    float r = RandFloat(mAreaRadius);
    return mSpawnMatrix.TransformPoint(KiteVector2(std::cos(a) * r, std::sin(a) * r));
  }
  if (mAreaType == 2) {
    Quad q = TransformQuad(mSpawnMatrix, mAreaQuad);
    float u = RandFloat(1.0f);
    float v = RandFloat(1.0f);
    float w = RandFloat(1.0f);
    KiteVector2 a = q[0] + (q[3] - q[0]) * u;
    KiteVector2 b = q[2] + (q[1] - q[2]) * v;
    return a + (b - a) * w;
  }
  return mPosition;
}

void SceneEmitter::EmitParticle() {
  // At either limit the emission is dropped and no particle is made.
  if (mParticleCount >= kMaxParticles || gLiveParticles >= kMaxSceneParticles) return;
  SceneEmitterParticle* p = NewParticle();
  p->position = GetSpawnPoint();
  // The direction lies between mAngle and mAngle + mSpread. The unit vector negates the sine, so a
  // positive angle gives a negative y.
  float direction = RandomInRange(mAngle, mAngle + mSpread);
  KiteVector2 unit(std::cos(direction), -std::sin(direction));
  p->velocity = unit * RandomInRange(mVelocity, mVelocity + mVelocityDelta);
  p->acceleration = unit * RandomInRange(mAcc, mAcc + mAccDelta);
  float lifeTime = RandomInRange(mLifeTime, mLifeTime + mLifeTimeDelta);
  p->scaleBegin = mScaleBegin;
  p->scaleEnd = mScaleEnd;
  p->colorBegin = mColorBegin;
  p->colorEnd = mColorEnd;
  p->frameBegin = mFrameBegin;
  p->frameEnd = mFrameEnd;
  // With mOrient set, the particle's rotation also follows its direction of travel.
  p->angleBegin = mAngleBegin + (mOrient ? direction : 0.0f);
  p->angleEnd = mAngleEnd + (mOrient ? direction : 0.0f);
  // Start may recycle the particle at once if its life is not positive.
  p->Start(lifeTime);
}

// Takes the first idle particle and resets it, or else allocates one. Either way the particle
// joins the end of mParticles and both live counts rise.
SceneEmitterParticle* SceneEmitter::NewParticle() {
  FreeParticles& pool = Pool();
  SceneEmitterParticle* p;
  if (!pool.head.empty()) {
    p = static_cast<SceneEmitterParticle*>(pool.head.next());
    p->unlink();
    --pool.count;
    p->Reset();
  } else {
    p = new SceneEmitterParticle();
  }
  p->owner = this;
  mParticles.push_back(p);
  ++mParticleCount;
  ++gLiveParticles;
  return p;
}

void SceneEmitter::RecycleParticle(SceneEmitterParticle* particle) {
  // Ignores null and particles of other emitters. A second recycle of the same particle, whose
  // owner Reset has cleared, therefore does nothing.
  if (particle == nullptr || particle->owner != this) return;
  particle->unlink();
  --mParticleCount;
  --gLiveParticles;
  particle->Reset();
  // push_front puts the particle first, so NewParticle takes the most recently freed particle
  // next.
  Pool().head.push_front(particle);
  ++Pool().count;
}

void SceneEmitter::RecycleAllParticles() {
  // Particles are not reset here; NewParticle resets each one when it is taken again. The global
  // count drops by this emitter's count in one step.
  FreeParticles& pool = Pool();
  while (!mParticles.empty()) {
    auto* p = static_cast<SceneEmitterParticle*>(mParticles.next());
    p->owner = nullptr;
    p->life.listener = nullptr;
    pool.head.push_back(p);  // push_back unlinks it from this list first
    ++pool.count;
  }
  gLiveParticles -= mParticleCount;
  mParticleCount = 0;
}

SceneEmitterParticle* SceneEmitter::GetFirstParticle() const {
  return mParticles.empty() ? nullptr : static_cast<SceneEmitterParticle*>(mParticles.next());
}

SceneEmitterParticle* SceneEmitter::GetNextParticle(const SceneEmitterParticle* particle) const {
  // mParticles is the list head, so reaching it ends the walk.
  auto* node = particle->next();
  return node == &mParticles ? nullptr : static_cast<SceneEmitterParticle*>(node);
}

void SceneEmitter::FreeParticlePool() { Pool().Free(); }

int32_t SceneEmitter::GetFreeParticleCount() { return Pool().count; }

int32_t SceneEmitter::GetLiveParticleCount() { return gLiveParticles; }

void SceneEmitter::Update(float dt) {
  SceneObject::Update(dt);
  // The timer advances before the particles, so particles emitted in this call get their first
  // step with the same dt.
  mTimer.advance(dt);
  SceneEmitterParticle* p = GetFirstParticle();
  while (p != nullptr) {
    // next is taken before Update because a particle whose life ends is unlinked from mParticles
    // during its own Update.
    SceneEmitterParticle* next = GetNextParticle(p);
    p->Update(dt);
    p = next;
  }
}

void SceneEmitter::ComputeLocalMatrix() {
  SceneObject::ComputeLocalMatrix();
  // mSpawnMatrix keeps only the local matrix, because UpdateMatrix calls this before multiplying
  // in the parent's. Spawn points therefore lie in the parent's space, and OnUpdate applies the
  // parent's matrix to each particle.
  mSpawnMatrix = mMatrix;
}

void SceneEmitter::Draw(Graphics* g) {
  // Without an image nothing is drawn. The draw mode and colour are set for the whole batch and
  // restored afterwards; each particle sets its own colour in between.
  if (mImage == nullptr) return;
  int oldMode = g->GetDrawMode();
  Color oldColor = g->GetColor();
  g->SetDrawMode(mDrawMode);
  g->SetColor(ClampedColor(mEffectiveColor));
  for (SceneEmitterParticle* p = GetFirstParticle(); p != nullptr; p = GetNextParticle(p)) p->Draw(g, mImage);
  g->SetDrawMode(oldMode);
  g->SetColor(oldColor);
}

}  // namespace Kite
