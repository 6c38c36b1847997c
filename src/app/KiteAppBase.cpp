// The application object: construction, start-up (Init), the run (Start) and
// destruction; the framework's own string table and the command line.
#include "app/KiteAppBase.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "app/AppResourceSounds.h"
#include "graphics/DDImage.h"
#include "graphics/DDInterface.h"
#include "graphics/Font.h"
#include "graphics/ImageLib.h"
#include "graphics/ResourceFonts.h"
#include "platform/Paths.h"
#include "graphics/ResourceImages.h"
#include "resources/PakInterface.h"
#include "resources/ResourceManager.h"
#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"
#include "util/Random.h"
#include "widgets/WidgetManager.h"

namespace Kite {

KiteAppBase* gApp = nullptr;
HINSTANCE gHInstance = nullptr;
std::atomic<bool> gAppIsIdle{false};
std::atomic<bool> gDisplayLost{false};
std::atomic<bool> g3DSceneFailed{false};

namespace {

// A name counts as absolute when its second character is ':' or its third '\'.
bool IsAbsoluteDemoPath(const std::string& name) {
  if (name.size() < 2) return false;
  return name[1] == ':' || (name.size() >= 3 && name[2] == '\\') || name[0] == '/';
}

// A decimal count from the command line, 0 to INT32_MAX (a longer or signed
// text is clamped, never overflowed); 0 when there is no number.
int32_t CountArgument(const std::string& value) {
  errno = 0;
  const long long n = std::strtoll(value.c_str(), nullptr, 10);
  if (n <= 0) return 0;
  return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

// Screens load their resource groups when they are made and unload them when
// they go, so much the same memory is freed and taken again and again. By
// default the C library hands freed memory at the top of the heap back to the
// system and serves large blocks from fresh mappings, so that every page of
// the next load is faulted in anew, which can cost more than decoding the
// pictures. The process keeps freed memory instead: up to 64 MB at the top of
// the heap, and blocks up to 32 MB come from the heap.
void KeepFreedMemory() {
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)done;
}

}  // namespace

KiteAppBase::KiteAppBase() {
  KeepFreedMemory();
  mStartTick = GetTickCount();
  uint32_t now = timeGetTime();
  mLastDrawTime = now;
  mNextDrawTime = now;
  gApp = this;
  ImageHost::SetGlobal(this);

  mVersionDLL = LoadLibraryA("version.dll");
  mDDrawDLL = LoadLibraryA("ddraw.dll");
  mDSoundDLL = LoadLibraryA("dsound.dll");
  gDirectSoundModule = mDSoundDLL;
  if (HMODULE user32 = LoadLibraryA("user32.dll"))
    mGetLastInputInfo = reinterpret_cast<BOOL (*)(LASTINPUTINFO*)>(GetProcAddress(user32, "GetLastInputInfo"));
  ImageLib::LoadJ2KCodec();

  char path[256] = {};
  GetModuleFileNameA(nullptr, path, sizeof(path));
  mProductVersion = GetProductVersion(path);
  // The data lies in the folder the program is started from (the program
  // file itself sits in a build folder); "-changedir" names another one.
  char folder[MAX_PATH] = {};
  if (GetCurrentDirectoryA(sizeof(folder), folder) != 0)
    mProgramFolder = folder;
  else
    mProgramFolder = GetFileDir(path);

  SetString("DIALOG_BUTTON_OK", L"OK");
  SetString("DIALOG_BUTTON_CANCEL", L"CANCEL");
  SetString("UPDATE_CHECK_TITLE", L"Update Check");
  SetString("UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ...");
  SetString("UP_TO_DATE_TITLE", L"Up to Date");
  SetString("UP_TO_DATE_BODY", L"There are no updates available for this product at this time.");
  SetString("NEW_VERSION_TITLE", L"New Version");
  SetString("NEW_VERSION_BODY",
            L"There is an update available for this product.  Would you like to visit the web site to "
            L"download it?");

  mDemoBaseName = "kiteapp";
  mDemoFileName = mDemoBaseName + ".dmo";

  mWidgetManager = new WidgetManager(this);
  mResourceManager = new ResourceManager(this);
  mResourceSounds = std::make_unique<AppResourceSounds>(this);
  mResourceManager->SetServices(ResourceImages::Get(), ResourceFonts::Get(), mResourceSounds.get());

  if (GetSystemMetrics(SM_TABLETPC) != 0) {
    mIsTabletPC = true;
    mAllowPageFlipping = false;
  }
}

KiteAppBase::~KiteAppBase() {
  Shutdown();
  WaitForLoadingThread();

  AskHardwareAccelQuestions();

  if (mInvisHWnd != nullptr) {
    SetWindowLongW(mInvisHWnd, GWL_USERDATA, 0);
    DestroyWindow(mInvisHWnd);
    mInvisHWnd = nullptr;
  }
  delete mWidgetManager;
  mWidgetManager = nullptr;
  delete mResourceManager;
  mResourceManager = nullptr;
  // Fonts of the resources still held by widgets that outlive the
  // application draw from its pictures: they go before the pictures.
  DeleteRetiredFonts();
  for (auto& entry : mSharedImageMap) delete entry.second.mImage;
  mSharedImageMap.clear();
  delete mDDInterface;
  mDDInterface = nullptr;
  // The music player goes first, the sound manager after it.
  delete mMusicInterface;
  mMusicInterface = nullptr;
  delete mSoundManager;
  mSoundManager = nullptr;
  if (mHWnd != nullptr) {
    SetWindowLongW(mHWnd, GWL_USERDATA, 0);
    DestroyWindow(mHWnd);
    mHWnd = nullptr;
  }

  WaitForLoadingThread();
  if (mLoadingThread && mLoadingThread->joinable()) mLoadingThread->join();
  if (mCursorThread && mCursorThread->joinable()) mCursorThread->join();
  if (mHandCursor != nullptr) DestroyCursor(mHandCursor);
  if (mDraggingCursor != nullptr) DestroyCursor(mDraggingCursor);
  mHandCursor = mDraggingCursor = nullptr;
  if (gApp == this) gApp = nullptr;
  if (ImageHost::Global() == this) ImageHost::SetGlobal(nullptr);

  // A program that never started recorded nothing (and keeps an older file).
  if (mRecordingDemo && mInitialized) WriteDemoFile();
  if (mDemoFile != nullptr) std::fclose(mDemoFile);
  mDemoFile = nullptr;

  if (mMutex != nullptr) CloseHandle(mMutex);
  mMutex = nullptr;
  if (mDDrawDLL != nullptr) FreeLibrary(mDDrawDLL);
  if (mDSoundDLL != nullptr) FreeLibrary(mDSoundDLL);
  if (gDirectSoundModule == mDSoundDLL) gDirectSoundModule = nullptr;
  if (mVersionDLL != nullptr) FreeLibrary(mVersionDLL);
  mDDrawDLL = mDSoundDLL = mVersionDLL = nullptr;
}

void KiteAppBase::Init() {
  mMainThreadId = GetCurrentThreadId();
  if (mShuttingDown) return;

  if (mDDrawDLL == nullptr || mDSoundDLL == nullptr) {
    MessageBoxW(nullptr,
                GetString("APP_REQUIRES_DIRECTX",
                          L"This application requires DirectX to run.  You can get DirectX at "
                          L"http://www.microsoft.com/directx")
                    .c_str(),
                GetString("YOU_NEED_DIRECTX", L"You need DirectX").c_str(), MB_OK | MB_ICONERROR);
    TerminateProgram(1);
  }

  PreInit();

  if (!IsWindows9x()) {
    HMODULE shell = LoadLibraryA("shell32.dll");
    using GetFolderPath = HRESULT (*)(HWND, int, HANDLE, DWORD, LPSTR);
    GetFolderPath getFolder = nullptr;
    if (shell != nullptr) getFolder = reinterpret_cast<GetFolderPath>(GetProcAddress(shell, "SHGetFolderPathA"));
    if (getFolder == nullptr) {
      if (shell != nullptr) FreeLibrary(shell);
      shell = LoadLibraryA("shfolder.dll");
      if (shell != nullptr) getFolder = reinterpret_cast<GetFolderPath>(GetProcAddress(shell, "SHGetFolderPathA"));
    }
    if (getFolder != nullptr) {
      char folder[MAX_PATH] = {};
      if (SUCCEEDED(getFolder(nullptr, CSIDL_COMMON_APPDATA, nullptr, 0, folder))) {
        // This system's own separator, so the folder works in any call.
        SetAppDataFolder(RemoveTrailingSlash(folder) + "/" + mCompanyName + "/" + mProductName + "/");
      }
    }
    if (shell != nullptr) FreeLibrary(shell);
    if (!IsAbsoluteDemoPath(mDemoFileName)) mDemoFileName = GetAppDataFolder() + mDemoFileName;
  }

  if (!mCmdLineParsed) ParseCommandLine();
  if (mScreenSaverMode) mSingleInstance = false;
  if (gHInstance == nullptr) gHInstance = reinterpret_cast<HINSTANCE>(GetModuleHandleA(nullptr));

  if (!ChangeDirectoryHook(mProgramFolder) && !mProgramFolder.empty()) {
    if (!SetCurrentDirectoryA(mProgramFolder.c_str()))
      std::fprintf(stderr, "%s: cannot change to the folder %s (%s); staying in the working folder\n",
                   mProductName.c_str(), EchoText(mProgramFolder).c_str(), std::strerror(errno));
  }
  // The data are read from the working folder: say which one was taken when
  // it holds none, as a game started from elsewhere would otherwise run
  // silently with nothing to show.
  if (!platform::FileExistsNoCase("properties")) {
    char cwd[4096] = {};
    if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
    std::fprintf(stderr,
                 "%s: the data folder %s has no properties/ folder; start the program from its data folder "
                 "or name it with -changedir=<folder>\n",
                 mProductName.c_str(), cwd);
  }

  if (gPakInterface != nullptr) gPakInterface->MountPak("main.pak");

  mNotifyMessage = RegisterWindowMessageW((L"Notify" + StringToWString(mProductName)).c_str());
  mMutex = CreateMutexW(nullptr, TRUE, (StringToWString(mProductName) + L"Mutex").c_str());
  if (GetLastError() == ERROR_ALREADY_EXISTS) NotifyRunningInstance();
  // The recording's file is emptied as soon as this is the one instance, and
  // before the settings are read and written and the display starts (which
  // can take a tenth of a second): a program killed during its start-up
  // leaves an empty file (refused by name), not an older recording that a
  // playback would take for this one.
  DeleteOldestNumberedDemo();
  BeginDemoFile();

  // The settings are this machine's, read before a recording or a playback
  // begins: no part of the demo stream.
  const bool recording = mRecordingDemo;
  const bool playing = mPlayingDemo;
  mRecordingDemo = mPlayingDemo = false;
  ReadSettings();
  mRecordingDemo = recording;
  mPlayingDemo = playing;

  mRandomSeed = GetTickCount();
  SeedRandom(mRandomSeed);

  if (mPlayingDemo) {
    std::string error;
    if (!ReadDemoFile(error)) {
      mPlayingDemo = false;
      PopupA(error);
      TerminateProgram(1);
    }
  }

  // The C library's generator starts from the same seed as ours: the recorded
  // one during a playback.
  srand(mRandomSeed);

  RegisterWindowClasses();
  MakeBuiltInCursors();
  PreDisplayInit();

  if (mWidgetManager != nullptr) {
    Rect all(0, 0, mWidth, mHeight);
    mWidgetManager->SetMouseMapping(all, all);
  }

  if (mWidth >= GetSystemMetrics(SM_CXFULLSCREEN) || mHeight >= GetSystemMetrics(SM_CYFULLSCREEN)) {
    mWantWindowed = false;
    mForceFullscreen = true;
  }

  MakeWindow();

  ReadDemoScreenMode();
  // Whether the new window is the active one depends on its mode (a full-screen
  // window is at once, a playback's window is not): the recording's answer
  // holds in its playback, where only recorded activations move it on.
  if (mRecordingDemo || mPlayingDemo) {
    bool active = mActive;
    DemoSyncBool(active);
    mActive = active;
    RefreshFocus();
  }

  if (mSoundManager == nullptr) mSoundManager = new DSoundManager(mNoSound ? nullptr : mHWnd, mUseFMod);
  SetSfxVolume(mSfxVolume);
  mMusicInterface = CreateMusicInterface(mInvisHWnd);
  SetMusicVolume(mMusicVolume);

  if (mScreenSaverMode) SetCursor(CURSOR_NONE);

  PostInit();
  mInitialized = true;
  BeginDemoFile();
}

void KiteAppBase::Start() {
  if (mShuttingDown) return;

  StartCursorThread();
  if (mStartLoadingThreadInStart) StartLoadingThread();

  if (mHWnd != nullptr) {
    ShowWindow(mHWnd, SW_SHOW);
    SetFocus(mHWnd);
  }

  timeBeginPeriod(1);
  uint32_t t0 = timeGetTime();
  mLoopRunning = true;
  mLastScreenModeSwitchTime = t0;
  mLastInputTime = t0;
  mLastTimerTick = GetTickCount();
  mTimerPeriodStart = mLastTimerTick;

  RunLoop();

  ProcessSafeDeletes();
  mLoopRunning = false;
  WaitForLoadingThread();

  uint32_t t1 = timeGetTime();
  OutputDebugStringA(StrFormat("Seconds       = %g\r\n", (t1 - t0) / 1000.0).c_str());
  OutputDebugStringA(StrFormat("Sleep Count   = %d\r\n", mSleepCount).c_str());
  OutputDebugStringA(StrFormat("Update Count  = %d\r\n", mUpdateCount).c_str());
  OutputDebugStringA(StrFormat("Draw Count    = %d\r\n", mDrawCount).c_str());
  OutputDebugStringA(StrFormat("Draw Time     = %d\r\n", static_cast<int>(mDrawTimeTotal)).c_str());
  OutputDebugStringA(StrFormat("Screen Blt    = %d\r\n", static_cast<int>(mLastPresentTime)).c_str());
  if (mDrawTimeTotal + mLastPresentTime > 0) {
    int fps = static_cast<int>(static_cast<int64_t>(mDrawCount) * 1000 / (mDrawTimeTotal + mLastPresentTime));
    OutputDebugStringA(StrFormat("Avg FPS       = %d\r\n", fps).c_str());
  }

  timeEndPeriod(1);
  PreTerminate();
  if (mSettingsRead) WriteSettings();
}

// ---------------------------------------------------------------- framework texts

std::wstring KiteAppBase::GetString(const std::string& key, const std::wstring& defaultText) const {
  auto it = mStringTable.find(key);
  return it == mStringTable.end() ? defaultText : it->second;
}

void KiteAppBase::SetString(const std::string& key, const std::wstring& text) { mStringTable[key] = text; }

// ---------------------------------------------------------------- command line

void KiteAppBase::ParseCommandLine() {
  const char* cmd = GetCommandLineA();
  std::string text = cmd != nullptr ? cmd : "";
  size_t pos = 0;
  if (!text.empty() && text[0] == '"') {
    size_t close = text.find('"', 1);
    if (close == std::string::npos) {
      mCmdLineParsed = true;
      return;
    }
    pos = close + 1;
  }
  size_t space = text.find(' ', pos);
  if (space != std::string::npos) SplitCommandLine(text.substr(space + 1));
  mCmdLineParsed = true;
}

void KiteAppBase::SplitCommandLine(const std::string& args) {
  std::string name;
  std::string value;
  bool inQuote = false;
  bool inValue = false;
  for (size_t i = 0; i < args.size(); ++i) {
    char c = args[i];
    bool tokenEnds = false;
    if (c == '"') {
      inQuote = !inQuote;
      if (!inQuote) tokenEnds = true;
    } else if (c == ' ') {
      if (!inQuote)
        tokenEnds = true;
      else
        (inValue ? value : name) += c;
    } else if (c == '=') {
      inValue = true;
    } else {
      (inValue ? value : name) += c;
    }
    if ((tokenEnds || i + 1 == args.size()) && !name.empty()) {
      HandleCmdLineParam(name, value);
      name.clear();
      value.clear();
      inValue = false;
    }
  }
}

void KiteAppBase::HandleCmdLineParam(const std::string& name, const std::string& value) {
  if (name == "-play") {
    mPlayingDemo = true;
    mRecordingDemo = false;
  } else if (name == "-recnum") {
    int n = CountArgument(value);
    int keep = n > 0 ? n : 5;
    // The numbered files lie where they are recorded: they are counted there,
    // and the oldest is deleted there once this is the only instance (a
    // second one, which ends at once, must not take a recording away).
    const std::string base = NumberedDemoBase();
    int last = FindNumberedDemos(base, keep, false);
    mDemoFileName = WStringToString(StrFormatW(L"%hs%lld.dmo", base.c_str(), static_cast<long long>(last) + 1));
    mDemoNumberedKeep = keep;
    mDemoNumberedFile = mDemoFileName;
    mRecordingDemo = true;
    mPlayingDemo = false;
  } else if (name == "-playnum") {
    int back = std::max(CountArgument(value) - 1, 0);
    const std::string base = NumberedDemoBase();
    int last = FindNumberedDemos(base, back, false);
    mDemoFileName = WStringToString(StrFormatW(L"%hs%d.dmo", base.c_str(), last - back));
    mPlayingDemo = true;
    mRecordingDemo = false;
  } else if (name == "-record") {
    mRecordingDemo = true;
    mPlayingDemo = false;
  } else if (name == "-demofile") {
    mDemoFileName = IsAbsoluteDemoPath(value) ? value : GetAppDataFolder() + value;
  } else if (name == "-screensaver") {
    mScreenSaverMode = true;
  } else if (name == "-changedir") {
    mProgramFolder = value;
  } else {
    PopupW(GetString("INVALID_COMMANDLINE_PARAM", L"Invalid command line parameter: ") + StringToWString(EchoText(name)));
    TerminateProgram(1);
  }
}

std::string KiteAppBase::NumberedDemoBase() const {
  return IsAbsoluteDemoPath(mDemoBaseName) ? mDemoBaseName : GetAppDataFolder() + mDemoBaseName;
}

void KiteAppBase::DeleteOldestNumberedDemo() {
  if (mDemoNumberedKeep <= 0 || !mRecordingDemo || mDemoFileName != mDemoNumberedFile) return;
  FindNumberedDemos(NumberedDemoBase(), mDemoNumberedKeep, true);
  mDemoNumberedKeep = 0;
}

int KiteAppBase::FindNumberedDemos(const std::string& base, int keep, bool deleteOldest) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((base + "*.dmo").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return 0;
  std::set<int> numbers;
  // Found names carry no folder: compare with the name part of the base.
  size_t slash = base.find_last_of("/\\");
  std::string fileBase = slash == std::string::npos ? base : base.substr(slash + 1);
  do {
    // The whole name must be the base, decimal digits and ".dmo"; numbers
    // past INT32_MAX are no demo of ours.
    const std::string found = data.cFileName;
    if (found.size() > fileBase.size() + 4 && found.compare(0, fileBase.size(), fileBase) == 0 &&
        found.compare(found.size() - 4, 4, ".dmo") == 0) {
      const std::string digits = found.substr(fileBase.size(), found.size() - fileBase.size() - 4);
      if (digits.size() <= 10 && digits.find_first_not_of("0123456789") == std::string::npos) {
        const long long number = std::stoll(digits);
        if (number <= INT32_MAX) numbers.insert(static_cast<int>(number));
      }
    }
  } while (FindNextFileA(find, &data));
  FindClose(find);
  if (deleteOldest && !numbers.empty() && static_cast<int>(numbers.size()) >= keep)
    DeleteFileA(StrFormat("%s%d.dmo", base.c_str(), *numbers.begin()).c_str());
  return numbers.empty() ? 0 : *numbers.rbegin();
}

}  // namespace Kite
