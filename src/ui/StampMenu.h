// The overlay that fades a dialog in or out: it holds a picture of the
// dialog taken once (the stamp) and draws it with an alpha rising or falling
// over 300 ms in 256 steps, telling one StampListener when the fade starts
// and ends.
#pragma once

#include <cstdint>

#include "ui/MenuWidget.h"
#include "util/TimeProcess.h"

namespace Kite {

class StampMenu;
class MemoryImage;

class StampListener {
 public:
  // 0 the fade started, 1 it ended.
  virtual void OnStampEvent(StampMenu* stamp, int32_t event) = 0;

 protected:
  ~StampListener() = default;
};

class StampMenu : public MenuWidget, public ravk::time_process_listener<float> {
 public:
  enum Mode : int32_t { MODE_NONE = 0, MODE_IN = 1, MODE_OUT = 2 };

  StampMenu();
  ~StampMenu() override;

  // Paints the widget's tree into the stamp; false for null.
  bool Capture(Widget* widget);
  void PlayIn();
  void PlayOut();

  void Draw(Graphics* g) override;
  void UpdateF(float fraction) override;
  void GotFocus() override;
  void LostFocus() override;
  void on_event(int32_t code, ravk::time_process<float>* process) override;

  // The fade value drawn now: 0..255.
  int32_t GetFadeValue() const;

  MemoryImage* stampImage = nullptr;
  Graphics* stampContext = nullptr;
  ravk::frame_animation<float> fade;
  int32_t mode = MODE_NONE;
  float duration = 300.0f;
  StampListener* stampListener = nullptr;

 private:
  void Play(int32_t newMode);
};

// One update step of the widget (with a tiny fractional share), then the
// widget and its visible children drawn into the context as the tree would.
void DrawWidgetTree(Widget* widget, Graphics* g);

}  // namespace Kite
