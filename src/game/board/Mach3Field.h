// The match-3 board widget: owns the grid, runs the per-frame cycle (timers,
// piece motion, gravity, landings, refill and the move guarantee), turns the
// beginning and end of every piece state into counters and follow-up
// actions, decides what a hit does to a piece, lets items leave the board at
// the bottom, casts the spells, draws the board, and reports everything that
// matters to one Mach3FieldListener (the game screen).
//
// The rule sets derive from it (swap rules, chain rules), one concrete class
// per rule set and cell shape choosing the grid. Gravity, spawn points,
// refill and the move guarantee live in Mach3Gravity.cpp.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/board/Field.h"
#include "game/board/Grid.h"
#include "game/board/WeightedList.h"
#include "ui/WidgetEx.h"
#include "util/PooledList.h"
#include "util/TimeProcess.h"

namespace Kite {

class Graphics;
class Image;

class Mach3FieldListener {
 public:
  // Piece events (OnElementEvent).
  enum : int32_t {
    EVENT_TRANSFORM = 0,  // began turning into its bonus kind
    EVENT_THAW = 1,       // one ice layer goes
    EVENT_UNBLOCK = 2,    // one block layer goes
    EVENT_DESTROY = 3,
    EVENT_LAND = 4,       // a fall or appearance ended; the landing bounce starts
    EVENT_EXIT = 5,       // an item began leaving the board
    EVENT_SELECT = 6,     // selected (swap rules) or joined the chain (chain rules)
    EVENT_RELEASE = 7,    // lost its selection or left the chain
  };
  // Board notices (OnFieldNotify).
  enum : int32_t { NOTIFY_SETTLED = 0, NOTIFY_GROUP = 1 };

  virtual void OnElementEvent(int32_t event, CFieldElement* element) = 0;
  // phase 0: a piece was destroyed on a cell with resource layers (already
  // lowered by one); the resource flies from the cell's centre.
  virtual void OnElementFly(int32_t phase, CFieldCell* cell) = 0;
  // NOTIFY_SETTLED (value 0) or NOTIFY_GROUP (value = the group's size).
  virtual void OnFieldNotify(int32_t kind, int32_t value) = 0;
  // phase 0: spell 1..6 cast at the piece; phase 1: one more target of a
  // spreading spell (napalm, chain lightning) was hit.
  virtual void OnSpell(int32_t phase, int32_t spell, CFieldElement* element) = 0;

 protected:
  ~Mach3FieldListener() = default;
};

class Mach3Field : public CField, public WidgetEx, public ravk::time_process_listener<float> {
 public:
  enum CellType : int32_t { CELL_QUAD = 0, CELL_RHOMB = 1, CELL_HEX = 2 };
  enum BoardFlag : uint8_t { BOARD_SETTLED = 1, BOARD_PAUSED = 2, BOARD_INPUT_LOCKED = 4 };
  // Image table: one slot per kind 0..25, then these.
  enum ImageSlot : int32_t {
    IMAGE_BAD_SELECTION = KIND_COUNT,
    IMAGE_GOOD_SELECTION,
    IMAGE_ARROW,
    IMAGE_HINT,
    IMAGE_BLOCK,
    IMAGE_FROZEN,
    IMAGE_CELL,
    IMAGE_SLOT_COUNT,
  };
  enum Spell : int32_t {
    SPELL_PICK = 1,
    SPELL_BOMB = 2,
    SPELL_LIGHTNING = 3,
    SPELL_NAPALM = 4,
    SPELL_COLOR_BOMB = 5,
    SPELL_CHAIN_LIGHTNING = 6,
  };
  static constexpr float kRippleStep = 80.0f;  // ms between rings
  static constexpr int32_t kChainLightningStrikes = 10;

  explicit Mach3Field(Mach3FieldListener* listener);
  ~Mach3Field() override;

