// The application object: window, display, main loop and frame timing, input
// queue, settings, command line, shutdown and the framework's own texts.
//
// One object exists per process (gApp). KiteAppBaseEx adds the framework
// managers and background loading, GameApp the game itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <memory>
#include <mutex>
#include <thread>

#include "util/Common.h"
#include "graphics/ImageHost.h"
#include "graphics/Rect.h"
#include "graphics/SharedImage.h"
#include "platform/Win32.h"
#include "resources/Buffer.h"

namespace Kite {

class KiteAppBase;
class WidgetManager;
class Widget;
class DDInterface;
class ResourceManager;
class AppResourceSounds;
class MemoryImage;
class DDImage;
class Image;
class SoundManager;
class MusicInterface;

// The application; set by the KiteAppBase constructor, cleared by its destructor.
extern KiteAppBase* gApp;
// The instance handle given to the entry function.
extern HINSTANCE gHInstance;

// Process-wide flags of the main loop (plain bytes shared with other threads).
extern std::atomic<bool> gAppIsIdle;      // suspended before the system screen saver starts
extern std::atomic<bool> gDisplayLost;    // the last present failed
extern std::atomic<bool> g3DSceneFailed;  // the Direct3D layer could not begin a scene this run

// One entry of the deferred input queue (the fields of a window message that
// the queue keeps).
struct DeferredMessage {
  HWND hwnd = nullptr;
  UINT message = 0;
  uint32_t wparam = 0;
  int32_t lparam = 0;
};

// A widget waiting to be deleted, with the pump depth at which it was queued.
struct SafeDeleteEntry {
  Widget* widget = nullptr;
  int depth = 0;
};

// The hash a fast run writes for each presented frame (KITE_FRAME_HASHES):
// the picture's size and its count pixels.
uint64_t FrameHash(int width, int height, const uint32_t* pixels, size_t count);

// Cursor ids of SetCursor.
enum CursorId {
  CURSOR_POINTER = 0,
  CURSOR_HAND = 1,
  CURSOR_DRAGGING = 2,
  CURSOR_TEXT = 3,
  CURSOR_CIRCLE_SLASH = 4,
  CURSOR_SIZEALL = 5,
  CURSOR_SIZENESW = 6,
  CURSOR_SIZENS = 7,
  CURSOR_SIZENWSE = 8,
  CURSOR_SIZEWE = 9,
  CURSOR_WAIT = 10,
  CURSOR_NONE = 11,
  CURSOR_CUSTOM = 12,
  NUM_CURSORS = 13
};

class KiteAppBase : public ImageHost {
 public:
  KiteAppBase();
  virtual ~KiteAppBase();

  // ---- main loop and frame timing
  virtual bool FrameStep(bool allowSleep);
  virtual void UpdateFrame();
  virtual bool TryUpdate();
  virtual void UpdateFraction(float share);
  virtual bool DrawFrame();
  // The time of the next draw after a frame shown by a draw that started at
  // drawStart: now, or while a load runs at least 50 ms after the last.
  void MoveNextDrawTime(uint32_t drawStart, uint32_t now);
  virtual void Redraw(const Rect* area);
  virtual void RunLoop();
  virtual bool PumpStep(bool& updated);
  virtual bool PumpUntilUpdate();
  void AccumulateElapsed();
  void ResetElapsed();
  // A step of the loop: with refresh-locked timing one refresh of the
  // display, which stands for 1000 / (rate x frame time) updates (1.6667 at
  // 60 Hz and 10 ms), otherwise one update; its length in ms at the current
  // speed.
  struct StepLength {
    double updates;
    double ms;
  };
  StepLength LoopStepLength() const;
  // The updates of a step: its first, then one more while a whole update is
  // owed. Once the first has run, what the step stands for beyond it is
  // owed, and each further update pays one. Its fractional update ends it.
  void OweRestOfStep(double updatesPerStep) { mUpdateOwed += updatesPerStep - 1.0; }
  bool StepOwesUpdate() const { return mUpdateOwed >= 1.0; }
  // The paced loop's owed updates of the step, each after the records due
  // before it (in a jump only up to its target). False when one was refused
  // while a playback waits for its recording (its loading thread to reach
  // the recorded hand-over, or a record due): the step stays open, as it was
  // in the recording, and goes on with that update once it runs. Any other
  // refusal ends the step there.
  bool RunOwedUpdates(bool jumping);
  bool PlaybackWaitsForUpdate() const {
    return mPlayingDemo && !mShuttingDown && mUpdateCount < mDemoFinalUpdateCount;
  }
  // While a step stays open the loop reads the window's messages and replays
  // the records due between its tries, sleeping a millisecond each time
  // nothing is due; returns the milliseconds slept.
  uint32_t WaitInOpenStep(bool allowSleep);
  // The screen saver's idle check, at most once a second (the draws make it).
  void CheckIdleEachSecond(uint32_t now);
  void CheckIdleForScreenSaver(uint32_t now);

