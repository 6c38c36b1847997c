/*
 * A scroll bar whose value is a float kept between minimum and maximum, with three member buttons
 * (increment, decrement, thumb) that are its children and report their events back to it. Arrow
 * presses step the value and repeat while held, and thumb drags map the pointer to a value through
 * ValueFromPoint. Every value change goes through SetValueF, which places the thumb and tells the
 * listener. PlaceThumb depends on the arrow and thumb sizes and on Travel, so Resize and OnLoaded
 * lay out the arrows before placing the thumb.
 */
#include "ui/ScrollbarExWidget.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "ui/BarPieces.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {
constexpr size_t kPairLength = 63;  // "FixEdge" and "Range" are read from a 64-character buffer

int32_t NarrowD(double v) {
  if (std::isnan(v)) return 0;
  return static_cast<int32_t>(std::clamp<double>(std::trunc(v), INT32_MIN, INT32_MAX));
}
}  // namespace

// The children are added in the header's order, and each button's listener is set to this so its
// events arrive in OnButtonEvent.
ScrollbarExWidget::ScrollbarExWidget() {
  kind = WIDGETKIND_SCROLLBAR;
  for (ButtonExWidget* b : {&incButton, &decButton, &thumb}) {
    AddWidget(b);
    b->listener = this;
  }
}

ScrollbarExWidget::~ScrollbarExWidget() {
  // The buttons are members: they leave the child list before the base
  // destructor deletes what remains there.
  for (ButtonExWidget* b : {&incButton, &decButton, &thumb})
    if (HasWidget(b)) RemoveWidget(b);
}

// The int goes through float, so magnitudes above 2^24 can lose their low bits.
void ScrollbarExWidget::SetValue(int32_t n) { SetValueF(static_cast<float>(n)); }

int32_t ScrollbarExWidget::GetValue() const { return NarrowD(value); }

void ScrollbarExWidget::SetValueF(float x) {
  // Testing before clamping means a value equal to the current one sends no event; NaN never
  // compares equal, so it always reaches the next step and becomes minimum.
  if (x == value) return;
  value = x;
  if (std::isnan(value)) value = static_cast<float>(minimum);
  // Clamps to maximum first, then to minimum, so when minimum exceeds maximum the value ends at
  // minimum.
  if (value > static_cast<float>(maximum)) value = static_cast<float>(maximum);
  if (value < static_cast<float>(minimum)) value = static_cast<float>(minimum);
  PlaceThumb();
  Invalidate();
  if (listener != nullptr) listener->OnScrollbarEvent(this, 0, GetValue());
}

// The bounds are stored unchecked; bringing the value back inside goes through SetValue and can
// therefore send event 0.
void ScrollbarExWidget::SetRange(int32_t newMinimum, int32_t newMaximum) {
  minimum = newMinimum;
  maximum = newMaximum;
  if (static_cast<float>(maximum) < value) SetValue(maximum);
  if (static_cast<float>(minimum) > value) SetValue(minimum);
  const bool empty = minimum == maximum;
  thumb.SetVisible(!empty);
  incButton.SetDisabled(empty);
  decButton.SetDisabled(empty);
  PlaceThumb();
}

// The decrement arrow sits at the end the bar grows from and the increment arrow at the far end
// (0: dec left, 1: dec bottom, 2: dec right, 3: dec top), each centred across the bar. An unknown
// orientation moves nothing and skips the repaint.
void ScrollbarExWidget::LayoutButtons() {
  const int W = width, H = height;
  ButtonExWidget& d = decButton;
  ButtonExWidget& i = incButton;
  switch (orientation) {
    case 0:
      d.x = 0, d.y = HalfDown(H - d.height);
      i.x = W - i.width, i.y = HalfDown(H - i.height);
      break;
    case 1:
      d.x = HalfDown(W - d.width), d.y = H - d.height;
      i.x = HalfDown(W - i.width), i.y = 0;
      break;
    case 2:
      i.x = 0, i.y = HalfDown(H - i.height);
      d.x = W - d.width, d.y = HalfDown(H - d.height);
      break;
    case 3:
      d.x = HalfDown(W - d.width), d.y = 0;
      i.x = HalfDown(W - i.width), i.y = H - i.height;
      break;
    default:
      return;
  }
  Invalidate();
}

