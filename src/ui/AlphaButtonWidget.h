// The "AlphaButton" element: a button over which the pointer counts only on
// nearly opaque pixels (alpha >= 240) of its picture, for irregular shapes.
#pragma once

#include "ui/ButtonExWidget.h"

namespace Kite {

class AlphaButtonWidget : public ButtonExWidget {
 public:
  AlphaButtonWidget();

  bool IsPressed() const override;
  int32_t GetState() const override;
  void Update() override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Whether (x, y) of the widget lies on an opaque pixel of the current cell
  // placed by the image alignment (offset and stretching are not applied).
  bool HitTestAlpha(int mx, int my) const;

  bool alphaOver = false;
  bool alphaDown = false;
};

}  // namespace Kite
