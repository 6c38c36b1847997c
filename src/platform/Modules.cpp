/*
 * Keeps a registry of built-in modules that LoadLibraryA, GetProcAddress and FreeLibrary search by
 * name instead of loading anything from disk. Each Module holds its exports, hiding flags and an
 * open-load count, and its address doubles as the HMODULE handed out. All registry access goes
 * through one mutex. Built-in modules are added lazily on the first LoadLibraryA, and a module a
 * subsystem registered earlier keeps its own export table.
 */
#include "platform/Modules.h"

#include <strings.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/Bass.h"
#include "platform/DSound.h"
#include "platform/Fmod.h"
#include "platform/Text.h"

// The version resource calls of "version.dll": the program carries no version
// resource, so the size is 0 and the queries fail.
static DWORD GetFileVersionInfoSizeA_(LPCSTR, LPDWORD handle) {
  // Zero size with a failed query leaves callers without any version data.
  if (handle != nullptr) *handle = 0;
  SetLastError(1813 /* ERROR_RESOURCE_TYPE_NOT_FOUND */);
  return 0;
}
static BOOL GetFileVersionInfoA_(LPCSTR, DWORD, DWORD, LPVOID) {
  SetLastError(1813);
  return FALSE;
}
static BOOL VerQueryValueA_(LPCVOID, LPCSTR, LPVOID* buffer, UINT* length) {
  if (buffer != nullptr) *buffer = nullptr;
  if (length != nullptr) *length = 0;
  return FALSE;
}

namespace platform {

namespace {

// Orders module names case-insensitively, so "BASS.DLL" and "bass.dll" land on the same map entry.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Its address is the module handle, so a Module must stay at the same address once handed out;
// entries are never erased.
struct Module {
  std::string name;
  std::map<std::string, FARPROC> exports;
  std::set<std::string> hiddenExports;
  bool hidden = false;
  int loads = 0;
};

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<Module>, NoCase> modules;
  bool builtinsAdded = false;
};

// The registry is allocated once and never freed, so it stays usable even from code that runs
// during static destruction.
Registry& R() {
  static Registry* registry = new Registry;
  return *registry;
}

// Drops any folder and adds ".dll" only when no dot is present; for example ".\fmod" becomes
// "fmod.dll", while "a.b" stays "a.b".
std::string CanonicalName(const std::string& name) {
  const size_t sep = name.find_last_of("\\/");
  std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
  if (base.find('.') == std::string::npos) base += ".dll";
  return base;
}

// Creates an empty entry for an unknown name, so hiding a module nobody registered still leaves an
// entry, which LoadLibraryA refuses because it has no exports.
Module& Slot(Registry& r, const std::string& name) {
  auto& slot = r.modules[CanonicalName(name)];
  if (!slot) {
    slot = std::make_unique<Module>();
    slot->name = CanonicalName(name);
  }
  return *slot;
}

void AddBuiltins(Registry& r) {
  if (r.builtinsAdded) return;
  r.builtinsAdded = true;
  const std::vector<std::pair<std::string, std::vector<ModuleExport>>> builtins = {
      {"user32.dll", {Export("GetLastInputInfo", &GetLastInputInfo)}},
      {"shell32.dll", {Export("SHGetFolderPathA", &SHGetFolderPathA)}},
      {"shfolder.dll", {Export("SHGetFolderPathA", &SHGetFolderPathA)}},
      {"dsound.dll", {Export("DirectSoundCreate", &DirectSoundCreate)}},
      {"bass.dll", BassExports(true)},
      {"fmod.dll", FmodExports()},
      {"version.dll",
       {Export("GetFileVersionInfoSizeA", &GetFileVersionInfoSizeA_), Export("GetFileVersionInfoA", &GetFileVersionInfoA_),
        Export("VerQueryValueA", &VerQueryValueA_)}},
  };
  for (const auto& [name, exports] : builtins) {
    Module& m = Slot(r, name);
    // A module with exports already came from RegisterBuiltinModule, and the built-in table must
    // not override it.
    if (!m.exports.empty()) continue;  // a subsystem registered its own
    for (const auto& [exportName, function] : exports) m.exports[exportName] = function;
  }
}

// Handles are checked against every entry, so a pointer that is not a registered Module yields
// null instead of being dereferenced.
Module* FindLoaded(Registry& r, HMODULE handle) {
  for (auto& [name, m] : r.modules)
    if (reinterpret_cast<HMODULE>(m.get()) == handle) return m.get();
  return nullptr;
}

}  // namespace

void RegisterBuiltinModule(const std::string& name, const std::vector<ModuleExport>& exports) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  Module& m = Slot(r, name);
  // Clearing the exports in place, rather than making a new Module, keeps handles, load counts and
  // hiding flags intact.
  m.exports.clear();
  for (const auto& [exportName, function] : exports) m.exports[exportName] = function;
}

void HideModule(const std::string& name, bool hidden) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  Slot(r, name).hidden = hidden;
}

void HideExport(const std::string& module, const std::string& exportName, bool hidden) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  Module& m = Slot(r, module);
  if (hidden)
    m.hiddenExports.insert(exportName);
  else
    m.hiddenExports.erase(exportName);
}

void ResetModuleHiding() {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  for (auto& [name, m] : r.modules) {
    m->hidden = false;
    m->hiddenExports.clear();
  }
}

int ModuleLoadCount(const std::string& name) {
  Registry& r = R();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.modules.find(CanonicalName(name));
  return it == r.modules.end() ? 0 : it->second->loads;
}

}  // namespace platform

HMODULE LoadLibraryA(LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& r = platform::R();
  std::lock_guard<std::mutex> lock(r.mutex);
  platform::AddBuiltins(r);
  auto it = r.modules.find(platform::CanonicalName(name));
  // An entry with no exports, such as one only created by hiding calls, counts as absent.
  if (it == r.modules.end() || it->second->hidden || it->second->exports.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  ++it->second->loads;
  return reinterpret_cast<HMODULE>(it->second.get());
}

HMODULE LoadLibraryW(LPCWSTR name) {
  if (name == nullptr) return LoadLibraryA(nullptr);
  return LoadLibraryA(platform::WideToUtf8(name).c_str());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR exportName) {
  auto& r = platform::R();
  std::lock_guard<std::mutex> lock(r.mutex);
  platform::Module* m = platform::FindLoaded(r, module);
  // Values up to 0xFFFF are ordinals rather than name pointers, and no ordinals are registered.
  if (m == nullptr || exportName == nullptr || reinterpret_cast<uintptr_t>(exportName) <= 0xFFFF) {
    SetLastError(m == nullptr ? ERROR_INVALID_HANDLE : ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  auto it = m->exports.find(exportName);
  if (it == m->exports.end() || m->hiddenExports.count(exportName) != 0) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return it->second;
}

// Nothing is unloaded; the count only tracks LoadLibrary calls that FreeLibrary has not yet
// matched, and a FreeLibrary beyond zero fails.
BOOL FreeLibrary(HMODULE module) {
  auto& r = platform::R();
  std::lock_guard<std::mutex> lock(r.mutex);
  platform::Module* m = platform::FindLoaded(r, module);
  if (m == nullptr || m->loads <= 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --m->loads;
  return TRUE;
}
