/*
 * Runs the match-3 screen. StartLevel clears what the last level left, loads the level file,
 * builds the board for its game and cell type, and refuses the level if any piece the board can
 * show has no picture. The board reports through OnElementEvent, OnElementFly, OnFieldNotify and
 * OnSpell. Coins, bonus items, resource units and destroyed pieces leave as carrier flights, and
 * Deliver credits them when OnCarrierEvent reports that they finished, or at once when no flight
 * can start. The win is checked both when the board settles and when something arrives, since
 * either can come last.
 */
#include "game/mach3/Mach3Game.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/KiteAppBase.h"
#include "campaign/GameHelpers.h"
#include "campaign/Player.h"
#include "game/base/GameCompleteMenu.h"
#include "game/base/GameSound.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "game/mach3/LightningWidget.h"
#include "graphics/DDImage.h"
#include "graphics/Graphics.h"
#include "scene/EffectManager.h"
#include "scene/EffectWidget.h"
#include "ui/ButtonExWidget.h"
#include "ui/DialogSwitcher.h"
#include "ui/FadeCurtainMenu.h"
#include "ui/ImageWidget.h"
#include "ui/ProgressExWidget.h"
#include "ui/ResourceLookup.h"
#include "ui/StaticWidget.h"
#include "ui/AttributeValues.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

// The values the shake passes through. on_event multiplies the current value by kShakeAmplitude
// (6), so these points put the screen 6, -3, 1 (1.5 truncated by the int cast) and 0 pixels from
// its place.
const float kShakePoints[] = {1.0f, -0.5f, 0.25f, 0.0f};

// Does nothing when there is no effect manager, so every effect call below is optional.
void Effect(const char* effectName, Widget* owner, float x, float y) {
  if (EffectManager* effects = EffectManager::instance()) effects->CreateEffect(effectName, owner, x, y);
}

// The bonus kinds run from KIND_HINT to KIND_CHAIN_LIGHTNING, and kind - KIND_HINT is their slot
// index. The coin kinds are KIND_1COIN to KIND_3COIN, and Deliver turns one into key - 22 coins.
bool IsBonusKind(int32_t kind) { return kind >= KIND_HINT && kind <= KIND_CHAIN_LIGHTNING; }
bool IsCoinKind(int32_t kind) { return kind >= KIND_1COIN && kind <= KIND_3COIN; }

}  // namespace

// Points the base's time result at 32, which Mach3CompleteMenu shows as a time. It also makes this
// screen the listener of the shake.
Mach3Game::Mach3Game() {
  timeResultIndex = RESULT_TIME;
  shake.set_listener(this);
}

// The board goes first, while the screen it reports to is still whole.
Mach3Game::~Mach3Game() { DestroyField(); }

// ---- children

void Mach3Game::OnChildLoaded(WidgetEx* child) {
  // The base sees the child first. The dynamic_casts give null when a child with that name has
  // another type, and each use of these pointers checks for null.
  GameBase::OnChildLoaded(child);
  const std::string& n = child->name;
  if (n == "imgActivityBonus") {
    activityBonusImage = dynamic_cast<ImageWidget*>(child);
  } else if (n == "prsLevel") {
    levelBar = dynamic_cast<ProgressExWidget*>(child);
  } else if (n == "prsActivity") {
    activityBar = dynamic_cast<ProgressExWidget*>(child);
  } else if (n == "sttResource") {
    resourceLabel = dynamic_cast<StaticWidget*>(child);
  } else if (n == "sttMoney") {
    moneyLabel = dynamic_cast<StaticWidget*>(child);
  } else if (n == "effResourseSphere") {
    resourceSphere = dynamic_cast<EffectWidget*>(child);
  } else if (n == "effActivitySphere") {
    activitySphere = dynamic_cast<EffectWidget*>(child);
  } else if (n == "lgtChain") {
    chainLightning = dynamic_cast<LightningWidget*>(child);
  }
}

// ---- the level

