// Run-time modules, message boxes, the shell, debug output, the single-instance
// mutex and its notification channel.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/Modules.h"
#include "platform/Present.h"
#include "platform/Process.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "platform/Win32.h"

namespace {

// AddOne and Twice are the two exports of the fake module. Twice(21) must give 42, so a name that
// resolves to the wrong function pointer shows up as a different number.
int AddOne(int x) { return x + 1; }
int Twice(int x) { return 2 * x; }

// Registers "fakebass.dll" as a builtin module before each test. TearDown calls ResetModuleHiding,
// so HideModule and HideExport calls made by one test are undone before the next.
class ModulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::RegisterBuiltinModule("fakebass.dll", {platform::Export("BASS_AddOne", &AddOne), platform::Export("BASS_Twice", &Twice)});
  }
  void TearDown() override { platform::ResetModuleHiding(); }
};

TEST_F(ModulesTest, NamesCompareWithoutCaseAndFolder) {
  // Each spelling must reach the same registered module: letter case is ignored, a leading ".\\"
  // or "./" folder is dropped, and a bare "fakebass" without ".dll" still matches.
  for (const char* name : {"fakebass.dll", "FAKEBASS.DLL", ".\\fakebass.dll", "./FakeBass.dll", "fakebass"}) {
    HMODULE m = LoadLibraryA(name);
    ASSERT_NE(m, nullptr) << name;
    auto fn = reinterpret_cast<int (*)(int)>(GetProcAddress(m, "BASS_Twice"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(21), 42);
    EXPECT_EQ(GetProcAddress(m, "bass_twice"), nullptr);  // exports compare exactly
    EXPECT_TRUE(FreeLibrary(m));
  }
  // A name that was never registered loads as null and leaves ERROR_MOD_NOT_FOUND for the caller
  // to check.
  EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST_F(ModulesTest, HidingAModuleOrOneExport) {
  // Hiding matches names without case, so hiding "FakeBass.dll" makes a load of "fakebass.dll"
  // fail. Passing false as the second argument unhides the module again.
  platform::HideModule("FakeBass.dll");
  EXPECT_EQ(LoadLibraryA("fakebass.dll"), nullptr);
  platform::HideModule("fakebass.dll", false);
  HMODULE m = LoadLibraryA("fakebass.dll");
  ASSERT_NE(m, nullptr);
  // Hiding an export acts at once on a handle that is already loaded. The hidden name gives null
  // and ERROR_PROC_NOT_FOUND, while the other export stays reachable.
  platform::HideExport("fakebass.dll", "BASS_AddOne");
  EXPECT_EQ(GetProcAddress(m, "BASS_AddOne"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(m, "BASS_Twice"), nullptr);
  FreeLibrary(m);
}

TEST_F(ModulesTest, LoadCountsAndBuiltins) {
  // Loads are counted per module, and each load returns the same handle. Two loads give a count of
  // 2, two frees bring it back to 0, and a third free fails instead of going below zero.
  HMODULE a = LoadLibraryA("fakebass.dll");
  HMODULE b = LoadLibraryA("fakebass.dll");
  EXPECT_EQ(a, b);
  EXPECT_EQ(platform::ModuleLoadCount("fakebass.dll"), 2);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_FALSE(FreeLibrary(b));
  EXPECT_EQ(platform::ModuleLoadCount("fakebass.dll"), 0);
  // A value that LoadLibraryA never returned is refused by FreeLibrary.
  EXPECT_FALSE(FreeLibrary(reinterpret_cast<HMODULE>(0x1234)));

  // user32 resolves GetLastInputInfo to the address of the function this test links against, so
  // callers that look it up at run time reach the same code.
  HMODULE user32 = LoadLibraryA("user32.dll");
  ASSERT_NE(user32, nullptr);
  EXPECT_EQ(GetProcAddress(user32, "GetLastInputInfo"), reinterpret_cast<FARPROC>(&GetLastInputInfo));
  HMODULE shell = LoadLibraryA("shell32.dll");
  ASSERT_NE(shell, nullptr);
  EXPECT_NE(GetProcAddress(shell, "SHGetFolderPathA"), nullptr);
  HMODULE version = LoadLibraryA("version.dll");
  ASSERT_NE(version, nullptr);
  auto size = reinterpret_cast<DWORD (*)(LPCSTR, LPDWORD)>(GetProcAddress(version, "GetFileVersionInfoSizeA"));
  ASSERT_NE(size, nullptr);
  DWORD handle = 5;
  // The version-size export reports 0 even for the running executable, so a caller finds no
  // version data to read.
  EXPECT_EQ(size("/proc/self/exe", &handle), 0u);
  // A system-looking name is still not found unless it has been registered.
  EXPECT_EQ(LoadLibraryA("ddraw_not_registered_here.dll"), nullptr);
}

// SetUp drains records left by earlier tests, so counts start at zero, and then turns interception
// on. TearDown turns interception off and clears the scripted answers, so later boxes get default
// answers.
class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::TakeMessageBoxRecords();
    platform::InterceptMessageBoxes(true);
  }
  void TearDown() override {
    platform::InterceptMessageBoxes(false);
    platform::ScriptMessageBoxAnswers({});
  }
};

TEST_F(MessageBoxTest, RecordsBoxesAndGivesScriptedOrDefaultAnswers) {
  // Scripted answers are used in order. IDNO answers only the first box, and the rest fall back to
  // defaults: IDOK for an OK or icon-only box, and IDYES for MB_YESNO.
  platform::ScriptMessageBoxAnswers({IDNO});
  EXPECT_EQ(MessageBoxW(nullptr, L"Hardware acceleration is on. Keep it?", L" Hardware Acceleration Confirmation",
                        MB_YESNO | MB_ICONQUESTION),
            IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Can't find bass.dll.", "Error", MB_ICONERROR), IDOK);
  EXPECT_EQ(MessageBoxA(nullptr, "Sure?", "Q", MB_YESNO), IDYES);
  // A null caption is recorded as "Error", and wide text is recorded as UTF-8, here "Größe".
  EXPECT_EQ(MessageBoxW(nullptr, L"Größe", nullptr, MB_OK), IDOK);
  // Taking the records also empties the list, so a second take right afterwards finds nothing.
  const auto records = platform::TakeMessageBoxRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0].caption, " Hardware Acceleration Confirmation");
  EXPECT_EQ(records[0].type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(records[0].answer, IDNO);
  EXPECT_FALSE(records[0].hasOwner);
  EXPECT_EQ(records[1].text, "Can't find bass.dll.");
  EXPECT_EQ(records[1].type, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(records[3].text, "Größe");
  EXPECT_EQ(records[3].caption, "Error");
  EXPECT_TRUE(platform::TakeMessageBoxRecords().empty());
}

TEST_F(MessageBoxTest, HeadlessBoxesGoToStandardError) {
  // With interception off in headless mode, the box goes to standard error with both caption and
  // text. It is still answered IDOK and still recorded, giving one record because SetUp drained
  // the earlier ones.
  platform::InterceptMessageBoxes(false);
  platform::SetHeadless(true);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(nullptr, "Invalid command line parameter: -x", "FATAL ERROR", MB_ICONERROR), IDOK);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("FATAL ERROR"), std::string::npos);
  EXPECT_NE(err.find("Invalid command line parameter: -x"), std::string::npos);
  EXPECT_EQ(platform::TakeMessageBoxRecords().size(), 1u);
}

