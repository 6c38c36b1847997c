// The "ListView" element: a panel of items laid out left to right in
// wrapping rows, scrolled vertically by an optional scroll bar, with one
// selected item. New items take their look from the list's item
// attributes; the list keeps the selection and tells one ListViewListener.
#pragma once

#include <cstdint>
#include <string>

#include "graphics/Font.h"
#include "ui/ImageWidget.h"
#include "ui/ListViewItemWidget.h"
#include "ui/ListViewListener.h"
#include "ui/ScrollbarExListener.h"

namespace Kite {

class ScrollbarExWidget;

// Option bit of the list: a layout is due at the next update.
constexpr uint32_t kListLayoutPending = 8;

class ListViewWidget : public ImageWidget, public ListViewItemListener, public ScrollbarExListener {
 public:
  ListViewWidget();

  void Update() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;
  void OnItemEvent(ListViewItemWidget* item, int32_t event, intptr_t arg) override;
  void OnScrollbarEvent(ScrollbarExWidget* scrollbar, int32_t event, int32_t arg) override;

  // A new last item with the list's item look; laid out now or at the next update.
  ListViewItemWidget* AddItem(const std::wstring& itemText, bool relayoutNow);
  // False when the item is not the list's; otherwise it goes and is deleted.
  bool RemoveItem(ListViewItemWidget* item, bool relayoutNow);
  // Deletes every item (other children stay); no events.
  void Clear();
  ListViewItemWidget* FindItem(const std::wstring& itemText) const;
  // Selects and shows the item; no events. False when it is not the list's.
  bool SelectItem(ListViewItemWidget* item);
  // Scrolls the item into view; false when it is not the list's, when
  // nothing needs scrolling or when it is in view already.
  bool ScrollToItem(ListViewItemWidget* item);
  // Not owned; the list becomes its listener.
  void SetVScrollbar(ScrollbarExWidget* scrollbar);
  void Layout();
  void UpdateScrollbars();
  bool IsItem(const Widget* widget) const;

  // Item defaults.
  int32_t spacingX = 5, spacingY = 5;
  int32_t itemWidth = 64, itemHeight = 64;
  Image* itemImage = nullptr;  // owned by the resource manager
  FontRef itemFont;            // the resource manager's, kept while the list lives
  Point itemTextOffset;
  int32_t itemTextAlignH = 0, itemTextAlignV = 0;
  int32_t itemLineSpacing = 0;
  Image* itemIcon = nullptr;  // owned by the resource manager
  Point itemIconOffset;
  int32_t itemIconAlignH = 0, itemIconAlignV = 0;

  ScrollbarExWidget* vScrollbar = nullptr;  // not owned
  bool autoHideScrollbars = false;
  ListViewListener* listener = nullptr;
  ListViewItemWidget* selected = nullptr;
  bool selectable = true;
  int32_t scrollY = 0;  // 0 or negative, added to every item's y
  int32_t contentHeight = 0;

 private:
  void Send(ListViewItemWidget* item, int32_t event, intptr_t arg);
  void Relayout(bool now);
};

}  // namespace Kite