void Mach3Game::StartLevel(const std::string& name) {
  GameBase::StartLevel(name);
  // Runs before LoadLevel, so the last level's bolts, reward and shake go even when this level
  // fails to load.
  ForgetLevel();
  if (!LoadLevel()) {
    // No board or picture of an earlier level may stay under this one, and
    // the bars and counts show an empty level that nothing can win.
    DestroyField();
    background.Release();
    SetImage(nullptr);
    task.clear();
    if (auto* icon = dynamic_cast<ImageWidget*>(FindChild("imgResource"))) icon->SetImage(nullptr);
    if (carrier != nullptr) carrier->defaultImage = nullptr;
    RefreshMoney();
    RefreshResource();
    if (levelBar != nullptr) StandStill(levelBar, 0.0f);
    return;
  }
  if (board != nullptr) {
    // After a successful LoadLevel the board exists. The board is unpaused and unlocked. The
    // task's result 28 is then set to the number of resource layers on the board, which replaces
    // whatever the level file asked for.
    board->BuildSpawnPoints();
    board->InitKindFlags();
    board->SetFlag(Mach3Field::BOARD_PAUSED, false);
    board->SetFlag(Mach3Field::BOARD_INPUT_LOCKED, false);
    ItemMapSet(task, RESULT_RESOURCE, board->CountResourceLayers());
  }
  // The resource icon and the carrier's default picture both follow this level's resource.
  Image* resourceImage = GetItemImage(level.GetResource());
  if (auto* icon = dynamic_cast<ImageWidget*>(FindChild("imgResource"))) icon->SetImage(resourceImage);
  if (carrier != nullptr) carrier->defaultImage = resourceImage;
  RefreshMoney();
  RefreshResource();
  // The level bar starts where this level stands (empty, or full when there
  // is no resource to collect), not gliding from where the last one left it.
  if (levelBar != nullptr) StandStill(levelBar, levelBar->target);
  // Picks this level's first activity reward; ForgetLevel left pendingBonus at -1. The lightning
  // widget is raised so it is not left under the board that CreateField sent to the back.
  ChooseActivityBonus();
  if (chainLightning != nullptr) BringToFront(chainLightning);
}

void Mach3Game::StandStill(ProgressExWidget* bar, float at) {
  // Value first: the bar tells nothing, as a target it has reached is no
  // change, and waits for the next one at rest.
  bar->SetValue(at);
  bar->SetTarget(at);
  bar->SetOption(kProgressResting, true);
}

void Mach3Game::ForgetLevel() {
  if (chainLightning != nullptr) chainLightning->Clear();
  // The activity bar empties without a word to this screen, which would
  // choose a reward for the level before, and the reward that waited at its
  // end goes: each level chooses its own, or has none.
  if (activityBar != nullptr) StandStill(activityBar, 0.0f);
  // -1 means no reward is waiting. OnProgressEvent chooses a new reward only while it is -1.
  pendingBonus = -1;
  if (activityBonusImage != nullptr) {
    activityBonusImage->SetImage(nullptr);
    activityBonusImage->SetVisible(false);
  }
  // A shake the level before was left in stops, the screen in its place.
  shake.stop();
}

bool Mach3Game::LoadLevel() {
  // Each refusal reports the full path and returns false, so LoadLevel fails through one path.
  const std::string path = kLevelFolder + levelName;
  // A level that cannot be played says why, naming its file; the screen
  // stays without a board, and its back button and menu leave it.
  auto refuse = [&](const std::string& why) {
    ReportContentFault("match-3 level", path, why);
    return false;
  };
  if (!level.Load(path)) return refuse(level.GetReadFault());
  // A file that is not well-formed, or holds no <level>, is said and played
  // as far as it was read: the board, map and pictures below decide whether
  // what was read can be played.
  if (!level.GetReadFault().empty()) ReportContentFault("match-3 level", path, level.GetReadFault());
  // The task is copied before the board exists. StartLevel later overwrites its resource count.
  task = CopyItemMap(level.GetTask());
  if (!CreateField(level.GetGameType(), level.GetCellType()))
    return refuse(StrFormat("game_type %d with cell_type %d names no board (game types 0 and 1, cell types 0 to 2)",
                            static_cast<int>(level.GetGameType()), static_cast<int>(level.GetCellType())));
  board->LoadImages(level.GetResource());
  if (!board->LoadMap(kLevelFolder + level.GetMapName()))
    return refuse("its map \"" + level.GetMapName() + "\" cannot be loaded");
  // Centres the board across the screen. For a width of 800 and a board 601 wide, floor(199 / 2.0)
  // gives x = 99; y is always kBoardTop (52).
  board->Move(static_cast<int32_t>(std::floor((width - board->width) / 2.0)), kBoardTop);
  // The old background reference is dropped before the shared images are purged and the new one is
  // requested. If the new one is missing, Draw paints black instead.
  background.Release();
  const std::string backgroundPath =
      StrFormat("data/images/mach3/backgrounds/resource%i", static_cast<int>(level.GetResource()));
  if (gApp != nullptr) {
    gApp->PurgeSharedImages();
    gApp->GetSharedImage(background, backgroundPath, "", nullptr);
    if (background.GetImage() == nullptr)
      ReportContentFault("match-3 level", path,
                         "its background \"" + backgroundPath + "\" cannot be loaded; the board is shown on black");
  }
  SetImage(background.GetImage());
  board->colorCount = level.GetColorCount();
  // The emitter timer starts only for a positive period. Otherwise the emitter list is stored but
  // its timer is never started here.
  if (level.GetEmitterPeriod() > 0) board->emitterTimer.start(static_cast<float>(level.GetEmitterPeriod()));
  board->emitterList = level.GetEmitterList();
  // Element ids outside 0 to KIND_COUNT - 1 are skipped silently. MissingPicture reports a kind
  // only if the board can actually show it.
  for (const auto& [id, imageId] : level.GetElements()) {
    if (id >= 0 && id < KIND_COUNT) board->images[id] = LookupImage(imageId);
  }
  // Runs last, after LoadImages and the <elements> pictures, so only kinds that are still without
  // a picture are reported.
  const std::string unseen = MissingPicture();
  if (!unseen.empty()) return refuse(unseen);
  // Result 26 holds the resource id, which Mach3CompleteMenu shows as the item's picture.
  ItemMapSet(results, RESULT_RESOURCE_ID, level.GetResource());
  return true;
}

