// The match-3 game screen: plays level after level on the board of each
// level's rule set and cell shape, counts what happens on the board into the
// results, flies pieces, coins, bonus items and resource to where they are
// counted and credits them on arrival, fills and pays out the activity bar,
// arms the spells of the bonus slots under the cursor, shakes the screen for
// the big spells, and wins the level when the results cover its task.
#pragma once

#include <cstdint>
#include <string>

#include "campaign/ItemMap.h"
#include "game/base/GameBase.h"
#include "game/board/Mach3Field.h"
#include "game/board/Mach3Level.h"
#include "graphics/SharedImage.h"
#include "util/TimeProcess.h"

namespace Kite {

class EffectWidget;
class ImageWidget;
class LightningWidget;
class ProgressExWidget;
class StaticWidget;

class Mach3Game : public GameBase, public Mach3FieldListener, public ravk::time_process_listener<float> {
 public:
  // Result indices.
  enum : int32_t {
    RESULT_RESOURCE_ID = 26,
    RESULT_LEFT_BOARD = 27,
    RESULT_RESOURCE = 28,
    RESULT_COINS = 30,
    RESULT_GROUPS = 31,
    RESULT_TIME = 32,
    RESULT_BONUSES = 33,
  };
  static constexpr const char* kLevelFolder = "data/levels/mach3/";
  static constexpr int32_t kBoardTop = 52;
  static constexpr float kFlightSpeed = -0.15f;
  static constexpr float kFlightAcceleration = 0.0007f;
  static constexpr float kShakeDuration = 200.0f;
  static constexpr float kShakeAmplitude = 6.0f;

  Mach3Game();
  ~Mach3Game() override;

  // ---- GameBase
  void StartLevel(const std::string& levelName) override;
  void EndGame(bool won) override;
  void OnStartStopAnimationEnd(int32_t stop) override;
  void UseSlot(int32_t slot) override;
  void OnChildLoaded(WidgetEx* child) override;
  void OnDeactivate(MenuWidget* next) override;
  void Update() override;
  void Draw(Graphics* g) override;
  void DrawOverlay(Graphics* g) override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void OnProgressEvent(ProgressExWidget* bar, int32_t event) override;
  void OnCarrierEvent(int32_t event, CarrierWidget* carrier, CarrierElement* element) override;

  // ---- the board
  void OnElementEvent(int32_t event, CFieldElement* element) override;
  void OnElementFly(int32_t phase, CFieldCell* cell) override;
  void OnFieldNotify(int32_t kind, int32_t value) override;
  void OnSpell(int32_t phase, int32_t spell, CFieldElement* element) override;
  // The shake.
  void on_event(int32_t code, ravk::time_process<float>* process) override;

  // Reads the level, builds its board and gives it its pictures; false,
  // with a message naming the level file, when the level cannot be played.
  bool LoadLevel();
  // Why the board would show a piece without a picture; empty when none.
  std::string MissingPicture() const;
  // Puts away what the level before left on the screen: the activity bar
  // and its waiting reward, the bolts and the shake.
  void ForgetLevel();
  // The bar at `at`, resting there, without telling its listener.
  static void StandStill(ProgressExWidget* bar, float at);
  bool CreateField(int32_t gameType, int32_t cellType);
  void DestroyField();
  bool IsTaskComplete() const;
  void RefreshMoney();
  void RefreshResource();
  bool LaunchElementFlight(CFieldElement* element);
  void ChooseActivityBonus();
  void OnActivityBarFull();
  void StartShake();
  // Paints the strip of the screen's place that the shaken screen leaves
  // uncovered (above it or below it) in the screen's edge colour.
  void PaintShakeStrip(Graphics* g);

  // What a flight of that payload credits when it arrives at (x, y); also
  // used at once when its flight cannot start.
  void Deliver(int32_t key, int32_t amount, float x, float y);
  // The win check of an arrival: at most one flight left, the board settled
  // and the task covered.
  void CheckWinOnArrival();
  // A piece's position on the screen.
  MoverPoint ScreenPosition(const CFieldElement* element) const;
  void Disarm();
  Image* KindImage(int32_t kind) const;

  Mach3Field* board = nullptr;  // a child of the screen
  Mach3Level level;
  ItemMap task;  // the level's task with the board's resource layers as 28
  ProgressExWidget* levelBar = nullptr;          // "prsLevel"
  ProgressExWidget* activityBar = nullptr;       // "prsActivity"
  StaticWidget* resourceLabel = nullptr;         // "sttResource"
  StaticWidget* moneyLabel = nullptr;            // "sttMoney"
  ImageWidget* activityBonusImage = nullptr;     // "imgActivityBonus"
  EffectWidget* resourceSphere = nullptr;        // "effResourseSphere"
  EffectWidget* activitySphere = nullptr;        // "effActivitySphere"
  LightningWidget* chainLightning = nullptr;     // "lgtChain"
  int32_t armedSpell = 0;
  Image* spellCursor = nullptr;
  int32_t pendingBonus = -1;
  SharedImageRef background;
  ravk::path_mover1d shake;
  bool spellArmed = false;
  bool thawGate = false;
  bool unblockGate = false;
  bool fallGate = false;
  bool flareGate = false;
  bool resourceFlew = false;
};

}  // namespace Kite
