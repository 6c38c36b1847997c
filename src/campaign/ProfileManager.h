// The player profiles stored in the profiles folder: each a file
// "profile<index>.xml" known by the display name inside it, plus
// "default.bin" holding the index of the profile selected last. The current
// profile is the one whose name is the player's name (none once the
// player's own profile has been deleted, until the next selection).
//
// Nothing is lost on the way: every file is replaced whole (see
// platform/AtomicFile.h), a profile that does not load whole is moved aside
// (as "<file>.damaged", outside the scan) before anything is written in its
// place, and the player then starts afresh under the profile's name. A file
// that names no player (none, or an empty name) is not listed, and of files
// that name one player only one is played: the rest are never loaded nor
// written (both said on standard error).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "util/Singleton.h"

namespace Kite {

struct ProfileInfo {
  std::wstring name;
  std::string path;
  int32_t index = 0;
};

class ProfileManager : public tusm::singleton<ProfileManager> {
 public:
  ProfileManager() = default;
  ~ProfileManager() override = default;

  // Takes the folder (made with its parents when missing), lists it and,
  // when a profile exists, selects the one "default.bin" names or else the
  // first by name.
  void Init(const std::string& profilesFolder);
  // Lists the folder again; false when it holds no "profile*.xml". Of files
  // naming one player the one "default.bin" names is listed, else the one of
  // the lowest number; the others keep their numbers.
  bool Rescan();
  // A new profile with the lowest free index and a stub file holding its
  // name; false when the name is empty or taken or the stub cannot be
  // written. The new profile is not selected.
  bool CreateProfile(const std::wstring& name);
  // Deletes the profile's file and forgets it; the player and "default.bin"
  // stay as they are, but a deleted current profile leaves no current one
  // (nothing is saved) until a profile is selected, which loads it even
  // when it has the deleted one's name. False when no profile has the name.
  bool DeleteProfile(const std::wstring& name);
  // Loads the profile into the player (unless it is the player's already)
  // and remembers it in "default.bin". False when no profile has the name.
  bool SelectProfile(const std::wstring& name);
  // Saves the player into the current profile's file.
  bool SaveCurrentProfile();
  const ProfileInfo* GetCurrentProfile() const;
  bool SelectFirstProfile();
  const ProfileInfo* FindProfile(const std::wstring& name) const;

  // The "name" of the first "profile" element of the file; false (and *why
  // says why, when given) when the file has none or an empty one.
  static bool ReadProfileName(const std::string& path, std::wstring& name, std::string* why = nullptr);
  static bool WriteProfileStub(const std::string& path, const ProfileInfo& profile);
  int32_t LowestFreeIndex() const;
  const std::wstring* NameByIndex(int32_t index) const;
  // The index in "default.bin": exactly four bytes, little-endian.
  bool ReadDefaultIndex(int32_t& index) const;
  bool WriteDefaultIndex(int32_t index) const;

  std::string folder;
  std::map<std::wstring, ProfileInfo> profilesByName;
  std::map<int32_t, std::wstring> namesByIndex;

 private:
  // Moves a file that is not a whole profile out of the way; false (and
  // the file is never written over in this run) when it cannot be moved.
  bool SetAside(const std::string& path, const std::string& reason);

  std::set<std::string> mKeepOff;  // damaged files that could not be moved
  bool mPlayerDetached = false;     // the player's profile was deleted
};

}  // namespace Kite