// Worked in int64 and can be negative on a small bar; for example width 200, arrows 16 each and
// thumb 20 give 148.
int64_t ScrollbarExWidget::Travel() const {
  const bool horizontal = orientation == 0 || orientation == 2;
  return horizontal ? int64_t{width} - incButton.width - decButton.width - thumb.width
                    : int64_t{height} - incButton.height - decButton.height - thumb.height;
}

void ScrollbarExWidget::PlaceThumb() {
  // offset = trunc(travel * (value - minimum)) / range with integer division. With travel 148 and
  // value 50 in 0..100, offset is 7400 / 100 = 74, so in orientation 0 thumb.x is 16 + 74 = 90.
  // The clamp to ±9e18 keeps the int64 cast defined, and an empty range puts the thumb at the
  // start.
  const int64_t range = int64_t{maximum} - minimum;
  const double product = std::trunc(static_cast<double>(Travel()) * (static_cast<double>(value) - minimum));
  const int64_t offset =
      range == 0 ? 0 : static_cast<int64_t>(std::clamp<double>(product, -9.0e18, 9.0e18)) / range;
  const int64_t W = width, H = height;
  const int64_t dw = decButton.width, dh = decButton.height, tw = thumb.width, th = thumb.height;
  switch (orientation) {
    case 0:
      thumb.x = Narrow(dw + offset), thumb.y = HalfDown(height - thumb.height);
      break;
    case 1:
      // Orientations 1 and 2 count the offset back from the far edge, past the decrement arrow and
      // the thumb's own size.
      thumb.x = HalfDown(width - thumb.width), thumb.y = Narrow(H - offset - dh - th);
      break;
    case 2:
      thumb.x = Narrow(W - offset - dw - tw), thumb.y = HalfDown(height - thumb.height);
      break;
    case 3:
      thumb.x = HalfDown(width - thumb.width), thumb.y = Narrow(dh + offset);
      break;
    default:
      return;
  }
  Invalidate();
}

// The inverse of PlaceThumb: along is the pointer minus half the thumb, the grab offset and the
// decrement arrow. With orientation 0, px 100, thumb 20, grab 0, arrow 16 and travel 148, along is
// 74, giving 50 in 0..100. The result is not rounded, so drags give fractional values.
float ScrollbarExWidget::ValueFromPoint(int px, int py) const {
  const int64_t travel = Travel();
  if (travel <= 0) return value;
  const double r = static_cast<double>(int64_t{maximum} - minimum);
  const double W = width, H = height, tw2 = HalfDown(thumb.width), th2 = HalfDown(thumb.height);
  const double dw = decButton.width, dh = decButton.height;
  double along = 0;
  switch (orientation) {
    case 0: along = px - tw2 - grab.x - dw; break;
    case 1: along = H - th2 - grab.y - dh - py; break;
    case 2: along = W - tw2 - grab.x - dw - px; break;
    case 3: along = py - th2 - grab.y - dh; break;
    default: return value;
  }
  const double v = minimum + r * along / static_cast<double>(travel);
  // The upper bound max(minimum, maximum) keeps std::clamp's low <= high precondition when minimum
  // exceeds maximum.
  return static_cast<float>(std::clamp<double>(v, minimum, std::max(minimum, maximum)));
}

