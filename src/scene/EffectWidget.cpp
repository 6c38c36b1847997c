/*
 * Plays one effect description, a copy held in the widget, as a list of particles. Start spawns
 * each emitter's first particles and sets running. Each Update then calls Advance with the app's
 * frame time: Advance emits new particles on each emitter's timer, ages and moves the live ones,
 * drops the dead, calls Stop once lifeTime is reached, and sends Finished once a stopping effect
 * has no particles left. Every event goes first to the listener and then to the lending
 * EffectManager, which takes the widget back on Finished. Draw renders each live particle from its
 * emitter's image cell, with its scale, rotation and tint.
 */
#include "scene/EffectWidget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/KiteAppBase.h"
#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/EffectManager.h"
#include "scene/SceneMath.h"
#include "ui/AttributeValues.h"
#include "util/Common.h"

namespace Kite {

namespace {

// Without an app object each update counts as 10 milliseconds.
float FrameTimeMs() { return gApp != nullptr ? static_cast<float>(gApp->mFrameTime) : 10.0f; }

// A curve's value, or 1 when it has no points (it then does not apply).
float CurveOr1(const LifeCurve& curve, float f) { return curve.empty() ? 1.0f : curve.Sample(f); }

}  // namespace

EffectWidget::EffectWidget() = default;

EffectWidget::~EffectWidget() = default;

// The draw lies between value and value + range whatever the sign of range: value 5 with range -2
// gives 3 to 5.
float EffectWidget::RandomOffset(float value, float range) {
  if (range == 0) return value;
  return value + RandomInRange(std::min(0.0f, range), std::max(0.0f, range));
}

// Gives the milliseconds until the next spawn: 20 per second gives 50. A draw of exactly 0 waits
// 1000 milliseconds when the range can reach above 0, and otherwise gives 0, which EmitParticles
// treats as no emission.
float EffectWidget::EmissionPeriod(const EmitterDescription& e) {
  float n = RandomOffset(e.number);
  if (n == 0) return e.number.value + e.number.range > 0 ? 1000.0f : 0.0f;
  return 1000.0f / n;
}

// The listener hears each event before the manager, which on Finished takes the widget off its
// parent and frees it.
void EffectWidget::Send(int32_t code, void* argument) {
  if (listener != nullptr) listener->OnEffectEvent(this, code, argument);
  if (effectManager != nullptr) effectManager->OnEffectEvent(this, code, argument);
}

void EffectWidget::OnStarted() { Send(EffectEvent_Started, nullptr); }
void EffectWidget::OnParticleBorn(EffectParticle& p) { Send(EffectEvent_ParticleBorn, &p); }
void EffectWidget::OnParticleDied(EffectParticle& p) { Send(EffectEvent_ParticleDied, &p); }
void EffectWidget::OnFinished() {
  running = false;
  Send(EffectEvent_Finished, nullptr);
}

// The particles are cleared before the description is reset because each particle points at an
// emitter inside that description.
void EffectWidget::Reset() {
  running = false;
  stopping = false;
  age = 0;
  particles.clear();
  description.Reset();
}

size_t EffectWidget::GetLiveParticleCount() const {
  return static_cast<size_t>(std::count_if(particles.begin(), particles.end(), [](auto& p) { return p.alive; }));
}

// EffectPos takes two integers split by spaces, commas or tabs, so "12, 40" sets x 12 and y 40.
// Text of 32 characters or more is refused so that the copy and its terminator fit the buffer.
bool EffectWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "EffectPos") {
    if (value.size() >= 32) return false;
    char text[32];
    std::memcpy(text, value.c_str(), value.size() + 1);
    char* save = nullptr;
    const char* first = strtok_r(text, " ,\t", &save);
    const char* second = first != nullptr ? strtok_r(nullptr, " ,\t", &save) : nullptr;
    if (second == nullptr) return false;
    description.x = static_cast<float>(std::strtol(first, nullptr, 10));
    description.y = static_cast<float>(std::strtol(second, nullptr, 10));
    return true;
  }
  if (attrName == "EffectName") {
    EffectContainer* table = EffectContainer::instance();
    if (table == nullptr) return false;
    table->LoadImages(value);
    const EffectDescription* d = table->Find(value);
    if (d == nullptr) return false;
    SetDescription(*d);
    return true;
  }
  // A nonzero EffectStart starts the effect, and the attribute still goes on to WidgetEx, whose
  // result is returned.
  if (attrName == "EffectStart") {
    int32_t n = 0;
    StringToInt(value, &n);
    if (n != 0) Start();
  }
  return WidgetEx::SetAttribute(attrName, value);
}