  // ---- window and display
  virtual void MakeWindow();
  virtual void EnforceCursor();
  virtual void ReinitImages();
  virtual void DeleteNativeImageData();
  virtual void DeleteExtraImageData();
  virtual MusicInterface* CreateMusicInterface(HWND invisibleWindow);
  virtual void SwitchScreenMode(bool windowed, bool is3D, bool force);
  virtual void SetWindowed(bool windowed);
  virtual void RefreshScreenMode();
  virtual void SetDrawInVideoMemory(bool inVideoMemory);
  int InitDisplay();
  void StoreRefreshRate();
  void Set3DMode(bool on, bool reinit);
  bool Is3DAccelerated() override;
  // A new display image holding the picture of the file, or null.
  virtual DDImage* LoadImageFile(const std::string& path, bool commit);
  // The shared image of (file name, variant), loaded on first use; a name
  // beginning with '!' gets an empty image the program draws into.
  virtual SharedImageRef GetSharedImage(SharedImageRef& out, const std::string& fileName,
                                        const std::string& variant, bool* created);
  DDImage* CopyToMemoryImage(Image* source);
  void SetCursor(int cursorId);
  void EnableCustomCursors(bool enable);
  void SetCustomCursorImage(Image* image, int cursorId);
  // The live memory images (ImageHost) under the display's lock.
  void AddMemoryImage(MemoryImage* image) override;
  void RemoveMemoryImage(MemoryImage* image) override;
  void ReleaseImageTextures(MemoryImage* image) override;
  DDInterface* GetImageDisplay() override { return mDDInterface; }

  // ---- threads
  virtual void LoadingThreadCompleted() {}
  virtual void LoadingThreadProc() {}
  virtual double GetLoadingThreadProgress();
  void StartLoadingThread();
  void WaitForLoadingThread();
  void StartCursorThread();
  bool LoadingRunning() const { return mLoadingStarted && !mLoadingHandedOver; }
  // Whether draws are spaced out for a load in progress. A demo takes its load
  // as running until the hand-over, an update the recording stores and its
  // playback repeats, so both draw on the same updates however long their
  // loading threads take; otherwise the load runs until its thread is done.
  bool LoadingPacesDraws() const {
    if (!mLoadingStarted) return false;
    return mRecordingDemo || mPlayingDemo ? !mLoadingHandedOver : !mLoadingFinished;
  }

  // ---- hooks
  virtual void PostInit() {}
  virtual void PreShutdown() {}
  virtual void PreTerminate() {}
  virtual void PreDisplayInit() {}
  virtual void ReservedHook33() {}
  virtual void ReservedHook42() {}
  virtual void DisplayInitialized() {}
  virtual bool ChangeDirectoryHook(const std::string& /*folder*/) { return false; }
  virtual void AppGotFocus() {}
  virtual void AppLostFocus() {}
  virtual void ReservedHook74() {}
  virtual std::string GetExtraText() { return std::string(); }
  virtual bool ReservedCheck76() { return false; }
  virtual void PreInit() {}

  // ---- settings and registry
  virtual void WriteSettings();
  virtual void ReadSettings();
  bool RegistryWrite(const std::string& valueName, DWORD type, const void* data, DWORD size);
  bool RegistryWriteString(const std::string& valueName, const std::string& text);
  bool RegistryWriteInteger(const std::string& valueName, int32_t value);
  bool RegistryWriteBoolean(const std::string& valueName, bool value);
  bool RegistryRead(const std::string& valueName, DWORD* type, void* data, DWORD* size);
  bool RegistryReadValue(const std::string& valueName, DWORD* type, void* data, DWORD* size);
  bool RegistryReadInteger(const std::string& valueName, int32_t* value);
  bool RegistryReadBoolean(const std::string& valueName, bool* value);
  void RegistryEraseValue(const std::wstring& valueName);
  // Demo records of the registry operations (types 11 and 12).
  void RecordRegistryResult(int type, bool success);
  bool ReplayRegistryRead(DWORD* type, void* data, DWORD* size);