std::string Mach3Game::MissingPicture() const {
  // Every kind the board can show: the colours the refill draws, the coins
  // that runs and chains leave, the map's pieces and what the emitter adds.
  std::vector<int32_t> kinds;
  // The list may repeat a kind. The first bad kind in list order (colours, coins, map pieces,
  // emitter) is the one reported.
  for (int32_t k = 0; k < level.GetColorCount(); ++k) kinds.push_back(k);
  for (int32_t k = KIND_1COIN; k <= KIND_3COIN; ++k) kinds.push_back(k);
  for (const CFieldElement& e : board->Elements()) kinds.push_back(e.kind);
  // An emitter entry counts only when the emitter runs, its range is non-empty (to > from) and it
  // is not disabled.
  if (level.GetEmitterPeriod() > 0)
    for (const WeightedEntry& e : level.GetEmitterList().entries)
      if (e.to > e.from && e.disabled == 0) kinds.push_back(e.id);
  for (int32_t kind : kinds) {
    // Checked before board->images[kind] is read, so an out-of-range kind never indexes the array.
    if (kind < 0 || kind >= KIND_COUNT) return StrFormat("names a piece of kind %d (kinds are 0 to 25)", kind);
    if (board->images[kind] != nullptr) continue;
    const auto named = level.GetElements().find(kind);
    // A colour kind (below KIND_UNIQUE) needs an <elements> entry. Other kinds may have a picture
    // from the board's LoadImages, so the message names their id or "the game's own".
    if (kind < KIND_UNIQUE && named == level.GetElements().end())
      return StrFormat("names no picture for the pieces of colour %d in its <elements>", kind);
    const std::string id = named != level.GetElements().end() ? named->second : std::string("the game's own");
    return StrFormat("has no picture for the pieces of kind %d (%s is not a loaded image)", kind, id.c_str());
  }
  return std::string();
}

bool Mach3Game::CreateField(int32_t gameType, int32_t cellType) {
  // Deletes any earlier board first. An unknown gameType or cellType leaves board null, and the
  // function returns false.
  DestroyField();
  // Game type 1 uses the CB boards with the swap tutorial; game type 0 uses the CM boards with the
  // chain tutorial. Cell types 0, 1 and 2 pick the quad, rhomb and hex boards.
  if (gameType == 1) {
    tutorialIndex = TUTORIAL_SWAP;
    if (cellType == 0) board = new CBQuadMach3Field(this);
    if (cellType == 1) board = new CBRhombMach3Field(this);
    if (cellType == 2) board = new CBHexMach3Field(this);
  } else if (gameType == 0) {
    tutorialIndex = TUTORIAL_CHAIN;
    if (cellType == 0) board = new CMQuadMach3Field(this);
    if (cellType == 1) board = new CMRhombMach3Field(this);
    if (cellType == 2) board = new CMHexMach3Field(this);
  }
  if (board == nullptr) return false;
  AddWidget(board);
  // The board goes to the back so the bars, labels and flights added as children stay above it.
  BringToBack(board);
  return true;
}

void Mach3Game::DestroyField() {
  if (board == nullptr) return;
  // The board is removed from the children before it is deleted, so the screen never keeps a
  // pointer to a deleted board.
  RemoveWidget(board);
  delete board;
  board = nullptr;
}

// The level is won only when every entry of the task is covered by the results.
bool Mach3Game::IsTaskComplete() const { return ItemMapCovers(task, results); }

void Mach3Game::RefreshMoney() {
  if (moneyLabel != nullptr) moneyLabel->SetText(std::to_wstring(ItemMapGet(results, RESULT_COINS)));
}