// A single-particle emitter gets exactly one particle, and every other emitter gets startCount.
// Both are capped by kMaxParticles across all emitters.
void EffectWidget::Start() {
  age = 0;
  stopping = false;
  particles.clear();
  for (int32_t i = 0; i < description.emitterCount; ++i) {
    EmitterDescription& e = description.emitters[i];
    e.emissionAccumulator = 0;
    e.emissionPeriod = EmissionPeriod(e);
    int32_t count = e.singleParticle ? 1 : e.startCount;
    for (int32_t k = 0; k < count && particles.size() < kMaxParticles; ++k) SpawnParticle(e);
  }
  running = true;
  OnStarted();
}

// Stopping blocks new emission. Single particles, which would otherwise loop forever, die at once,
// while the rest live out their lives until Advance finds none left.
void EffectWidget::Stop() {
  stopping = true;
  for (size_t i = 0; i < particles.size(); ++i) {
    EffectParticle& p = particles[i];
    if (p.alive && p.emitter != nullptr && p.emitter->singleParticle) {
      p.alive = false;
      OnParticleDied(particles[i]);
    }
  }
  Compact();
}

void EffectWidget::Compact() {
  particles.erase(std::remove_if(particles.begin(), particles.end(), [](auto& p) { return !p.alive; }),
                  particles.end());
}

void EffectWidget::Update() {
  WidgetEx::Update();
  if (running) Advance(FrameTimeMs());
}

void EffectWidget::Advance(float dt) {
  if (!running) return;
  age += dt;
  // The spin is in radians per second and dt is in milliseconds, which is why the 0.001 factor is
  // there.
  if (description.spin != 0) description.angle += dt * description.spin * 0.001f;
  for (int32_t i = 0; i < description.emitterCount; ++i) EmitParticles(dt, description.emitters[i]);
  // Listeners may start or stop the effect from a notice: indices are checked
  // again after every call out.
  for (size_t i = 0; i < particles.size(); ++i) {
    if (!particles[i].alive) continue;
    particles[i].age += dt;
    // A single particle never dies of age: its age starts again at 0.
    if (particles[i].age >= particles[i].life) {
      if (particles[i].emitter != nullptr && particles[i].emitter->singleParticle) {
        particles[i].age = 0;
      } else {
        particles[i].alive = false;
        OnParticleDied(particles[i]);
        continue;
      }
    }
    if (i < particles.size()) UpdateParticle(dt, particles[i]);
  }
  Compact();
  // Stop runs only after Compact, and Stop compacts again itself. When only single particles
  // remained, the check on the next line can therefore finish the effect in the same call.
  if (running && description.lifeTime > 0 && description.lifeTime <= age) Stop();
  if (running && stopping && particles.empty()) OnFinished();
  Invalidate();
}

// The leftover time carries over, so a period shorter than a frame spawns several particles: a
// period of 5 with dt 16 spawns 3 and keeps 1. Each spawn draws a fresh period.
void EffectWidget::EmitParticles(float dt, EmitterDescription& e) {
  e.emissionAccumulator += dt;
  while (!stopping && !e.singleParticle && e.emissionPeriod > 0 && e.emissionPeriod <= e.emissionAccumulator) {
    if (particles.size() >= kMaxParticles) {
      // Full: the periods missed are dropped rather than counted up.
      e.emissionAccumulator = std::fmod(e.emissionAccumulator, e.emissionPeriod);
      break;
    }
    e.emissionAccumulator -= e.emissionPeriod;
    SpawnParticle(e);
    e.emissionPeriod = EmissionPeriod(e);
  }
}

