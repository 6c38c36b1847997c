// One piece of the match-3 board: its kind, ice and block layers, flags, the
// state it is in and the timed processes that move, fade, bounce and swing it.
// A piece decides nothing by itself: the board starts its states and hears
// the beginning and end of every timed state through CFieldElementListener.
#pragma once

#include <cstdint>

#include "graphics/Geometry.h"
#include "util/Movers.h"
#include "util/TimeProcess.h"

namespace Kite {

class CFieldElement;
struct CFieldCell;

class CFieldElementListener {
 public:
  virtual void OnElementStateBegin(CFieldElement* element) = 0;
  virtual void OnElementStateEnd(CFieldElement* element) = 0;

 protected:
  ~CFieldElementListener() = default;
};

// Piece kinds beyond the level's colours 0..14.
enum ElementKind : int32_t {
  KIND_NONE = -1,
  KIND_UNIQUE = 15,
  KIND_HINT = 16,
  KIND_PICK = 17,
  KIND_BOMB = 18,
  KIND_LIGHTNING = 19,
  KIND_NAPALM = 20,
  KIND_COLOR_BOMB = 21,
  KIND_CHAIN_LIGHTNING = 22,
  KIND_1COIN = 23,
  KIND_2COIN = 24,
  KIND_3COIN = 25,
  KIND_COUNT = 26,
};

class CFieldElement : public ravk::time_process_listener<float> {
 public:
  enum State : uint8_t {
    STATE_NONE = 0,
    STATE_FALL = 1,
    STATE_APPEAR = 2,
    STATE_EXIT = 3,
    STATE_MOVE = 4,
    STATE_LAND = 5,
    STATE_DESTROY = 6,
    STATE_TRANSFORM = 7,
    STATE_THAW = 8,
    STATE_UNBLOCK = 9,
  };
  // Kind flags.
  enum : uint8_t { KIND_NO_MATCH = 1, KIND_WILDCARD = 2 };
  // State flags.
  enum : uint8_t {
    FLAG_ANIMATING = 1,
    FLAG_BUSY = 4,
    FLAG_HELD = 8,
    FLAG_CHAINED = 16,
    FLAG_PENDING_BONUS = 32,
    FLAG_VISITED = 64,
    FLAG_GROUPED = 128,
  };

  static constexpr float kMoveSpeed = 0.3f;       // pixels per ms
  static constexpr float kMoveAccel = 0.0003f;    // pixels per ms squared
  static constexpr float kBounceAmplitude = 4.0f;  // pixels
  static constexpr float kBounceDuration = 350.0f;
  static constexpr float kSwingDuration = 700.0f;
  static constexpr float kWobbleDuration = 1000.0f;
  // The points the bounce and the swing walk through.
  static const float kBouncePoints[4];

  CFieldElement();
  CFieldElement(const CFieldElement&) = delete;
  CFieldElement& operator=(const CFieldElement&) = delete;
  virtual ~CFieldElement();

  void on_event(int32_t code, ravk::time_process<float>* process) override;
  // Advances the cel cycle, the swing, the fade, the bounce and the mover,
  // in this order, then rebuilds the matrix when a step moved the piece.
  virtual void Advance(float dt);

  // Moves from the current position to a cell centre (states 4, 1, 2);
  // Appear also fades in over the move.
  void StartMove(int32_t x, int32_t y);
  void StartFall(int32_t x, int32_t y);
  void StartAppear(int32_t x, int32_t y);
  // Fading states (3, 6, 7, 8, 9) over a duration in ms.
  void StartExit(float duration);
  void StartDestroy(float duration);
  void StartTransform(float duration);
  void StartThaw(float duration);
  void StartUnblock(float duration);
  // State 5: bounce for 350 ms, swing for 700 ms.
  void StartLand();
  // Ends the bounce, the fade and the mover at once (ending the state through
  // the owner, which may remove the piece: see CField::RemoveElement).
  void StopMotion();
  // Swings for a second when not swinging and neither frozen nor blocked.
  void Wobble();

  void SetPosition(float x, float y);
  MoverPoint GetPosition() const { return mover.position; }
  // matrix = rotation by swing x 0.4, then translation to the position with
  // the bounce's vertical offset.
  void UpdateMatrix();
  // Back to a fresh piece: no kind, no layers, state 0, no flags, no cell, no owner.
  void Reset();

  bool IsBusy() const { return (stateFlags & FLAG_BUSY) != 0; }
  bool IsAnimating() const { return (stateFlags & FLAG_ANIMATING) != 0; }
  bool IsFrozen() const { return frozenLevel >= 0; }
  bool IsBlocked() const { return blockLevel >= 0; }
  bool HasStateFlag(uint8_t f) const { return (stateFlags & f) != 0; }
  void SetStateFlag(uint8_t f, bool on) {
    stateFlags = static_cast<uint8_t>(on ? (stateFlags | f) : (stateFlags & ~f));
  }
  bool HasKindFlag(uint8_t f) const { return (kindFlags & f) != 0; }
  void SetKindFlag(uint8_t f, bool on) {
    kindFlags = static_cast<uint8_t>(on ? (kindFlags | f) : (kindFlags & ~f));
  }
  // Taken off the board while one of its own operations was running; it
  // stays in the element list, cell-less and deaf, until that returns.
  bool IsRemoved() const { return removed; }

  int32_t kind = KIND_NONE;
  int32_t bonusKind = KIND_NONE;
  uint8_t state = STATE_NONE;
  int8_t frozenLevel = -1;
  int8_t blockLevel = -1;
  uint8_t rippleGeneration = 0;
  uint8_t kindFlags = 0;
  uint8_t stateFlags = 0;
  bool matrixDirty = false;
  ravk::frame_animation<float> fade;
  ravk::frame_animation<float> celCycle;
  RapidMover2d mover;
  ravk::path_mover1d bounce;
  ravk::path_mover1d swing;
  Matrix3 matrix;
  CFieldCell* cell = nullptr;
  CFieldElementListener* owner = nullptr;

 private:
  friend class CField;
  void StartFade(float duration, uint8_t newState);
  void StartMover(int32_t x, int32_t y, uint8_t newState);

  // Depth of the piece's own operations on the stack (Advance, StopMotion);
  // the board defers destroying it until this is 0.
  int32_t callDepth = 0;
  bool removed = false;
};

}  // namespace Kite