TEST(ShellTest, RequestsAreRecordedAndNotLaunchedHeadless) {
  // TakeShellRequests is called first to discard requests left by other tests. Headless requests
  // are recorded and never launched.
  platform::SetHeadless(true);
  platform::TakeShellRequests();
  // ShellExecute treats results above 32 as success. The URL gets 33. "--help" gets 2 and the
  // unhandled "print" verb gets 31, both failures, yet all three requests are still recorded.
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "https://example.org/a b;rm -rf x", nullptr,
                                                     nullptr, SW_SHOWNORMAL)),
            33);
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "open", "--help", nullptr, nullptr, SW_SHOWNORMAL)), 2);
  EXPECT_EQ(reinterpret_cast<intptr_t>(ShellExecuteA(nullptr, "print", "x.txt", nullptr, nullptr, SW_SHOWNORMAL)), 31);
  const auto requests = platform::TakeShellRequests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].verb, "open");
  // The target is kept verbatim, with its space and semicolon, and is not split or interpreted.
  EXPECT_EQ(requests[0].target, "https://example.org/a b;rm -rf x");
}

// gDebugText gathers everything DebugSink receives, across both the disabled and enabled phases.
std::string gDebugText;
void DebugSink(const std::string& text) { gDebugText += text; }

TEST(DebugOutputTest, SinkAndOptionalStandardError) {
  // The sink receives all debug text whether or not the standard-error copy is enabled. Wide text
  // reaches the sink as UTF-8, and "\r\n" passes through unchanged.
  platform::SetDebugOutputSink(&DebugSink);
  platform::SetDebugOutputEnabled(false);
  testing::internal::CaptureStderr();
  OutputDebugStringA("DESTROYED HWND: 5\r\n");
  OutputDebugStringW(L"wide é\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(gDebugText, "DESTROYED HWND: 5\r\nwide é\n");
  // When enabled, the text is copied to standard error exactly, with no newline added.
  platform::SetDebugOutputEnabled(true);
  testing::internal::CaptureStderr();
  OutputDebugStringA("shown");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "shown");
  // Both settings are restored so that later tests neither echo to standard error nor append to
  // gDebugText.
  platform::SetDebugOutputEnabled(false);
  platform::SetDebugOutputSink(nullptr);
}

