/*
 * Shows one list entry as a StaticWidget whose picture rectangle and text colour come from one of
 * five state looks, with an icon drawn on top. Every change that can alter the state (selection,
 * marking, disabling, the pointer entering or leaving, loading, new images or colours) goes
 * through RefreshState, which recomputes GetState and applies that state's look. Pointer events
 * and marking are passed to the listener as ListViewItemEvent codes.
 */
#include "ui/ListViewItemWidget.h"

#include <cmath>

#include "graphics/Graphics.h"
#include "ui/BarPieces.h"
#include "ui/ResourceLookup.h"
#include "util/Common.h"

namespace Kite {

namespace {
constexpr int kStateColorBase = 2;  // colours 2..6: text colours of states 0..4

// Where a part of `size` sits in `room`: left or top (< 0), centred (0), right or bottom (> 0).
int32_t AlignIn(int32_t align, int32_t room, int32_t size) {
  // Right or bottom puts the part's far edge at the room's edge: room 100 and size 30 give 70.
  if (align < 0) return 0;
  if (align == 0) return HalfDown(room - size);
  return room - size;
}
}  // namespace

ListViewItemWidget::ListViewItemWidget() {
  kind = WIDGETKIND_LISTVIEWITEM;
  for (int i = 0; i < ITEM_STATE_COUNT; ++i) SetColor(kStateColorBase + i, Color::White);
}

void ListViewItemWidget::Send(int32_t event, intptr_t arg) {
  if (listener != nullptr) listener->OnItemEvent(this, event, arg);
}

int32_t ListViewItemWidget::GetState() const {
  // Checked in priority order, so a marked item that is also selected and under the pointer shows
  // state 3.
  if (disabled) return ITEM_STATE_DISABLED;
  if (marked) return ITEM_STATE_MARKED;
  if (IsSelected()) return ITEM_STATE_SELECTED;
  if (isOver) return ITEM_STATE_OVER;
  return ITEM_STATE_NORMAL;
}

void ListViewItemWidget::RefreshState() {
  const int32_t s = GetState();
  appliedState = s;
  // SetImage selects cell (0, 0), so the state's own rectangle must be set after it.
  SetImage(states[s].image);
  srcRect = states[s].rect;
  SetTextColor(GetColor(kStateColorBase + s));
  Invalidate();
}

void ListViewItemWidget::SetMarked(bool flag) {
  if (flag == marked) return;
  marked = flag;
  RefreshState();
  // The look is refreshed before the event, so the listener already sees the new state.
  Send(ITEM_EVENT_MARKED, flag ? 1 : 0);
}

void ListViewItemWidget::SetSelected(bool flag) {
  SetOption(kItemSelected, flag);
  RefreshState();
}

void ListViewItemWidget::SetDisabled(bool isDisabled) {
  StaticWidget::SetDisabled(isDisabled);
  RefreshState();
}

void ListViewItemWidget::OnLoaded() { RefreshState(); }

bool ListViewItemWidget::SetImages(Image* strip) {
  if (strip == nullptr) return false;
  const int cells = strip->GetCelCount();
  // A strip of three cells gives states 0 to 2 cells 0 to 2, and states 3 and 4 cell 0.
  for (int i = 0; i < ITEM_STATE_COUNT; ++i) states[i] = StateLook{strip, strip->GetCelRect(cells > i ? i : 0)};
  RefreshState();
  return true;
}

bool ListViewItemWidget::SetStateImage(int32_t state, Image* stateImage) {
  if (stateImage == nullptr || state < 0 || state >= ITEM_STATE_COUNT) return false;
  states[state] = StateLook{stateImage, stateImage->GetCelRect(0)};
  RefreshState();
  return true;
}

void ListViewItemWidget::SetIcon(Image* newIcon) {
  if (newIcon == nullptr) return;
  icon = newIcon;
  iconRect = icon->GetCelRect(0);
  Invalidate();
}

void ListViewItemWidget::SetIconCell(int32_t index) {
  if (icon == nullptr) return;
  iconRect = icon->GetCelRect(index);
  Invalidate();
}

void ListViewItemWidget::SetStateTextColor(int32_t state, const Color& color) {
  if (state < 0 || state >= ITEM_STATE_COUNT) {
    for (int i = 0; i < ITEM_STATE_COUNT; ++i) SetColor(kStateColorBase + i, color);
  } else {
    SetColor(kStateColorBase + state, color);
  }
  RefreshState();
}

void ListViewItemWidget::Draw(Graphics* g) {
  const int ix = iconOffset.x + AlignIn(iconAlignH, width, iconRect.width);
  const int iy = iconOffset.y + AlignIn(iconAlignV, height, iconRect.height);
  // Long lists draw only the items that reach the visible area. A stretched
  // picture and the text stay inside the item, the icon where it is placed;
  // a picture at its natural size may reach anywhere, so it is always drawn.
  if (image == nullptr || HasOption(ImageStretch)) {
    // Item and icon are tested in device space, the floored translation plus the item's size or
    // the icon's placed rectangle; drawing is skipped only when neither meets the clip.
    const Rect& clip = g->GetClipRect();
    const int64_t tx = static_cast<int64_t>(std::floor(g->mTransX)), ty = static_cast<int64_t>(std::floor(g->mTransY));
    auto meets = [&clip](int64_t left, int64_t top, int64_t w, int64_t h) {  // one pixel to spare for rounding
      return w > 0 && h > 0 && left - 1 < int64_t{clip.x} + clip.width && left + w + 1 > clip.x &&
             top - 1 < int64_t{clip.y} + clip.height && top + h + 1 > clip.y;
    };
    if (!meets(tx, ty, width, height) && (icon == nullptr || !meets(tx + ix, ty + iy, iconRect.width, iconRect.height)))
      return;
  }
  StaticWidget::Draw(g);
  if (icon == nullptr) return;
  g->DrawImage(icon, ix, iy, iconRect);
}

void ListViewItemWidget::MouseEnter() {
  RefreshState();
  Send(ITEM_EVENT_ENTERED, 0);
}

void ListViewItemWidget::MouseLeave() {
  RefreshState();
  Send(ITEM_EVENT_LEFT, 0);
}

void ListViewItemWidget::MouseMove(int mx, int my) {
  const int32_t point[2] = {mx, my};
  // The point lives on the stack, so the pointer is valid only during the listener's call.
  Send(ITEM_EVENT_MOVED, reinterpret_cast<intptr_t>(point));
}

void ListViewItemWidget::MouseDrag(int mx, int my) {
  const int32_t point[2] = {mx, my};
  Send(ITEM_EVENT_DRAGGED, reinterpret_cast<intptr_t>(point));
}

void ListViewItemWidget::MouseDown(int /*mx*/, int /*my*/, int /*button*/, int clickCount) {
  Send(ITEM_EVENT_PRESSED, clickCount);
}

void ListViewItemWidget::MouseUp(int /*mx*/, int /*my*/, int /*button*/, int clickCount) {
  Send(ITEM_EVENT_RELEASED, clickCount);
}

bool ListViewItemWidget::IsPointVisible(int mx, int my) const {
  if (parent == nullptr) return true;
  // The point in the list's own coordinates must lie inside the list.
  const int64_t px = int64_t{x} + mx, py = int64_t{y} + my;
  return px >= 0 && py >= 0 && px < parent->width && py < parent->height;
}

bool ListViewItemWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  if (attrName == "Image") return SetImages(LookupImage(value));
  if (attrName == "IconImage") {
    Image* image = LookupImage(value);
    if (image == nullptr) return false;
    SetIcon(image);
    return true;
  }
  // Image followed only by digits names one state, "Image3" the marked one, and a number outside
  // 0..4 is rejected; a sign or any other character sends the name to the base.
  if (attrName.size() > 5 && attrName.compare(0, 5, "Image") == 0) {
    const std::string digits = attrName.substr(5);
    int32_t n = 0;
    if (digits.find_first_not_of("0123456789") == std::string::npos && StringToInt(digits, &n))
      return SetStateImage(n, LookupImage(value));
  }
  return StaticWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
