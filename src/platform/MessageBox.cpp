#include "platform/MessageBox.h"

#include <SDL.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>

#include <charconv>
#include "platform/Text.h"
#include "platform/Present.h"
#include "platform/Window.h"

namespace platform {

namespace {

struct BoxState {
  std::mutex mutex;
  bool intercept = false;
  bool envRead = false;
  std::deque<int> answers;
  std::vector<MessageBoxRecord> records;
};

BoxState& B() {
  static BoxState* state = new BoxState;
  return *state;
}

std::atomic<int> gShowing{0};

int DefaultAnswer(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDOK;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    case MB_YESNOCANCEL:
    case MB_YESNO: return IDYES;
    case MB_RETRYCANCEL: return IDRETRY;
    default: return IDOK;
  }
}

void ReadEnvAnswers(BoxState& b) {
  if (b.envRead) return;
  b.envRead = true;
  const char* env = std::getenv("KITE_MESSAGEBOX_ANSWERS");
  if (env == nullptr) return;
  std::string list(env);
  size_t pos = 0;
  while (pos < list.size()) {
    size_t next = list.find(',', pos);
    if (next == std::string::npos) next = list.size();
    const std::string item = list.substr(pos, next - pos);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    if (ec == std::errc() && end == item.data() + item.size() && !item.empty()) b.answers.push_back(value);
    pos = next + 1;
  }
}

struct Button {
  int id;
  const char* label;
};

std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_ABORTRETRYIGNORE: return {{IDABORT, "Abort"}, {IDRETRY, "Retry"}, {IDIGNORE, "Ignore"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, "Retry"}, {IDCANCEL, "Cancel"}};
    default: return {{IDOK, "OK"}};
  }
}

int ShowWithSdl(HWND owner, const std::string& caption, const std::string& text, UINT type, bool* shown) {
  *shown = false;
  const std::vector<Button> buttons = ButtonsOf(type);
  std::vector<SDL_MessageBoxButtonData> data;
  const size_t defaultIndex = std::min<size_t>((type >> 8) & 0x3, buttons.size() - 1);
  for (size_t i = 0; i < buttons.size(); ++i) {
    Uint32 flags = 0;
    if (i == defaultIndex) flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const int id = buttons[i].id;
    if (id == IDCANCEL || (id == IDNO && buttons.size() == 2) || buttons.size() == 1)
      flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    data.push_back(SDL_MessageBoxButtonData{flags, id, buttons[i].label});
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  switch (type & MB_ICONMASK) {
    case MB_ICONERROR: flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
  }
  SDL_MessageBoxData box{};
  box.flags = flags;
  box.window = owner != nullptr ? GetSdlWindow(owner) : nullptr;
  box.title = caption.c_str();
  box.message = text.c_str();
  box.numbuttons = static_cast<int>(data.size());
  box.buttons = data.data();
  int answer = 0;
  if (SDL_ShowMessageBox(&box, &answer) != 0) return 0;
  *shown = true;
  // Closing the box without a button counts as its cancel button, as on Windows.
  if (answer < 0) answer = buttons.size() == 1 ? IDOK : (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDCANCEL;
  return answer;
}

// While a box is up the main loop, which turns SIGTERM and SIGINT into a
// close of the window (SDL makes them a quit event), waits for the box: the
// program would go on until someone answered it. For as long as a box is up
// the two signals end the program as they end any other, and the box with it:
// SDL shows the box from a child process, which is told to die with this one.
class SignalsEndProgram {
 public:
  SignalsEndProgram() {
    static std::once_flag atFork;
    std::call_once(atFork, [] { pthread_atfork(nullptr, nullptr, &BoxChildDiesWithParent); });
    std::lock_guard<std::mutex> lock(Lock());
    if (sBoxesUp++ > 0) return;
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGTERM, &byDefault, &sOldTerm);
    sigaction(SIGINT, &byDefault, &sOldInt);
    sParent = ::getpid();
  }
  ~SignalsEndProgram() {
    std::lock_guard<std::mutex> lock(Lock());
    if (--sBoxesUp > 0) return;
    sParent = 0;
    sigaction(SIGTERM, &sOldTerm, nullptr);
    sigaction(SIGINT, &sOldInt, nullptr);
  }
  SignalsEndProgram(const SignalsEndProgram&) = delete;
  SignalsEndProgram& operator=(const SignalsEndProgram&) = delete;

 private:
  static std::mutex& Lock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
  }
  // In a child forked while a box is up (SDL's box): gone when this process is.
  static void BoxChildDiesWithParent() {
    const pid_t parent = sParent.load();
    if (parent == 0) return;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(1);  // the parent ended before the line above
  }
  static inline int sBoxesUp = 0;
  static inline struct sigaction sOldTerm {};
  static inline struct sigaction sOldInt {};
  static inline std::atomic<pid_t> sParent{0};
};

}  // namespace

void InterceptMessageBoxes(bool intercept) {
  std::lock_guard<std::mutex> lock(B().mutex);
  B().intercept = intercept;
}

void ScriptMessageBoxAnswers(const std::vector<int>& answers) {
  std::lock_guard<std::mutex> lock(B().mutex);
  B().envRead = true;
  B().answers.assign(answers.begin(), answers.end());
}

std::vector<MessageBoxRecord> TakeMessageBoxRecords() {
  std::lock_guard<std::mutex> lock(B().mutex);
  std::vector<MessageBoxRecord> result;
  result.swap(B().records);
  return result;
}

bool IsMessageBoxShowing() { return gShowing.load() > 0; }

}  // namespace platform

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace platform;
  const std::string textStr = text != nullptr ? text : "";
  const std::string captionStr = caption != nullptr ? caption : "Error";
  bool intercept;
  int scripted = 0;
  {
    BoxState& b = B();
    std::lock_guard<std::mutex> lock(b.mutex);
    ReadEnvAnswers(b);
    intercept = b.intercept;
    if (!b.answers.empty()) {
      scripted = b.answers.front();
      b.answers.pop_front();
    }
  }
  int answer = scripted != 0 ? scripted : DefaultAnswer(type);
  if (!intercept) {
    ++gShowing;
    bool shown = false;
    bool told = false;
    if (scripted == 0 && !IsHeadless()) {
      SignalsEndProgram signalsEndProgram;
      // An error's text goes to standard error as well: whoever started the
      // program from a terminal or a script reads it there, box or not.
      if ((type & MB_ICONMASK) == MB_ICONERROR) {
        std::fprintf(stderr, "[%s] %s\n", captionStr.c_str(), textStr.c_str());
        told = true;
      }
      const int result = ShowWithSdl(owner, captionStr, textStr, type, &shown);
      if (shown) answer = result;
    }
    if (!shown && !told) std::fprintf(stderr, "[%s] %s\n", captionStr.c_str(), textStr.c_str());
    --gShowing;
  }
  std::lock_guard<std::mutex> lock(B().mutex);
  B().records.push_back(MessageBoxRecord{captionStr, textStr, type, owner != nullptr, answer});
  return answer;
}

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  const std::string narrowText = text != nullptr ? platform::WideToUtf8(text) : std::string();
  if (caption == nullptr) return MessageBoxA(owner, narrowText.c_str(), nullptr, type);
  const std::string narrowCaption = platform::WideToUtf8(caption);
  return MessageBoxA(owner, narrowText.c_str(), narrowCaption.c_str(), type);
}
