// Paths on the disk: separators, letter case, user folders.
#pragma once

#include <cstdio>
#include <string>

#include "platform/Win32.h"

namespace platform {

// The path with every '\' turned into '/'.
std::string NativePath(const std::string& path);

// Finds a file or folder on disk whose name matches the path ignoring letter case.
// '\' and '/' both separate; "." and ".." components and absolute paths are kept
// as they are. Each component that does not exist exactly is looked up ignoring
// case in its folder (the exact name wins; among several case-insensitive matches
// the first in byte order). Returns the '/'-separated path to use with the C
// library: the path found, or, when some component is missing, the components
// found so far followed by the rest unchanged (so new files can be created there).
std::string FindFileNoCase(const std::string& path);

// Every file the program opens on disk is opened here: the path may use '\'
// or '/' and any letter case (through FindFileNoCase), the mode is fopen's.
// A folder is never opened as a file (null with errno EISDIR), as on the
// system the data files come from.
FILE* OpenFile(const std::string& path, const char* mode);

// While one lives on a thread, the lookups of that thread take each folder as
// they first found it in the scope rather than looking at it again: the few
// lookups of one short task (a picture and its alpha-file names) see the
// folders as they were at its start. Scopes nest.
class FolderScope {
 public:
  FolderScope();
  ~FolderScope();
  FolderScope(const FolderScope&) = delete;
  FolderScope& operator=(const FolderScope&) = delete;
};

// Whether FindFileNoCase finds an existing file or folder for the path.
bool FileExistsNoCase(const std::string& path);

// The last-write time of a plain file (not a folder) found as FindFileNoCase
// finds it, as a FILETIME (100-ns ticks since 1601); false when there is none.
bool GetFileLastWriteTime(const std::string& path, FILETIME* time);

// $XDG_CONFIG_HOME, else $HOME/.config (no trailing '/').
std::string GetConfigHome();
// $XDG_DATA_HOME, else $HOME/.local/share (no trailing '/').
std::string GetDataHome();
// $XDG_RUNTIME_DIR, else /tmp (no trailing '/').
std::string GetRuntimeDir();

}  // namespace platform
