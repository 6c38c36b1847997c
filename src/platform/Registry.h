// Where the registry calls of Win32.h keep their keys and values.
//
// Everything under HKEY_CURRENT_USER lives in one file,
// $XDG_CONFIG_HOME/tamberlow/registry.txt (~/.config when unset), or in memory.
// The file is rewritten after every change through a temporary file, a rename
// and a sync of its folder, so a crash never leaves it half written; the
// temporary files of writers that died are removed at the next load. A file
// that cannot be read or parsed is set aside as "<file>.bad" (or, when it cannot
// be moved, never written over), the program starts with no values and says so
// on standard error. A write that fails is reported once, with its reason.
//
// Default store: the file; headless (platform::IsHeadless) memory unless
// KITE_REGISTRY_FILE names a file (KITE_REGISTRY_FILE always chooses the file).
#pragma once

#include <string>

namespace platform {

// A fresh, empty store kept in memory only.
void UseMemoryRegistry();
// Use this file (loaded now; missing = empty).
void UseRegistryFile(const std::string& path);
// The default file path.
std::string DefaultRegistryFile();
// The file in use, or "" for the memory store.
std::string CurrentRegistryFile();

// The store as the text the file holds, and a memory store made from such a
// text (false, and an empty store, when the text is not a valid store).
std::string RegistryText();
bool LoadRegistryText(const std::string& text);

}  // namespace platform
