// The hidden-object game screen: loads the level into its field, lists the
// sought objects, counts what is still to be delivered, flies every found
// object to the counter and every bonus item to its slot, ends the level as
// won when the last object has arrived and opens its result dialog.
#pragma once

#include <cstdint>
#include <string>

#include "game/base/GameBase.h"
#include "game/ispy/ISpyField.h"

namespace Kite {

class ListViewWidget;
class StaticWidget;

class ISpyGame : public GameBase, public ISpyFieldListener {
 public:
  enum Result : int32_t { RESULT_TIME = 0, RESULT_OBJECTS = 1, RESULT_MISSES = 2, RESULT_LEFT = 3 };
  enum PayloadKey : int32_t { PAYLOAD_OBJECT = 0, PAYLOAD_BONUS = 1 };
  static constexpr float kFlightSpeed = -0.15f;
  static constexpr float kFlightAcceleration = 0.0007f;
  static constexpr const char* kLevelFolder = "data/levels/ispy/";

  ISpyGame();

  void OnChildLoaded(WidgetEx* child) override;
  void OnDeactivate(MenuWidget* next) override;
  void StartLevel(const std::string& levelName) override;
  void OnStartStopAnimationEnd(int32_t stop) override;
  void UseSlot(int32_t slot) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t arg, const int32_t* point) override;
  void OnCarrierEvent(int32_t event, CarrierWidget* carrier, CarrierElement* element) override;
  void OnEffectEvent(EffectWidget* widget, int32_t code, void* argument) override;

  void OnGroupEvent(int32_t event, ISpyField* field, ISpyGroup* group) override;
  void OnElementEvent(int32_t event, ISpyField* field, ISpyElementWidget* element) override;
  void OnMiss(int32_t event, ISpyField* field, int32_t x, int32_t y) override;

  StaticWidget* counter = nullptr;        // "StatStatic"
  ListViewWidget* objectList = nullptr;   // "ObjectList"
  ISpyField* field = nullptr;             // "GameField"

 private:
  // An object of the group has reached the counter (or could not fly).
  void DeliverObject(ISpyGroup* group);
  // A bonus item has reached its slot (or could not fly).
  void DeliverBonus(int32_t itemId, float x, float y);
  // Ends the level when nothing is left and no other flight is in the air;
  // otherwise plays the sound.
  void FinishDelivery(int32_t flightsInAir, const std::string& sound);
  void UpdateEntry(ISpyGroup* group);
  void RetireGroup(ISpyGroup* group);
  Point ElementCentre(const ISpyElementWidget* element) const;
  void ShowCounter();
  void Effect(const std::string& effectName, Widget* owner, float x, float y, void* data = nullptr);
};

}  // namespace Kite