void Mach3Game::RefreshResource() {
  const int32_t have = ItemMapGet(results, RESULT_RESOURCE);
  if (resourceLabel != nullptr) resourceLabel->SetText(std::to_wstring(have));
  if (levelBar == nullptr) return;
  const int32_t need = ItemMapGet(task, RESULT_RESOURCE);
  // No resource to collect: the bar shows the task as done.
  const float ratio = need > 0 ? static_cast<float>(have) / static_cast<float>(need) : 1.0f;
  // An empty result sets the value directly, so the bar jumps to empty instead of sliding down to
  // it.
  if (ratio == 0.0f) levelBar->SetValue(0);
  levelBar->SetTarget(ratio);
}

void Mach3Game::EndGame(bool won) {
  if (board != nullptr) {
    // Locked first: what the selection held is let go without being played.
    board->SetFlag(Mach3Field::BOARD_INPUT_LOCKED, true);
    board->CancelSelection();
  }
  // The activity bar is sent toward empty and an armed spell is dropped.
  if (activityBar != nullptr) activityBar->SetTarget(0);
  if (spellArmed) Disarm();
  // The player is credited only on a win and only while ended is still unset. The resource result
  // is first raised to the full task amount, so the dialog shows the task as collected.
  if (won && !ended) {
    ItemMapSet(results, RESULT_RESOURCE, ItemMapGet(task, RESULT_RESOURCE));
    if (Player* player = Player::instance()) {
      player->AddItem(level.GetResource(), ItemMapGet(results, RESULT_RESOURCE));
      player->AddItem(Player::kMoney, ItemMapGet(results, RESULT_COINS));
    }
  }
  // The base runs last, after the results and the player's items are final.
  GameBase::EndGame(won);
}

void Mach3Game::OnStartStopAnimationEnd(int32_t stop) {
  GameBase::OnStartStopAnimationEnd(stop);
  // At stop 0 the tutorial shows only if the board has already settled. At stop 1 the complete
  // dialog opens, filled from the results.
  if (stop == 0) {
    if (board != nullptr && board->HasFlag(Mach3Field::BOARD_SETTLED)) ShowTutorialOnce();
  } else if (stop == 1) {
    if (DialogSwitcher* dialogs = DialogSwitcher::instance()) {
      if (MenuWidget* dialog = dialogs->SwitchOn("Mach3CompleteMenu")) GameCompleteMenu::FillParams(dialog, results);
    }
  }
}

void Mach3Game::OnDeactivate(MenuWidget* next) {
  GameBase::OnDeactivate(next);
  // The background is let go when the screen is left. image is nulled as well, so Draw paints
  // black until a level sets a new one.
  background.Release();
  SetImage(nullptr);
  image = nullptr;
}

// ---- slots and spells

void Mach3Game::Disarm() {
  spellArmed = false;
  // The board's own cursor comes back and the screen redraws to remove the spell icon.
  if (board != nullptr) board->mouseVisible = true;
  Invalidate();
}

void Mach3Game::UseSlot(int32_t slot) {
  // armedSpell is recorded for any slot. Only slots 1 to 6 arm a spell, and slot 0 acts at once.
  armedSpell = slot;
  if (slot == 0) {
    BonusSlotBar::Slot* hint = slotBar.GetSlot(0);
    if (hint == nullptr || hint->renewal == nullptr || board == nullptr) return;
    // Clearing flareGate silences the flare sound of groups the hint causes for the rest of this
    // update.
    flareGate = false;
    // The hint shows as long as the renewal takes.
    const float delta = hint->renewal->delta > 0 ? hint->renewal->delta : 0.001f;
    if (board->ShowHint(static_cast<float>(AppFrameTime()) / delta)) slotBar.UseItem(0);
  } else if (slot >= 1 && slot <= 6) {
    spellCursor = GetBonusIcon(slot);
    spellArmed = true;
    if (board != nullptr) {
      // While a spell is armed, the board hides its cursor and drops its selection, so the click
      // can only cast.
      board->mouseVisible = false;
      board->CancelSelection();
    }
    Invalidate();
  }
}

void Mach3Game::MouseDown(int mx, int my, int button, int clickCount) {
  GameBase::MouseDown(mx, my, button, clickCount);
  // Clicks go to the base first. A left click disarms and then casts at the board-relative point,
  // and the slot's item is used only if the cast succeeds. A right click only disarms.
  if (!spellArmed) return;
  if (button == MOUSE_BUTTON_LEFT) {
    Disarm();
    flareGate = false;
    if (board != nullptr && board->CastSpell(mx - board->x, my - board->y, armedSpell)) slotBar.UseItem(armedSpell);
  } else if (button == MOUSE_BUTTON_RIGHT) {
    Disarm();
  }
}

void Mach3Game::MouseMove(int mx, int my) {
  GameBase::MouseMove(mx, my);
  // Redraws each move so the spell icon follows the mouse.
  if (spellArmed) Invalidate();
}