  // ---- popups, errors, shutdown
  virtual void BeginPopup();
  virtual void EndPopup();
  virtual int MsgBoxW(const std::wstring& text, const std::wstring& caption, UINT type);
  virtual int MsgBoxA(const std::string& text, const std::string& caption, UINT type);
  virtual void PopupW(const std::wstring& text);
  virtual void PopupA(const std::string& text);
  virtual void LogScreenSaverError(const std::string& text);
  virtual void SafeDeleteWidget(Widget* widget);
  virtual void UrlOpened(const std::string& url);
  virtual void UrlOpenDone(int ignored);
  virtual bool OpenUrl(const std::string& url, bool shutdownAfter);
  virtual std::string GetProductVersion(const std::string& programPath);
  virtual void HideWindow();
  virtual std::string GetProgramInfo();
  virtual void Shutdown();
  void ProcessSafeDeletes();
  // Frees the shared images nobody holds any more (end of every update).
  void PurgeSharedImages();
  [[noreturn]] static void TerminateProgram(int exitCode);
  // Reads the resource manifest; on failure shows the error and ends the program.
  void LoadResourceManifest(const std::string& path);
  // Shows the resource manager's error text (PopupA); ends the program with
  // code 0 when asked to.
  void ShowResourceError(bool endProgram);
  bool D3DTestPassed();

  // ---- framework texts and command line
  std::wstring GetString(const std::string& key, const std::wstring& defaultText) const;
  void SetString(const std::string& key, const std::wstring& text);
  virtual void ParseCommandLine();
  virtual void SplitCommandLine(const std::string& args);
  virtual void HandleCmdLineParam(const std::string& name, const std::string& value);
  int FindNumberedDemos(const std::string& base, int keep, bool deleteOldest);
  // The numbered recordings' base: the demo base name in the application-data
  // folder (an absolute base name as it is).
  std::string NumberedDemoBase() const;
  // "-recnum": deletes the oldest numbered recording beyond the keep count,
  // once this program is the only instance and still records into the new one.
  void DeleteOldestNumberedDemo();

  // ---- window procedure and input
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  bool ProcessDeferredMessages();
  void RefreshFocus();
  void ClearKeys();
  bool IsScreenModeKey(const DeferredMessage& m) const;
  void TakeNewWindowActivity(bool active);
  virtual void HandleNotifyMessage(WPARAM wparam, LPARAM lparam);
  virtual void NotifyRunningInstance();
  virtual bool IsAltKeyUsed(WPARAM c);
  virtual bool DebugKeyDown(int /*key*/) { return false; }
  virtual bool DebugKeyHook(int /*key*/, bool /*ctrl*/, bool /*alt*/) { return false; }
  virtual void KeyDown(int key);
  virtual void KeyUp(int key);
  virtual void KeyChar(wchar_t c);  // a whole UTF-16 unit, not narrowed to a byte
  virtual bool ConsumeCloseMessage() { return true; }
  virtual bool CloseRequest() { return true; }
  virtual bool AllowScreenSaver() { return !mWindowDisabled; }

  // ---- sound (the calls do nothing while there is no sound manager / music)
  virtual void PlaySamplePan(int soundId, int pan);
  virtual void PlaySample(int soundId);
  virtual double GetSystemVolume();
  virtual double GetMusicVolume() { return mMusicVolume; }
  virtual double GetSfxVolume() { return mSfxVolume; }
  virtual bool IsMuted() { return mMuteCount > 0; }
  virtual void SetSystemVolume(double volume);
  virtual void SetMusicVolume(double volume);
  virtual void SetSfxVolume(double volume);
  virtual void Mute(bool autoMute);
  virtual void Unmute(bool autoMute);
  virtual void SetSongVolume(int songId, double volume);

  // ---- start-up
  virtual void Start();
  virtual void Init();

