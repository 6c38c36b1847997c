// One entry of a list view: a label whose picture and text colour follow
// five states (normal, under the pointer, selected, marked, disabled), with
// an optional icon drawn over it. Reports pointer events to its list.
#pragma once

#include <cstdint>

#include "ui/ListViewItemListener.h"
#include "ui/StaticWidget.h"

namespace Kite {

enum ListViewItemState : int32_t {
  ITEM_STATE_NORMAL = 0,
  ITEM_STATE_OVER = 1,
  ITEM_STATE_SELECTED = 2,
  ITEM_STATE_MARKED = 3,
  ITEM_STATE_DISABLED = 4,
  ITEM_STATE_COUNT = 5
};

// Option bit of a list item: it is the list's selection.
constexpr uint32_t kItemSelected = 8;

class ListViewItemWidget : public StaticWidget {
 public:
  struct StateLook {
    Image* image = nullptr;  // owned by the resource manager
    Rect rect;
  };

  ListViewItemWidget();

  // ---- operations added, in this order
  // Nothing when unchanged; else refresh and event 1 with the flag.
  virtual void SetMarked(bool flag);
  virtual int32_t GetState() const;
  // No event.
  virtual void SetSelected(bool flag);

  void Draw(Graphics* g) override;
  void SetDisabled(bool isDisabled) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;
  // Only where the list shows the item (always without a parent).
  bool IsPointVisible(int mx, int my) const override;
  void OnLoaded() override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // State i gets cell i, or cell 0 when the strip is shorter. False for null.
  bool SetImages(Image* strip);
  // Cell 0 of the image for one state; false for null or a state outside 0..4.
  bool SetStateImage(int32_t state, Image* stateImage);
  // Nothing for null; else the icon shows its cell 0.
  void SetIcon(Image* newIcon);
  // The icon's cell, counted row by row; nothing without an icon.
  void SetIconCell(int32_t index);
  // A state outside 0..4 sets all five.
  void SetStateTextColor(int32_t state, const Color& color);
  void RefreshState();
  bool IsMarked() const { return marked; }
  bool IsSelected() const { return HasOption(kItemSelected); }

  ListViewItemListener* listener = nullptr;
  StateLook states[ITEM_STATE_COUNT];
  int32_t appliedState = -1;
  bool marked = false;
  Image* icon = nullptr;  // owned by the resource manager
  Rect iconRect;
  Point iconOffset;
  int32_t iconAlignH = 0;  // 0 centre, > 0 right, < 0 left
  int32_t iconAlignV = 0;  // 0 centre, > 0 bottom, < 0 top
  void* ownerData = nullptr;  // the list's owner keeps what it likes here

 private:
  void Send(int32_t event, intptr_t arg);
};

}  // namespace Kite
