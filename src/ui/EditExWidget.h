// The "Edit" element: a single-line text entry over an image background,
// with a blinking caret, horizontal scrolling of text wider than the box and
// the keys Backspace, Delete, Home, End, Left and Right. An EditExListener
// may veto keys and characters and hears every change of the text.
#pragma once

#include <cstdint>
#include <string>

#include "ui/EditExListener.h"
#include "ui/ImageWidget.h"
#include "ui/TextLook.h"

namespace Kite {

class EditExWidget : public ImageWidget, public TextLook {
 public:
  EditExWidget();

  void Update() override;
  void Draw(Graphics* g) override;
  bool WantsFocus() const override;
  void GotFocus() override;
  void LostFocus() override;
  void KeyChar(wchar_t c) override;
  void KeyDown(int key) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  bool SetAttribute(const std::string& attrName, const std::string& value) override;

  // Replaces the text (event 2); the caret index stays, cut to the length.
  void SetText(const std::wstring& newText);
  const std::wstring& GetText() const { return text; }
  // Caret pixel and text position from the caret index, then a repaint.
  void UpdateCaret();
  // The caret index nearest to a widget x.
  int32_t IndexFromX(int px) const;

  // The text look's alignments: < 0 left (the default), 0 centre, > 0
  // right; vertically < 0 top, 0 centre, > 0 bottom.
  std::wstring text;
  int32_t leftIndent = 0, rightIndent = 0;
  int32_t caretIndex = 0;
  int32_t caretX = 0;
  int32_t textX = 0, textY = 0;
  bool caretShown = false;
  int32_t blinkCounter = 0;
  int32_t blinkPeriod = 25;
  EditExListener* listener = nullptr;

 private:
  void CaretPixel();
  void ScrollText();
  bool Ask(int32_t event, int32_t arg);
};

}  // namespace Kite
