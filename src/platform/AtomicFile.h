// Files that are replaced whole and must never be lost half written (the
// settings, the player profiles): the new contents go to a temporary file in
// the same folder, every write is checked, the file is synced, renamed over
// the old one and the folder is synced. A failure at any step leaves the old
// file exactly as it was.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// The name of the temporary file a writer in this process uses for path.
std::string AtomicTemporaryName(const std::string& path);

// Replaces the file at path by bytes as described above. sync false leaves
// out both syncs (the rename is still the only moment the file changes).
// On failure returns false with the system's reason in *why (when given),
// removes its temporary file and leaves the old file untouched.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* why = nullptr,
                         bool sync = true);

// The same for a file made of pieces written one after the other (nothing is
// copied). keepFree: the bytes that must stay free on the file's disk once
// the file is written; when fewer would, nothing is written and the result
// is false with the reason of a full disk (ENOSPC).
bool WriteFileAtomically(const std::string& path, std::initializer_list<std::string_view> pieces, std::string* why,
                         bool sync, uint64_t keepFree);

// Makes a rename in the folder of file durable; false (errno set) when the
// folder cannot be synced. File systems that cannot sync folders count as done.
bool SyncFolderOf(const std::string& file);

// Removes the temporary files of writers that died before their rename from
// the folder of file: those of file itself, or, with anyFile, those of every
// file of the folder. Those of live processes (a save in progress) stay.
void RemoveStaleTemporaries(const std::string& file, bool anyFile = false);

}  // namespace platform