void EffectWidget::SpawnParticle(EmitterDescription& e) {
  if (particles.size() >= kMaxParticles) return;
  EffectParticle p;
  p.emitter = &e;
  p.direction = RandomOffset(e.angle);
  p.imageAngle = RandomOffset(e.imageAngle);
  p.imageSpin = RandomOffset(e.imageSpin);
  p.life = RandomOffset(e.life);
  p.weight = RandomOffset(e.weight);
  p.acceleration = RandomOffset(e.acceleration);
  // A single particle is always attached, and this flag is set on the widget's own copy of the
  // emitter.
  if (e.singleParticle) e.attachedToEffect = true;
  p.x = e.areaX;
  p.y = e.areaY;
  // An attached particle keeps a position relative to the effect, which DrawParticle places each
  // time it draws. A free particle takes the effect's position and angle once, here.
  if (!e.attachedToEffect) {
    p.direction += description.angle;
    p.x += description.x;
    p.y += description.y;
  }
  if (e.randomFrame && e.frameCount > 1) p.startCell = std::rand() % e.frameCount;
  // Area type 0 spreads particles over a rectangle of rangeX by rangeY centred on the area point.
  // Type 1 pushes them out by a drawn radius along their own direction.
  if (e.areaType == 0) {
    if (e.rangeX != 0) p.x += RandomInRange(-e.rangeX / 2, e.rangeX / 2);
    if (e.rangeY != 0) p.y += RandomInRange(-e.rangeY / 2, e.rangeY / 2);
  } else if (e.areaType == 1) {
    float r = RandomOffset(e.radius);
    // The sine is negated because y grows downwards, so a direction of pi/2 with r of 10 moves the
    // particle about 10 pixels up.
    p.x += std::cos(-p.direction) * r;
    p.y += std::sin(-p.direction) * r;
  } else if (e.areaType == 2 && e.areaPoints != nullptr && !e.areaPoints->empty()) {
    const Point& pt = (*e.areaPoints)[static_cast<size_t>(std::rand()) % e.areaPoints->size()];
    // A particle from an image point heads away from the image's origin, toward that point.
    p.direction = -std::atan2(static_cast<float>(pt.y), static_cast<float>(pt.x));
    if (e.attachedToEffect) {
      p.x += pt.x * description.size;
      p.y += pt.y * description.size;
    } else {
      // A free particle ignores the area point: the image point's distance, scaled by the effect
      // size, is turned by the effect angle and added to the effect position.
      float d = std::hypot(static_cast<float>(pt.x), static_cast<float>(pt.y)) * description.size;
      float u = -(description.angle + p.direction);
      p.x = description.x + std::cos(u) * d;
      p.y = description.y + std::sin(u) * d;
    }
  }
  p.speed = RandomOffset(e.velocity) * description.velocity;
  p.size = RandomOffset(e.size);
  p.spin = RandomOffset(e.spin);
  p.color = e.color;
  // Only the RGB comes from a random spot on the colour curve. The alpha stays that of the emitter
  // colour.
  if (e.randomColor && !e.colorCurve.empty()) {
    Color c = e.colorCurve.Sample(RandomInRange(0, 1));
    p.color.red = c.red;
    p.color.green = c.green;
    p.color.blue = c.blue;
  }
  p.motion = RandomOffset(e.motion);
  particles.push_back(p);
  EffectParticle& added = particles.back();
  // With dt of 0 the curves apply at age 0 and nothing moves, so the listener sees the particle's
  // starting scale and colour.
  UpdateParticle(0, added);
  OnParticleBorn(added);
}

void EffectWidget::UpdateParticle(float dt, EffectParticle& p) {
  const EmitterDescription* e = p.emitter;
  if (e == nullptr) return;
  const float s = dt * 0.001f;
  // f is the fraction of life used so far, and a life of 0 counts as already over.
  const float f = p.life != 0 ? p.age / p.life : 1.0f;
  if (p.motion > 0) {
    float a = p.motion * CurveOr1(e->motionCurve, f);
    p.motionAcceleration = RandomInRange(-a, a);
    p.motionTurn = RandomInRange(-a, a) * 0.017435839f;
  }
  const float acc = p.acceleration * CurveOr1(e->accelerationCurve, f);
  const float w = p.weight * CurveOr1(e->weightCurve, f);
  p.direction += (p.motionTurn + p.spin) * s;
  if (p.imageSpin != 0) p.imageAngle += p.imageSpin * s;
  p.speed += (p.motionAcceleration + acc) * s;
  // The sign keeps a backward-moving particle's speed negative after the weight is added. For
  // speed -10 at direction 0, vx is -10, the speed comes back as -10 and the direction stays 0.
  const float sign = p.speed < 0 ? -1.0f : 1.0f;
  float vx = std::cos(-p.direction) * p.speed;
  float vy = std::sin(-p.direction) * p.speed;
  // Weight adds downward velocity to free particles only.
  if (!e->attachedToEffect) vy += w * s;
  p.speed = sign * std::hypot(vx, vy);
  if (p.speed != 0) p.direction = -std::atan2(sign * vy, sign * vx);
  // The velocity curve scales only this step's movement, not the stored speed.
  const float k = description.velocity * CurveOr1(e->velocityCurve, f);
  p.x += vx * s * k;
  p.y += vy * s * k;
  if (!e->sizeCurve.empty()) {
    float v = e->sizeCurve.Sample(f);
    p.scaleX = p.scaleY = v;
    if (e->scaleX != 0) p.scaleX = v * e->scaleX;
    if (e->scaleY != 0) p.scaleY = v * e->scaleY;
  }
  if (!e->colorCurve.empty() && !e->randomColor && !e->colorFromDest) p.color = e->colorCurve.Sample(f);
  if (!e->alphaCurve.empty()) p.color.alpha = TruncToInt(e->alphaCurve.Sample(f));
}

