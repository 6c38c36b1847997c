// Plays the current animation track of one scene object segment by segment
// (key to key) on a time process in seconds, applies the blended key to the
// object at every step and reports begin, keys, last key, end, ticks and
// pauses to the object as SceneEvent codes.
#pragma once

#include <cstdint>
#include <memory>

#include "util/TimeProcess.h"

namespace Kite {

class SceneObject;
class SceneObjectKey;
class SceneObjectPlayer;

enum SceneEvent : int32_t {
  SceneEvent_Begin = 0,
  SceneEvent_End = 1,
  SceneEvent_Restart = 2,
  SceneEvent_LastKey = 3,
  SceneEvent_KeyReached = 4,
  SceneEvent_Tick = 5,
  SceneEvent_Paused = 6,
  SceneEvent_Resumed = 7,
  SceneEvent_Changed = 8,
};

class SceneObjectPlayerListener {
 public:
  virtual void OnPlayerEvent(SceneObjectPlayer* player, int32_t code) = 0;

 protected:
  ~SceneObjectPlayerListener() = default;
};

class SceneObjectPlayer : public ravk::time_process_listener<float> {
 public:
  enum Pending : uint32_t { Pending_Begin = 1, Pending_Restart = 2, Pending_KeyReached = 4, Pending_LastKey = 8,
                            Pending_End = 16 };

  SceneObjectKey* startKey = nullptr;
  SceneObjectKey* endKey = nullptr;
  std::unique_ptr<SceneObjectKey> workingKey;
  SceneObjectPlayerListener* listener = nullptr;
  ravk::time_process<float> process;
  SceneObject* owner = nullptr;
  float currentTime = 0;
  float segmentStart = 0;
  uint32_t pending = 0;
  int32_t loopCount = 0;
  bool loop = false;

  SceneObjectPlayer();
  SceneObjectPlayer(const SceneObjectPlayer&) = delete;
  SceneObjectPlayer& operator=(const SceneObjectPlayer&) = delete;
  virtual ~SceneObjectPlayer();

  void on_event(int32_t code, ravk::time_process<float>* p) override { OnTimeEvent(code, p); }
  virtual void OnTimeEvent(int32_t code, ravk::time_process<float>* p);
  virtual void Update(float dt);

  void Bind(SceneObject* object);
  bool Play(bool looping);
  bool PlayFromTime(float t, bool looping);
  void Stop();
  void Pause();
  void Resume();
  void Rewind();
  void GoToEnd();
  // Forgets the current play without a word to anyone (the tracks are going away).
  void Halt();

  bool IsPlaying() const { return process.is_running(); }
  bool IsPaused() const { return process.is_paused(); }
  float GetCurrentTime() const { return currentTime; }
  int32_t GetLoopCount() const { return loopCount; }

  // t x (t + (1 - t) x 2 x acc): 0.5 linear, 0 slow start, 1 slow end.
  static float Ease(float t, float acc);
  // The working key blended between the segment's keys at a linear fraction t.
  void InterpolateKey(float t);

 protected:
  virtual void OnStarted();
  virtual void OnRestarted() {}
  virtual void OnStep();
  virtual void OnPaused();
  virtual void OnResumed();
  virtual void OnSegmentEnd();
  virtual void OnStopped();
  virtual void NotifyBegin();
  virtual void NotifyRestart();
  virtual void NotifyKeyReached();
  virtual void NotifyLastKey();
  virtual void NotifyEnd();

 private:
  void Send(int32_t code);
  void ApplyCopyOf(SceneObjectKey* key);
  float SegmentLength() const;
  bool TakePending(uint32_t bit);
};

}  // namespace Kite
