// Run-time modules: LoadLibraryA / GetProcAddress / FreeLibrary find modules
// built into the program by name.
//
// A subsystem registers its module once, before it is loaded, e.g.
//   platform::RegisterBuiltinModule("bass.dll", {platform::Export("BASS_Init", &BASS_Init), ...});
// Module names compare without case and without their folder (".\bass.dll" is
// "bass.dll"); a name without an extension gets ".dll". Export names compare
// exactly. The layer itself provides "dsound.dll" (DirectSoundCreate),
// "bass.dll" and "fmod.dll" (platform/Bass.h, platform/Fmod.h),
// "user32.dll" (GetLastInputInfo),
// "shell32.dll" and "shfolder.dll" (SHGetFolderPathA) and "version.dll"
// (GetFileVersionInfoSizeA, GetFileVersionInfoA, VerQueryValueA: no version
// resources, size 0).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/Win32.h"

namespace platform {

using ModuleExport = std::pair<std::string, FARPROC>;

template <typename F>
ModuleExport Export(const std::string& name, F* function) {
  return ModuleExport(name, reinterpret_cast<FARPROC>(function));
}

// Adds (or replaces) a module. Replacing keeps handles already given out valid.
void RegisterBuiltinModule(const std::string& name, const std::vector<ModuleExport>& exports);

// Test hooks: a hidden module cannot be loaded (ERROR_MOD_NOT_FOUND); a hidden
// export is not found (ERROR_PROC_NOT_FOUND).
void HideModule(const std::string& name, bool hidden = true);
void HideExport(const std::string& module, const std::string& exportName, bool hidden = true);
void ResetModuleHiding();

// How many LoadLibrary calls of the module are not yet matched by FreeLibrary.
int ModuleLoadCount(const std::string& name);

}  // namespace platform
