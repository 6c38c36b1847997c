/*
 * Holds list items among its children and places them in rows that wrap at the list's width,
 * shifted by scrollY. Items are built from the Item attributes stored here and report their events
 * through OnItemEvent, which tracks the single selected item and forwards ListViewEvent codes to
 * the listener. Scrolling comes from an optional scrollbar whose events only mark the layout
 * pending; Update then lays out once, and Layout recomputes contentHeight and sets the scrollbar's
 * range and value from it.
 */
#include "ui/ListViewWidget.h"

#include <algorithm>
#include <typeinfo>

#include "ui/AttributeValues.h"
#include "ui/BarPieces.h"
#include "ui/ResourceLookup.h"
#include "ui/ScrollbarExWidget.h"
#include "util/Common.h"
#include "widgets/WidgetManager.h"

namespace Kite {

ListViewWidget::ListViewWidget() {
  kind = WIDGETKIND_LISTVIEW;
  SetColor(1, Color::White);
}

bool ListViewWidget::IsItem(const Widget* widget) const {
  // The pointer is compared before it is followed: callers may hold one to
  // an item that is gone.
  return widget != nullptr && HasWidget(widget) && dynamic_cast<const ListViewItemWidget*>(widget) != nullptr;
}

void ListViewWidget::Send(ListViewItemWidget* item, int32_t event, intptr_t arg) {
  if (listener != nullptr) listener->OnListViewEvent(this, item, event, arg);
}

// Deferred layout happens in the next Update, so adding many items with false costs a single
// layout.
void ListViewWidget::Relayout(bool now) {
  if (now)
    Layout();
  else
    SetOption(kListLayoutPending, true);
}

ListViewItemWidget* ListViewWidget::AddItem(const std::wstring& itemText, bool relayoutNow) {
  auto* item = new ListViewItemWidget();
  item->SetOption(ImageStretch, true);  // state pictures fill the item
  item->font = itemFont;
  item->SetImages(itemImage);
  item->SetText(itemText);
  item->textOffset = itemTextOffset;
  item->textAlignH = static_cast<int8_t>(itemTextAlignH);
  item->textAlignV = static_cast<int8_t>(itemTextAlignV);
  item->lineSpacing = itemLineSpacing;
  // State -1 gives all five state text colours the list's colour 1.
  item->SetStateTextColor(-1, GetColor(1));
  // A null itemIcon leaves the item without an icon, as SetIcon ignores null.
  item->SetIcon(itemIcon);
  item->iconOffset = itemIconOffset;
  item->iconAlignH = itemIconAlignH;
  item->iconAlignV = itemIconAlignV;
  item->width = itemWidth;
  item->height = itemHeight;
  item->mouseVisible = mouseVisible;
  AddWidget(item);
  Relayout(relayoutNow);
  // The listener is set only after the item joins the list, and NotifyLoaded comes last, once
  // every setting is in place.
  item->listener = this;
  item->NotifyLoaded();
  return item;
}

bool ListViewWidget::RemoveItem(ListViewItemWidget* item, bool relayoutNow) {
  if (!IsItem(item)) return false;
  // The selection is cleared before the item is deleted so `selected` does not keep the deleted
  // item.
  if (item == selected) selected = nullptr;
  RemoveWidget(item);
  Relayout(relayoutNow);
  delete item;
  return true;
}

void ListViewWidget::Clear() {
  selected = nullptr;
  // Items are gathered first because RemoveWidget changes children; other children stay.
  std::vector<Widget*> items;
  for (Widget* child : children)
    if (dynamic_cast<ListViewItemWidget*>(child) != nullptr) items.push_back(child);
  for (Widget* item : items) {
    RemoveWidget(item);
    delete item;
  }
  Layout();
  selected = nullptr;
}

ListViewItemWidget* ListViewWidget::FindItem(const std::wstring& itemText) const {
  for (Widget* child : children) {
    auto* item = dynamic_cast<ListViewItemWidget*>(child);
    if (item != nullptr && item->text == itemText) return item;
  }
  return nullptr;
}

// Unlike a press, this sends no selection event to the listener.
bool ListViewWidget::SelectItem(ListViewItemWidget* item) {
  if (!IsItem(item)) return false;
  if (item == selected) return true;
  if (selected != nullptr) selected->SetSelected(false);
  selected = item;
  item->SetSelected(true);
  ScrollToItem(item);
  return true;
}

bool ListViewWidget::ScrollToItem(ListViewItemWidget* item) {
  if (!IsItem(item) || contentHeight <= height) return false;
  if (item->x >= 0 && item->y >= 0 && int64_t{item->x} + item->width <= width &&
      int64_t{item->y} + item->height <= height)
    return false;
  const int64_t iy = item->y, ih = item->height;
  int64_t offset = scrollY;
  // With height 100 and spacingY 4, an item at y 90 and 20 high ends at 110, past 96, so the
  // offset falls by 14 and the item lands at 76; an item at y -10 raises it by 14 to y 4.
  if (iy < spacingY)
    offset += spacingY - iy;
  else if (iy + ih > int64_t{height} - spacingY)
    offset += int64_t{height} - ih - spacingY - iy;
  scrollY = Narrow(offset);
  Layout();
  return true;
}

void ListViewWidget::SetVScrollbar(ScrollbarExWidget* scrollbar) {
  vScrollbar = scrollbar;
  if (scrollbar == nullptr) return;
  scrollbar->listener = this;
  UpdateScrollbars();
}

namespace {
// The child as a list item, or null; the exact class is checked first, as
// lists of thousands of items are laid out on every scroll.
ListViewItemWidget* AsItem(Widget* child) {
  if (typeid(*child) == typeid(ListViewItemWidget)) return static_cast<ListViewItemWidget*>(child);
  return dynamic_cast<ListViewItemWidget*>(child);
}
}  // namespace

void ListViewWidget::Layout() {
  int64_t content = 0;
  int64_t px = spacingX, py = spacingY, rowHeight = 0, rowRight = 0;
  bool first = true;
  for (Widget* child : children) {
    auto* item = AsItem(child);
    if (item == nullptr) continue;
    // An item stays on the row when it fits; the first of a row is placed
    // even when it is wider than the list.
    if (!first && rowRight + spacingX + item->width >= width) {
      px = spacingX;
      py += rowHeight + spacingY;
      rowHeight = 0;
      rowRight = 0;
    }
    first = false;
    item->x = Narrow(px);
    item->y = Narrow(py + scrollY);
    item->Invalidate();
    // Content grows only when an item is taller than the row so far, to that item's bottom plus
    // spacing.
    if (item->height > rowHeight) {
      rowHeight = item->height;
      content = std::max(content, py + item->height + spacingY);
    }
    px += int64_t{item->width} + spacingX;
    rowRight = std::max(rowRight, px);
  }
  contentHeight = Narrow(content);
  // Items may have moved under a still pointer, so the manager is asked to refresh which widget is
  // under it.
  if (manager != nullptr) manager->RefreshMouseOver();
  SetOption(kListLayoutPending, false);
  UpdateScrollbars();
}

void ListViewWidget::UpdateScrollbars() {
  if (vScrollbar == nullptr) return;
  if (contentHeight > height) {
    // Content 300 high in a list 100 high gives range 0..200, and scrollY -50 shows as value 50.
    vScrollbar->SetRange(0, contentHeight - height);
    vScrollbar->SetValue(Narrow(-int64_t{scrollY}));
    vScrollbar->SetVisible(true);
  } else {
    vScrollbar->SetRange(0, 0);
    // Without overflow the bar is hidden only when autoHideScrollbars is set; otherwise its
    // visibility is left as it was.
    if (autoHideScrollbars) vScrollbar->SetVisible(false);
  }
}

void ListViewWidget::OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t /*arg*/) {
  // Only event 0 from the attached bar moves the list, and the layout waits for Update.
  if (scrollbar != vScrollbar || scrollbar == nullptr || event != 0) return;
  scrollY = Narrow(-int64_t{scrollbar->GetValue()});
  SetOption(kListLayoutPending, true);
}

