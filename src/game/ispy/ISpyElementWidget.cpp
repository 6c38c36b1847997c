/*
 * An image widget for a hidden-object element. It draws one cel of its image, tinted and through a
 * rotation matrix, and tests hits against the cel's pixels. A wobble time process, advanced from
 * UpdateF, bends that rotation; its step and stop events rebuild the matrix and redraw.
 * SetAttribute reads the image, tint, display name, type and data from the layout.
 */
#include "game/ispy/ISpyElementWidget.h"

#include "app/KiteAppBase.h"
#include "graphics/Graphics.h"
#include "graphics/MemoryImage.h"
#include "resources/StringManager.h"
#include "ui/AttributeValues.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {

constexpr float kWobbleTime = 2000.0f;
constexpr float kWobbleAngle = 0.6f;

// Where a cel of the given size starts inside the widget for an alignment.
int32_t AlignedStart(int32_t size, int32_t cel, int8_t align) {
  // Alignment 0 centres the cel, a positive value puts it at the far edge and a negative one at
  // the near edge. Example: size 100 and cel 40 give 30 when centred and 60 at the far edge.
  if (align == 0) return (size - cel) >> 1;
  return align > 0 ? size - cel : 0;
}

// Without an application object, a frame time of 10 is used.
float FrameTime() { return gApp != nullptr ? static_cast<float>(gApp->mFrameTime) : 10.0f; }

}  // namespace

// Each swing has half the size of the last and the opposite sign, ending at 0.
const float ISpyElementWidget::kWobblePoints[4] = {1.0f, -0.5f, 0.25f, 0.0f};

ISpyElementWidget::ISpyElementWidget() {
  kind = WIDGETKIND_ISPYELEMENT;
  mouseVisible = false;
  clips = false;
  wobble.points = kWobblePoints;
  wobble.pointCount = 4;
}

ISpyElementWidget::~ISpyElementWidget() { wobble.listener = nullptr; }

void ISpyElementWidget::UpdateF(float fraction) {
  ImageWidget::UpdateF(fraction);
  // The process advances by the frame time scaled by the fraction given.
  wobble.advance(FrameTime() * fraction);
}

void ISpyElementWidget::on_event(int32_t code, ravk::time_process<float>* process) {
  if (process != &wobble) return;
  if (code == ravk::time_process<float>::EVENT_STEP || code == ravk::time_process<float>::EVENT_STOP) {
    BuildMatrix();
    Invalidate();
  }
}

void ISpyElementWidget::StartWobble() {
  wobble.listener = this;
  wobble.set_loop(false);
  // Elapsed is reset, so a wobble started again mid-swing begins from its first point.
  wobble.elapsed = 0;
  wobble.start(kWobbleTime);
}

void ISpyElementWidget::BuildMatrix() {
  matrix.LoadIdentity();
  const float v = wobble.value();
  // The angle is kWobbleAngle times the process value, so a value of 1 turns the cel by 0.6
  // radians.
  if (v != 0.0f) matrix.RotateRad(kWobbleAngle * v);
  matrix.Translate(static_cast<float>(srcRect.width / 2), static_cast<float>(srcRect.height / 2));
}

void ISpyElementWidget::OnLoaded() {
  ImageWidget::OnLoaded();
  BuildMatrix();
}

void ISpyElementWidget::Draw(Graphics* g) {
  if (image == nullptr) return;
  // The colour and colorize settings are saved and put back afterwards, so the tint does not carry
  // over to later drawing.
  const Color savedColor = g->GetColor();
  const bool savedColorize = g->GetColorizeImages();
  g->SetColor(tint);
  g->SetColorizeImages(true);
  // A cel of even size has its centre between two pixels.
  const float dx = (srcRect.width % 2 == 0) ? -0.5f : 0.0f;
  const float dy = (srcRect.height % 2 == 0) ? -0.5f : 0.0f;
  g->DrawImageMatrix(image, matrix, srcRect, dx, dy);
  g->SetColorizeImages(savedColorize);
  g->SetColor(savedColor);
}

bool ISpyElementWidget::HitTestPixel(int32_t px, int32_t py) const {
  // Only a memory image exposes pixels; any other image never registers a hit.
  auto* pixels = dynamic_cast<MemoryImage*>(image);
  if (pixels == nullptr) return false;
  // The point is moved into cel coordinates using the same alignment as the cel's placement.
  px -= AlignedStart(width, srcRect.width, alignH);
  py -= AlignedStart(height, srcRect.height, alignV);
  if (px < 0 || px >= srcRect.width || py < 0 || py >= srcRect.height) return false;
  const int32_t column = srcRect.x + px, row = srcRect.y + py;
  // A cel reaching outside the picture has no pixels there.
  if (column < 0 || row < 0 || column >= pixels->GetWidth() || row >= pixels->GetHeight()) return false;
  const uint32_t* bits = pixels->GetBits();
  if (bits == nullptr) return false;
  // The pixel counts as a hit when its top byte exceeds 15. Example: 16 hits and 15 misses.
  return (bits[static_cast<size_t>(row) * static_cast<size_t>(pixels->GetWidth()) + static_cast<size_t>(column)] >>
          24) > 15;
}

bool ISpyElementWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Image") {
    image = LookupImage(value);
    // The source rectangle becomes cel (0, 0) of the image, or an empty rectangle when no image is
    // found.
    srcRect = image != nullptr ? image->GetCelRect(0, 0) : Rect();
    Invalidate();
    return true;
  }
  if (attrName == "ImageColor") {
    ParseHexColor(value, tint);
    Invalidate();
    return true;
  }
  if (attrName == "ObjectName" || attrName == "ElementName") {
    const StringManager* strings = StringManager::instance();
    // The name is looked up as a string key, and is empty when there is no string manager.
    displayName = strings != nullptr ? strings->GetString(value) : std::wstring();
    return true;
  }
  if (attrName == "ElementType") {
    // The field is set to 0 first, so a value that does not parse leaves 0.
    elementType = 0;
    StringToInt(value, &elementType);
    return true;
  }
  if (attrName == "ElementData") {
    elementData = 0;
    ParseInt(value, &elementData);
    return true;
  }
  // All other attributes go to ImageWidget.
  return ImageWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