  // ---- demo (recording and playback); see KiteAppBaseDemo.cpp
  // Reads the demo file named by the demo file name: a file of the format the
  // program writes, or one of the versions 1 and 2 (one stream of events
  // without check sums, read by ReadPlainDemoFile). False with a message that
  // names the file when it cannot be played.
  bool ReadDemoFile(std::string& error);
  // Playback: the file's product version against the program's, for a
  // program that learns its version after the file was read.
  bool CheckDemoProductVersion(std::string& error);
  // The refusal of a file recorded by another product version, naming it.
  std::string OtherProductVersion() const;
  void WriteDemoFile();
  // The recording's file is written as it goes: begun (emptied) when the
  // program has started, brought up to date every second of game time and
  // finished at exit, so a program killed on the way leaves a recording that
  // plays up to its last second, never an older one.
  void BeginDemoFile();
  void KeepDemoFile();
  void FlushDemoFile();
  void WriteDemoEventHeader();
  bool ReadDemoEventHeader();
  void ReplayDemoEvents();
  void DemoSyncBuffer(Buffer& buffer);
  void DemoSyncString(std::string& s);
  void DemoSyncBool(bool& b);
  // Writes a record of the other kind with its type (header included).
  void WriteDemoEvent(int type);
  // Writes a record's header (after any fillers) and its payload, given as
  // payloadBits bits packed low bits first.
  void WriteDemoRecord(bool mouseKind, int type, uint32_t payload, int payloadBits);
  // Writes the fillers a long gap needs and counts the record; returns the
  // update delta of its header.
  int32_t TakeDemoDelta();
  // Writes a taken deferred message into the recording (recording only).
  void RecordDemoMessage(const DeferredMessage& m);
  // Playback: places the cursor where the replayed mouse is in the window.
  void PlaceDemoCursor();
  // Playback: reads the screen-mode record display set-up wrote at start.
  void ReadDemoScreenMode();
  // Playback: reads the pending header of a record an operation consumes
  // itself; false (and the playback is stopped as diverged) when the record
  // is of another type or runs past the end of the stream.
  bool ReadDemoRecordOf(int type);
  // Playback: the replay no longer matches the recording; reports it, stops.
  void DemoDiverged(const std::string& what);
  // The playback reached the end of a recording that was cut short: said, and the program ends.
  void DemoEndedCutShort();
  // The playback is at the recording's final update: ends the program when
  // asked to end with the demo, or says that the recording was cut short.
  void PlaybackEnded();
  // Playback of a file of version 1 or 2 whose events ran out before its
  // final update count: said once (the playback goes on to that count).
  void SayPlainEventsEnd();
  // Playback: an event is due at the current update count.
  bool DemoEventDue();
  // A file of version 1 or 2 (its bytes, read whole), after its magic and
  // version; false with the message when it is refused.
  bool ReadPlainDemoFile(const std::vector<uint8_t>& bytes, int32_t version, std::string& error);
  // Playback of a file of version 1 or 2: its records are those of these
  // versions (an absolute move in two 12-bit fields, a synchronised text in
  // the form of Buffer::WriteString, no keys-cleared nor new-window records).
  bool PlayingPlainDemo() const { return mPlayingDemo && mDemoVersion <= kLastPlainDemoVersion; }
  static constexpr int32_t kLastPlainDemoVersion = 2;

  // ---- demo playback controls and screen-saver mode; see KiteAppBaseDemoControls.cpp
  void DemoPlaybackKey(WPARAM c);
  void ToggleMute();
  bool ScreenSaverProc(LRESULT* result, WPARAM wparam, LPARAM lparam, HWND hwnd, UINT msg);
  // The jump-to-time text as seconds ("1:30" gives 90).
  static int64_t ParseJumpTime(const std::string& text);
  // Marker list entries: (text, update count) of the markers still ahead.
  std::vector<std::pair<std::string, int>> MarkerListEntries() const;
  // The modal marker list and jump-to-time dialogs (keys L and J); each
  // returns the dialog's result, -1 when its template cannot be made.
  intptr_t ShowMarkerList();
  intptr_t ShowJumpToTime();

