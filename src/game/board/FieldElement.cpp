/*
 * Drives one piece's timed processes. The constructor makes the piece the listener of all five
 * processes and points the bounce and the swing at one four-point path. Each Start method sets the
 * state and starts a mover or a fade. on_event turns the start and stop of the mover, the bounce,
 * or a fade running without a move into FLAG_ANIMATING and into calls to the owner. Advance and
 * StopMotion raise callDepth while they run, so the board defers destroying the piece.
 */
#include "game/board/FieldElement.h"

namespace Kite {

const float CFieldElement::kBouncePoints[4] = {1.0f, -0.5f, 0.25f, 0.0f};

CFieldElement::CFieldElement() {
  fade.listener = this;
  celCycle.listener = this;
  mover.listener = this;
  bounce.listener = this;
  swing.listener = this;
  bounce.points = kBouncePoints;
  bounce.pointCount = 4;
  swing.points = kBouncePoints;
  swing.pointCount = 4;
}

CFieldElement::~CFieldElement() = default;

void CFieldElement::on_event(int32_t code, ravk::time_process<float>* process) {
  using tp = ravk::time_process<float>;
  // A fade that runs beside a move, as in StartAppear, is not reported on its own; the swing and
  // the cel cycle never are.
  const bool statePart = process == &mover || process == &bounce || (process == &fade && !mover.is_running());
  switch (code) {
    case tp::EVENT_START:
      if (!statePart) return;
      stateFlags |= FLAG_ANIMATING;
      // A removed piece still updates its flag but no longer calls its owner.
      if (owner != nullptr && !removed) owner->OnElementStateBegin(this);
      break;
    case tp::EVENT_STOP:
      if (!statePart) return;
      stateFlags &= static_cast<uint8_t>(~FLAG_ANIMATING);
      if (owner != nullptr && !removed) owner->OnElementStateEnd(this);
      break;
    case tp::EVENT_STEP:
      // Only these three processes feed UpdateMatrix, so fade and cel steps leave the matrix
      // alone.
      if (process == &mover || process == &bounce || process == &swing) matrixDirty = true;
      break;
    default:
      break;
  }
}

void CFieldElement::Advance(float dt) {
  ++callDepth;
  celCycle.advance(dt);
  swing.advance(dt);
  fade.advance(dt);
  bounce.advance(dt);
  mover.advance(dt);
  // The matrix is rebuilt once per Advance, however many processes stepped.
  if (matrixDirty) {
    UpdateMatrix();
    matrixDirty = false;
  }
  --callDepth;
}

void CFieldElement::StartMover(int32_t x, int32_t y, uint8_t newState) {
  state = newState;
  mover.MoveToWithSpeed(static_cast<float>(x), static_cast<float>(y), kMoveSpeed, kMoveAccel);
}

void CFieldElement::StartMove(int32_t x, int32_t y) { StartMover(x, y, STATE_MOVE); }

void CFieldElement::StartFall(int32_t x, int32_t y) { StartMover(x, y, STATE_FALL); }

void CFieldElement::StartAppear(int32_t x, int32_t y) {
  StartMover(x, y, STATE_APPEAR);
  fade.frameCount = 256;
  fade.set_loop(false);
  // The fade is started with the mover's duration as it stands after the move begins, so the fade
  // lasts as long as the move; the order of the two calls matters.
  fade.start(mover.duration);
}

void CFieldElement::StartFade(float duration, uint8_t newState) {
  state = newState;
  fade.frameCount = 256;
  fade.set_loop(false);
  fade.start(duration);
}

void CFieldElement::StartExit(float duration) { StartFade(duration, STATE_EXIT); }
void CFieldElement::StartDestroy(float duration) { StartFade(duration, STATE_DESTROY); }
void CFieldElement::StartTransform(float duration) { StartFade(duration, STATE_TRANSFORM); }
void CFieldElement::StartThaw(float duration) { StartFade(duration, STATE_THAW); }
void CFieldElement::StartUnblock(float duration) { StartFade(duration, STATE_UNBLOCK); }

void CFieldElement::StartLand() {
  state = STATE_LAND;
  if (bounce.points != nullptr) bounce.start(kBounceDuration);
  if (swing.points != nullptr) swing.start(kSwingDuration);
}

void CFieldElement::StopMotion() {
  // Each stop calls on_event and so the owner, which may remove the piece; the raised depth turns
  // that removal into a flag only.
  ++callDepth;
  for (ravk::time_process<float>* p : {static_cast<ravk::time_process<float>*>(&bounce),
                                       static_cast<ravk::time_process<float>*>(&fade),
                                       static_cast<ravk::time_process<float>*>(&mover)}) {
    if (!p->is_running()) continue;
    if (p->is_paused()) p->resume();
    p->stop();
  }
  --callDepth;
}

void CFieldElement::Wobble() {
  if (swing.is_running() || IsFrozen() || IsBlocked()) return;
  swing.start(kWobbleDuration);
}

void CFieldElement::SetPosition(float x, float y) {
  mover.SetPosition(x, y);
  matrixDirty = true;
}

void CFieldElement::UpdateMatrix() {
  matrix.LoadIdentity();
  // With the path 1, -0.5, 0.25, 0, the bounce offsets the piece vertically by 4, -2, 1 and then 0
  // pixels.
  matrix.RotateRad(swing.value() * 0.4f);
  matrix.Translate(mover.position.x, mover.position.y + kBounceAmplitude * bounce.value());
}

void CFieldElement::Reset() {
  // The timed processes, bonusKind, rippleGeneration and the removal bookkeeping are left as they
  // are.
  kind = KIND_NONE;
  frozenLevel = -1;
  blockLevel = -1;
  state = STATE_NONE;
  kindFlags = 0;
  stateFlags = 0;
  cell = nullptr;
  owner = nullptr;
}

}  // namespace Kite