// Each test gets a fresh mkdtemp directory as XDG_RUNTIME_DIR. TearDown restores the previous
// value and removes the directory.
class InstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kite-run-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    // An unset variable and an empty one are both stored as "", so TearDown unsets the variable in
    // either case.
    mOld = old != nullptr ? old : "";
    setenv("XDG_RUNTIME_DIR", mDir.c_str(), 1);
  }
  void TearDown() override {
    if (mOld.empty())
      unsetenv("XDG_RUNTIME_DIR");
    else
      setenv("XDG_RUNTIME_DIR", mOld.c_str(), 1);
    std::filesystem::remove_all(mDir);
  }
  std::string mDir, mOld;
};

TEST_F(InstanceTest, SecondMutexOfTheSameNameReportsAlreadyExists) {
  // Creating a new name leaves ERROR_SUCCESS. Creating it again returns a handle but sets
  // ERROR_ALREADY_EXISTS, which is how a second instance tells that it is not first. A different
  // name is independent.
  HANDLE first = CreateMutexW(nullptr, TRUE, L"TamberlowMutex");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE second = CreateMutexW(nullptr, TRUE, L"TamberlowMutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  HANDLE other = CreateMutexA(nullptr, TRUE, "OtherMutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_TRUE(CloseHandle(first));
  // A handle that is already closed cannot be closed again.
  EXPECT_FALSE(CloseHandle(first));
  // Once both handles for the name are closed, the name is free and a new creation reports success
  // again.
  HANDLE third = CreateMutexW(nullptr, TRUE, L"TamberlowMutex");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(third);
  CloseHandle(other);

  // Across processes too.
  HANDLE held = CreateMutexW(nullptr, TRUE, L"TamberlowMutex");
  // The forked child is a separate process and exits 0 only if it sees ERROR_ALREADY_EXISTS for
  // the name the parent holds. _exit skips the atexit handlers the child inherited from the test
  // runner.
  const pid_t child = fork();
  if (child == 0) {
    CreateMutexW(nullptr, TRUE, L"TamberlowMutex");
    _exit(GetLastError() == ERROR_ALREADY_EXISTS ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  CloseHandle(held);
}

// Named shared memory: a second creation of a name opens the same block,
// views of it share their bytes, and the name goes with the last handle.
TEST(SharedMemory, NamedBlocksAreSharedUntilTheLastHandleCloses) {
  // INVALID_HANDLE_VALUE asks for memory with no file behind it. The size is 0 high and 8 low,
  // which holds two uint32_t.
  HANDLE first = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "KiteTestBlock");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // The pointers are volatile so that each read fetches memory just written through the other
  // view, instead of a cached value.
  auto* a = static_cast<volatile uint32_t*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 8));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a[0], 0u);  // a new block is zero-filled
  a[1] = 42;
  HANDLE second = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "KiteTestBlock");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  auto* b = static_cast<volatile uint32_t*>(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 8));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[1], 42u);
  b[0] = 7;
  EXPECT_EQ(a[0], 7u);
  // A different name gets its own block, which is still zero in a word the first block set to 42.
  HANDLE other = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "KiteOtherBlock");
  auto* c = static_cast<volatile uint32_t*>(MapViewOfFile(other, FILE_MAP_ALL_ACCESS, 0, 0, 8));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c[1], 0u);
  // Both handles close once and a third close fails, yet the mapped views keep the bytes readable.
  EXPECT_TRUE(CloseHandle(first));
  EXPECT_TRUE(CloseHandle(second));
  EXPECT_FALSE(CloseHandle(second));
  EXPECT_EQ(a[1], 42u);  // the views keep the memory
  // Each view unmaps once; unmapping the same address again fails.
  EXPECT_TRUE(UnmapViewOfFile(const_cast<uint32_t*>(a)));
  EXPECT_TRUE(UnmapViewOfFile(const_cast<uint32_t*>(b)));
  EXPECT_FALSE(UnmapViewOfFile(const_cast<uint32_t*>(b)));
  // With every handle and view of the name gone, the name is released and a new creation reports
  // success again.
  HANDLE again = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 8, "KiteTestBlock");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));  // a fresh block
  CloseHandle(again);
  UnmapViewOfFile(const_cast<uint32_t*>(c));
  CloseHandle(other);
  // A null file handle, which is neither INVALID_HANDLE_VALUE nor a file, is refused.
  EXPECT_EQ(CreateFileMappingA(nullptr, nullptr, PAGE_READWRITE, 0, 8, "KiteFileBacked"), nullptr);
}

