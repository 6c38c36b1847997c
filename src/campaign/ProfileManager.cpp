/*
 * Keeps the list of profiles in one folder, each a profileN.xml file known by the player name
 * inside it and by N, and remembers in default.bin which N is played. Init creates the folder,
 * rescans it and selects the profile default.bin names, else the first entry of profilesByName.
 * Selecting loads the file through LoadProfile and writes default.bin; saving writes only the
 * current profile. A file that fails to load is renamed aside, and if that rename fails its path
 * goes into mKeepOff so no save writes over it; deleting the played profile detaches the player's
 * state, which then is not saved until another profile is selected.
 */
#include "campaign/ProfileManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "campaign/Player.h"
#include "campaign/ProfileFile.h"
#include "platform/AtomicFile.h"
#include "resources/PakInterface.h"
#include "resources/XMLParser.h"
#include "resources/XMLWriter.h"
#include "util/Common.h"

namespace Kite {

namespace {

const std::wstring& PlayerName() {
  static const std::wstring none;
  const Player* player = Player::instance();
  return player != nullptr ? player->name : none;
}

std::string DefaultFile(const std::string& folder) { return folder + "/default.bin"; }

}  // namespace

void ProfileManager::Init(const std::string& profilesFolder) {
  folder = profilesFolder;
  CreateDirectories(folder);
  platform::RemoveStaleTemporaries(folder + "/default.bin", true);
  Rescan();
  // With no profile listed nothing is selected and the player state is left as it is.
  if (profilesByName.empty()) return;
  int32_t index = 0;
  if (ReadDefaultIndex(index))
    if (const std::wstring* name = NameByIndex(index); name != nullptr && FindProfile(*name) != nullptr) {
      SelectProfile(*name);
      return;
    }
  SelectFirstProfile();
}

bool ProfileManager::Rescan() {
  profilesByName.clear();
  namesByIndex.clear();
  PakFindData data;
  HANDLE find = PakFindFirstFile(folder + "/profile*.xml", &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  std::vector<ProfileInfo> found;
  do {
    const std::string file = data.cFileName;
    const std::string path = folder + "/" + file;
    const size_t dot = file.rfind('.');
    const std::string stem = file.substr(0, dot);
    int32_t index = 0;
    // profile12.xml gives the stem profile12 and index 12 from the characters after the seventh; a
    // stem shorter than seven characters or a tail that is not a number is passed over.
    if (stem.size() < 7 || !StringToInt(stem.substr(7), index)) continue;
    std::wstring name;
    std::string why;
    if (!ReadProfileName(path, name, &why)) {
      // Its player cannot be shown: said here, kept as it is (a new
      // profile taking its index moves it aside first).
      std::fprintf(stderr, "profiles: the profile %s names no player (%s); it is not listed\n", path.c_str(),
                   why.c_str());
      continue;
    }
    found.push_back(ProfileInfo{name, path, index});
  } while (PakFindNextFile(find, &data));
  PakFindClose(find);

  // Files that name one player are one profile: the one "default.bin" names
  // is played, else the one of the lowest number; the others keep their
  // numbers (nothing new takes them) and are never loaded nor written.
  std::sort(found.begin(), found.end(), [](const ProfileInfo& a, const ProfileInfo& b) {
    // Sorted by index, ties by path, so files.front() in each name group below has the lowest
    // number.
    return a.index != b.index ? a.index < b.index : a.path < b.path;
  });
  int32_t chosenIndex = 0;
  const bool named = ReadDefaultIndex(chosenIndex);
  std::map<std::wstring, std::vector<const ProfileInfo*>> byName;
  for (const ProfileInfo& profile : found) {
    byName[profile.name].push_back(&profile);
    // Every listed file's index is recorded, even a duplicate that is not played, so
    // LowestFreeIndex never hands its number to a new profile.
    namesByIndex[profile.index] = profile.name;
  }
  for (const auto& [name, files] : byName) {
    const ProfileInfo* played = files.front();
    for (const ProfileInfo* file : files)
      if (named && file->index == chosenIndex) {
        played = file;
        break;
      }
    profilesByName[name] = *played;
    if (files.size() == 1) continue;
    std::string list;
    for (size_t i = 0; i < files.size(); ++i)
      list += (i == 0 ? "" : i + 1 == files.size() ? " and " : ", ") + files[i]->path;
    std::fprintf(stderr,
                 "profiles: the profiles %s name the same player \"%s\"; %s is played (%s) and the other%s left "
                 "as %s\n",
                 list.c_str(), WStringToString(name).c_str(), played->path.c_str(),
                 named && played->index == chosenIndex ? "default.bin names it" : "the lowest number",
                 files.size() > 2 ? "s are" : " is", files.size() > 2 ? "they are" : "it is");
  }
  return true;
}

bool ProfileManager::ReadProfileName(const std::string& path, std::wstring& name, std::string* why) {
  auto fail = [why](const std::string& reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  XMLParser parser;
  parser.ForceEncoding(XML_ENCODING_UTF8);
  if (!parser.OpenFile(path)) return fail("it cannot be opened");
  XMLItem item;
  while (parser.NextItem(item)) {
    if (!item.IsStart() || item.value != L"profile") continue;
    if (!item.HasAttribute(L"name")) return fail("its profile element has no name");
    // Only the first profile element is looked at; its name decides, whatever else the file holds.
    name = item.GetAttribute(L"name");
    // The game knows a player by the name; an empty one is nobody's.
    if (name.empty()) return fail("its name is empty");
    return true;
  }
  if (parser.HasError()) return fail(WStringToString(parser.GetErrorText()));
  return fail("it holds no profile element");
}

bool ProfileManager::WriteProfileStub(const std::string& path, const ProfileInfo& profile) {
  XMLWriter writer;
  writer.OpenMemory();
  writer.StartElement(L"profile");
  writer.WriteAttribute(L"name", profile.name);
  writer.StopElement();
  // The stub holds only the profile element and its name, which is all ReadProfileName needs to
  // list it.
  if (!writer.CloseFile()) return false;
  std::string why;
  if (platform::WriteFileAtomically(path, writer.TakeText(), &why)) return true;
  std::fprintf(stderr, "profiles: cannot write the new profile %s: %s\n", path.c_str(), why.c_str());
  return false;
}

int32_t ProfileManager::LowestFreeIndex() const {
  int32_t index = 0;
  while (namesByIndex.count(index) != 0) ++index;
  return index;
}

const std::wstring* ProfileManager::NameByIndex(int32_t index) const {
  const auto it = namesByIndex.find(index);
  return it != namesByIndex.end() ? &it->second : nullptr;
}

const ProfileInfo* ProfileManager::FindProfile(const std::wstring& name) const {
  const auto it = profilesByName.find(name);
  return it != profilesByName.end() ? &it->second : nullptr;
}

const ProfileInfo* ProfileManager::GetCurrentProfile() const {
  // The current profile is found by the player's name, so it is nullptr after the played profile
  // was deleted or when no listed profile has that name.
  return mPlayerDetached ? nullptr : FindProfile(PlayerName());
}

bool ProfileManager::SetAside(const std::string& path, const std::string& reason) {
  std::string aside = path + ".damaged";
  struct stat st;
  // Takes the first of .damaged, .damaged1, .damaged2 and so on that lstat does not find; lstat
  // also counts a dangling symbolic link as taken.
  for (int n = 1; ::lstat(aside.c_str(), &st) == 0 && n < 1000; ++n) aside = path + ".damaged" + std::to_string(n);
  if (std::rename(path.c_str(), aside.c_str()) == 0) {
    std::fprintf(stderr, "profiles: the profile %s cannot be read (%s); it is kept as %s\n", path.c_str(),
                 reason.c_str(), aside.c_str());
    mKeepOff.erase(path);
    return true;
  }
  std::fprintf(stderr, "profiles: the profile %s cannot be read (%s) nor kept aside (%s); it is not written over\n",
               path.c_str(), reason.c_str(), std::strerror(errno));
  // SaveCurrentProfile refuses any path held here; a later successful SetAside or a delete removes
  // it.
  mKeepOff.insert(path);
  return false;
}

bool ProfileManager::CreateProfile(const std::wstring& name) {
  // Empty names are refused, as ReadProfileName would not list such a file, and so are names
  // already listed.
  if (name.empty() || FindProfile(name) != nullptr) return false;
  const int32_t index = LowestFreeIndex();
  const ProfileInfo profile{name, StrFormat("%s/profile%i.xml", folder.c_str(), index), index};
  // A file there that the listing left out (it names no profile) is kept.
  struct stat st;
  // A file at the chosen path was not listed, since its index is free; it is moved aside rather
  // than overwritten, and creation fails if that move fails.
  if (::lstat(profile.path.c_str(), &st) == 0 && !SetAside(profile.path, "it names no profile")) return false;
  if (!WriteProfileStub(profile.path, profile)) return false;
  namesByIndex[profile.index] = name;
  profilesByName[name] = profile;
  return true;
}

bool ProfileManager::DeleteProfile(const std::wstring& name) {
  const auto it = profilesByName.find(name);
  if (it == profilesByName.end()) return false;
  // A file already gone counts as deleted; any other unlink failure is only reported, and the
  // profile leaves the lists either way.
  if (::unlink(it->second.path.c_str()) != 0 && errno != ENOENT)
    std::fprintf(stderr, "profiles: cannot delete the profile %s: %s\n", it->second.path.c_str(), std::strerror(errno));
  mKeepOff.erase(it->second.path);
  namesByIndex.erase(it->second.index);
  // The player's state stays, but belongs to no profile any more: a new
  // profile of the same name is not this one.
  if (name == PlayerName()) mPlayerDetached = true;
  profilesByName.erase(it);
  return true;
}

bool ProfileManager::SelectProfile(const std::wstring& name) {
  const ProfileInfo* profile = FindProfile(name);
  if (profile == nullptr) return false;
  Player* player = Player::instance();
  // Selecting the profile already played does nothing, unless a delete detached the state, in
  // which case this same-named profile is loaded.
  if (player != nullptr && player->name == name && !mPlayerDetached) return true;
  mPlayerDetached = false;
  std::string why;
  if (!LoadProfile(profile->path, &why)) {
    // What was read before the fault is not kept, and the file is moved out
    // of the way of the next save.
    ResetProfileState();
    struct stat st;
    if (::lstat(profile->path.c_str(), &st) == 0) SetAside(profile->path, why);
  }
  // Set after loading because Reset names the player "Player" and a failed load leaves it so; the
  // listed name wins either way.
  if (player != nullptr) player->name = name;
  // default.bin is written even when the load failed, so the next start selects this profile
  // again.
  WriteDefaultIndex(profile->index);
  return true;
}

bool ProfileManager::SelectFirstProfile() {
  if (profilesByName.empty()) return false;
  return SelectProfile(profilesByName.begin()->first);
}

bool ProfileManager::SaveCurrentProfile() {
  const ProfileInfo* profile = GetCurrentProfile();
  if (profile == nullptr) return false;
  if (mKeepOff.count(profile->path) != 0) {
    std::fprintf(stderr, "profiles: the profile %s is not saved: its damaged file could not be kept aside\n",
                 profile->path.c_str());
    return false;
  }
  return SaveProfile(profile->path);
}

bool ProfileManager::ReadDefaultIndex(int32_t& index) const {
  std::string bytes;
  if (!PakReadWholeFile(DefaultFile(folder), "rb", bytes) || bytes.size() != 4) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // The four bytes are little-endian: 02 00 00 00 gives index 2; a file of any other size leaves
  // index untouched and returns false.
  index = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                               static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
  return true;
}

bool ProfileManager::WriteDefaultIndex(int32_t index) const {
  const auto u = static_cast<uint32_t>(index);
  // The same little-endian four bytes ReadDefaultIndex expects, written through an atomic write.
  const char bytes[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                         static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
  std::string why;
  if (platform::WriteFileAtomically(DefaultFile(folder), std::string_view(bytes, 4), &why)) return true;
  std::fprintf(stderr, "profiles: cannot write %s: %s\n", DefaultFile(folder).c_str(), why.c_str());
  return false;
}

}  // namespace Kite
