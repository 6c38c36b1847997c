// The dialog stand-in: templates read only within their block, the system's
// answer to a close the procedure leaves alone, and a dialog that never ends
// itself closed as cancelled.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/Window.h"

namespace {

// Every message the procedures receive, in order, and each WM_COMMAND's wParam; SetUp clears both.
std::vector<UINT> gSeen;
std::vector<WPARAM> gCommands;

// Records the message and returns FALSE, so it never ends the dialog itself.
INT_PTR Ignoring(HWND, UINT msg, WPARAM wparam, LPARAM) {
  gSeen.push_back(msg);
  if (msg == WM_COMMAND) gCommands.push_back(wparam);
  return FALSE;
}

// Ends with 42 on Cancel, a value distinct from the IDCANCEL a forced cancel returns.
INT_PTR EndsOnCancel(HWND dialog, UINT msg, WPARAM wparam, LPARAM lparam) {
  Ignoring(dialog, msg, wparam, lparam);
  if (msg == WM_COMMAND && LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 42);
  return msg == WM_COMMAND;
}

// A dialog with one button, written the way the program writes its templates.
HGLOBAL ButtonDialog(const char* caption) {
  auto* block = static_cast<uint8_t*>(GlobalAlloc(GPTR, 256));
  DLGTEMPLATE t{};
  t.style = WS_POPUP | WS_CAPTION;
  t.cdit = 1;
  t.cx = 100;
  t.cy = 40;
  std::memcpy(block, &t, sizeof(t));
  // After the fixed header: a zero WORD for no menu, a zero for the default class, then the
  // caption as 16-bit characters and its terminator.
  auto* w = reinterpret_cast<WORD*>(block + sizeof(t));
  *w++ = 0;
  *w++ = 0;
  for (const char* c = caption; *c; ++c) *w++ = static_cast<WORD>(*c);
  *w++ = 0;
  auto* item = reinterpret_cast<uint8_t*>(w);
  while ((item - block) % 4 != 0) ++item;
  DLGITEMTEMPLATE i{};
  i.style = WS_CHILD | WS_VISIBLE;
  i.cx = 40;
  i.cy = 14;
  i.id = IDCANCEL;
  std::memcpy(item, &i, sizeof(i));
  w = reinterpret_cast<WORD*>(item + sizeof(i));
  *w++ = 0xFFFF;
  *w++ = DLG_CLASS_BUTTON;
  for (const char* c = "Cancel"; *c; ++c) *w++ = static_cast<WORD>(*c);
  *w++ = 0;
  *w++ = 0;
  return block;
}

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetWindowSystem();
    gSeen.clear();
    gCommands.clear();
    // Drains records left by earlier tests so each test sees only its own dialogs.
    platform::TakeDialogRecords();
  }
  void TearDown() override { platform::ResetWindowSystem(); }
};

TEST_F(DialogTest, ACloseBecomesTheCancelCommand) {
  HGLOBAL block = ButtonDialog("Close me");
  platform::ScriptDialogActions({{platform::DialogAction::CLOSE, 0, "", 0}});
  // The scripted CLOSE reaches the procedure as IDCANCEL with BN_CLICKED, and EndDialog's 42 is
  // returned.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, static_cast<DLGTEMPLATE*>(block), nullptr, &EndsOnCancel, 0), 42);
  ASSERT_EQ(gCommands.size(), 1u);
  EXPECT_EQ(gCommands[0], MAKEWPARAM(IDCANCEL, BN_CLICKED));
  auto records = platform::TakeDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].caption, "Close me");
  ASSERT_EQ(records[0].controls.size(), 1u);
  EXPECT_EQ(records[0].controls[0].text, "Cancel");
  EXPECT_EQ(records[0].result, 42);
  GlobalFree(block);
}

TEST_F(DialogTest, ADialogThatNeverEndsIsCancelledWhenNothingMoreHappens) {
  HGLOBAL block = ButtonDialog("Stubborn");
  platform::ScriptDialogActions({});
  // With nothing scripted and a procedure that never ends the dialog, the call returns IDCANCEL.
  EXPECT_EQ(DialogBoxIndirectParamA(nullptr, static_cast<DLGTEMPLATE*>(block), nullptr, &Ignoring, 0), IDCANCEL);
  EXPECT_EQ(gSeen.front(), static_cast<UINT>(WM_INITDIALOG));
  GlobalFree(block);
}

TEST_F(DialogTest, TemplatesCutShortAreRefused) {
  // The caption runs to the end of its block without its terminator, and a
  // block that ends inside the item.
  for (size_t cut : {sizeof(DLGTEMPLATE) + 4 + 6, size_t{60}}) {
    HGLOBAL full = ButtonDialog("Caption");
    auto* block = static_cast<uint8_t*>(GlobalAlloc(GMEM_FIXED, cut));
    std::memcpy(block, full, cut);
    // A refused template returns -1 before the procedure sees any message, even WM_INITDIALOG.
    EXPECT_EQ(DialogBoxIndirectParamA(nullptr, reinterpret_cast<DLGTEMPLATE*>(block), nullptr, &Ignoring, 0), -1)
        << cut;
    EXPECT_TRUE(gSeen.empty());
    GlobalFree(block);
    GlobalFree(full);
  }
  EXPECT_TRUE(platform::TakeDialogRecords().empty());
}

}  // namespace
