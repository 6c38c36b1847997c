// The "ProgressEx" element: a progress bar whose value glides toward a
// target by a fixed step per update, telling its listener when it starts,
// when the target changes and when it arrives.
#pragma once

#include "ui/ProgressExListener.h"
#include "ui/ProgressWidget.h"

namespace Kite {

// Option bit of the gliding bar: it does not move.
constexpr uint32_t kProgressResting = 1;

class ProgressExWidget : public ProgressWidget {
 public:
  ProgressExWidget();

  // ---- operation added, after SetValue
  // target = x clamped to 0..1; nothing more when the value is already there.
  virtual void SetTarget(float x);

  void Update() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  void AddToTarget(float d) { SetTarget(target + d); }
  bool IsResting() const { return HasOption(kProgressResting); }

  float target = 0.0f;
  float delta = 0.001f;
  float direction = 1.0f;
  ProgressExListener* listener = nullptr;

 private:
  void Send(int32_t event);
};

}  // namespace Kite