  // ---- headless runs: no frame pacing, per-frame hashes; see KiteAppBaseFastRun.cpp
  bool FastFrameStep();
  void WriteFrameHash();
  // Whether a fast playback asks for the frame hash after the given update:
  // every update with KITE_FRAME_HASHES alone, the listed ones with
  // KITE_HASH_UPDATES too, none without a hash file.
  bool FrameHashAskedAt(int updateCount) const;
  // A fast playback draws only the frames it hashes, the frame before each
  // (drawn whole, so that what a skipped draw would have left on the screen
  // is there) and the last one.
  bool FastPlaybackDrawsAt(int updateCount) const;
  // The times of the last and next draws moved as a draw that started at t
  // would have moved them, had it drawn (drew) what changed since the last.
  void KeepDrawTimes(uint32_t t, bool drew);

  // =================================================================== state
  // Names and identity.
  std::string mCompanyName;
  std::string mProductName = "Product";
  std::wstring mTitle = L"KiteApp";
  std::string mRegKey;
  std::string mProductVersion;
  std::string mProgramFolder;
  std::string mDialogTitlePrefix;
  uint32_t mRandomSeed = 0;
  uint32_t mStartTick = 0;
  std::atomic<uint32_t> mMainThreadId{0};

  // Window, display and screen mode.
  int mWidth = 640;
  int mHeight = 480;
  int mColorDepth = 16;
  int mPreferredX = -1;
  int mPreferredY = -1;
  bool mWantWindowed = true;
  bool mIsWindowed = true;
  bool mForceFullscreen = false;
  bool mFellBackToWindowed = false;
  bool mAllowMaximize = false;
  bool mDisplaySettingsChanged = false;
  HWND mHWnd = nullptr;
  HWND mInvisHWnd = nullptr;
  bool mWideWindows = false;
  DDInterface* mDDInterface = nullptr;
  bool mDrawInVideoMemory = false;
  Rect mScreenRect;
  Ratio mAspect{4, 3};
  bool mAspectCheck = false;
  bool mAutoEnable3D = false;  // default 3-D: run the 3-D test when nothing is stored
  bool mWant3D = false;        // run the 3-D test: set when a stored "Is3D" was read
  bool m3DChangedThisRun = false;
  int mMinVidMemory3D = 6;
  int mRecVidMemory3D = 14;
  bool mAllowWideScreen = true;
  bool mSearchWideMode = false;
  bool mStretchToAspect = false;
  bool mAllowPageFlipping = true;
  bool mIsTabletPC = false;
  bool mPopupActive = false;
  int mRefreshRate = 100;
  bool mRefreshLocked = false;
  bool mRefreshBroken = false;
  bool mWaitForVSync = false;
  bool mScreenSaverMode = false;
  bool mSingleInstance = true;
  HANDLE mMutex = nullptr;
  UINT mNotifyMessage = 0;
  bool mInitialized = false;
  bool mCmdLineParsed = false;
  bool mSettingsRead = false;
  bool mPrevRunClean = true;

  // Timing and loop state.
  int mFrameTime = 10;
  double mUpdateMultiplier = 1.0;
  int mUpdateCount = 0;
  int mDrawCount = 0;
  int mSleepCount = 0;
  int mRedrawCount = 0;
  int mShownCount = 0;  // Redraws the display took (a frame unchanged included)
  int mWidgetUpdateCount = 0;
  int mCatchUpCount = 0;
  double mUpdateOwed = 0.0;
  double mElapsed = 0.0;
  uint32_t mLastTimeSample = 0;
  int mNoCatchUpCountdown = 0;
  int mLoopState = 0;
  int mPumpDepth = 0;
  bool mPaused = false;
  bool mDrawPending = true;
  bool mLastDrawSkipped = false;
  bool mInDraw = false;
  uint32_t mLastDrawTime = 0;
  std::atomic<uint32_t> mNextDrawTime{0};
  std::atomic<bool> mFrameDrawn{false};  // a frame was drawn (read by the cursor thread)
  uint32_t mDrawTimeTotal = 0;
  uint32_t mDrawTimeTotal2 = 0;
  int mDrawCount2 = 0;
  uint32_t mLastPresentTime = 0;
  // The part of the screen image drawn since the window last showed it.
  Rect mUnshownArea;
  int mRefreshCheckCounter = 0;
  int mRefreshCheckFailures = 0;
  uint32_t mRefreshCheckTime = 0;
  uint32_t mLastInputTime = 0;
  uint32_t mLastScreenModeSwitchTime = 0;
  bool mLoopRunning = false;
  bool mLeaveLoop = false;
  std::atomic<bool> mShuttingDown{false};
  std::atomic<bool> mShutdownRequested{false};
  bool mCloseRequested = false;
  // When non-zero, the program shuts down once this much game time (updates
  // x frame time, in ms) has run: bounded runs without a display. A recording
  // ended this way ends with a close record.
  uint32_t mRunLimitMs = 0;
  bool RunLimitReached() const;
  // Statics of the idle check and the display recovery.
  uint32_t mLastSaverSettingsRead = 0;
  bool mSaverSettingsReadOnce = false;
  uint32_t mIdleThreshold = 0;
  bool mScreenSaverEnabled = false;
  uint32_t mLastIdleCheck = 0;
  uint32_t mLastRecoveryAttempt = 0;
  bool mRecoveryAttempted = false;
  uint32_t mLastJumpDrawTime = 0;
  bool mJumpDrawTimeTaken = false;

