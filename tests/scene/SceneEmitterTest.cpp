// The scene emitter: one particle per period however long the updates are,
// key commands, particle motion and colour over life, the shared free list
// and the bounds a hostile scene cannot push it past.
#include <gtest/gtest.h>

#include <cmath>

#include "SceneTestUtil.h"
#include "util/Random.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "scene/SceneEmitter.h"
#include "swtri/SwRasterizer.h"

using namespace Kite;

namespace {

int Count(const SceneEmitter& e) {
  int n = 0;
  for (auto* p = e.GetFirstParticle(); p != nullptr; p = e.GetNextParticle(p)) ++n;
  EXPECT_EQ(n, e.mParticleCount);
  return n;
}

struct EmitterFixture : ::testing::Test {
  SceneObject root;
  SceneEmitter* emitter = new SceneEmitter();
  static void SetUpTestSuite() { SwRasterizerInit(); }
  void SetUp() override {
    SeedRandom(1);
    emitter->mId = "e";
    root.AddChild(emitter);
    emitter->SetProperty("life_time", "10");
  }
  void TearDown() override {
    root.RemoveAllChildren();
    SceneEmitter::FreeParticlePool();
  }
  // An emitter track whose keys carry the given commands at frames 0, 10, 20...
  void Commands(std::initializer_list<int> commands) {
    SceneAnimation* track = emitter->AddAnimation("");
    uint32_t frame = 0;
    for (int c : commands) {
      track->AddKey(frame);
      static_cast<SceneEmitterKey*>(track->GetKey(frame))->command = c;
      frame += 10;
    }
  }
};

}  // namespace

TEST_F(EmitterFixture, OneParticlePerPeriodWhateverTheUpdates) {
  emitter->StartEmission();
  EXPECT_EQ(Count(*emitter), 1);  // the first at once
  // Three and a half periods: two for the periods missed and one when the timer restarts.
  root.UpdateRecursive(0.35f);
  EXPECT_EQ(Count(*emitter), 4);
  root.UpdateRecursive(0.04f);
  EXPECT_EQ(Count(*emitter), 4);
  root.UpdateRecursive(0.02f);  // half a period after the restart
  EXPECT_EQ(Count(*emitter), 5);
  emitter->StopEmission();
  root.UpdateRecursive(1.0f);
  EXPECT_EQ(Count(*emitter), 5);
}

TEST_F(EmitterFixture, KeyCommandsStartPauseResumeAndStop) {
  Commands({1, 3, 4, 2, 0});  // keys every 2 s
  emitter->Play();
  EXPECT_EQ(Count(*emitter), 1);
  root.UpdateRecursive(1.0f);
  EXPECT_EQ(Count(*emitter), 11);
  root.UpdateRecursive(1.0f);  // frame 10: pause
  int paused = Count(*emitter);
  root.UpdateRecursive(1.5f);
  EXPECT_EQ(Count(*emitter), paused);
  root.UpdateRecursive(0.5f);  // frame 20: resume
  root.UpdateRecursive(1.0f);
  EXPECT_GT(Count(*emitter), paused + 8);
  root.UpdateRecursive(1.0f);  // frame 30: stop; the timer's stop emits nothing more
  int stopped = Count(*emitter);
  root.UpdateRecursive(1.0f);
  EXPECT_EQ(Count(*emitter), stopped);
}

TEST_F(EmitterFixture, EndOfTheAnimationStopsTheEmission) {
  Commands({1, 0});
  emitter->Play();
  root.UpdateRecursive(2.0f);  // the last key: End
  EXPECT_EQ(emitter->mCommand, 2);
  int n = Count(*emitter);
  root.UpdateRecursive(1.0f);
  EXPECT_EQ(Count(*emitter), n);
}

