// Helpers of the widget tests: a widget that logs what the tree does to it,
// an image that logs the drawing that reaches it, a fixed-width font, and a
// stand-in for the application's safe-delete queue.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/Font.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "widgets/Widget.h"
#include "widgets/WidgetManager.h"

namespace widgettest {

using namespace Kite;

// Events of every LogWidget go to one shared log, as "name:event".
class EventLog {
 public:
  // Entries keep call order, so tests compare the whole vector with an expected sequence; Clear
  // drops what building the tree logged.
  void Add(const std::string& s) { entries.push_back(s); }
  void Clear() { entries.clear(); }
  std::vector<std::string> entries;
};

class LogWidget : public Widget {
 public:
  // Position, size and depth are written straight to the fields, not through Resize, so
  // construction logs and marks nothing; depth 0 is the common group.
  LogWidget(EventLog* log, std::string widgetName, int ax, int ay, int w, int h, int d = 0)
      : name(std::move(widgetName)), mLog(log) {
    x = ax;
    y = ay;
    width = w;
    height = h;
    depth = d;
  }

  void Update() override {
    // The base Update runs before the log and the callback, so an onUpdate that moves, removes or
    // deletes widgets acts while the tree's update walk is mid-step.
    Widget::Update();
    if (logUpdates) Log("update");
    if (onUpdate) onUpdate(this);
  }
  void UpdateF(float fraction) override {
    // The fraction is cut to four characters: 0.5f logs as "0.50".
    if (logUpdates) Log("updatef " + std::to_string(fraction).substr(0, 4));
  }
  void Draw(Graphics* g) override {
    // Logs before filling, so the log shows draw order; onDraw runs after the fill of the whole
    // local area.
    if (logDraws) Log("draw");
    g->SetColor(fill);
    g->FillRect(0, 0, width, height);
    if (onDraw) onDraw(this);
  }
  void DrawOverlay(Graphics* g) override {
    // Fills one pixel at the local origin, so the overlay pass leaves a fill unlike Draw's
    // full-size one.
    Log("overlay");
    g->SetColor(fill);
    g->FillRect(0, 0, 1, 1);
  }
  void MouseEnter() override { Log("enter"); }
  void MouseLeave() override { Log("leave"); }
  void MouseMove(int mx, int my) override { Log("move " + Pt(mx, my)); }
  void MouseDown(int mx, int my, int button, int count) override {
    Log("down " + Pt(mx, my) + " b" + std::to_string(button) + " c" + std::to_string(count));
    if (onMouseDown) onMouseDown(this);
  }
  void MouseUp(int mx, int my, int button, int count) override {
    Log("up " + Pt(mx, my) + " b" + std::to_string(button) + " c" + std::to_string(count));
  }
  void MouseUpAt(int mx, int my) override { Log("upat " + Pt(mx, my)); }
  void MouseDrag(int mx, int my) override { Log("drag " + Pt(mx, my)); }
  void MouseWheel(int delta) override { Log("wheel " + std::to_string(delta)); }
  void KeyChar(wchar_t c) override { Log("char " + std::to_string(static_cast<int>(c))); }
  void KeyDown(int key) override {
    Log("keydown " + std::to_string(key));
    Widget::KeyDown(key);
  }
  void KeyUp(int key) override { Log("keyup " + std::to_string(key)); }
  void GotFocus() override {
    Widget::GotFocus();
    Log("gotfocus");
  }
  void LostFocus() override {
    Widget::LostFocus();
    Log("lostfocus");
  }
  void OrderChanged() override { Log("order"); }
  void AddedToManager(WidgetManager* mgr) override {
    // The log and onAdded come before the base call, so an onAdded that changes its siblings runs
    // while the parent's attach walk is still going.
    if (logAttach) Log("added");
    if (onAdded) onAdded(this);
    Widget::AddedToManager(mgr);
  }
  void RemovedFromManager(WidgetManager* mgr) override {
    if (logAttach) Log("removed");
    Widget::RemovedFromManager(mgr);
  }
  // With holeAtOrigin set only local (0,0) is refused: (0,0) gives false, while (1,0) and (0,1)
  // give true.
  bool IsPointVisible(int mx, int my) const override { return !holeAtOrigin || mx > 0 || my > 0; }

  std::string name;
  bool logUpdates = false;
  bool logDraws = false;
  bool holeAtOrigin = false;  // the local point (0, 0) lets the mouse through
  bool logAttach = false;     // AddedToManager and RemovedFromManager
  Color fill = Color(255, 255, 255, 255);
  std::function<void(LogWidget*)> onUpdate;
  std::function<void(LogWidget*)> onDraw;
  std::function<void(LogWidget*)> onMouseDown;
  std::function<void(LogWidget*)> onAdded;

 private:
  static std::string Pt(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
  void Log(const std::string& e) { mLog->Add(name + ":" + e); }
  EventLog* mLog;
};

// Logs the fills and blits that reach it.
class RecordingImage : public Image {
 public:
  // Only the size is set; no pixels are made, since FillRect and Blt are overridden to record
  // instead of draw.
  RecordingImage(int w, int h) {
    mWidth = w;
    mHeight = h;
  }
  struct Fill {
    Rect rect;
    Color color;
  };
  struct Blit {
    int x, y;
    Rect src;
  };
  // The draw-mode argument is dropped; each call appends one entry in call order.
  void FillRect(const Rect& rect, const Color& color, int) override { fills.push_back({rect, color}); }
  // Only the destination point and source rectangle are kept; the source image and color are
  // dropped.
  void Blt(Image*, int bx, int by, const Rect& srcRect, const Color&, int) override {
    blits.push_back({bx, by, srcRect});
  }
  std::vector<Fill> fills;
  std::vector<Blit> blits;
};

// Every character is charWidth pixels wide; drawn strings are logged.
class FixedFont : public Font {
 public:
  // Ascent 8 and height 10 are fixed; with a width of 6, L"abc" measures 3 * 6 = 18.
  explicit FixedFont(int charWidth) : mCharWidth(charWidth) {
    mAscent = 8;
    mHeight = 10;
  }
  int StringWidth(const std::wstring& text) override { return static_cast<int>(text.size()) * mCharWidth; }
  void DrawString(Graphics*, int dx, int dy, const std::wstring& text, const Color& color, const Rect&) override {
    drawn.push_back({dx, dy, text, color});
  }
  // The copy keeps the character width but starts with an empty drawn list.
  Font* Duplicate() override { return new FixedFont(mCharWidth); }
  struct Drawn {
    int x, y;
    std::wstring text;
    Color color;
  };
  std::vector<Drawn> drawn;

 private:
  int mCharWidth;
};

// The application's deferred deletion: widgets queued while the tree is busy
// are deleted once the walk or the event has returned.
class SafeDeleteQueue {
 public:
  // Widgets still queued when the queue goes away are deleted then.
  ~SafeDeleteQueue() { Process(); }
  void Queue(Widget* w) { mPending.push_back(w); }
  void Process() {
    // The list is swapped out before deleting, so a destructor that queues more widgets appends to
    // the fresh list, not to the one being walked; those wait for the next Process.
    std::vector<Widget*> pending;
    pending.swap(mPending);
    for (Widget* w : pending) {
      // Each widget's subtree is removed and deleted before the widget itself.
      w->RemoveAllWidgets(true, true);
      delete w;
    }
  }
  size_t Pending() const { return mPending.size(); }

 private:
  std::vector<Widget*> mPending;
};

}  // namespace widgettest
