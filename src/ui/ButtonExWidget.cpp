/*
 * A button that derives one of five states from its disabled, frozen, pressed and pointer flags,
 * and on each refresh shows that state's picture, source cell and text colour. The per-state text
 * colours live in colour slots 2 to 6. Mouse and update handlers refresh the state and forward
 * events to the listener. SetAttribute maps the per-state image and colour attributes onto these
 * slots, mostly without refreshing, so OnLoaded applies the loaded look.
 */
#include "ui/ButtonExWidget.h"

#include "ui/ResourceLookup.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {
constexpr int kStateColorBase = 2;  // colours 2..6: text colours of states 0..4
}

ButtonExWidget::ButtonExWidget() {
  kind = WIDGETKIND_BUTTON;
  for (int i = 0; i < BUTTON_STATE_COUNT; ++i) SetColor(kStateColorBase + i, Color::White);
}

// Disabled outranks frozen, and frozen outranks down. Down needs both isDown and isOver, so a
// press dragged off the button shows normal.
int32_t ButtonExWidget::GetState() const {
  if (disabled) return BUTTON_STATE_DISABLED;
  if (frozen) return BUTTON_STATE_FROZEN;
  if (isDown && isOver) return BUTTON_STATE_DOWN;
  if (isOver) return BUTTON_STATE_OVER;
  return BUTTON_STATE_NORMAL;
}

bool ButtonExWidget::IsPressed() const { return isDown && isOver && !disabled; }

void ButtonExWidget::SetFrozen(bool on) {
  frozen = on;
  RefreshState();
}

void ButtonExWidget::SetDisabled(bool isDisabled) {
  StaticWidget::SetDisabled(isDisabled);
  RefreshState();
}

void ButtonExWidget::RefreshState() {
  const int32_t s = GetState();
  // The down state shifts the text by one pixel. Undoing the last applied shift first keeps
  // repeated refreshes in the down state at +1 rather than +2. Because appliedState starts at -1,
  // the first refresh undoes nothing.
  if (appliedState == BUTTON_STATE_DOWN) textOffset.x -= 1, textOffset.y -= 1;
  if (s == BUTTON_STATE_DOWN) textOffset.x += 1, textOffset.y += 1;
  appliedState = s;
  SetImage(states[s].image);
  srcRect = states[s].rect;
  SetTextColor(GetColor(kStateColorBase + s));
  Invalidate();
}

bool ButtonExWidget::SetImages(Image* sprite) {
  if (sprite == nullptr) return false;
  const int cells = sprite->GetCelCount();
  for (int i = 0; i < BUTTON_STATE_COUNT; ++i) {
    int cel = i;
    // A three-cell sprite gives states 0 to 2 their own cells and cell 0 to frozen and disabled. A
    // four-cell sprite gives disabled cell 3, the same as frozen.
    if (i >= cells) cel = (cells == 4) ? 3 : 0;
    states[i].image = sprite;
    states[i].rect = sprite->GetCelRect(cel);
  }
  RefreshState();
  return true;
}

bool ButtonExWidget::SetStateImage(int32_t state, Image* stateImage) {
  if (stateImage == nullptr || state < 0 || state >= BUTTON_STATE_COUNT) return false;
  states[state].image = stateImage;
  states[state].rect = Rect(0, 0, stateImage->GetWidth(), stateImage->GetHeight());
  RefreshState();
  return true;
}

void ButtonExWidget::SetStateTextColor(int32_t state, const Color& color) {
  if (state < 0 || state >= BUTTON_STATE_COUNT) {
    for (int i = 0; i < BUTTON_STATE_COUNT; ++i) SetColor(kStateColorBase + i, color);
  } else {
    SetColor(kStateColorBase + state, color);
  }
  RefreshState();
}

void ButtonExWidget::FitToStateImage() {
  for (const StateLook& look : states) {
    // A width of 0 marks an unset state; with none set, the size stays unchanged.
    if (look.rect.width != 0) {
      width = look.rect.width;
      height = look.rect.height;
      return;
    }
  }
}

void ButtonExWidget::OnLoaded() { RefreshState(); }

bool ButtonExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Image") return SetImages(LookupImage(value));
  // Image0 to Image4 pick one state, and Image5 and above are refused. A suffix that does not
  // parse or is negative falls through to StaticWidget.
  if (attrName.size() > 5 && attrName.compare(0, 5, "Image") == 0) {
    int32_t n = 0;
    if (StringToInt(attrName.substr(5), &n) && n >= 0) {
      if (n > 4) return false;
      return SetStateImage(n, LookupImage(value));
    }
  }
  if (attrName == "TextColor") {
    if (!StaticWidget::SetAttribute(attrName, value)) return false;
    // The base stores the colour, which is then read back from slot 1 and copied to all five state
    // slots.
    SetStateTextColor(-1, GetColor(1));
    return true;
  }
  if (attrName.size() > 9 && attrName.compare(0, 9, "TextColor") == 0) {
    int32_t n = 0;
    // TextColorN goes to WidgetEx as ColorN+2, passing over StaticWidget; for example, TextColor3
    // becomes Color5. No refresh happens here.
    if (StringToInt(attrName.substr(9), &n) && n >= 0 && n < BUTTON_STATE_COUNT)
      return WidgetEx::SetAttribute("Color" + std::to_string(n + kStateColorBase), value);
  }
  if (attrName == "Frozen") {
    int32_t v = 0;
    if (!StringToInt(value, &v)) return false;
    // Unlike SetFrozen, this only sets the flag; the frozen look appears at the next RefreshState.
    frozen = v != 0;
    return true;
  }
  return StaticWidget::SetAttribute(attrName, value);
}

void ButtonExWidget::Send(int32_t event, int32_t arg, int mx, int my) {
  const int32_t point[2] = {mx, my};
  if (listener != nullptr) listener->OnButtonEvent(this, event, arg, point);
}

void ButtonExWidget::SendNoPoint(int32_t event) {
  if (listener != nullptr) listener->OnButtonEvent(this, event, 0, nullptr);
}

void ButtonExWidget::MouseEnter() {
  RefreshState();
  SendNoPoint(BUTTON_EVENT_ENTERED);
}

void ButtonExWidget::MouseLeave() {
  RefreshState();
  SendNoPoint(BUTTON_EVENT_LEFT);
}

void ButtonExWidget::MouseMove(int mx, int my) { Send(BUTTON_EVENT_MOVED, 0, mx, my); }

void ButtonExWidget::MouseDrag(int mx, int my) { Send(BUTTON_EVENT_DRAGGED, 0, mx, my); }

void ButtonExWidget::MouseDown(int mx, int my, int /*button*/, int clickCount) {
  // A frozen button reports neither presses nor clicks.
  if (frozen) return;
  RefreshState();
  Send(BUTTON_EVENT_PRESSED, clickCount, mx, my);
}

void ButtonExWidget::MouseUp(int mx, int my, int /*button*/, int /*clickCount*/) {
  if (frozen) return;
  RefreshState();
  // A click needs the release over the button while the application has focus.
  if (isOver && manager != nullptr && manager->appHasFocus) Send(BUTTON_EVENT_CLICKED, 0, mx, my);
}

void ButtonExWidget::Update() {
  StaticWidget::Update();
  // HELD goes out on every update for as long as the button is held down with the pointer over it.
  if (isDown && isOver) SendNoPoint(BUTTON_EVENT_HELD);
}

}  // namespace Kite