void Mach3Game::Draw(Graphics* g) {
  // Without its background the screen is painted black, or every moving
  // piece and flight would leave its trail on the frame.
  if (image == nullptr) {
    g->SetColor(Color::Black);
    g->FillRect(0, 0, width, height);
  }
  ImageWidget::Draw(g);
  PaintShakeStrip(g);
  // The spell icon is drawn later in DrawOverlay, above everything else.
  if (spellArmed) DeferOverlay();
}

// Runs after ImageWidget::Draw, so the strip is painted after the shaken screen.
void Mach3Game::PaintShakeStrip(Graphics* g) {
  // The shaken screen is drawn y pixels from its place, and only its own
  // rectangle: the rows of its place it leaves would keep whatever an older
  // frame put there. They take the colour of the screen's edges (the user
  // attribute "ShakeEdgeColor", AARRGGBB; black without it), as if the bars
  // at the top and bottom reached on, and are shown with the screen.
  if (y == 0) return;
  // With y = 6 the strip is Rect(0, -6, width, 6), the rows above the shifted screen. With y = -6
  // it is the 6 rows below height. -y is formed in 64 bits and clamped, so the lowest int32 cannot
  // overflow.
  const Rect strip = y > 0 ? Rect(0, -y, width, y) : Rect(0, height, width, ClampToInt32(-int64_t{y}));
  Color edge = Color::Black;
  const std::string attr = GetUserAttr("ShakeEdgeColor", "");
  if (!attr.empty()) ParseHexColor(attr, edge);
  // The alpha is forced to opaque so the strip fully covers what an older frame left there.
  edge.alpha = 255;
  // PushState and PopState keep the clip, draw mode and colour from leaking into later drawing.
  g->PushState();
  g->SetClipRect(strip);
  g->SetDrawMode(DRAWMODE_NORMAL);
  g->SetColor(edge);
  g->FillRect(strip);
  if (manager != nullptr) static_cast<WidgetManager*>(manager)->AddDrawnArea(g->GetClipRect());
  g->PopState();
}

void Mach3Game::DrawOverlay(Graphics* g) {
  if (!spellArmed || spellCursor == nullptr || manager == nullptr) return;
  const WidgetManager* wm = static_cast<const WidgetManager*>(manager);
  // The last mouse position is turned into screen-local coordinates. The icon sits 15 pixels right
  // and below it, and the 64-bit sums are clamped.
  const Point at = ScreenToLocal(wm->lastMouseX, wm->lastMouseY);
  g->DrawImage(spellCursor, ClampToInt32(int64_t{at.x} + 15), ClampToInt32(int64_t{at.y} + 15));
}

// ---- per update

void Mach3Game::Update() {
  GameBase::Update();
  // The shake advances by the frame time in ms. Its steps arrive in on_event.
  shake.advance(static_cast<float>(AppFrameTime()));
  // Reopening the gates each update lets each of these sounds play at most once per update,
  // however many pieces trigger it.
  thawGate = unblockGate = fallGate = flareGate = true;
  resourceFlew = false;
}

void Mach3Game::StartShake() {
  // The path and listener are set again before every start.
  shake.points = kShakePoints;
  shake.pointCount = 4;
  shake.set_listener(this);
  shake.start(kShakeDuration);
}

void Mach3Game::on_event(int32_t code, ravk::time_process<float>* process) {
  // Events from other time processes are ignored. The shake moves the screen only vertically, and
  // its stop puts y back to 0.
  if (process != &shake) return;
  if (code == ravk::time_process<float>::EVENT_STEP) {
    Move(x, static_cast<int32_t>(shake.value() * kShakeAmplitude));
    Invalidate();
  } else if (code == ravk::time_process<float>::EVENT_STOP) {
    Move(x, 0);
    Invalidate();
  }
}

// ---- board events

MoverPoint Mach3Game::ScreenPosition(const CFieldElement* element) const {
  const MoverPoint p = element->GetPosition();
  // Adds the board's offset to the piece's board-relative position; without a board the offset is
  // (0, 0).
  const float bx = board != nullptr ? static_cast<float>(board->x) : 0.0f;
  const float by = board != nullptr ? static_cast<float>(board->y) : 0.0f;
  return MoverPoint{bx + p.x, by + p.y};
}

Image* Mach3Game::KindImage(int32_t kind) const {
  // Returns null when there is no board or the kind is out of range. Callers store this null as a
  // flight or bonus picture.
  if (board == nullptr || kind < 0 || kind >= KIND_COUNT) return nullptr;
  return board->images[kind];
}