TEST_F(EmitterFixture, PausingTheAnimationPausesTheEmissionButNotTheParticles) {
  Commands({1, 0});
  emitter->Play();
  root.UpdateRecursive(0.25f);
  SceneEmitterParticle* first = emitter->GetFirstParticle();
  float age = first->life.elapsed;
  int n = Count(*emitter);
  root.Pause();
  EXPECT_EQ(emitter->mCommand, 3);
  root.UpdateRecursive(0.5f);
  EXPECT_EQ(Count(*emitter), n);
  EXPECT_FLOAT_EQ(first->life.elapsed, age + 0.5f);
  root.Resume();
  EXPECT_EQ(emitter->mCommand, 4);
  root.UpdateRecursive(0.5f);
  EXPECT_GT(Count(*emitter), n);
}

TEST_F(EmitterFixture, ParticleMotionAndOverLife) {
  emitter->mPosition = KiteVector2(100, 200);
  emitter->mAngle = 0;  // along +x
  emitter->SetProperty("velocity", "10");
  emitter->SetProperty("acc", "4");
  emitter->SetProperty("life_time", "2");
  emitter->SetProperty("scale_begin", "1");
  emitter->SetProperty("scale_end", "3");
  emitter->SetProperty("color_begin", "FFFF0000");
  emitter->SetProperty("color_end", "00FF0000");  // alpha 0
  emitter->SetProperty("frame_begin", "0");
  emitter->SetProperty("frame_end", "8");
  emitter->SetProperty("period", "100");
  emitter->mColor = Color(255, 255, 128, 255);
  root.SetDirty();
  root.RefreshRecursive();
  emitter->StartEmission();
  SceneEmitterParticle* p = emitter->GetFirstParticle();
  ASSERT_NE(p, nullptr);
  emitter->Update(0.5f);
  // position = start + velocity before the step x age; then velocity = start + acc x age.
  EXPECT_FLOAT_EQ(p->position.x, 105);
  EXPECT_FLOAT_EQ(p->position.y, 200);
  EXPECT_FLOAT_EQ(p->velocity.x, 12);
  emitter->Update(0.5f);
  EXPECT_FLOAT_EQ(p->position.x, 112);
  EXPECT_FLOAT_EQ(p->scale, 2);
  EXPECT_EQ(p->frame, 4);
  // Half-way from alpha 255 to 0: 255 + (int)(-127.5) = 128; blue tinted by 128 / 255.
  EXPECT_EQ(p->color, Color(255, 0, 0, 128));
  // Particles have the emitter's parent's world matrix (the root's identity
  // here) after their own rotation, scale and translation.
  KiteVector2 c = p->matrix.TransformPoint(KiteVector2(1, 0));
  EXPECT_FLOAT_EQ(c.x, p->position.x + 2);
  emitter->SetProperty("color_begin", "FFFF00FF");
  emitter->StartEmission();  // restarting the timer emits one more
  SceneEmitterParticle* q = emitter->GetNextParticle(p);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(SceneEmitter::GetFreeParticleCount(), 0);
  emitter->Update(1.0f);  // p reaches its life of 2 s and goes to the free list
  EXPECT_EQ(Count(*emitter), 1);
  EXPECT_EQ(SceneEmitter::GetFreeParticleCount(), 1);
  EXPECT_EQ(q->color.blue, 128 * 128 / 255);
  emitter->Update(1.0f);
  EXPECT_EQ(Count(*emitter), 0);
  EXPECT_EQ(SceneEmitter::GetFreeParticleCount(), 2);
}

TEST_F(EmitterFixture, OrientTurnsParticlesByTheirDirection) {
  emitter->mAngle = 0.5f;
  emitter->StartEmission();
  emitter->Update(0.01f);
  EXPECT_FLOAT_EQ(emitter->GetFirstParticle()->angle, 0.5f);
  // Positive directions point upwards on the screen.
  emitter->SetProperty("velocity", "1");
  emitter->SetProperty("orient", "0");
  emitter->StopEmission();
  emitter->StartEmission();
  SceneEmitterParticle* last = emitter->GetFirstParticle();
  while (emitter->GetNextParticle(last) != nullptr) last = emitter->GetNextParticle(last);
  EXPECT_FLOAT_EQ(last->angleBegin, 0);
  EXPECT_LT(last->velocity.y, 0);
}

