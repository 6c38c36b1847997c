/*
 * Turns the value into a split point and draws the bar in two clipped passes. SetValue, Resize,
 * OnLoaded and the Indent and Orientation attributes recompute split from value, size, indents and
 * orientation. Draw clips to the empty side of the split and draws the empty picture, then clips
 * to the full side and draws the full picture. DrawBarPieces lays each picture over the whole bar
 * with its caps. Size and indent arithmetic is done in 64 bits before narrowing.
 */
#include "ui/ProgressWidget.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "ui/BarPieces.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {
constexpr size_t kPairLength = 31;  // the two-number values are read from a 32-character buffer

// trunc(length x value) in a range that cannot overflow: value is 0..1.
int32_t Part(int64_t length, float value) {
  // The product is formed in double, truncated toward zero and clamped to int32. length is
  // negative when the indents exceed the size.
  return static_cast<int32_t>(std::clamp<double>(std::trunc(static_cast<double>(length) * value), INT32_MIN, INT32_MAX));
}
}  // namespace

float ClampUnit(float x) {
  if (!(x > 0.0f)) return 0.0f;  // NaN too
  return x > 1.0f ? 1.0f : x;
}

ProgressWidget::ProgressWidget() { kind = WIDGETKIND_PROGRESS; }

void ProgressWidget::SetValue(float x) {
  value = ClampUnit(x);
  ComputeSplit();
  Invalidate();
}

void ProgressWidget::ComputeSplit() {
  const int64_t w = width, h = height, s = startIndent, e = endIndent;
  switch (orientation) {
    case 0:
      // From the left, split.x = startIndent + fill. With width 200, indents 10 and 10, and value
      // 0.5: 10 + trunc(180 x 0.5) = 100.
      split = Point{Narrow(s + Part(w - e - s, value)), HalfDown(height)};
      break;
    case 1:
      // y grows downward, so the split sits fill pixels above the bottom indent. With height 100,
      // no indents and value 0.25: 100 - 25 - 0 = 75.
      split = Point{HalfDown(width), Narrow(h - Part(h - e - s, value) - s)};
      break;
    case 2:
      // Mirrors case 0, measured from the right edge.
      split = Point{Narrow(w - Part(w - e - s, value) - s), HalfDown(height)};
      break;
    case 3:
      split = Point{HalfDown(width), Narrow(s + Part(h - e - s, value))};
      break;
    // Other orientations keep the old split; Draw draws nothing for them.
    default:
      break;
  }
}

bool ProgressWidget::SetImages(Image* strip) {
  if (strip == nullptr) return false;
  const int cells = strip->GetCelCount();
  // With one cell, no empty picture is drawn, and the full picture is revealed over the
  // transparent part.
  if (cells >= 2) {
    emptyPicture = Picture{strip, strip->GetCelRect(0)};
    fullPicture = Picture{strip, strip->GetCelRect(1)};
  } else {
    emptyPicture = Picture{};
    fullPicture = Picture{strip, strip->GetCelRect(0)};
  }
  Invalidate();
  return true;
}

void ProgressWidget::Resize(int newX, int newY, int newWidth, int newHeight) {
  WidgetEx::Resize(newX, newY, newWidth, newHeight);
  ComputeSplit();
}

void ProgressWidget::OnLoaded() { ComputeSplit(); }

bool ProgressWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Image") return SetImages(LookupImage(value));
  if (attrName == "Value") {
    double v = 0;
    StringToDouble(value, &v);  // no number: 0
    SetValue(static_cast<float>(v));
    return true;
  }
  if (attrName == "Orientation") {
    StringToInt(value, &orientation);  // no number: 0
    ComputeSplit();
    Invalidate();
    return true;
  }
  if (attrName == "Indent" || attrName == "FixEdge") {
    int32_t pair[2] = {0, 0};
    // If ParseCommaPair fails, the attribute is rejected, and indents and caps stay as they were.
    if (!ParseCommaPair(value, kPairLength, pair)) return false;
    if (attrName == "Indent") {
      startIndent = pair[0], endIndent = pair[1];
      ComputeSplit();
    } else {
      // Caps change only how the pictures are drawn, not where the split lies, so nothing is
      // recomputed.
      startCap = pair[0], endCap = pair[1];
    }
    Invalidate();
    return true;
  }
  return WidgetEx::SetAttribute(attrName, value);
}

void ProgressWidget::DrawPicture(Graphics* g, const Picture& picture) {
  switch (orientation) {
    case 0:  // the start cap at the left
      DrawBarPieces(g, picture.image, picture.rect, true, 0, width, height, startCap, endCap);
      break;
    case 1:  // at the bottom
      DrawBarPieces(g, picture.image, picture.rect, false, 0, height, width, endCap, startCap);
      break;
    case 2:  // at the right
      DrawBarPieces(g, picture.image, picture.rect, true, 0, width, height, endCap, startCap);
      break;
    case 3:  // at the top
      DrawBarPieces(g, picture.image, picture.rect, false, 0, height, width, startCap, endCap);
      break;
    default:
      break;
  }
}

void ProgressWidget::Draw(Graphics* g) {
  // This matches the orientations ComputeSplit handles.
  if (orientation < 0 || orientation > 3) return;
  const Rect saved = g->GetClipRect();
  const int64_t w = width, h = height, sx = split.x, sy = split.y;
  // The part beyond the split (empty) and the part before it (full).
  auto clipTo = [&](bool full) {
    const bool before = full;
    switch (orientation) {
      // For orientation 0, width 200 and split.x 100, the full picture gets x 0..100 and the empty
      // one x 100..200.
      case 0: before ? g->ClipRect(0, 0, Narrow(sx), height) : g->ClipRect(split.x, 0, Narrow(w - sx), height); break;
      case 1: before ? g->ClipRect(0, split.y, width, Narrow(h - sy)) : g->ClipRect(0, 0, width, Narrow(sy)); break;
      case 2: before ? g->ClipRect(split.x, 0, Narrow(w - sx), height) : g->ClipRect(0, 0, Narrow(sx), height); break;
      default: before ? g->ClipRect(0, 0, width, Narrow(sy)) : g->ClipRect(0, split.y, width, Narrow(h - sy)); break;
    }
  };
  if (emptyPicture.image != nullptr) {
    clipTo(false);
    DrawPicture(g, emptyPicture);
    // The clip is restored after each pass, so the next pass and the caller start from the saved
    // clip.
    g->mClipRect = saved;
  }
  if (fullPicture.image != nullptr) {
    clipTo(true);
    DrawPicture(g, fullPicture);
    g->mClipRect = saved;
  }
}

}  // namespace Kite
