// Modal dialogs from in-memory templates: the template is read within the
// block GlobalAlloc gave (a template elsewhere is read up to 64 KiB), the
// dialog and its controls become windows of the window system, and the
// dialog's procedure sees WM_INITDIALOG, WM_COMMAND and WM_CLOSE as on
// Windows. What the user does comes from the scripted actions, or with a
// display from an SDL message box whose buttons are the list entries and the
// dialog's buttons.
#include "platform/Dialog.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/Gdi.h"
#include "platform/Present.h"
#include "platform/Text.h"
#include "platform/Window.h"

namespace {

// One child control's state, kept here rather than in the window: the window is created with empty
// text, so reads and writes of the text go through this map entry. `selected` starts at LB_ERR,
// meaning no selection. `extent` is only stored, and it is reported in the records.
struct Control {
  int id = 0;
  int atom = 0;
  DWORD style = 0;
  std::string text;
  std::vector<std::pair<std::string, LPARAM>> entries;
  int selected = LB_ERR;
  int extent = 0;
};

// `ended` and `result` are set only by EndDialog, and the run loop checks `ended` before each
// action. `font` is created for this dialog and deleted when it finishes.
struct Dialog {
  DLGPROC proc = nullptr;
  bool ended = false;
  INT_PTR result = 0;
  HFONT font = nullptr;
  std::vector<HWND> controls;
};

// `mutex` guards `blocks`, `actions`, `scripted` and `records`, which other threads may reach
// through GlobalAlloc, GlobalFree and the platform calls.
struct DialogState {
  std::mutex mutex;
  std::map<const void*, size_t> blocks;  // GlobalAlloc blocks and their sizes
  std::deque<platform::DialogAction> actions;
  bool scripted = false;
  std::vector<platform::DialogRecord> records;
  // Touched on the thread that runs the dialog (the main thread) only.
  std::map<HWND, Dialog> dialogs;
  std::map<HWND, Control> controls;
};

DialogState& D() {
  static DialogState state;
  return state;
}

Control* FindControl(HWND hwnd) {
  auto it = D().controls.find(hwnd);
  return it == D().controls.end() ? nullptr : &it->second;
}

Dialog* FindDialog(HWND hwnd) {
  auto it = D().dialogs.find(hwnd);
  return it == D().dialogs.end() ? nullptr : &it->second;
}

// A message to a window with no Control entry, such as one being destroyed, goes to
// DefWindowProcW.
LRESULT ControlProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Control* c = FindControl(hwnd);
  if (c == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
  const int count = static_cast<int>(c->entries.size());
  switch (msg) {
    case WM_GETFONT:
      // A control has no font of its own, so the dialog whose control list holds this window
      // supplies it. No owning dialog gives 0.
      for (const auto& [dialog, d] : D().dialogs)
        if (std::find(d.controls.begin(), d.controls.end(), hwnd) != d.controls.end())
          return reinterpret_cast<LRESULT>(d.font);
      return 0;
    case LB_ADDSTRING:
      // Returns the old count, which is the index of the new entry: the first string added gets 0.
      c->entries.emplace_back(lparam != 0 ? reinterpret_cast<const char*>(lparam) : "", 0);
      return count;
    case LB_GETCOUNT: return count;
    case LB_SETCURSEL:
      // The index goes through a cast to int. Passing -1 gives -1, which is below the count and
      // equal to LB_ERR, so the selection is cleared. An index at or past the count also clears
      // it.
      c->selected = static_cast<int>(wparam) < count ? static_cast<int>(wparam) : LB_ERR;
      return c->selected;
    case LB_GETCURSEL: return c->selected;
    case LB_GETTEXT:
      if (static_cast<int>(wparam) >= count || lparam == 0) return LB_ERR;
      std::strcpy(reinterpret_cast<char*>(lparam), c->entries[wparam].first.c_str());
      // Returns the length without the terminating NUL, as LB_GETTEXT does.
      return static_cast<LRESULT>(c->entries[wparam].first.size());
    case LB_SETITEMDATA:
      if (static_cast<int>(wparam) >= count) return LB_ERR;
      c->entries[wparam].second = lparam;
      return 0;
    case LB_GETITEMDATA:
      return static_cast<int>(wparam) < count ? c->entries[wparam].second : LB_ERR;
    case LB_SETHORIZONTALEXTENT: c->extent = static_cast<int>(wparam); return 0;
    case EM_SETSEL: return 0;  // the whole text shows selected; nothing keeps it
    default: return DefWindowProcW(hwnd, msg, wparam, lparam);
  }
}

// The dialog procedure sees each message first, and a nonzero answer counts as handled. Otherwise
// only WM_GETFONT and WM_CLOSE get default handling here.
LRESULT DialogProcOf(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  Dialog* d = FindDialog(hwnd);
  if (d == nullptr) return DefWindowProcW(hwnd, msg, wparam, lparam);
  if (d->proc != nullptr && d->proc(hwnd, msg, wparam, lparam) != 0) return TRUE;
  switch (msg) {
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_CLOSE:  // as the system's dialogs do: the cancel command
      // Whether this ends the dialog is up to the procedure's IDCANCEL handling. If it does not
      // call EndDialog, the run loop keeps going.
      SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return 0;
    default: return 0;
  }
}

// Registered at every dialog: a reset of the window system forgets classes.
void RegisterClasses() {
  WNDCLASSW dialogClass{};
  dialogClass.lpfnWndProc = &DialogProcOf;
  dialogClass.lpszClassName = L"KiteDialog";
  RegisterClassW(&dialogClass);
  WNDCLASSW controlClass{};
  controlClass.lpfnWndProc = &ControlProc;
  controlClass.lpszClassName = L"KiteDialogControl";
  RegisterClassW(&controlClass);
}

// Reads a template within [p, end).
class TemplateReader {
 public:
  TemplateReader(const uint8_t* start, const uint8_t* end) : start_(start), p_(start), end_(end) {}
  bool ok() const { return ok_; }
  template <class T>
  T Read() {
    // Once a read runs short it returns a zero value and ok_ stays false for the rest of the
    // parse.
    T value{};
    if (end_ - p_ < static_cast<ptrdiff_t>(sizeof(T))) {
      ok_ = false;
      return value;
    }
    std::memcpy(&value, p_, sizeof(T));
    p_ += sizeof(T);
    return value;
  }
  std::wstring ReadWide() {
    std::wstring text;
    for (;;) {
      const WORD c = Read<WORD>();
      // On a short read the text gathered so far comes back, and ok_ reports the failure.
      if (!ok_ || c == 0) return text;
      text.push_back(static_cast<wchar_t>(c));
    }
  }
  // A menu, class or title field: 0, 0xFFFF and an ordinal, or a string.
  std::wstring ReadNameOrOrdinal(int* ordinal) {
    *ordinal = 0;
    // For an item's class field the ordinal is the predefined class atom, for example
    // DLG_CLASS_BUTTON. A title given as an ordinal yields an empty string.
    const WORD first = Read<WORD>();
    if (!ok_ || first == 0) return std::wstring();
    if (first == 0xFFFF) {
      *ordinal = Read<WORD>();
      return std::wstring();
    }
    std::wstring text(1, static_cast<wchar_t>(first));
    return text + ReadWide();
  }
  void AlignDword() {
    const ptrdiff_t offset = p_ - start_;
    // Padding is counted from the template's start. At offset 6 the pad is (4-2)%4 = 2, and at
    // offset 8 it is 0.
    const ptrdiff_t pad = (4 - offset % 4) % 4;
    if (end_ - p_ < pad) ok_ = false;
    else p_ += pad;
  }
  void Skip(size_t n) {
    if (static_cast<size_t>(end_ - p_) < n) ok_ = false;
    else p_ += n;
  }