TEST_F(EmitterFixture, SpawnAreas) {
  emitter->mPosition = KiteVector2(50, 60);
  root.SetDirty();
  root.RefreshRecursive();
  EXPECT_EQ(emitter->GetSpawnPoint(), KiteVector2(50, 60));
  emitter->SetProperty("area_type", "1");
  emitter->SetProperty("area_radius", "5");
  for (int i = 0; i < 50; ++i) {
    KiteVector2 p = emitter->GetSpawnPoint();
    EXPECT_LE(std::hypot(p.x - 50, p.y - 60), 5.001f);
  }
  emitter->SetProperty("area_type", "2");
  emitter->SetProperty("area_quad", "0;0;10;0;10;4;0;4");
  for (int i = 0; i < 50; ++i) {
    KiteVector2 p = emitter->GetSpawnPoint();
    EXPECT_GE(p.x, 50 - 0.001f);
    EXPECT_LE(p.x, 60 + 0.001f);
    EXPECT_GE(p.y, 60 - 0.001f);
    EXPECT_LE(p.y, 64 + 0.001f);
  }
  emitter->SetProperty("area_type", "7");
  EXPECT_EQ(emitter->GetSpawnPoint(), KiteVector2(50, 60));
}

TEST_F(EmitterFixture, PropertiesParseOnlyValidValues) {
  EXPECT_TRUE(emitter->SetProperty("period", "fast"));
  EXPECT_FLOAT_EQ(emitter->mPeriod, 0.1f);
  EXPECT_TRUE(emitter->SetProperty("color_begin", "FF8000"));  // six digits: fully transparent
  EXPECT_EQ(emitter->mColorBegin, Color(255, 128, 0, 0));
  EXPECT_TRUE(emitter->SetProperty("frame_end", "x"));
  EXPECT_EQ(emitter->mFrameEnd, 0);
  EXPECT_TRUE(emitter->SetProperty("orient", "?"));
  EXPECT_TRUE(emitter->mOrient);
  EXPECT_FALSE(emitter->SetProperty("sparkle", "1"));
  EXPECT_EQ(emitter->GetCustomProperty("sparkle", ""), "1");
  EXPECT_TRUE(emitter->SetProperty("id", "e2"));
}

TEST_F(EmitterFixture, FreeListIsSharedAndReused) {
  emitter->SetProperty("life_time", "0.05");
  emitter->SetProperty("period", "0.01");
  emitter->StartEmission();
  root.UpdateRecursive(0.1f);
  emitter->StopEmission();
  root.UpdateRecursive(0.1f);
  EXPECT_EQ(Count(*emitter), 0);
  int32_t idle = SceneEmitter::GetFreeParticleCount();
  EXPECT_GT(idle, 3);
  // Another emitter takes its particles from the same list.
  auto* other = new SceneEmitter();
  other->mId = "other";
  root.AddChild(other);
  other->StartEmission();
  EXPECT_EQ(SceneEmitter::GetFreeParticleCount(), idle - 1);
  // A destroyed emitter gives its live particles back.
  delete other;
  EXPECT_EQ(SceneEmitter::GetFreeParticleCount(), idle);
  // A particle without a positive life goes straight back.
  emitter->SetProperty("life_time", "0");
  emitter->StartEmission();
  EXPECT_EQ(Count(*emitter), 0);
}

