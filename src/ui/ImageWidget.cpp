/*
 * Draws one source rectangle of an image in the widget and reads its look from the Image
 * attributes. SetImage and SetImageCell pick the rectangle from the image's cells, SetAttribute
 * parses the other settings into fields and option bits, and Draw chooses the layout from the
 * ImageStretch and ImageTile options, tinting with colour 0 when ImageColorize is set.
 */
#include "ui/ImageWidget.h"

#include "graphics/DrawHelpers.h"
#include "graphics/Graphics.h"
#include "ui/AttributeValues.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

const char* const kAttributeListSeparators = " ,\t";

std::string ListValue(const std::string& value) { return value.size() > 31 ? value.substr(0, 31) : value; }

ImageWidget::ImageWidget() {
  kind = WIDGETKIND_IMAGE;
  SetColor(0, Color::White);
}

void ImageWidget::SetImage(Image* newImage) {
  image = newImage;
  Invalidate();
  if (image != nullptr) srcRect = image->GetCelRect(0, 0);
}

void ImageWidget::SetImageCell(int column, int row) {
  if (image == nullptr) return;
  srcRect = image->GetCelRect(column, row);
  Invalidate();
}

bool ImageWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // Names not beginning with Image go straight to the base; names that begin so but match no case
  // below reach it at the end.
  if (attrName.compare(0, 5, "Image") != 0) return WidgetEx::SetAttribute(attrName, value);
  const std::string list = ListValue(value);
  auto flagBit = [&](uint32_t bit) {
    int32_t v = 0;
    StringToInt(value, &v);  // a value that does not parse clears the flag
    SetOption(bit, v != 0);
    Invalidate();
    return true;
  };
  auto align = [&](int8_t* target) {
    int32_t v = 0;
    StringToInt(value, &v);  // no number: 0, centre
    *target = static_cast<int8_t>(v);
    Invalidate();
    return true;
  };
  if (attrName == "Image") {
    SetImage(LookupImage(value));
    return true;
  }
  if (attrName == "ImageColor") return WidgetEx::SetAttribute("Color0", value);
  // Parsing into a copy leaves srcRect untouched when the list is rejected.
  if (attrName == "ImageRect") {
    Rect r = srcRect;
    if (!ParseRect(list, kAttributeListSeparators, r)) return false;
    srcRect = r;
    Invalidate();
    return true;
  }
  if (attrName == "ImageColorize") return flagBit(ImageColorize);
  if (attrName == "ImageStretch") return flagBit(ImageStretch);
  if (attrName == "ImageTile") return flagBit(ImageTile);
  if (attrName == "ImageFixEdge") {
    // The Rect's four fields carry left, right, top and bottom, so "4 4 2 2" sets fixLeft 4,
    // fixRight 4, fixTop 2 and fixBottom 2.
    Rect r(fixLeft, fixRight, fixTop, fixBottom);
    if (!ParseRect(list, kAttributeListSeparators, r)) return false;
    fixLeft = r.x, fixRight = r.y, fixTop = r.width, fixBottom = r.height;
    Invalidate();
    return true;
  }
  if (attrName == "ImageAlignH") return align(&alignH);
  if (attrName == "ImageAlignV") return align(&alignV);
  if (attrName == "ImageOffset") {
    int32_t v[2] = {offset.x, offset.y};
    if (!ParseIntPair(list, kAttributeListSeparators, v)) return false;
    offset.x = v[0], offset.y = v[1];
    Invalidate();
    return true;
  }
  if (attrName == "ImageCell") {
    if (image == nullptr) return false;
    int32_t v[2] = {0, 0};
    if (!ParseIntPair(list, kAttributeListSeparators, v)) return false;
    SetImageCell(v[0], v[1]);
    return true;
  }
  return WidgetEx::SetAttribute(attrName, value);
}

void ImageWidget::Draw(Graphics* g) {
  if (image == nullptr) return;
  const Color savedColor = g->GetColor();
  const bool savedColorize = g->GetColorizeImages();
  const bool colorize = HasOption(ImageColorize);
  if (colorize) {
    g->SetColorizeImages(true);
    g->SetColor(GetColor(0));
  }
  const Rect dest(0, 0, width, height);
  // Without ImageStretch, ImageTile is ignored and the picture is aligned; with both it is tiled;
  // with stretch alone it is stretched with the fixed edges.
  if (!HasOption(ImageStretch))
    DrawImageAligned(g, image, srcRect, dest, offset, alignH, alignV);
  else if (HasOption(ImageTile))
    DrawImageTiled(g, image, dest, srcRect);
  else
    DrawImageBox(g, image, srcRect, dest, fixLeft, fixRight, fixTop, fixBottom);
  // The graphics colour and colorize flag are restored only when they were changed above.
  if (colorize) {
    g->SetColorizeImages(savedColorize);
    g->SetColor(savedColor);
  }
}

}  // namespace Kite