  // Threads.
  bool mStartLoadingThreadInStart = true;
  std::atomic<bool> mLoadingStarted{false};
  std::atomic<bool> mLoadingFinished{false};
  std::atomic<bool> mLoadingHandedOver{false};
  std::atomic<bool> mLoadingThrottle{false};
  std::atomic<bool> mCursorThreadRunning{false};
  std::atomic<HWND> mCursorWindow{nullptr};  // the main window, for the cursor thread
  std::atomic<int> mLoadingTotal{0};
  std::atomic<int> mLoadingCount{0};

  // Sound.
  double mMusicVolume = 0.85;
  double mSfxVolume = 0.85;
  double mDemoMusicVolume = 0.0;
  double mDemoSfxVolume = 0.0;
  int mMuteCount = 0;
  int mAutoMuteCount = 0;
  bool mDemoJumpMuted = false;
  bool mMuteOnLostFocus = true;
  bool mNoSound = false;
  bool mUseFMod = false;
  SoundManager* mSoundManager = nullptr;
  MusicInterface* mMusicInterface = nullptr;

  // Cursor and input.
  int mCursorId = CURSOR_POINTER;
  bool mCustomCursorsEnabled = false;
  Image* mCursorImages[NUM_CURSORS] = {};
  HCURSOR mOverrideCursor = nullptr;
  HCURSOR mHandCursor = nullptr;
  HCURSOR mDraggingCursor = nullptr;
  bool mCursorChanged = false;
  std::atomic<bool> mSysCursorShown{true};  // read by the cursor thread
  bool mMouseIn = false;
  bool mActive = true;
  bool mHasFocus = true;
  bool mMinimized = false;       // as seen by the queue processing
  bool mProcMinimized = false;   // as seen by the window procedure
  bool mWindowDisabled = false;
  bool mWindowHidden = false;
  bool mCtrlDown = false;
  bool mAltDown = false;
  uint32_t mLastTimerTick = 0;
  uint32_t mTimerPeriodStart = 0;
  uint32_t mLastMonitorPowerTime = 0;
  bool mAllowMonitorPowerOff = true;

  // URL opening.
  bool mUrlPending = false;
  bool mShutdownAfterUrl = false;
  std::string mLastUrl;
  uint32_t mLastUrlTime = 0;