void ScrollbarExWidget::OnButtonEvent(ButtonExWidget* button, int32_t event, int32_t /*arg*/,
                                      const int32_t* point) {
  const bool arrow = button == &incButton || button == &decButton;
  // Done in int64, so negating step and adding it cannot overflow before Narrow.
  const int64_t signedStep = button == &incButton ? int64_t{step} : -int64_t{step};
  if (event == BUTTON_EVENT_PRESSED) {
    if (button == &thumb && point != nullptr) {
      // The grab is the press point relative to the thumb's centre, so a drag keeps the thumb
      // under the spot that was pressed.
      grab = Point{point[0] - HalfDown(thumb.width), point[1] - HalfDown(thumb.height)};
    } else if (arrow) {
      repeatCounter = 0;
      // Steps from the truncated value: after a drag to 49.7, a decrement press gives 48.
      SetValue(Narrow(GetValue() + signedStep));
    }
  } else if (event == BUTTON_EVENT_HELD && arrow) {
    // After a press resets the counter, the first repeatDelay held events only count (25 by
    // default), and every held event after that steps once.
    if (repeatCounter < repeatDelay)
      ++repeatCounter;
    else
      SetValue(Narrow(GetValue() + signedStep));
  } else if (event == BUTTON_EVENT_DRAGGED && button == &thumb && point != nullptr) {
    // The drag point is relative to the thumb, so adding the thumb's position gives bar
    // coordinates.
    const float v = ValueFromPoint(thumb.x + point[0], thumb.y + point[1]);
    if (v != value) SetValueF(v);
  }
}

void ScrollbarExWidget::Draw(Graphics* g) {
  // Without a track image nothing is drawn. Otherwise the track spans the space between the two
  // arrows, with the cap pair ordered to match the end each arrow sits at.
  if (track == nullptr) return;
  const int dw = decButton.width, dh = decButton.height, iw = incButton.width, ih = incButton.height;
  switch (orientation) {
    case 0: DrawBarPieces(g, track, trackRect, true, dw, width - iw, height, decCap, incCap); break;
    case 1: DrawBarPieces(g, track, trackRect, false, ih, height - dh, width, incCap, decCap); break;
    case 2: DrawBarPieces(g, track, trackRect, true, iw, width - dw, height, incCap, decCap); break;
    case 3: DrawBarPieces(g, track, trackRect, false, dh, height - ih, width, decCap, incCap); break;
    default: break;
  }
}

void ScrollbarExWidget::Resize(int newX, int newY, int newWidth, int newHeight) {
  // The base resize runs first so that the layout uses the new width and height.
  WidgetEx::Resize(newX, newY, newWidth, newHeight);
  LayoutButtons();
  PlaceThumb();
}

void ScrollbarExWidget::OnLoaded() {
  // The buttons are notified first, and the layout then uses the sizes they have after that.
  thumb.NotifyLoaded();
  incButton.NotifyLoaded();
  decButton.NotifyLoaded();
  LayoutButtons();
  PlaceThumb();
}

bool ScrollbarExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Orientation") {
    // Always accepted. The arrows and thumb are not moved until the next layout.
    StringToInt(value, &orientation);  // no number: 0
    return true;
  }
  if (attrName == "FixEdge" || attrName == "Range") {
    int32_t pair[2] = {0, 0};
    // For "Range" the pair goes through SetRange, which can clamp the value and send an event;
    // "FixEdge" sets the decrement and increment caps.
    if (!ParseCommaPair(value, kPairLength, pair)) return false;
    if (attrName == "Range")
      SetRange(pair[0], pair[1]);
    else
      decCap = pair[0], incCap = pair[1];
    Invalidate();
    return true;
  }
  if (attrName == "Image") {
    track = LookupImage(value);
    // A name that is not found leaves track null, which stops the track from being drawn.
    if (track != nullptr) trackRect = track->GetCelRect(0);
    Invalidate();
    return true;
  }
  ButtonExWidget* button = attrName == "ThumbImage"       ? &thumb
                           : attrName == "DecButtonImage" ? &decButton
                           : attrName == "IncButtonImage" ? &incButton
                                                          : nullptr;
  if (button != nullptr) {
    // The button is fitted to its image even when SetImages reports failure, and that result is
    // what the attribute returns.
    const bool ok = button->SetImages(LookupImage(value));
    button->FitToStateImage();
    return ok;
  }
  return WidgetEx::SetAttribute(attrName, value);
}

}  // namespace Kite
