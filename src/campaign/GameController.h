// The day counter and the name of the level the next game screen plays. Each
// new day is told to the listeners (the town pays its daily gains).
#pragma once

#include <cstdint>
#include <string>

#include "util/Singleton.h"
#include "util/TimeProcess.h"

namespace Kite {

// Told by the game controller; the only code is kDayPassed.
class GameControllerListener : public ravk::listener {
 public:
  static constexpr int32_t kDayPassed = 0;  // value: the new day, extra: 0

  void receive(void* sender, int32_t code, int32_t value, int32_t extra) override {
    (void)sender;
    OnGameControllerEvent(code, value, extra);
  }
  virtual void OnGameControllerEvent(int32_t code, int32_t value, int32_t extra) = 0;

 protected:
  ~GameControllerListener() = default;
};

class GameController : public ravk::messenger, public tusm::singleton<GameController> {
 public:
  GameController() = default;
  ~GameController() override = default;

  void SetLevelName(const std::string& name) { mLevelName = name; }
  const std::string& GetLevelName() const { return mLevelName; }
  // One more day, told to every listener in the order they were added;
  // returns the new day.
  int32_t ChangeDay();
  int32_t GetDay() const { return mDay; }

 private:
  int32_t mDay = 0;
  std::string mLevelName;
};

}  // namespace Kite
