/*
 * Plays a SceneObject's current animation track segment by segment: a time_process timer measures
 * the time between two consecutive keys, and its events arrive through OnTimeEvent. Each step
 * eases the fraction of the segment elapsed, blends the start and end keys into workingKey and
 * hands that key to the owner's ApplyKey. When a segment ends, OnSegmentEnd moves the key pair on
 * and OnStopped starts the timer again on whatever pair is set, carrying over any overshoot.
 * Notifications to the listener are queued as pending bits and sent from OnStarted and OnStopped
 * in a fixed order. Bind supplies the owner, listener and working key and must come before
 * playing.
 */
#include "scene/SceneObjectPlayer.h"

#include <algorithm>
#include <limits>

#include "scene/SceneAnimation.h"
#include "scene/SceneMath.h"
#include "scene/SceneObject.h"

namespace Kite {

namespace {
constexpr float kAtStart = 0.0001f;   // elapsed times below this count as the segment's start
constexpr float kOnKey = 0.001f;      // a start time this close to a key counts as reaching it
}  // namespace

// The player registers as the listener of its own timer; the destructor clears that link again.
SceneObjectPlayer::SceneObjectPlayer() { process.set_listener(this); }

SceneObjectPlayer::~SceneObjectPlayer() { process.set_listener(nullptr); }

// acc 0.5 gives t itself, acc 0 gives t squared and acc 1 gives t x (2 - t); every acc keeps 0 at
// 0 and 1 at 1. Example: t 0.5 gives 0.25, 0.5 and 0.75 for acc 0, 0.5 and 1.
float SceneObjectPlayer::Ease(float t, float acc) { return t * (t + (1.0f - t) * 2.0f * acc); }

// The working key is made by the object's own CreateKey, so it is of that object's key kind; a
// null object leaves owner and key empty, and the play calls then refuse to start.
void SceneObjectPlayer::Bind(SceneObject* object) {
  owner = object;
  listener = object;
  workingKey.reset(object != nullptr ? object->CreateKey() : nullptr);
}

void SceneObjectPlayer::Send(int32_t code) {
  if (listener != nullptr) listener->OnPlayerEvent(this, code);
}

// Reports and clears one pending bit, so each queued notification is sent at most once.
bool SceneObjectPlayer::TakePending(uint32_t bit) {
  if ((pending & bit) == 0) return false;
  pending &= ~bit;
  return true;
}

// Example: keys at frames 10 and 40 with a frame time length of 0.05 give 30 x 0.05, 1.5 seconds.
// A missing track or key gives 0.
float SceneObjectPlayer::SegmentLength() const {
  SceneAnimation* track = owner != nullptr ? owner->GetCurrentAnimation() : nullptr;
  if (track == nullptr || startKey == nullptr || endKey == nullptr) return 0;
  return static_cast<float>(endKey->frame - startKey->frame) * track->frameTimeLength;
}

// CopyFrom skips the frame, so it is copied here by hand before the owner applies the working key.
void SceneObjectPlayer::ApplyCopyOf(SceneObjectKey* key) {
  if (workingKey == nullptr || key == nullptr || owner == nullptr) return;
  workingKey->CopyFrom(key);
  workingKey->frame = key->frame;
  owner->ApplyKey(workingKey.get());
}

void SceneObjectPlayer::InterpolateKey(float t) {
  if (workingKey == nullptr || startKey == nullptr || endKey == nullptr) return;
  // The easing comes from the start key, whose acc governs the segment starting there.
  workingKey->Interpolate(startKey, endKey, Ease(t, startKey->acc));
}

void SceneObjectPlayer::OnTimeEvent(int32_t code, ravk::time_process<float>* p) {
  // Events from any other timer are ignored.
  if (p != &process) return;
  switch (code) {
    case ravk::time_process<float>::EVENT_START: OnStarted(); break;
    case ravk::time_process<float>::EVENT_STOP: OnStopped(); break;
    case ravk::time_process<float>::EVENT_RESTART: OnRestarted(); break;
    case ravk::time_process<float>::EVENT_END: OnSegmentEnd(); break;
    case ravk::time_process<float>::EVENT_STEP: OnStep(); break;
    case ravk::time_process<float>::EVENT_PAUSE: OnPaused(); break;
    case ravk::time_process<float>::EVENT_RESUME: OnResumed(); break;
    default: break;
  }
}

void SceneObjectPlayer::Update(float dt) { process.advance(dt); }

bool SceneObjectPlayer::Play(bool looping) {
  // Refuses while running; the track needs at least two keys and one at frame 0. The queued begin,
  // restart and key-reached bits are sent by OnStarted once the timer starts.
  if (process.is_running() || owner == nullptr) return false;
  SceneAnimation* track = owner->GetCurrentAnimation();
  if (track == nullptr || track->GetKeyCount() < 2 || !track->HasKey(0)) return false;
  startKey = track->GetKey(0);
  endKey = track->GetNextKey(0);
  currentTime = 0;
  segmentStart = 0;
  loop = looping;
  loopCount = 0;
  pending = Pending_Begin | Pending_Restart | Pending_KeyReached;
  process.start(SegmentLength());
  return true;
}

bool SceneObjectPlayer::PlayFromTime(float t, bool looping) {
  // The negated test also rejects NaN.
  if (process.is_running() || owner == nullptr || !(t >= 0)) return false;
  SceneAnimation* track = owner->GetCurrentAnimation();
  if (track == nullptr || track->GetKeyCount() == 0) return false;
  const float ftl = track->frameTimeLength;
  uint32_t n = TruncToUnsigned(t / ftl);
  // A time made from a frame (frame x frame time length) may fall a rounding
  // step short of it; it still stands on that frame.
  if (ftl > 0 && n < std::numeric_limits<uint32_t>::max() && static_cast<float>(n + 1) * ftl <= t) ++n;
  // Looping wraps the frame below the last key's frame and moves t back by the whole loops
  // removed. Example: frame time length 0.5, t 67.5 and a last key at frame 60 give frame 135,
  // wrapped to 15, and t 7.5.
  if (looping) {
    uint32_t last = track->GetLastKey()->frame;
    if (last != 0) {
      uint32_t wrapped = n % last;
      t -= static_cast<float>(n - wrapped) * ftl;
      n = wrapped;
    }
  }
  // The segment holding frame n begins at the nearest key at or before it; with no such key there
  // is nothing to play.
  SceneObjectKey* first = track->GetKeyAtOrBefore(n);
  if (first == nullptr) return false;
  SceneObjectKey* next = track->GetNextKey(first->frame);
  // At or past the last key, the last key's state is applied and false is returned without
  // starting the timer.
  if (next == nullptr) {
    ApplyCopyOf(first);
    return false;
  }
  startKey = first;
  endKey = next;
  currentTime = t;
  loop = looping;
  segmentStart = static_cast<float>(first->frame) * ftl;
  loopCount = 0;
  pending = Pending_Begin;
  float offset = t - segmentStart;
  // An offset below kOnKey counts as standing on the start key, so key reached is queued, and at
  // frame 0 restart as well; any later offset starts mid-segment with begin alone.
  if (offset < kOnKey) {
    pending |= Pending_KeyReached;
    if (n == 0) pending |= Pending_Restart;
  }
  process.start_from(SegmentLength(), offset);
  return true;
}

void SceneObjectPlayer::Stop() {
  // Pending_End makes OnStopped send the end notification and clear the keys instead of starting
  // the next segment.
  if (!process.is_running()) return;
  pending |= Pending_End;
  process.stop();
}

void SceneObjectPlayer::Pause() {
  if (process.is_running()) process.pause();
}

void SceneObjectPlayer::Resume() {
  if (process.is_running() && process.is_paused()) process.resume();
}

void SceneObjectPlayer::Rewind() {
  Stop();
  SceneAnimation* track = owner != nullptr ? owner->GetCurrentAnimation() : nullptr;
  if (track == nullptr || track->GetKeyCount() == 0) return;
  // With no key at frame 0 the working key keeps its last values, but it is still applied.
  if (SceneObjectKey* key = track->GetKey(0)) {
    if (workingKey != nullptr) {
      workingKey->CopyFrom(key);
      workingKey->frame = key->frame;
    }
  }
  if (workingKey != nullptr) owner->ApplyKey(workingKey.get());
  currentTime = 0;
}

void SceneObjectPlayer::GoToEnd() {
  Stop();
  SceneAnimation* track = owner != nullptr ? owner->GetCurrentAnimation() : nullptr;
  if (track == nullptr || track->GetKeyCount() == 0) return;
  SceneObjectKey* last = track->GetLastKey();
  ApplyCopyOf(last);
  // The time is computed in double and then narrowed to float.
  currentTime = NarrowToFloat(static_cast<double>(last->frame) * track->frameTimeLength);
}

void SceneObjectPlayer::Halt() {
  // Clears the timer's state directly, so unlike Stop it sends no events and queues none.
  process.flags = 0;
  process.elapsed = 0;
  startKey = endKey = nullptr;
  pending = 0;
}

void SceneObjectPlayer::OnStarted() {
  if (startKey == nullptr || workingKey == nullptr || owner == nullptr) return;
  // A timer started part-way into a blending segment shows the interpolated state at its offset;
  // one at the segment's start or on a holding key shows the start key as it is. The queued
  // notifications then follow in the order begin, restart, key reached.
  if (process.elapsed >= kAtStart && startKey->interpolation == 1 && endKey != nullptr) {
    // A zero-length segment counts as complete.
    InterpolateKey(process.duration > 0 ? process.elapsed / process.duration : 1.0f);
    owner->ApplyKey(workingKey.get());
  } else {
    ApplyCopyOf(startKey);
  }
  if (TakePending(Pending_Begin)) NotifyBegin();
  if (TakePending(Pending_Restart)) NotifyRestart();
  if (TakePending(Pending_KeyReached)) NotifyKeyReached();
}

void SceneObjectPlayer::OnStep() {
  if (startKey != nullptr && endKey != nullptr && startKey->interpolation == 1 && owner != nullptr &&
      workingKey != nullptr) {
    // Clamped to 1 so a step past the segment's end does not extrapolate beyond the end key; a
    // holding key skips this and keeps the state last applied.
    float f = process.duration > 0 ? std::min(process.elapsed / process.duration, 1.0f) : 1.0f;
    InterpolateKey(f);
    owner->ApplyKey(workingKey.get());
  }
  currentTime = segmentStart + process.elapsed;
  Send(SceneEvent_Tick);
}

void SceneObjectPlayer::OnPaused() { Send(SceneEvent_Paused); }

void SceneObjectPlayer::OnResumed() { Send(SceneEvent_Resumed); }

// With no key after the end key, the last key is applied and key reached and last key are queued;
// a looping track wraps to its first segment and counts a loop, otherwise end is queued.
void SceneObjectPlayer::OnSegmentEnd() {
  SceneAnimation* track = owner != nullptr ? owner->GetCurrentAnimation() : nullptr;
  if (track == nullptr || endKey == nullptr) return;
  // segmentStart advances by the finished segment's duration before the keys move on.
  segmentStart += process.duration;
  if (SceneObjectKey* next = track->GetNextKey(endKey->frame)) {
    startKey = endKey;
    endKey = next;
    return;
  }
  ApplyCopyOf(endKey);
  pending |= Pending_KeyReached | Pending_LastKey;
  // A looping track without a frame-0 key (started part-way) wraps to its first key.
  SceneObjectKey* first = track->HasKey(0) ? track->GetKey(0) : track->GetFirstKey();
  SceneObjectKey* second = first != nullptr ? track->GetNextKey(first->frame) : nullptr;
  if (loop && second != nullptr) {
    startKey = first;
    endKey = second;
    ++loopCount;
  } else {
    startKey = endKey = nullptr;
    pending |= Pending_End;
  }
}

// A queued end clears the keys and stops here; otherwise the timer starts on the segment
// OnSegmentEnd left set, carrying over the overshoot. Example: duration 1.0 and elapsed 1.03 start
// the next segment at 0.03. A restart queued by NotifyLastKey is left for OnStarted to send.
void SceneObjectPlayer::OnStopped() {
  if (TakePending(Pending_KeyReached)) NotifyKeyReached();
  if (TakePending(Pending_LastKey)) NotifyLastKey();
  if (TakePending(Pending_End)) {
    startKey = endKey = nullptr;
    NotifyEnd();
    return;
  }
  if (process.is_running() || startKey == nullptr || endKey == nullptr) return;
  pending |= Pending_KeyReached;
  float overshoot = process.elapsed - process.duration;
  if (process.start(SegmentLength())) process.elapsed += overshoot;
}

void SceneObjectPlayer::NotifyBegin() {
  // A begin cancels an end queued earlier.
  pending &= ~static_cast<uint32_t>(Pending_End);
  Send(SceneEvent_Begin);
}

void SceneObjectPlayer::NotifyRestart() {
  // A restart puts the track time back into the first segment.
  segmentStart = 0;
  currentTime = process.elapsed;
  Send(SceneEvent_Restart);
}

void SceneObjectPlayer::NotifyKeyReached() { Send(SceneEvent_KeyReached); }

void SceneObjectPlayer::NotifyLastKey() {
  // When looping, queues the restart that the next start will send.
  if (loop) pending |= Pending_Restart;
  Send(SceneEvent_LastKey);
}

void SceneObjectPlayer::NotifyEnd() { Send(SceneEvent_End); }

}  // namespace Kite