  // Demo.
  bool mRecordingDemo = false;
  bool mPlayingDemo = false;
  std::string mDemoBaseName = "kiteapp";
  std::string mDemoFileName = "kiteapp.dmo";
  int mDemoNumberedKeep = 0;            // "-recnum": the numbered recordings kept (0: none to delete)
  std::string mDemoNumberedFile;        // the numbered file it records into
  int mDemoJumpTarget = 0;
  bool mDemoJumpToEnd = false;
  bool mDemoDrawDuringJump = false;
  int mDemoFinalUpdateCount = 0;
  bool mDemoLoadingComplete = false;   // a replayed loading-complete record the hand-over has not taken yet
  Buffer mDemoBuffer;                  // the event stream
  std::string mDemoProductVersion;     // the product version the file was recorded by
  int mDemoVersion = 5;                // the format of the file played
  bool mDemoCutShort = false;          // the file lost blocks at its end: the playback says so there
  bool mDemoEventsEndTold = false;     // a plain stream that ended before its final count was said
  int mDemoLastEventUpdate = 0;
  std::atomic<int32_t> mDemoMouseX{0};  // last mouse position, as the widgets were given it
  std::atomic<int32_t> mDemoMouseY{0};
  std::atomic<int32_t> mDemoCursorX{0};  // that position in the window (read by the cursor thread)
  std::atomic<int32_t> mDemoCursorY{0};
  bool mDemoHeaderPending = true;
  int mDemoMouseKind = 0;
  int mDemoEventType = 0;
  int mDemoEventCount = 0;
  int mDemoHeaderPos = 0;
  bool mDemoDivergedFlag = false;       // the replay stopped matching the recording
  std::vector<std::pair<std::string, int32_t>> mDemoMarkers;
  std::FILE* mDemoFile = nullptr;       // the recording's file while recording
  long mDemoFileEventsAt = -1;          // where its events begin (-1: no header yet)
  long mDemoFileFinalAt = 0;            // where its final update count lies
  int32_t mDemoFileBits = 0;            // stream bits already in the file's blocks
  int mDemoFileBlockEnd = -1;           // the update count at the end of the last block written
  int mDemoFileUpdate = 0;              // the update count at the last flush
  // Screen-saver handler state.
  bool mSaverChecking = false;        // a password check runs: pass everything on
  bool mSaverCreated = false;
  int32_t mSaverLastPos = 0;          // the remembered cursor position (lparam form)
  int mSaverMoves = 0;
  BOOL (*mSaverVerify)(HWND) = nullptr;
  HMODULE mSaverLibrary = nullptr;
  double mMutedMusicVolume = 0.0;      // remembered by ToggleMute
  double mMutedSfxVolume = 0.0;
  // Headless runs: every frame step runs one update and one draw on the
  // manual clock (KITE_DEMO_FAST); a playback then ends with the demo.
  bool mFastRun = false;
  bool mEndWithDemo = false;
  bool mFastRunStarted = false;            // a playback shuts down at its final update count
  uint64_t mLastHashedPresent = 0;
  uint64_t mLastFrameHash = 0;
  std::FILE* mFrameHashFile = nullptr;  // KITE_FRAME_HASHES: "updates hash" per presented frame
  // KITE_HASH_UPDATES: the update counts (ascending) whose frames are hashed,
  // one line each; unset, every presented frame is.
  bool mHashListedUpdates = false;
  std::vector<int> mHashUpdates;
  bool mFastDrawsSkipped = false;  // the screen image misses draws a playback left out
  // The updates of the step the loop is in, between its updates: a fast
  // run's between each two, the paced loop's while a playback waits for an
  // update refused inside a step (0: between steps).
  double mOpenStepUpdates = 0.0;

  // Containers.
  std::list<DeferredMessage> mDeferredMessages;
  std::list<SafeDeleteEntry> mSafeDeleteList;
  std::map<std::string, std::wstring> mStringTable;
  // Images shared by (upper-cased file name, upper-cased variant).
  std::map<std::pair<std::string, std::string>, SharedImage> mSharedImageMap;

  // Owned objects.
  WidgetManager* mWidgetManager = nullptr;
  ResourceManager* mResourceManager = nullptr;
  // Where the resource manager's sounds go (the sound manager, or no device).
  std::unique_ptr<AppResourceSounds> mResourceSounds;

  // Run-time modules.
  HMODULE mVersionDLL = nullptr;
  HMODULE mDDrawDLL = nullptr;
  HMODULE mDSoundDLL = nullptr;
  BOOL (*mGetLastInputInfo)(LASTINPUTINFO*) = nullptr;

 protected:
  // Handling of one message by the window procedure; false = default processing.
  LRESULT HandleWindowMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  bool QueueDeferredMessage(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);
  void HandOverLoading();
  void LoadingThreadEntry();
  void CursorThreadProc();
  // Wakes the cursor thread from its wait (the display's cursor is wanted, or the end).
  void WakeCursorThread();
  void RegisterWindowClasses();
  void MakeBuiltInCursors();
  void AskHardwareAccelQuestions();
  LRESULT DefaultProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam);

  // The threads run until their flags say they ended; they are joined then.
  std::unique_ptr<std::thread> mCursorThread;
  // The cursor thread waits here while the system's cursor is shown.
  std::mutex mCursorWaitMutex;
  std::condition_variable mCursorWake;
  std::unique_ptr<std::thread> mLoadingThread;
};

}  // namespace Kite
