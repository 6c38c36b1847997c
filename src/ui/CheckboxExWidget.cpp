/*
 * A check box keeps its checked flag in an image-widget option bit. It derives one of five states
 * from disabled, that flag and the pointer, and on each refresh shows that state's picture and
 * cell. Every mouse press toggles the flag and notifies the listener. The picture setters do not
 * refresh, so a new picture appears at the next refresh, such as OnLoaded, a pointer change or a
 * toggle.
 */
#include "ui/CheckboxExWidget.h"

#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

CheckboxExWidget::CheckboxExWidget() { kind = WIDGETKIND_CHECKBOX; }

int32_t CheckboxExWidget::GetState() const {
  if (disabled) return CHECKBOX_STATE_DISABLED;
  const bool checked = IsChecked();
  // Disabled outranks the checked flag, so a disabled box looks the same checked or not.
  if (!isOver) return checked ? CHECKBOX_STATE_CHECKED : CHECKBOX_STATE_UNCHECKED;
  return checked ? CHECKBOX_STATE_CHECKED_OVER : CHECKBOX_STATE_UNCHECKED_OVER;
}

void CheckboxExWidget::RefreshState() {
  const int32_t s = GetState();
  appliedState = s;
  SetImage(states[s].image);
  srcRect = states[s].rect;
  Invalidate();
}

void CheckboxExWidget::SetChecked(bool checked, bool notify) {
  SetOption(kCheckboxChecked, checked);
  RefreshState();
  if (notify && listener != nullptr) listener->OnCheckboxEvent(this, checked, 0);
}

bool CheckboxExWidget::SetImages(Image* strip) {
  if (strip == nullptr) return false;
  int cells = strip->GetCelCount();
  // Cells beyond the fifth are ignored.
  if (cells > CHECKBOX_STATE_COUNT) cells = CHECKBOX_STATE_COUNT;
  for (int i = 0; i < cells; ++i) {
    const Rect cell = strip->GetCelRect(i);
    states[i] = StateLook{strip, cell};
    // Unchecked and checked also stand for the same states under the
    // pointer, until a third and fourth cell give their own.
    if (i < 2) states[i + 2] = StateLook{strip, cell};
  }
  return true;
}

bool CheckboxExWidget::SetStateImage(int32_t state, Image* stateImage) {
  if (stateImage == nullptr || state < 0 || state >= CHECKBOX_STATE_COUNT) return false;
  states[state] = StateLook{stateImage, Rect(0, 0, stateImage->GetWidth(), stateImage->GetHeight())};
  return true;
}

void CheckboxExWidget::SetDisabled(bool isDisabled) {
  ImageWidget::SetDisabled(isDisabled);
  RefreshState();
}

void CheckboxExWidget::MouseEnter() { RefreshState(); }

void CheckboxExWidget::MouseLeave() { RefreshState(); }

void CheckboxExWidget::MouseDown(int /*mx*/, int /*my*/, int /*button*/, int /*clickCount*/) {
  // Any button and any click count toggle the box, and the listener is always told, even while
  // disabled, since nothing here checks it.
  SetChecked(!IsChecked(), true);
}

void CheckboxExWidget::OnLoaded() { RefreshState(); }

bool CheckboxExWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Image") {
    SetImages(LookupImage(value));
    return true;  // taken whether or not the id names an image
  }
  if (attrName.size() > 5 && attrName.compare(0, 5, "Image") == 0) {
    int32_t n = 0;
    const std::string digits = attrName.substr(5);
    // Only plain digits count, so "Image-1" or "Image+2" go to ImageWidget, while Image5 and above
    // are refused.
    if (digits.find_first_not_of("0123456789") == std::string::npos && StringToInt(digits, &n)) {
      if (n >= CHECKBOX_STATE_COUNT) return false;
      return SetStateImage(n, LookupImage(value));
    }
  }
  return ImageWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
