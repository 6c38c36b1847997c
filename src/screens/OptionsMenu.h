// The options dialog: sound and music volumes on the sliders "sldSound" and
// "sldMusic", windowed display on "btnWindowed" and the system cursor on
// "btnCursor" (checked: no custom cursors), applied as they change and saved
// into the current profile when the dialog closes. A display that refuses
// the mode puts the box back and says so ("MessageDialog").
#pragma once

#include "ui/CheckboxExWidget.h"
#include "ui/MenuExWidget.h"
#include "ui/SliderExWidget.h"
#include "util/TimeProcess.h"

namespace Kite {

class OptionsMenu : public MenuExWidget, public ravk::listener {
 public:
  static constexpr int32_t kNoticeScreenMode = 0;  // the application's: (windowed, 3-D on)

  OptionsMenu();
  ~OptionsMenu() override;

  void OnChildLoaded(WidgetEx* child) override;
  void OnActivate(MenuWidget* previous, int32_t newDepth) override;
  void OnDeactivate(MenuWidget* next) override;
  void OnSliderEvent(WidgetEx* slider, int32_t event, int32_t arg) override;
  void OnCheckboxEvent(WidgetEx* box, bool checked, int32_t arg) override;
  void receive(void* sender, int32_t code, int32_t value, int32_t extra) override;

  SliderExWidget* sound = nullptr;      // "sldSound"
  SliderExWidget* music = nullptr;      // "sldMusic"
  CheckboxExWidget* windowed = nullptr;  // "btnWindowed"
  CheckboxExWidget* cursor = nullptr;    // "btnCursor"
};

}  // namespace Kite
