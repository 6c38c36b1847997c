// Process start-up and the settings of the system as the program sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Win32.h"

namespace platform {

// Called first by the entry function: sets a UTF-8 C locale (LC_ALL from the
// environment when it is UTF-8, else C.UTF-8), keeps the arguments for
// GetCommandLineA and the program path for GetModuleFileNameA.
void InitProcess(int argc, char** argv);

// The Windows-style command line rebuilt from argv: each argument that contains a
// space or is empty is put in double quotes.
std::string BuildCommandLine(const std::vector<std::string>& args);

// What the system reports (GetSystemMetrics, SystemParametersInfoA,
// GetLastInputInfo, AdjustWindowRect). When a display is available, the desktop
// size and the work area come from SDL unless a test set them here.
struct SystemSettings {
  int desktopWidth = 1024;
  int desktopHeight = 768;
  bool desktopSet = false;    // desktop size given by a test: SDL is not asked
  RECT workArea = {0, 0, 1024, 768};
  bool workAreaSet = false;   // work area given by a test
  int fullScreenWidth = -1;   // SM_CXFULLSCREEN; -1: the work area's width
  int fullScreenHeight = -1;  // SM_CYFULLSCREEN; -1: the work area's height less frameTop (the caption)
  bool tabletPC = false;
  // Frame added by AdjustWindowRect to windows with a border or caption.
  int frameLeft = 0, frameTop = 0, frameRight = 0, frameBottom = 0;
  // Screen saver: timeout in seconds, active, running.
  int screenSaveTimeout = 0;
  bool screenSaveActive = false;
  bool screenSaverRunning = false;
  // OS version reported by GetVersionExA (NT 6.1).
  DWORD platformId = VER_PLATFORM_WIN32_NT;
  DWORD majorVersion = 6;
  DWORD minorVersion = 1;
};
SystemSettings& System();
void ResetSystemSettings();

// Debug output: OutputDebugString writes to stderr when KITE_DEBUG_OUTPUT=1
// or when enabled here. A test sink, when set, receives every text.
void SetDebugOutputEnabled(bool enabled);
void SetDebugOutputSink(void (*sink)(const std::string& text));

}  // namespace platform
