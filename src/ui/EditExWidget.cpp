/*
 * A one-line text field holding wide text and a caret index. It turns the index into a pixel
 * offset from the font's character widths, then places or scrolls the text so the caret stays
 * between the indents. The key, character and mouse handlers ask the listener first, edit the text
 * or move the caret, report changes, then call UpdateCaret. UpdateCaret must recompute caretX
 * before ScrollText reads it. Update blinks the caret, and Draw clips the text to the indented
 * area.
 */
#include "ui/EditExWidget.h"

#include <algorithm>

#include "app/KiteAppBase.h"
#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "ui/BarPieces.h"
#include "util/Common.h"
#include "widgets/WidgetAppLink.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {
constexpr int kKeyBackspace = 8;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;

}  // namespace

EditExWidget::EditExWidget() {
  kind = WIDGETKIND_EDIT;
  // -1 makes ScrollText align text that fits to the left indent.
  textAlignH = -1;
  SetColor(1, Color::White);
}

bool EditExWidget::Ask(int32_t event, int32_t arg) {
  return listener == nullptr || listener->OnEditEvent(this, event, arg);
}

void EditExWidget::SetText(const std::wstring& newText) {
  text = newText;
  // The caret stays where it was, held to the new text (also without a font,
  // whose caret position is worked out below).
  caretIndex = std::clamp<int32_t>(caretIndex, 0, Narrow(static_cast<int64_t>(text.size())));
  // The change is reported even when the text is the same, and the result is ignored.
  Ask(EDIT_EVENT_CHANGED, 0);
  UpdateCaret();
}

void EditExWidget::UpdateCaret() {
  CaretPixel();
  ScrollText();
  Invalidate();
}

void EditExWidget::CaretPixel() {
  caretX = 0;
  if (font == nullptr) return;
  caretIndex = std::clamp<int32_t>(caretIndex, 0, Narrow(static_cast<int64_t>(text.size())));
  int64_t sum = 0;
  for (int32_t i = 0; i < caretIndex; ++i) sum += font->CharWidth(text[static_cast<size_t>(i)]);
  caretX = Narrow(sum);
}

void EditExWidget::ScrollText() {
  if (font == nullptr) return;
  const int64_t W = width, H = height, L = leftIndent, R = rightIndent;
  const int64_t area = W - R - L;
  const int64_t h = font->GetHeight(), p = font->GetAscentPadding();
  // Vertical placement, centred: with H 30, h 16 and p 2, textY is textOffset.y plus (30+2-16)>>1,
  // that is 8.
  if (textAlignV == 0)
    textY = Narrow(textOffset.y + ((H + p - h) >> 1));
  else if (textAlignV > 0)
    textY = Narrow(textOffset.y + H + p - h);
  else
    textY = textOffset.y;

  const int64_t tw = font->StringWidth(text);
  // Text that fits is simply aligned. Scrolling below instead starts from the previous textX.
  if (tw <= area) {
    if (textAlignH < 0)
      textX = Narrow(textOffset.x + L);
    else if (textAlignH > 0)
      textX = Narrow(textOffset.x + W - R - tw);
    else
      textX = Narrow(textOffset.x + L + ((area - tw) >> 1));
    return;
  }
  // Wider than the box: the text scrolls so that the caret stays inside.
  const int64_t right = W - R - 1;
  const int64_t cx = caretX;
  int64_t tx = textX;
  // With the caret at or past the right edge, it is brought to the edge and then scrolled on by up
  // to half the area while text remains beyond it. With right 99, area 100, cx 300 and tw 400, tx
  // is -201, less 50, giving -251, and the caret sits at 49.
  if (tx + cx >= right) {
    tx = right - cx;
    if (tw - cx > 0) tx -= std::min(tw - cx, area >> 1);
  } else if (tx + cx <= L) {
    tx = L - cx;
    if (cx > 0) tx += std::min(cx, area >> 1);
  } else if (tx >= L) {
    tx = L;
  } else if (tx + tw <= right) {
    tx = right - tw;
  }
  textX = Narrow(tx);
}

int32_t EditExWidget::IndexFromX(int px) const {
  if (font == nullptr) return 0;
  const int64_t rel = int64_t{px} - textX;
  int64_t sum = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const int w = font->CharWidth(text[i]);
    sum += w;
    // A point maps to the nearer character boundary. With widths of 10, rel 14 gives index 1 (14 <
    // 15) and rel 16 gives 2. Points left of the text give 0, and points past its end fall through
    // to the length.
    if (sum >= rel) return Narrow(static_cast<int64_t>(rel < sum - (w >> 1) ? i : i + 1));
  }
  return Narrow(static_cast<int64_t>(text.size()));
}