void EffectWidget::Draw(Graphics* g) {
  if (!running) return;
  g->PushState();
  for (size_t i = 0; i < particles.size(); ++i) DrawParticle(g, particles[i]);
  g->PopState();
}

void EffectWidget::DrawParticle(Graphics* g, EffectParticle& p) {
  const EmitterDescription* e = p.emitter;
  if (!p.alive || e == nullptr) return;
  Transform2D t;
  if (e->centerX != 0 || e->centerY != 0) t.Translate(e->centerX, e->centerY);
  g->SetDrawMode(e->additive ? DRAWMODE_ADDITIVE : DRAWMODE_NORMAL);
  Image* image = e->image;
  // Without an image nothing is drawn, and no tint is left on for the next.
  if (image == nullptr) return;
  // Images are tinted only for a non-white colour or a colour taken from the destination.
  if (p.color.IsNotWhite() || e->colorFromDest) {
    g->SetColor(ClampedColor(p.color));
    g->SetColorizeImages(true);
  }
  // The start cell is wrapped to a non-negative column. When animated, step is age divided by
  // frameTime, rounded: frameTime 50, age 130 and startCell 2 over 4 columns give step 3 and cell
  // 1.
  const int32_t columns = std::max(1, image->mNumCols);
  int32_t cell = ((p.startCell % columns) + columns) % columns;
  if (columns > 1 && e->frameTime != 0) {
    int64_t step = TruncToInt(p.age / e->frameTime + 0.5f);
    cell = static_cast<int32_t>(((p.startCell + step) % columns + columns) % columns);
  }
  const Rect cellRect = image->GetCelRect(cell);
  float factor = description.size;
  // A particle size in pixels is set against the cell's longer side: size 32 on a 64 by 16 cell at
  // effect size 1 gives a factor of 0.5.
  if (p.size > 0) factor = factor * p.size / static_cast<float>(std::max(1, std::max(cellRect.width, cellRect.height)));
  t.Scale(factor * p.scaleX, factor * p.scaleY);
  float rotation = p.imageAngle;
  float px = p.x, py = p.y;
  // An attached particle's offset is turned by the effect angle and placed at the effect position
  // on each draw, so moving or turning the effect carries its particles along.
  if (e->attachedToEffect) {
    float d = std::hypot(px, py);
    float u = -(description.angle + p.direction);
    px = description.x + std::cos(u) * d;
    py = description.y + std::sin(u) * d;
  }
  if (e->singleParticle) {
    px += e->areaX;
    py += e->areaY;
  }
  if (e->keepAngle) rotation += p.direction + (e->attachedToEffect ? description.angle : 0.0f);
  if (rotation != 0) t.RotateRad(rotation);
  // A non-finite position, rotation or scale skips the draw, and the tint is turned off before
  // returning.
  if (!std::isfinite(px) || !std::isfinite(py) || !std::isfinite(rotation) || !std::isfinite(factor * p.scaleX) ||
      !std::isfinite(factor * p.scaleY)) {
    g->SetColorizeImages(false);
    return;
  }
  // The tint is read from the destination pixel under the particle and kept in the particle for
  // later draws.
  if (e->colorFromDest) {
    Color c = p.color;
    if (GetPixelColor(g, c, TruncToInt(px), TruncToInt(py))) {
      p.color = c;
      g->SetColor(ClampedColor(c));
    }
  }
  // With preserveColor, an additive particle is first drawn in normal mode at half its alpha, then
  // drawn again additively.
  if (e->preserveColor && e->additive) {
    Color half = g->GetColor();
    half.alpha = ClampedColor(p.color).alpha / 2;
    g->SetColor(half);
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->DrawImageTransform(image, t, cellRect, px, py);
    g->SetDrawMode(DRAWMODE_ADDITIVE);
  }
  g->DrawImageTransform(image, t, cellRect, px, py);
  g->SetColorizeImages(false);
}

}  // namespace Kite
