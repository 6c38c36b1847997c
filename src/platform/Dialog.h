// Modal dialogs built from in-memory templates (DLGTEMPLATE with its items):
// list boxes, edit fields, buttons and labels as child windows of the window
// system. With a display the dialog is offered as an SDL message box (list
// entries and buttons as its buttons); headless, or when actions are
// scripted, nothing is shown and the scripted actions drive it.
#pragma once

#include <string>
#include <vector>

#include "platform/Win32.h"

typedef intptr_t INT_PTR;
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void* HGLOBAL;

#pragma pack(push, 2)
struct DLGTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  WORD cdit;
  short x, y, cx, cy;
};
struct DLGITEMTEMPLATE {
  DWORD style;
  DWORD dwExtendedStyle;
  short x, y, cx, cy;
  WORD id;
};
#pragma pack(pop)

#define GMEM_FIXED 0x0000
#define GMEM_ZEROINIT 0x0040
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define WS_EX_CLIENTEDGE 0x00000200L
#define LBS_NOTIFY 0x0001L
#define BS_PUSHBUTTON 0x0000L
#define BS_DEFPUSHBUTTON 0x0001L
#define ES_AUTOHSCROLL 0x0080L

#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define BN_CLICKED 0
#define LBN_DBLCLK 2
#define EM_SETSEL 0x00B1
#define LB_ADDSTRING 0x0180
#define LB_SETCURSEL 0x0186
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETCOUNT 0x018B
#define LB_SETHORIZONTALEXTENT 0x0194
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_ERR (-1)

// Class atoms of the predefined controls in an item template.
#define DLG_CLASS_BUTTON 0x0080
#define DLG_CLASS_EDIT 0x0081
#define DLG_CLASS_STATIC 0x0082
#define DLG_CLASS_LISTBOX 0x0083

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
HGLOBAL GlobalFree(HGLOBAL memory);

// Runs the dialog until its procedure calls EndDialog; -1 for a template
// that cannot be read.
INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, const DLGTEMPLATE* dialogTemplate, HWND owner,
                                DLGPROC proc, LPARAM param);
BOOL EndDialog(HWND dialog, INT_PTR result);
HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity);

namespace platform {

// What the user does in the next dialogs, in order.
struct DialogAction {
  enum Kind { SET_TEXT, CLICK, DOUBLE_CLICK_ENTRY, CLOSE } kind = CLOSE;
  int id = 0;            // the control
  std::string text;      // SET_TEXT
  int entry = 0;         // DOUBLE_CLICK_ENTRY: the list entry
};

struct DialogControlRecord {
  int id = 0;
  int classAtom = 0;     // DLG_CLASS_*
  DWORD style = 0;
  RECT rect{};           // in pixels, after the dialog's start
  std::string text;      // the control's text after the start
  std::vector<std::string> entries;  // list boxes
  int horizontalExtent = 0;
};

struct DialogRecord {
  std::string caption;
  std::string fontName;
  int pointSize = 0;
  bool hasOwner = false;
  RECT rect{};           // the client area in pixels
  std::vector<DialogControlRecord> controls;
  INT_PTR result = 0;
};

// Scripted actions for the next dialogs. A dialog that runs out of actions is
// closed (WM_CLOSE) when headless or scripted.
void ScriptDialogActions(const std::vector<DialogAction>& actions);
// The dialogs run since the last call, as they stood after their start.
std::vector<DialogRecord> TakeDialogRecords();
// Dialog units to pixels for the stand-in's dialog font (8-point Tahoma).
RECT DialogUnitsToPixels(short x, short y, short cx, short cy);

}  // namespace platform