void Mach3Game::OnElementEvent(int32_t event, CFieldElement* element) {
  // A null piece is ignored. Thaw, unblock and land play their sounds once per update through the
  // gates, while their effects play for every piece.
  if (element == nullptr) return;
  const MoverPoint at = ScreenPosition(element);
  switch (event) {
    case EVENT_TRANSFORM: Effect("coin_action", this, at.x, at.y); break;
    case EVENT_THAW:
      Effect("flare_freez", this, at.x, at.y);
      if (thawGate) {
        PlayGameSound("SOUND_M3_THAW");
        thawGate = false;
      }
      break;
    case EVENT_UNBLOCK:
      Effect("flare_block", this, at.x, at.y);
      if (unblockGate) {
        PlayGameSound("SOUND_M3_UNBLOCK");
        unblockGate = false;
      }
      break;
    case EVENT_DESTROY: {
      // A destroyed piece counts once under its kind and once under 27. A cell with resource
      // layers left under it gets the "flare_cell" effect instead.
      ItemMapAdd(results, element->kind, 1);
      ItemMapAdd(results, RESULT_LEFT_BOARD, 1);
      LaunchElementFlight(element);
      const bool resourceUnder = element->cell != nullptr && element->cell->layer > 0;
      Effect(resourceUnder ? "flare_cell" : "flare_element", this, at.x, at.y);
      break;
    }
    case EVENT_LAND:
      if (fallGate) {
        PlayGameSound(GetUserAttr("FallSound", ""));
        fallGate = false;
      }
      break;
    // A piece that leaves the board counts like a destroyed one and flies, but shows no effect.
    case EVENT_EXIT:
      ItemMapAdd(results, element->kind, 1);
      ItemMapAdd(results, RESULT_LEFT_BOARD, 1);
      LaunchElementFlight(element);
      break;
    case EVENT_SELECT: PlayGameSound(GetUserAttr("SelectionChangeSound", "")); break;
    default: break;
  }
}

bool Mach3Game::LaunchElementFlight(CFieldElement* element) {
  // Coins fly to the money label and bonus items to their slot's button, and both are credited on
  // arrival. Any other piece is thrown and spins away. Only a bonus kind without a slot or button
  // returns false.
  const MoverPoint start = ScreenPosition(element);
  const int32_t kind = element->kind;
  if (IsCoinKind(kind)) {
    CarrierElement* flight = nullptr;
    if (carrier != nullptr && moneyLabel != nullptr) {
      const Point target = CentreOf(moneyLabel);
      flight = carrier->Launch("", start.x, start.y, static_cast<float>(target.x), static_cast<float>(target.y),
                               kFlightSpeed, kFlightAcceleration);
    }
    // With no carrier, no money label or a failed launch, the coin is credited at once, so it is
    // never lost.
    if (flight == nullptr) {
      Deliver(kind, 0, start.x, start.y);  // no flight can carry it: counted at once
      return true;
    }
    flight->payloadKey = kind;
    flight->image = KindImage(kind);
    return true;
  }
  if (IsBonusKind(kind)) {
    BonusSlotBar::Slot* slot = slotBar.GetSlot(kind - KIND_HINT);
    if (slot == nullptr || slot->button == nullptr) {
      Deliver(kind, 0, start.x, start.y);
      return false;
    }
    const Point target = CentreOf(slot->button);
    CarrierElement* flight =
        carrier != nullptr ? carrier->Launch("", start.x, start.y, static_cast<float>(target.x),
                                             static_cast<float>(target.y), kFlightSpeed, kFlightAcceleration)
                           : nullptr;
    if (flight == nullptr) {
      Deliver(kind, 0, start.x, start.y);
      return true;
    }
    flight->payloadKey = kind;
    flight->image = KindImage(kind);
    // The bonus item starts at 1.5 times its size and shrinks to 1.0.
    flight->StartScale(1.5f, 1.0f);
    return true;
  }
  if (carrier == nullptr) return true;
  // The angle lies between -2.35 and -0.75 radians, so the piece leaves upward, left or right. Its
  // speed is 0.2 and its downward acceleration 0.001, for up to 2000.
  const float angle = RandomInRange(-2.35f, -0.75f);
  const MoverPoint velocity{0.2f * std::cos(angle), 0.2f * std::sin(angle)};
  CarrierElement* flight = carrier->Throw("fly", start, velocity, MoverPoint{0.0f, 0.001f}, 2000.0f);
  if (flight == nullptr) return true;  // a plain piece credits nothing on arrival
  flight->payloadKey = kind;
  flight->image = KindImage(kind);
  // The spin runs against the horizontal direction of the throw.
  flight->StartSpin(velocity.x >= 0 ? -0.003f : 0.003f);
  return true;
}

