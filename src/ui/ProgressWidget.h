// The "Progress" element: a bar showing a value between 0 and 1 by revealing
// a full picture over an empty one, filling from the left, the bottom, the
// right or the top. Base of the gliding bar and of the slider.
#pragma once

#include <cstdint>

#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "ui/WidgetEx.h"

namespace Kite {

class ProgressWidget : public WidgetEx {
 public:
  struct Picture {
    Image* image = nullptr;  // owned by the resource manager
    Rect rect;
  };

  ProgressWidget();

  // ---- operation added, after those of WidgetEx
  // value = x clamped to 0..1 (NaN counts as 0); no event.
  virtual void SetValue(float x);

  void Draw(Graphics* g) override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Two or more cells: empty = cell 0, full = cell 1; one cell: no empty
  // picture and full = cell 0. False for null.
  bool SetImages(Image* strip);
  float GetValue() const { return value; }
  // The boundary between the full and the empty part, from the value.
  void ComputeSplit();

  float value = 0.0f;
  Picture emptyPicture;
  Picture fullPicture;
  int32_t startIndent = 0, endIndent = 0;
  int32_t startCap = 0, endCap = 0;
  int32_t orientation = 0;  // 0 from the left, 1 from the bottom, 2 from the right, 3 from the top
  Point split;

 protected:
  // One picture over the whole bar, its caps chosen by the start side.
  void DrawPicture(Graphics* g, const Picture& picture);
};

// x clamped to 0..1, NaN as 0.
float ClampUnit(float x);

}  // namespace Kite