void EditExWidget::Update() {
  ImageWidget::Update();
  ++blinkCounter;
  // The caret shows for blinkPeriod updates and hides for the next blinkPeriod, then the counter
  // wraps. Only a change of visibility invalidates.
  if (blinkCounter >= blinkPeriod && caretShown) {
    caretShown = false;
    Invalidate();
  }
  if (blinkCounter < blinkPeriod && !caretShown) {
    caretShown = true;
    Invalidate();
  }
  if (blinkCounter >= 2 * blinkPeriod) blinkCounter = 0;
}

void EditExWidget::Draw(Graphics* g) {
  ImageWidget::Draw(g);
  if (font == nullptr) return;
  g->SetFont(font);
  const Color savedColor = g->GetColor();
  const Rect savedClip = g->GetClipRect();
  g->ClipRect(leftIndent, 0, width - rightIndent - leftIndent, height);
  g->SetColor(GetColor(1));
  const int ascent = font->GetAscent();
  // The text's top is at textY, so the baseline is drawn one ascent lower.
  g->DrawString(text, textX, textY + ascent);
  if (caretShown && hasFocus) {
    const int cx = Narrow(int64_t{textX} + caretX);
    g->DrawLine(cx, textY, cx, textY + ascent);
  }
  g->SetColor(savedColor);
  // The clip is restored by assigning the saved rectangle directly, undoing the indent clip above.
  g->mClipRect = savedClip;
}

bool EditExWidget::WantsFocus() const { return true; }

void EditExWidget::GotFocus() {
  ImageWidget::GotFocus();
  UpdateCaret();
}

void EditExWidget::LostFocus() {
  ImageWidget::LostFocus();
  UpdateCaret();
}

void EditExWidget::KeyDown(int key) {
  ImageWidget::KeyDown(key);
  // The base sees every key, but the listener can still stop the field from acting on it.
  if (!Ask(EDIT_EVENT_KEY, key)) return;
  const int32_t length = Narrow(static_cast<int64_t>(text.size()));
  caretIndex = std::clamp(caretIndex, 0, length);
  switch (key) {
    case kKeyBackspace:
      // Keys that change nothing return before UpdateCaret, so they cause no redraw.
      if (caretIndex == 0) return;
      text.erase(static_cast<size_t>(caretIndex - 1), 1);
      --caretIndex;
      Ask(EDIT_EVENT_CHANGED, 0);
      break;
    case kKeyEnd:
      caretIndex = length;
      break;
    case kKeyHome:
      caretIndex = 0;
      break;
    case kKeyLeft:
      if (caretIndex == 0) return;
      --caretIndex;
      break;
    case kKeyRight:
      if (caretIndex >= length) return;
      ++caretIndex;
      break;
    case kKeyDelete:
      if (caretIndex >= length) return;
      text.erase(static_cast<size_t>(caretIndex), 1);
      Ask(EDIT_EVENT_CHANGED, 0);
      break;
    // Printable input comes through KeyChar rather than here.
    default:
      return;
  }
  UpdateCaret();
}

void EditExWidget::KeyChar(wchar_t c) {
  // Control characters are dropped before the listener is asked.
  if (c < 32) return;
  if (!Ask(EDIT_EVENT_CHAR, static_cast<int32_t>(c))) return;
  caretIndex = std::clamp<int32_t>(caretIndex, 0, Narrow(static_cast<int64_t>(text.size())));
  if (text.size() >= static_cast<size_t>(INT32_MAX)) return;  // the caret index counts in 32 bits
  text.insert(static_cast<size_t>(caretIndex), 1, c);
  ++caretIndex;
  Ask(EDIT_EVENT_CHANGED, 0);
  UpdateCaret();
}

void EditExWidget::MouseDown(int mx, int /*my*/, int /*button*/, int /*clickCount*/) {
  caretIndex = IndexFromX(mx);
  UpdateCaret();
}

void EditExWidget::MouseEnter() { WidgetAppSetCursor(manager != nullptr ? manager->app : nullptr, CURSOR_TEXT); }

void EditExWidget::MouseLeave() {
  WidgetAppSetCursor(manager != nullptr ? manager->app : nullptr, CURSOR_POINTER);
}

bool EditExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // The shared text-look attributes are tried first, and when one takes the name, its result
  // stands.
  if (const std::optional<bool> taken = SetTextLookAttribute(this, this, attrName, value)) return *taken;
  int32_t v = 0;
  if (attrName == "TextLeftIndent" || attrName == "TextRightIndent") {
    StringToInt(value, &v);  // no number: 0
    (attrName == "TextLeftIndent" ? leftIndent : rightIndent) = v;
    // Draw clips with the new indents at once, but textX changes only at the next UpdateCaret.
    Invalidate();
    return true;
  }
  return ImageWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