void Mach3Game::OnElementFly(int32_t phase, CFieldCell* cell) {
  // Only phase 0 with a cell sends resource. resourceFlew makes this update's group flare use
  // "FlarePlateSound".
  if (phase != 0 || cell == nullptr) return;
  resourceFlew = true;
  const float bx = board != nullptr ? static_cast<float>(board->x) : 0.0f;
  const float by = board != nullptr ? static_cast<float>(board->y) : 0.0f;
  const MoverPoint start{bx + static_cast<float>(cell->center.x), by + static_cast<float>(cell->center.y)};
  CarrierElement* flight = nullptr;
  if (carrier != nullptr && levelBar != nullptr) {
    const Point at = PositionOf(levelBar);
    // The unit flies to the level bar's position plus its split point.
    const MoverPoint target{static_cast<float>(at.x + levelBar->split.x), static_cast<float>(at.y + levelBar->split.y)};
    flight = carrier->Launch("fly", start, target, kFlightSpeed, kFlightAcceleration);
  }
  if (flight == nullptr) {
    // A unit of resource must never be lost, or the level could not be won.
    Deliver(RESULT_RESOURCE, 1, start.x, start.y);
    // No arrival event will follow, so the win is checked here.
    CheckWinOnArrival();
    return;
  }
  flight->payloadKey = RESULT_RESOURCE;
  flight->payloadAmount = 1;
  flight->StartScale(1.6f, 1.0f);
}

void Mach3Game::OnFieldNotify(int32_t kind, int32_t value) {
  if (kind == NOTIFY_SETTLED) {
    // The settle check wins only when no flight is active. Otherwise CheckWinOnArrival decides
    // when the last one lands.
    const bool flying = carrier != nullptr && carrier->HasActive();
    if (!flying && IsTaskComplete() && !ended) {
      EndGame(true);
    } else if (timerRunning) {
      ShowTutorialOnce();
    }
  } else if (kind == NOTIFY_GROUP) {
    // A run's other cells report groups that took no piece: not groups.
    if (value > 0) ItemMapAdd(results, RESULT_GROUPS, 1);
    if (flareGate) {
      PlayGameSound(GetUserAttr(resourceFlew ? "FlarePlateSound" : "FlareSound", ""));
      flareGate = false;
    }
    // For example, an up speed of 0.02 and a value of 5 raise the bar's target by 0.1.
    if (activityBar != nullptr)
      activityBar->AddToTarget(level.GetUpSpeed() * static_cast<float>(static_cast<uint32_t>(value)));
  }
}

void Mach3Game::OnSpell(int32_t phase, int32_t spell, CFieldElement* element) {
  if (element == nullptr) return;
  const MoverPoint at = ScreenPosition(element);
  // Effects and bolt points use the piece's screen position truncated to whole pixels.
  const float ix = std::trunc(at.x), iy = std::trunc(at.y);
  if (phase == 0) {
    // Phase 0 is handled only for spells 1 to 6, and the sound comes from the user attribute
    // "SpellSound<n>".
    if (spell < 1 || spell > 6) return;
    char attr[16];
    std::snprintf(attr, sizeof attr, "SpellSound%i", static_cast<int>(spell));
    PlayGameSound(GetUserAttr(attr, ""));
    switch (spell) {
      case Mach3Field::SPELL_PICK:
        if (board != nullptr) {
          // The pick spell starts a ripple seeded at the chosen piece. Bomb, lightning and colour
          // bomb also shake the screen.
          board->AddRippleSeed(element);
          board->StartRipple();
        }
        break;
      case Mach3Field::SPELL_BOMB:
        Effect("bomb_action", this, ix, iy);
        StartShake();
        break;
      case Mach3Field::SPELL_LIGHTNING:
        Effect("lightning_action", this, ix, iy);
        StartShake();
        break;
      case Mach3Field::SPELL_COLOR_BOMB:
        Effect("color_bomb_action", this, ix, iy);
        StartShake();
        break;
      default: break;
    }
  } else if (phase == 1) {
    // Phase 1 comes once for each piece hit. Each chain-lightning piece adds a bolt point, and the
    // first point of a cycle is the centre.
    if (spell == Mach3Field::SPELL_NAPALM) Effect("napalm_action2", this, ix, iy);
    if (spell == Mach3Field::SPELL_CHAIN_LIGHTNING && chainLightning != nullptr)
      chainLightning->AddPoint(Point{static_cast<int32_t>(ix), static_cast<int32_t>(iy)});
  }
}

// ---- arrivals

