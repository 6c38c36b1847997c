// One thing placed in a hidden-object scene: an object to find, a bonus item
// or a decoy. Draws its picture turned about its own centre by a short
// wobble (the hint), and tests presses against the picture's alpha. Presses
// never reach it directly: the field decides what was hit.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Color.h"
#include "graphics/Geometry.h"
#include "ui/ImageWidget.h"
#include "util/Movers.h"

namespace Kite {

struct ISpyGroup;

enum ISpyElementType : int32_t {
  ISPY_ELEMENT_OBJECT = 0,  // to be found; grouped by name
  ISPY_ELEMENT_BONUS = 1,   // gives the player item of its data
};

// Option bit: the element's group is being sought.
constexpr uint32_t kISpySought = 8;

class ISpyElementWidget : public ImageWidget, public ravk::time_process_listener<float> {
 public:
  ISpyElementWidget();
  ~ISpyElementWidget() override;

  void UpdateF(float fraction) override;
  void Draw(Graphics* g) override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  void on_event(int32_t code, ravk::time_process<float>* process) override;

  // Shakes the element for two seconds.
  void StartWobble();
  // Whether the picture is opaque enough (alpha above 15) at a point in the
  // widget's coordinates, after its alignment.
  bool HitTestPixel(int32_t px, int32_t py) const;
  void BuildMatrix();

  bool IsSought() const { return HasOption(kISpySought); }
  // The widget's centre in its parent's coordinates (integer halves).
  Point Centre() const { return Point{x + width / 2, y + height / 2}; }

  static const float kWobblePoints[4];

  Color tint = Color::White;
  int32_t elementType = ISPY_ELEMENT_OBJECT;
  std::wstring displayName;
  int32_t elementData = 0;
  ISpyGroup* group = nullptr;
  Matrix3 matrix;
  ravk::path_mover1d wobble;
};

}  // namespace Kite