// NotifyProc passes everything to default processing. The test looks for the notification in the
// queue rather than in the procedure.
LRESULT NotifyProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) { return DefWindowProcW(hwnd, msg, wparam, lparam); }

TEST_F(InstanceTest, SecondInstanceNotifiesTheFirst) {
  platform::SetHeadless(true);
  platform::ResetWindowSystem();
  WNDCLASSW wc{};
  wc.lpfnWndProc = &NotifyProc;
  wc.lpszClassName = L"MainWindow";
  RegisterClassW(&wc);
  const UINT notify = RegisterWindowMessageW(L"NotifyTamberlowTest");
  HWND hwnd = CreateWindowExW(0, L"MainWindow", L"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(hwnd, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The second instance: its own registration cannot listen, so it sends.
    platform::ResetWindowSystem();
    const UINT id = RegisterWindowMessageW(L"NotifyTamberlowTest");
    PostMessageA(HWND_BROADCAST, id, 0, 0);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  MSG m{};
  bool got = false;
  // Polls up to 50 rounds with a 1 ms sleep between them, because the message arrives
  // asynchronously. Only the registered id, the parent's window and wParam 0 count as a hit.
  for (int i = 0; i < 50 && !got; ++i) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message == notify && m.hwnd == hwnd && m.wParam == 0) got = true;
    if (!got) usleep(1000);
  }
  EXPECT_TRUE(got);
  // Resetting keeps the window and the registered class from carrying over into later tests.
  platform::ResetWindowSystem();
}