void Mach3Game::Deliver(int32_t key, int32_t amount, float x, float y) {
  const char* sound = nullptr;
  // Bonus keys add 1 to their kind and 1 to result 33, and give the player the slot's item,
  // kFirstItem + (key - KIND_HINT). Coin keys add key - 22 coins. Resource adds `amount`. Other
  // keys credit nothing and play no sound.
  if (IsBonusKind(key)) {
    ItemMapAdd(results, key, 1);
    ItemMapAdd(results, RESULT_BONUSES, 1);
    if (Player* player = Player::instance()) player->AddItem(BonusSlotBar::kFirstItem + key - KIND_HINT, 1);
    Effect("flare_element", this, x, y);
    slotBar.RefreshAll();
    sound = "InventorySound";
  } else if (IsCoinKind(key)) {
    ItemMapAdd(results, RESULT_COINS, key - 22);
    RefreshMoney();
    Effect("flare_element", this, x, y);
    sound = "CoinSound";
  } else if (key == RESULT_RESOURCE) {
    ItemMapAdd(results, RESULT_RESOURCE, amount);
    RefreshResource();
    Effect("flare_element", this, x, y);
    if (resourceSphere != nullptr) resourceSphere->Start();
    sound = "ResourceBarSound";
  }
  if (sound != nullptr) PlayGameSound(GetUserAttr(sound, ""));
}

void Mach3Game::CheckWinOnArrival() {
  // Unlike the settle check, this allows one flight to remain active.
  const int32_t active = carrier != nullptr ? carrier->GetActiveCount() : 0;
  if (active <= 1 && board != nullptr && board->HasFlag(Mach3Field::BOARD_SETTLED) && IsTaskComplete()) EndGame(true);
}

void Mach3Game::OnCarrierEvent(int32_t event, CarrierWidget* from, CarrierElement* element) {
  GameBase::OnCarrierEvent(event, from, element);
  // Only finished flights credit, at the point where they ended.
  if (event != CARRIER_EVENT_FINISHED || element == nullptr) return;
  const MoverPoint at = element->GetPosition();
  Deliver(element->payloadKey, element->payloadAmount, at.x, at.y);
  CheckWinOnArrival();
}

// ---- the activity bar

void Mach3Game::OnProgressEvent(ProgressExWidget* bar, int32_t event) {
  GameBase::OnProgressEvent(bar, event);
  // Only the activity bar's events are handled here.
  if (bar == nullptr || bar != activityBar) return;
  if (event == PROGRESS_EVENT_ARRIVED) {
    // Each arrival short of full lowers the target again. For example, a 20 ms frame and a down
    // speed of 0.5 give 0.01, so the bar drains step by step.
    if (bar->GetValue() >= 1.0f) {
      OnActivityBarFull();
    } else {
      bar->AddToTarget(-(static_cast<float>(AppFrameTime()) * 0.001f * level.GetDownSpeed()));
    }
  } else if (event == PROGRESS_EVENT_TARGET) {
    // A new reward is chosen only when none is waiting and the bar is not full.
    if (pendingBonus == -1 && bar->GetValue() < 1.0f) ChooseActivityBonus();
  }
}

void Mach3Game::ChooseActivityBonus() {
  const WeightedList& list = level.GetActivityList();
  // An empty list or a total of 0 or less chooses nothing, and pendingBonus keeps its old value.
  if (list.entries.empty() || list.total <= 0) return;
  pendingBonus = PickWeighted(list);
  if (activityBonusImage == nullptr) return;
  activityBonusImage->SetImage(KindImage(pendingBonus));
  activityBonusImage->SetVisible(true);
  const Point c = CentreOf(activityBonusImage);
  Effect("flare_element", this, static_cast<float>(c.x), static_cast<float>(c.y));
}

void Mach3Game::OnActivityBarFull() {
  Widget* target = nullptr;
  // A bonus reward flies to the child "Slot<n>", with n = pendingBonus - KIND_HINT, and coins fly
  // to the money label. Any other kind has no target and is not credited.
  if (IsBonusKind(pendingBonus)) {
    char slotName[16];
    std::snprintf(slotName, sizeof slotName, "Slot%i", static_cast<int>(pendingBonus - KIND_HINT));
    target = FindChild(slotName);
  } else if (IsCoinKind(pendingBonus)) {
    target = moneyLabel;
  }
  if (target != nullptr && activityBonusImage != nullptr) {
    const Point from = CentreOf(activityBonusImage);
    const Point to = CentreOf(target);
    CarrierElement* flight =
        carrier != nullptr ? carrier->Launch("", from.x, from.y, to.x, to.y, 0.0f, kFlightAcceleration) : nullptr;
    if (flight != nullptr) {
      flight->payloadKey = pendingBonus;
      flight->image = activityBonusImage->image;
    } else {
      Deliver(pendingBonus, 0, static_cast<float>(to.x), static_cast<float>(to.y));
    }
    if (activitySphere != nullptr) activitySphere->Start();
  }
  if (activityBonusImage != nullptr) activityBonusImage->SetVisible(false);
  // The reward is cleared and the bar sent toward empty. That change of target lets
  // OnProgressEvent choose the next reward.
  pendingBonus = -1;
  if (activityBar != nullptr) activityBar->SetTarget(0);
  PlayGameSound(GetUserAttr("SuccessBarSound", ""));
}

}  // namespace Kite