 private:
  const uint8_t* start_;
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

struct ItemSpec {
  DLGITEMTEMPLATE item{};
  int atom = 0;
  std::string text;
};

// Reads are bounded by the end of the GlobalAlloc block that holds the template. It is found by
// scanning the recorded blocks under the mutex.
const uint8_t* TemplateEnd(const void* t) {
  std::lock_guard<std::mutex> lock(D().mutex);
  const auto* p = static_cast<const uint8_t*>(t);
  for (const auto& [block, size] : D().blocks) {
    const auto* b = static_cast<const uint8_t*>(block);
    if (p >= b && p < b + size) return b + size;
  }
  return p + 65536;
}

// With a display: the dialog as a message box. The answer is an action.
bool AskWithSdl(HWND owner, const platform::DialogRecord& record, platform::DialogAction* action) {
  // Every label is gathered into `labels` before any button takes a c_str pointer. Pushing onto
  // the vector later could move the strings and leave those pointers dangling.
  std::string message;
  int listId = -1;
  std::vector<SDL_MessageBoxButtonData> buttons;
  std::vector<std::string> labels;
  for (const auto& c : record.controls) {
    if (c.classAtom == DLG_CLASS_LISTBOX && listId < 0) {
      listId = c.id;
      // Only the first list box becomes buttons, and at most 16 of its entries do.
      for (size_t i = 0; i < c.entries.size() && i < 16; ++i) labels.push_back(c.entries[i]);
    }
    if (c.classAtom == DLG_CLASS_EDIT || c.classAtom == DLG_CLASS_STATIC) message += c.text + "\n";
  }
  const size_t entryButtons = labels.size();
  for (const auto& c : record.controls)
    if (c.classAtom == DLG_CLASS_BUTTON) labels.push_back(c.text);
  size_t next = 0;
  for (size_t i = 0; i < entryButtons; ++i, ++next)
    buttons.push_back(SDL_MessageBoxButtonData{0, 1000 + static_cast<int>(i), labels[next].c_str()});
  for (const auto& c : record.controls) {
    if (c.classAtom != DLG_CLASS_BUTTON) continue;
    Uint32 flags = 0;
    if ((c.style & BS_DEFPUSHBUTTON) != 0) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (c.id == IDCANCEL) flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(SDL_MessageBoxButtonData{flags, c.id, labels[next++].c_str()});
  }
  // A message box needs at least one button, so a dialog without any gets a Close button. Its id
  // of -1 maps to CLOSE below.
  if (buttons.empty()) buttons.push_back(SDL_MessageBoxButtonData{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, -1, "Close"});
  if (message.empty()) message = record.caption;
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.window = owner != nullptr ? platform::GetSdlWindow(owner) : nullptr;
  box.title = record.caption.c_str();
  box.message = message.c_str();
  box.numbuttons = static_cast<int>(buttons.size());
  box.buttons = buttons.data();
  int answer = -1;
  // If SDL cannot show the box, the result is false and the run loop treats it as having no
  // action.
  if (SDL_ShowMessageBox(&box, &answer) != 0) return false;
  if (answer >= 1000) {
    action->kind = platform::DialogAction::DOUBLE_CLICK_ENTRY;
    action->id = listId;
    action->entry = answer - 1000;
  } else if (answer > 0) {
    action->kind = platform::DialogAction::CLICK;
    action->id = answer;
  } else {
    action->kind = platform::DialogAction::CLOSE;
  }
  return true;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
  // At least one byte is allocated, so a zero-byte request still gives a distinct pointer to
  // record. The recorded size is the requested count.
  void* block = (flags & GMEM_ZEROINIT) != 0 ? std::calloc(1, std::max<size_t>(bytes, 1)) : std::malloc(std::max<size_t>(bytes, 1));
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(D().mutex);
  D().blocks[block] = bytes;
  return block;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (memory == nullptr) return nullptr;
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    D().blocks.erase(memory);
  }
  std::free(memory);
  // Null is the success result, as with the Win32 call.
  return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  Dialog* d = FindDialog(dialog);
  if (d == nullptr) return nullptr;
  for (HWND h : d->controls)
    if (Control* c = FindControl(h); c != nullptr && c->id == id) return h;
  return nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wparam, LPARAM lparam) {
  HWND control = GetDlgItem(dialog, id);
  return control != nullptr ? SendMessageA(control, msg, wparam, lparam) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  Control* c = FindControl(GetDlgItem(dialog, id));
  if (c == nullptr) return FALSE;
  c->text = text != nullptr ? text : "";
  return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int capacity) {
  Control* c = FindControl(GetDlgItem(dialog, id));
  if (c == nullptr || text == nullptr || capacity <= 0) return 0;
  // Copies at most capacity-1 bytes and always ends with a NUL. For text "hello" and capacity 4
  // the buffer gets "hel" and the return is 3.
  const size_t n = std::min(c->text.size(), static_cast<size_t>(capacity - 1));
  std::memcpy(text, c->text.data(), n);
  text[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  Dialog* d = FindDialog(dialog);
  if (d == nullptr) return FALSE;
  // This only marks the dialog. The run loop notices it before its next action, and the windows
  // are torn down after the loop.
  d->ended = true;
  d->result = result;
  return TRUE;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE, const DLGTEMPLATE* dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM param) {
  using platform::DialogAction;
  if (dialogTemplate == nullptr) return -1;
  const auto* start = reinterpret_cast<const uint8_t*>(dialogTemplate);
  TemplateReader reader(start, TemplateEnd(dialogTemplate));
  const DLGTEMPLATE header = reader.Read<DLGTEMPLATE>();
  int ordinal = 0;
  // Both fields are parsed only to move past them; their values are not used.
  reader.ReadNameOrOrdinal(&ordinal);  // menu: dialogs here have none
  reader.ReadNameOrOrdinal(&ordinal);  // class: the standard dialog class
  platform::DialogRecord record;
  record.caption = platform::WideToUtf8(reader.ReadWide());
  if ((header.style & DS_SETFONT) != 0) {
    record.pointSize = reader.Read<WORD>();
    record.fontName = platform::WideToUtf8(reader.ReadWide());
  }
  std::vector<ItemSpec> items;
  // Parsing stops at the first failed read. A template cut short anywhere gives -1 before any
  // window exists.
  for (int i = 0; i < header.cdit && reader.ok(); ++i) {
    reader.AlignDword();
    ItemSpec spec;
    spec.item = reader.Read<DLGITEMTEMPLATE>();
    reader.ReadNameOrOrdinal(&spec.atom);
    spec.text = platform::WideToUtf8(reader.ReadNameOrOrdinal(&ordinal));
    // Item creation data is a WORD byte count followed by that many bytes, all skipped.
    reader.Skip(reader.Read<WORD>());
    items.push_back(spec);
  }
  if (!reader.ok()) return -1;

  RegisterClasses();
  record.hasOwner = owner != nullptr;
  record.rect = platform::DialogUnitsToPixels(header.x, header.y, header.cx, header.cy);
  RECT frame{0, 0, record.rect.right - record.rect.left, record.rect.bottom - record.rect.top};
  // The stored rect is the client area. The window is sized to the outer frame this computes for
  // the dialog's style.
  AdjustWindowRect(&frame, header.style, FALSE);
  const std::wstring caption = platform::Utf8ToWide(record.caption);
  // WS_VISIBLE is cleared, so the dialog and its controls are created hidden.
  HWND dialog = CreateWindowExW(header.dwExtendedStyle, L"KiteDialog", caption.c_str(), header.style & ~WS_VISIBLE,
                                record.rect.left, record.rect.top, frame.right - frame.left, frame.bottom - frame.top,
                                owner, nullptr, nullptr, nullptr);
  if (dialog == nullptr) return -1;
  Dialog& d = D().dialogs[dialog];
  d.proc = proc;
  if (!record.fontName.empty())
    d.font = CreateFontA(-(record.pointSize * 96 + 36) / 72, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0,
                         record.fontName.c_str());
  for (const ItemSpec& spec : items) {
    const RECT r = platform::DialogUnitsToPixels(spec.item.x, spec.item.y, spec.item.cx, spec.item.cy);
    HWND control = CreateWindowExW(spec.item.dwExtendedStyle, L"KiteDialogControl", L"", spec.item.style & ~WS_VISIBLE,
                                   r.left, r.top, r.right - r.left, r.bottom - r.top, dialog, nullptr, nullptr, nullptr);
    if (control == nullptr) continue;
    Control& c = D().controls[control];
    c.id = spec.item.id;
    c.atom = spec.atom;
    c.style = spec.item.style;
    c.text = spec.text;
    d.controls.push_back(control);
  }

  auto snapshot = [&](platform::DialogRecord& out) {
    out.controls.clear();
    for (HWND h : D().dialogs[dialog].controls) {
      const Control* c = FindControl(h);
      platform::DialogControlRecord rc;
      rc.id = c->id;
      rc.classAtom = c->atom;
      rc.style = c->style;
      GetWindowRect(h, &rc.rect);  // a child's place is within its dialog's client area
      rc.text = c->text;
      for (const auto& entry : c->entries) rc.entries.push_back(entry.first);
      rc.horizontalExtent = c->extent;
      out.controls.push_back(rc);
    }
  };

  // The first control's handle is passed as the focus candidate. The record is captured after this
  // call, so it shows what WM_INITDIALOG filled in.
  proc(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(d.controls.empty() ? nullptr : d.controls.front()), param);
  snapshot(record);

  bool scripted;
  {
    std::lock_guard<std::mutex> lock(D().mutex);
    // Read once per dialog: actions scripted later do not switch a running dialog away from asking
    // SDL.
    scripted = D().scripted;
  }
  bool closing = false;
  while (!D().dialogs[dialog].ended) {
    DialogAction action;
    bool have = false;
    {
      std::lock_guard<std::mutex> lock(D().mutex);
      if (!D().actions.empty()) {
        action = D().actions.front();
        D().actions.pop_front();
        have = true;
      }
    }
    // SDL is asked only with a display, with no script and before closing has started. Each time
    // it gets a fresh snapshot of the controls.
    if (!have && !scripted && !platform::IsHeadless() && !closing) {
      platform::DialogRecord now = record;
      snapshot(now);
      have = AskWithSdl(owner, now, &action);
    }
    if (!have) {
      // Nothing more will happen: the dialog is closed; one that will not
      // close ends as cancelled.
      if (closing) {
        EndDialog(dialog, IDCANCEL);
        break;
      }
      closing = true;
      action.kind = DialogAction::CLOSE;
    }
    HWND control = GetDlgItem(dialog, action.id);
    switch (action.kind) {
      case DialogAction::SET_TEXT:
        SetDlgItemTextA(dialog, action.id, action.text.c_str());
        break;
      case DialogAction::CLICK:
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(action.id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
        break;
      case DialogAction::DOUBLE_CLICK_ENTRY:
        // The entry is selected first, so the procedure can read it with LB_GETCURSEL when it
        // handles LBN_DBLCLK.
        SendMessageW(control, LB_SETCURSEL, static_cast<WPARAM>(action.entry), 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(action.id, LBN_DBLCLK), reinterpret_cast<LPARAM>(control));
        break;
      case DialogAction::CLOSE:
        SendMessageW(dialog, WM_CLOSE, 0, 0);
        break;
    }
  }

  const INT_PTR result = D().dialogs[dialog].result;
  record.result = result;
  for (HWND h : D().dialogs[dialog].controls) {
    // Map entries are removed before DestroyWindow. Messages that arrive during destruction then
    // find no entry and go to DefWindowProcW.
    D().controls.erase(h);
    DestroyWindow(h);
  }
  if (D().dialogs[dialog].font != nullptr) DeleteObject(D().dialogs[dialog].font);
  D().dialogs.erase(dialog);
  DestroyWindow(dialog);
  std::lock_guard<std::mutex> lock(D().mutex);
  D().records.push_back(std::move(record));
  return result;
}

namespace platform {

void ScriptDialogActions(const std::vector<DialogAction>& actions) {
  std::lock_guard<std::mutex> lock(D().mutex);
  // The new list replaces any actions still queued. An empty list turns scripting off, so later
  // dialogs ask SDL again when there is a display.
  D().actions.assign(actions.begin(), actions.end());
  D().scripted = !actions.empty();
}

std::vector<DialogRecord> TakeDialogRecords() {
  std::lock_guard<std::mutex> lock(D().mutex);
  // Leaves the stored list empty, so each dialog is returned once.
  return std::exchange(D().records, {});
}

// The +2 and +4 round to the nearest pixel. x = 10 gives (60+2)/4 = 15 and y = 10 gives (130+4)/8
// = 16. The far edge is px(x)+px(cx), not px(x+cx).
RECT DialogUnitsToPixels(short x, short y, short cx, short cy) {
  // The base units of 8-point Tahoma: 6 x 13 pixels per 4 x 8 dialog units.
  auto px = [](int v) { return (v * 6 + 2) / 4; };
  auto py = [](int v) { return (v * 13 + 4) / 8; };
  return RECT{px(x), py(y), px(x) + px(cx), py(y) + py(cy)};
}

}  // namespace platform