TEST_F(EmitterFixture, HostileNumbersStayBounded) {
  emitter->SetProperty("period", "0.0000001");
  emitter->SetProperty("life_time", "100000");
  emitter->StartEmission();
  root.UpdateRecursive(5.0f);
  root.UpdateRecursive(5.0f);
  EXPECT_LE(Count(*emitter), SceneEmitter::kMaxParticles);
  emitter->StopEmission();
  emitter->SetProperty("period", "0");  // keeps the timer's earlier period
  emitter->SetProperty("velocity", "99999999999999999999999999999999999999999999999999");
  emitter->SetProperty("frame_end", "2147483647");
  emitter->SetProperty("frame_begin", "-2147483648");
  emitter->StartEmission();
  root.UpdateRecursive(std::nanf(""));
  root.UpdateRecursive(1e30f);
  MemoryImage target;
  target.Create(16, 16);
  MemoryImage sprite;
  sprite.Create(4, 4);
  emitter->mImage = &sprite;
  Graphics g(&target);
  root.DrawRecursive(&g);
  emitter->mImage = nullptr;
}

// Many emitters together stay within the bound of the whole scene; what
// dies makes room again.
TEST_F(EmitterFixture, ManyEmittersTogetherStayBounded) {
  std::vector<SceneEmitter*> emitters{emitter};
  for (int i = 0; i < 4; ++i) {
    auto* more = new SceneEmitter();
    more->mId = "more" + std::to_string(i);
    root.AddChild(more);
    emitters.push_back(more);
  }
  for (SceneEmitter* e : emitters) {
    e->SetProperty("period", "0.00001");
    e->SetProperty("life_time", "1");
    e->StartEmission();
  }
  root.UpdateRecursive(0.5f);
  int total = 0;
  for (SceneEmitter* e : emitters) total += Count(*e);
  EXPECT_EQ(total, SceneEmitter::kMaxSceneParticles);
  EXPECT_EQ(SceneEmitter::GetLiveParticleCount(), total);
  // Each started with one particle; the first then filled what was left.
  EXPECT_EQ(Count(*emitter), SceneEmitter::kMaxSceneParticles - static_cast<int>(emitters.size() - 1));
  root.UpdateRecursive(0.6f);  // the first ones have died: the later emitters get their turn
  total = 0;
  for (SceneEmitter* e : emitters) total += Count(*e);
  EXPECT_GT(total - Count(*emitter), 0);
  EXPECT_LE(total, SceneEmitter::kMaxSceneParticles);
  for (SceneEmitter* e : emitters) e->StopEmission();
  root.RemoveAllChildren();
  EXPECT_EQ(SceneEmitter::GetLiveParticleCount(), 0);
}

TEST_F(EmitterFixture, DrawsOnlyWithAnImageAndWhenVisible) {
  MemoryImage target;
  target.Create(40, 40);
  target.Clear();
  MemoryImage sprite;
  sprite.Create(4, 4);
  for (int i = 0; i < 16; ++i) sprite.GetBits()[i] = 0xFFFFFFFF;
  sprite.BitsChanged();
  emitter->mPosition = KiteVector2(20, 20);
  emitter->SetProperty("orient", "0");
  emitter->SetProperty("color_begin", "FF00FF00");
  emitter->SetProperty("color_end", "FF00FF00");
  root.SetDirty();
  root.RefreshRecursive();
  emitter->StartEmission();
  emitter->Update(0.001f);
  Graphics g(&target);
  root.DrawRecursive(&g);  // no image: particles live but nothing is drawn
  EXPECT_EQ(target.GetBits()[20 * 40 + 20], 0u);
  emitter->mImage = &sprite;
  emitter->SetVisibility(false);
  root.RefreshRecursive();
  root.DrawRecursive(&g);
  EXPECT_EQ(target.GetBits()[20 * 40 + 20], 0u);
  emitter->SetVisibility(true);
  root.RefreshRecursive();
  root.DrawRecursive(&g);
  EXPECT_EQ(target.GetBits()[20 * 40 + 20] & 0xFFFF00FFu, 0xFF000000u);
  EXPECT_GE((target.GetBits()[20 * 40 + 20] >> 8) & 0xFF, 0xFEu);  // white modulated by full green
  EXPECT_EQ(target.GetBits()[10 * 40 + 10], 0u);
  emitter->mImage = nullptr;
}