  // ---- operations in the board's order (the first five are CField's)
  void OnElementStateBegin(CFieldElement* element) override;
  void OnElementStateEnd(CFieldElement* element) override;
  // The grid's pixel centre of a cell.
  void GetCellCenter(GridPoint& pixel, const GridPoint& cell) override;
  // Sizes the widget to the board and zeroes the state counters.
  virtual void Layout();
  virtual void ClearSpawnPoints();
  // One cycle of dt ms (see the .cpp).
  virtual void Update(float dt);
  using WidgetEx::Update;
  // Resize (columns, rows) is the board's, Resize (x, y, width, height) the widget's.
  using CField::Resize;
  using WidgetEx::Resize;
  // One gravity pass; true when a piece started to fall.
  virtual bool ApplyGravity();
  virtual bool HasMoves();
  // All eight state counters are 0.
  virtual bool IsStill();
  virtual bool CancelSelection();
  virtual void NotifySelectionChanged(CFieldElement* element);
  virtual void OnElementReleased(CFieldElement* element);
  virtual void NotifyElementFly(CFieldCell* cell);
  virtual void NotifyGroupCollected(int32_t size);
  virtual void EnsureMoves();
  virtual void OnSettled();
  virtual void OnMoving();
  virtual void OnTransformBegin(CFieldElement* element);
  virtual void OnTransformEnd(CFieldElement* element);
  virtual void OnUnblockBegin(CFieldElement* element);
  virtual void OnUnblockEnd(CFieldElement* element);
  virtual void OnThawBegin(CFieldElement* element);
  virtual void OnThawEnd(CFieldElement* element);
  virtual void OnDestroyBegin(CFieldElement* element);
  virtual void OnDestroyEnd(CFieldElement* element);
  virtual void OnAppearBegin(CFieldElement* element);
  virtual void OnAppearEnd(CFieldElement* element);
  virtual void OnFallBegin(CFieldElement* element);
  virtual void OnFallEnd(CFieldElement* element);
  virtual void OnExitBegin(CFieldElement* element);
  virtual void OnExitEnd(CFieldElement* element);
  virtual void OnLandBegin(CFieldElement* element);
  virtual void OnLandEnd(CFieldElement* element);
  virtual void OnElementLanded(CFieldElement* element);

  // ---- widget
  // The only driver of the board: a cycle of the frame time x fraction.
  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void MouseMove(int mx, int my) override;
  void MouseDrag(int mx, int my) override;
  // The ripple timer's stop steps the ripple; the hint timer's events are ignored.
  void on_event(int32_t code, ravk::time_process<float>* process) override;

  // ---- hits
  // What a hit does: unblock, thaw or destroy; true only when destruction started.
  bool ResolveElement(CFieldElement* element);
  // A hit from a spell or the automatic colour bomb, with its eligibility
  // checks; true when the piece was affected.
  bool HitElement(CFieldElement* element);
  // Lets an item standing at the bottom leave the board; true when it starts.
  bool TryExit(CFieldElement* element);
  // Blocked, idle neighbours of a piece whose destruction begins lose a block layer.
  void UnblockNeighbours(CFieldElement* element);
  int32_t CountResourceLayers();
  bool SetKindFlags(CFieldElement* element);
  void InitKindFlags();
  // Starts the hint timer unless it runs; false when a hint already shows.
  bool ShowHint(float duration);

  // ---- gravity, spawn points, refill, move guarantee (Mach3Gravity.cpp)
  // Whether the piece of a cell may fall: not locked, held, frozen, blocked
  // or animating, and idle or at the end of a fall or appearance.
  bool MayFall(const CFieldCell* cell) const;
  bool TryFall(CFieldCell* cell);
  // Moves the piece of a cell one step into a free cell and starts its fall.
  // A piece whose last fall or appearance has ended waits for its landing:
  // the new fall takes that landing over.
  void FallInto(CFieldCell* from, CFieldCell* to);
  void BuildSpawnPoints();
  bool Refill();
  CFieldElement* SpawnAt(CFieldCell* target, CFieldCell* start);
  void MarkRefillWild();
  void RerollRefill();
  bool AutoColorBomb();
  // Whether the cells themselves allow a move: HasMoves with every piece of
  // one plain colour, free of ice and blocks. When they allow none, neither
  // a re-roll nor the automatic colour bomb can ever give the player one.
  bool CouldHaveMoves();
  // Forgets the move the last HasMoves found.
  virtual void ClearHint();

