// The "Image" element and base of every described widget that shows a
// picture: one rectangle of one image drawn aligned, stretched with fixed
// edges, or tiled, optionally tinted with colour 0.
#pragma once

#include <cstdint>

#include "graphics/Image.h"
#include "graphics/Rect.h"
#include "ui/WidgetEx.h"

namespace Kite {

class ImageWidget : public WidgetEx {
 public:
  ImageWidget();

  void Draw(Graphics* g) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Stores the image and selects its cell (0, 0); null keeps the source rectangle.
  void SetImage(Image* newImage);
  // The cell of the image as source rectangle; nothing without an image.
  void SetImageCell(int column, int row);

  Image* image = nullptr;  // owned by the resource manager
  Rect srcRect;
  int32_t fixLeft = 0, fixRight = 0, fixTop = 0, fixBottom = 0;
  int8_t alignH = -1;  // 0 centre, > 0 right, < 0 left
  int8_t alignV = -1;  // 0 centre, > 0 bottom, < 0 top
  Point offset;
};

// Values of list attributes are cut to the 31 characters their buffer holds.
std::string ListValue(const std::string& value);
extern const char* const kAttributeListSeparators;

}  // namespace Kite