void ListViewWidget::Update() {
  ImageWidget::Update();
  if (HasOption(kListLayoutPending)) Layout();
}

void ListViewWidget::OnItemEvent(ListViewItemWidget* item, int32_t event, intptr_t arg) {
  switch (event) {
    case ITEM_EVENT_PRESSED: {
      // Pressing the selected item, or any item of a list that is not selectable, sends only the
      // press.
      Send(item, LIST_EVENT_PRESSED, arg);
      // The listener may have removed the item.
      if (!selectable || item == selected || !IsItem(item)) return;
      ListViewItemWidget* old = selected;
      if (old != nullptr) {
        old->SetSelected(false);
        Send(old, LIST_EVENT_SELECTION, reinterpret_cast<intptr_t>(old));
        // The old item's listener call may remove the new one, so it is checked again.
        if (!IsItem(item)) return;
      }
      selected = item;
      item->SetSelected(true);
      ScrollToItem(item);
      Send(item, LIST_EVENT_SELECTION, reinterpret_cast<intptr_t>(item));
      break;
    }
    case ITEM_EVENT_MARKED:
      // Marking the selected item clears its option bit and tells the listener; `selected` keeps
      // pointing at it.
      if (item == selected && arg != 0) {
        item->SetSelected(false);
        Send(item, LIST_EVENT_SELECTION, reinterpret_cast<intptr_t>(item));
      }
      break;
    case ITEM_EVENT_RELEASED: Send(item, LIST_EVENT_RELEASED, arg); break;
    case ITEM_EVENT_ENTERED: Send(item, LIST_EVENT_ENTERED, arg); break;
    case ITEM_EVENT_LEFT: Send(item, LIST_EVENT_LEFT, arg); break;
    case ITEM_EVENT_MOVED: Send(item, LIST_EVENT_MOVED, arg); break;
    case ITEM_EVENT_DRAGGED: Send(item, LIST_EVENT_DRAGGED, arg); break;
    default: break;
  }
}