  // ---- spells and ripple
  // x, y in board pixels; false for no piece there, a busy piece or a spell
  // outside 1..6.
  bool CastSpell(int32_t x, int32_t y, int32_t spell);
  bool CastPick(CFieldElement* target);
  bool CastBomb(CFieldElement* target);
  bool CastLightning(CFieldElement* target);
  bool CastNapalm(CFieldElement* target);
  bool CastColorBomb(CFieldElement* target);
  bool CastChainLightning(CFieldElement* target);
  void AddRippleSeed(CFieldElement* element);
  bool StartRipple();
  bool RippleStep();

  // ---- drawing
  // Looks up the fixed images for the cell type and the level's resource.
  void LoadImages(int32_t resourceIndex);
  void DrawCells(Graphics* g);
  void DrawElements(Graphics* g);
  void DrawElement(Graphics* g, CFieldElement* element);
  void DrawElementImage(CFieldElement* element, Image* image, Graphics* g);
  void DrawLayer(int32_t level, Image* image, Graphics* g, CFieldElement* element);

  // ---- helpers for the rules
  grid_base* Grid() const { return grid; }
  // The piece standing at the grid neighbour of a cell, or null.
  CFieldElement* NeighbourElement(const GridPoint& cell, int32_t direction);
  bool HasFlag(uint8_t f) const { return (boardFlags & f) != 0; }
  void SetFlag(uint8_t f, bool on) { boardFlags = static_cast<uint8_t>(on ? (boardFlags | f) : (boardFlags & ~f)); }
  // Calls fn on every piece in list order. A piece that fn (or what it sets
  // off) takes off the board is destroyed only after fn returns for it.
  template <class Fn>
  void ForEachElement(Fn fn);

  // ---- state
  grid_base* grid = nullptr;  // owned; set by the concrete class
  Mach3FieldListener* listener = nullptr;
  int32_t cellType = CELL_QUAD;
  uint8_t boardFlags = 0;
  int32_t colorCount = 3;
  Image* images[IMAGE_SLOT_COUNT] = {};  // not owned
  int32_t transforming = 0;
  int32_t unblocking = 0;
  int32_t thawing = 0;
  int32_t destroying = 0;
  int32_t appearing = 0;
  int32_t falling = 0;
  int32_t exiting = 0;
  int32_t landing = 0;
  int32_t pendingLandings = 0;
  bool noMoves = false;
  pooled_list<GridPoint> spawnPoints;
  pooled_list<CFieldElement*> refillList;
  WeightedList emitterList;
  ravk::time_process<float> emitterTimer;
  ravk::time_process<float> hintTimer;
  ravk::time_process<float> rippleTimer;
  pooled_list<CFieldElement*> rippleList;
  uint8_t rippleGeneration = 0;
  float transformDuration = 500.0f;
  float unblockDuration = 500.0f;
  float thawDuration = 500.0f;
  float destroyDuration = 500.0f;  // also the exit's
  float coinCelDuration = 500.0f;

 protected:
  // Creates and owns the grid of a cell type, initialised with a size.
  void SetGrid(int32_t type, int32_t size);
  // A piece leaves the board: forgets it in the refill and ripple lists.
  void OnElementRemoved(CFieldElement* element) override;
  void OnCleared() override;
  void OnResized() override;
  void Report(int32_t event, CFieldElement* element) {
    if (listener != nullptr) listener->OnElementEvent(event, element);
  }
};

template <class Fn>
void Mach3Field::ForEachElement(Fn fn) {
  ElementNode* node = m_elements.first_node();
  while (node != nullptr) {
    CFieldElement* e = &node->payload;
    if (!e->IsRemoved()) {
      Guard(e, true);
      fn(e);
      Guard(e, false);
    }
    ElementNode* next = node->next;
    ReleaseRemoved(node);
    node = next;
  }
}

}  // namespace Kite