TEST(ProcessTest, CommandLineAndModulePath) {
  // Arguments are joined with single spaces. Quotes are added only where needed: "my demo.dmo" has
  // a space and "" is empty, so both get quotes and the rest stay bare.
  EXPECT_EQ(platform::BuildCommandLine({"/opt/game/tamberlow", "-demofile", "my demo.dmo", ""}),
            "/opt/game/tamberlow -demofile \"my demo.dmo\" \"\"");
  char a0[] = "/x/tamberlow";
  char a1[] = "-play";
  char a2[] = "a b";
  char* argv[] = {a0, a1, a2, nullptr};
  // InitProcess stores argv, and GetCommandLineA returns it joined by the same rules.
  platform::InitProcess(3, argv);
  EXPECT_STREQ(GetCommandLineA(), "/x/tamberlow -play \"a b\"");
  char path[256];
  // The module path is expected to be absolute.
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  EXPECT_GT(n, 0u);
  EXPECT_EQ(path[0], '/');
  char tiny[4];
  // A 4-byte buffer gets 3 characters plus a terminating zero, and the call returns 3, the
  // truncated length.
  EXPECT_EQ(GetModuleFileNameA(nullptr, tiny, sizeof tiny), 3u);
  EXPECT_EQ(tiny[3], '\0');
  // The C locale converts UTF-8 after start-up.
  wchar_t wide[8];
  // "é" is two UTF-8 bytes, so converting them to exactly one wide character shows the locale is
  // decoding UTF-8.
  EXPECT_EQ(mbstowcs(wide, "é", 8), 1u);
}

TEST(ProcessTest, SystemSettingsShapeMetrics) {
  platform::SetHeadless(true);
  platform::ResetSystemSettings();
  // The fields of System() feed GetSystemMetrics and SystemParametersInfoA directly, and explicit
  // full-screen sizes are returned unchanged.
  auto& s = platform::System();
  s.desktopWidth = 1280;
  s.desktopHeight = 1024;
  s.workArea = RECT{0, 0, 1280, 994};
  s.fullScreenWidth = 1280;
  s.fullScreenHeight = 970;
  s.tabletPC = true;
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 970);
  // Untold, the full-screen client area is the work area less the caption.
  s.fullScreenWidth = s.fullScreenHeight = -1;
  s.workArea = RECT{0, 30, 1200, 994};
  s.workAreaSet = true;
  s.frameTop = 24;
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1200);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 964 - 24);
  s.workAreaSet = false;  // no display and no work area: the desktop
  // Without a work area the desktop is used: 1280 wide and 1024 - 24 = 1000 high.
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 1024 - 24);
  // The original work area and a zero frame are put back for the checks that follow.
  s.workArea = RECT{0, 0, 1280, 994};
  s.frameTop = 0;
  EXPECT_NE(GetSystemMetrics(SM_TABLETPC), 0);
  RECT work{};
  // SPI_GETWORKAREA copies the configured workArea, so its bottom is 994.
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.bottom, 994);
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)));
  EXPECT_EQ(info.dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
  EXPECT_GT(info.dwMajorVersion, 5u);
  // A size field smaller than any known structure is refused, so callers must fill it in.
  info.dwOSVersionInfoSize = 3;
  EXPECT_FALSE(GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info)));
  // GetLastInputInfo reports the time set here, and cbSize is filled with the structure size
  // first.
  platform::SetLastInputTime(1234);
  LASTINPUTINFO last{sizeof last, 0};
  ASSERT_TRUE(GetLastInputInfo(&last));
  EXPECT_EQ(last.dwTime, 1234u);
  // Resetting keeps these screen sizes out of other tests.
  platform::ResetSystemSettings();
}

}  // namespace