bool ListViewWidget::SetAttribute(const std::string& attrName, const std::string& value) {
  // AutoHideScrollbars and Selectable are the only names outside the Item prefix handled here.
  if (attrName.compare(0, 4, "Item") != 0 && attrName != "AutoHideScrollbars" && attrName != "Selectable")
    return ImageWidget::SetAttribute(attrName, value);
  const std::string list = ListValue(value);
  // pair fails with fewer than two tokens, strictPair whenever ParseIntPair rejects the list, and
  // number never fails.
  auto pair = [&](int32_t* a, int32_t* b) {
    std::string tokens[2];
    int count = 0;
    SplitTokens(list, kAttributeListSeparators, tokens, 2, &count);
    if (count < 2) return false;
    ParseInt(tokens[0], a);  // a number that does not parse keeps the old value
    ParseInt(tokens[1], b);
    return true;
  };
  auto strictPair = [&](Point* p) {
    int32_t v[2] = {p->x, p->y};
    const bool ok = ParseIntPair(list, kAttributeListSeparators, v);
    p->x = v[0], p->y = v[1];
    return ok;
  };
  auto number = [&](int32_t* target) {
    StringToInt(value, target);  // no number: 0
    return true;
  };
  int32_t v = 0;
  if (attrName == "ItemFont") {
    // Fonts and images are looked up here once; items added later copy them, while items already
    // added keep theirs.
    itemFont = LookupFont(value);
    return true;
  }
  if (attrName == "ItemImage") {
    itemImage = LookupImage(value);
    return true;
  }
  if (attrName == "ItemSpacing") return pair(&spacingX, &spacingY);
  if (attrName == "ItemSize") return pair(&itemWidth, &itemHeight);
  if (attrName == "AutoHideScrollbars") {
    number(&v);
    autoHideScrollbars = v != 0;
    return true;
  }
  if (attrName == "Selectable") {
    number(&v);
    selectable = v != 0;
    return true;
  }
  if (attrName == "ItemTextOffset") return strictPair(&itemTextOffset);
  if (attrName == "ItemTextAlignH") return number(&itemTextAlignH);
  if (attrName == "ItemTextAlignV") return number(&itemTextAlignV);
  if (attrName == "ItemTextLineSpacing") return number(&itemLineSpacing);
  if (attrName == "ItemTextColor") return WidgetEx::SetAttribute("Color1", value);
  if (attrName == "ItemIcon") {
    itemIcon = LookupImage(value);
    return true;
  }
  if (attrName == "ItemIconOffset") return strictPair(&itemIconOffset);
  if (attrName == "ItemIconAlignH") return number(&itemIconAlignH);
  if (attrName == "ItemIconAlignV") return number(&itemIconAlignV);
  return ImageWidget::SetAttribute(attrName, value);
}

}  // namespace Kite
