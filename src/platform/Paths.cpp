#include "platform/Paths.h"

#include <dirent.h>
#include <fnmatch.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Win32.h"

namespace platform {

namespace {

// lstat finds every entry stat finds (and dangling links as well).
bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string HomeDir() {
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') return home;
  return "/tmp";
}

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  if (value != nullptr && value[0] == '/') {
    std::string s(value);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  }
  return fallback;
}

// The entry of folder whose name equals name ignoring case, or "" when none.
std::string MatchInFolder(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return std::string();
  std::vector<std::string> matches;
  while (dirent* entry = ::readdir(dir)) {
    if (strcasecmp(entry->d_name, name.c_str()) == 0) matches.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  if (matches.empty()) return std::string();
  std::sort(matches.begin(), matches.end());
  return matches.front();
}

// The folders looked at on this thread while a FolderScope lives there, with
// what the look found.
struct ScopeFolders {
  int depth = 0;
  std::vector<std::pair<std::string, struct stat>> seen;
};
thread_local ScopeFolders tScope;

// stat of a folder of the lookups; inside a FolderScope a folder looked at
// before in the scope is taken as it was then.
bool StatFolder(const std::string& folder, struct stat* st) {
  if (tScope.depth > 0) {
    for (const auto& [name, seen] : tScope.seen)
      if (name == folder) {
        *st = seen;
        return true;
      }
  }
  if (::stat(folder.empty() ? "." : folder.c_str(), st) != 0) return false;
  if (tScope.depth > 0 && S_ISDIR(st->st_mode)) tScope.seen.emplace_back(folder, *st);
  return true;
}

// The folder listings the lookups read, kept so that a folder is read once
// rather than at every miss (loading an image probes two alpha-file names
// that are usually absent). A listing is used again only while its folder
// has the identity and change times it was read under, and only when those
// times were at least two seconds old when it was read: file systems stamp
// changes in steps (FAT in steps of two seconds), and a change within the
// step of the reading would leave the times unchanged.
class FolderListings {
 public:
  enum Result { kUnlisted, kNone, kExact, kMatch };

  // Looks name up in folder ("" the working folder, else ending in '/'):
  // kExact when an entry has exactly that name, kMatch with the first in byte
  // order of the entries equal to it ignoring case, kNone, or kUnlisted when
  // the folder cannot be read.
  Result Find(const std::string& folder, const std::string& name, std::string* match) {
    const char* path = folder.empty() ? "." : folder.c_str();
    struct stat st;
    if (!StatFolder(folder, &st) || !S_ISDIR(st.st_mode)) return kUnlisted;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mListings.find(folder);
    if (it == mListings.end() || !it->second.Same(st)) {
      Listing fresh;
      struct timespec now;
      ::clock_gettime(CLOCK_REALTIME, &now);
      if (!fresh.Read(path, st)) {
        if (it != mListings.end()) mListings.erase(it);
        return kUnlisted;
      }
      if (!Settled(st.st_mtim, now) || !Settled(st.st_ctim, now)) {
        if (it != mListings.end()) mListings.erase(it);
        return fresh.Look(name, match);
      }
      if (mListings.size() >= kMaxFolders) mListings.clear();
      it = mListings.insert_or_assign(folder, std::move(fresh)).first;
    }
    return it->second.Look(name, match);
  }

  // As Find, but answered only from a listing kept and still valid for the
  // folder as it is now: kUnlisted otherwise (the folder is not read here).
  Result FindKept(const std::string& folder, const std::string& name, std::string* match) {
    struct stat st;
    if (!StatFolder(folder, &st) || !S_ISDIR(st.st_mode)) return kUnlisted;
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mListings.find(folder);
    if (it == mListings.end() || !it->second.Same(st)) return kUnlisted;
    return it->second.Look(name, match);
  }

 private:
  static constexpr size_t kMaxFolders = 256;

  struct Listing {
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {}, ctime {};
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byKey;  // folded name -> first entry in byte order

    bool Same(const struct stat& st) const {
      return st.st_dev == dev && st.st_ino == ino && st.st_mtim.tv_sec == mtime.tv_sec &&
             st.st_mtim.tv_nsec == mtime.tv_nsec && st.st_ctim.tv_sec == ctime.tv_sec &&
             st.st_ctim.tv_nsec == ctime.tv_nsec;
    }
    bool Read(const char* path, const struct stat& st) {
      DIR* dir = ::opendir(path);
      if (dir == nullptr) return false;
      dev = st.st_dev;
      ino = st.st_ino;
      mtime = st.st_mtim;
      ctime = st.st_ctim;
      while (dirent* entry = ::readdir(dir)) {
        std::string name(entry->d_name);
        auto [slot, added] = byKey.try_emplace(Fold(name), name);
        if (!added && name < slot->second) slot->second = name;
        names.insert(std::move(name));
      }
      ::closedir(dir);
      return true;
    }
    Result Look(const std::string& name, std::string* match) const {
      if (names.count(name) != 0) return kExact;
      auto it = byKey.find(Fold(name));
      if (it == byKey.end()) return kNone;
      *match = it->second;
      return kMatch;
    }
  };

  // Two names are equal ignoring case for strcasecmp exactly when their bytes
  // folded by tolower are.
  static std::string Fold(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  static bool Settled(const struct timespec& t, const struct timespec& now) {
    return t.tv_sec + 2 < now.tv_sec || (t.tv_sec + 2 == now.tv_sec && t.tv_nsec <= now.tv_nsec);
  }

  std::mutex mMutex;
  std::unordered_map<std::string, Listing> mListings;
};

FolderListings& Listings() {
  static FolderListings* listings = new FolderListings();
  return *listings;
}

// FindFileNoCase; found tells whether every component was found.
std::string Resolve(const std::string& path, bool* found) {
  const std::string native = NativePath(path);
  *found = true;
  if (native.empty()) return native;
  // A relative path is looked up first in the kept listing of the working
  // folder: a first component found there in no letter case ends the search
  // with one look at the folder, where looking at the path and then at the
  // folder would take two (loading an image probes two alpha-file names that
  // are usually absent).
  FolderListings::Result first = FolderListings::kUnlisted;
  std::string firstMatch;
  if (native[0] != '/') {
    const std::string part = native.substr(0, native.find('/'));
    if (!part.empty() && part != "." && part != "..") first = Listings().FindKept("", part, &firstMatch);
    if (first == FolderListings::kNone) {
      *found = false;
      return native;
    }
  }
  if (Exists(native)) return native;

  // Split into components; remember whether the path is absolute.
  const bool absolute = native[0] == '/';
  std::vector<std::string> parts;
  size_t pos = absolute ? 1 : 0;
  while (pos <= native.size()) {
    size_t next = native.find('/', pos);
    if (next == std::string::npos) next = native.size();
    parts.push_back(native.substr(pos, next - pos));
    pos = next + 1;
  }

  std::string current = absolute ? "/" : "";
  bool missing = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string chosen = part;
    if (!missing && !part.empty() && part != "." && part != "..") {
      std::string match = firstMatch;
      switch (i == 0 && first != FolderListings::kUnlisted ? first : Listings().Find(current, part, &match)) {
        case FolderListings::kExact:
          break;
        case FolderListings::kMatch:
          chosen = match;
          break;
        case FolderListings::kNone:
          missing = true;
          break;
        case FolderListings::kUnlisted:
          // A folder that cannot be read may still be searched.
          if (!Exists(current + part)) {
            match = MatchInFolder(current, part);
            if (match.empty())
              missing = true;
            else
              chosen = match;
          }
          break;
      }
    }
    current += chosen;
    if (i + 1 < parts.size()) current += '/';
  }
  *found = !missing;
  return current;
}

}  // namespace

FolderScope::FolderScope() { ++tScope.depth; }

FolderScope::~FolderScope() {
  if (--tScope.depth == 0) tScope.seen.clear();
}

std::string NativePath(const std::string& path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

std::string FindFileNoCase(const std::string& path) {
  bool found = false;
  return Resolve(path, &found);
}

FILE* OpenFile(const std::string& path, const char* mode) {
  if (path.empty() || mode == nullptr) {
    errno = ENOENT;
    return nullptr;
  }
  bool found = false;
  const std::string resolved = Resolve(path, &found);
  // Reading needs the file: a path with a component missing fails at once.
  if (!found && mode[0] == 'r') {
    errno = ENOENT;
    return nullptr;
  }
  FILE* f = std::fopen(resolved.c_str(), mode);
  if (f == nullptr) return nullptr;
  struct stat st {};
  if (::fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
    std::fclose(f);
    errno = EISDIR;
    return nullptr;
  }
  return f;
}

bool FileExistsNoCase(const std::string& path) {
  if (path.empty()) return false;
  return Exists(FindFileNoCase(path));
}

std::string GetConfigHome() { return EnvOr("XDG_CONFIG_HOME", HomeDir() + "/.config"); }
std::string GetDataHome() { return EnvOr("XDG_DATA_HOME", HomeDir() + "/.local/share"); }
std::string GetRuntimeDir() { return EnvOr("XDG_RUNTIME_DIR", "/tmp"); }

}  // namespace platform

// ---------------------------------------------------------------- Win32 folder calls

HRESULT SHGetFolderPathA(HWND, int csidl, HANDLE, DWORD, LPSTR path) {
  if (path == nullptr) return E_FAIL;
  std::string folder;
  switch (csidl & 0xff) {
    case CSIDL_COMMON_APPDATA:
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
      folder = platform::GetDataHome();
      break;
    case CSIDL_PERSONAL: {
      const char* home = std::getenv("HOME");
      folder = home != nullptr ? home : "/tmp";
      break;
    }
    default:
      path[0] = '\0';
      return E_FAIL;
  }
  if (folder.size() >= MAX_PATH) {
    path[0] = '\0';
    return E_FAIL;
  }
  std::memcpy(path, folder.c_str(), folder.size() + 1);
  return S_OK;
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return 0;
  const size_t length = std::strlen(cwd);
  if (buffer == nullptr || size <= length) return static_cast<DWORD>(length + 1);
  std::memcpy(buffer, cwd, length + 1);
  return static_cast<DWORD>(length);
}

BOOL SetCurrentDirectoryA(LPCSTR path) {
  if (path == nullptr) return FALSE;
  return ::chdir(platform::FindFileNoCase(path).c_str()) == 0 ? TRUE : FALSE;
}

BOOL DeleteFileA(LPCSTR path) {
  if (path == nullptr) return FALSE;
  return ::unlink(platform::FindFileNoCase(path).c_str()) == 0 ? TRUE : FALSE;
}

namespace {

struct FindState {
  std::string folder;  // with a trailing '/' or empty
  std::vector<std::string> names;
  size_t next = 0;
};

FILETIME ToFileTime(const struct timespec& ts) {
  const uint64_t ticks = (static_cast<uint64_t>(ts.tv_sec) + 11644473600ull) * 10000000ull +
                         static_cast<uint64_t>(ts.tv_nsec) / 100u;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(ticks & 0xffffffffu);
  ft.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  return ft;
}

}  // namespace

bool platform::GetFileLastWriteTime(const std::string& path, FILETIME* time) {
  struct stat st;
  if (path.empty() || ::stat(platform::FindFileNoCase(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  *time = ToFileTime(st.st_mtim);
  return true;
}

namespace {

bool FillFindData(const FindState& state, const std::string& name, LPWIN32_FIND_DATAA data) {
  struct stat st;
  if (::stat((state.folder + name).c_str(), &st) != 0) return false;
  std::memset(data, 0, sizeof *data);
  data->dwFileAttributes = S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  data->ftCreationTime = ToFileTime(st.st_ctim);
  data->ftLastAccessTime = ToFileTime(st.st_atim);
  data->ftLastWriteTime = ToFileTime(st.st_mtim);
  const uint64_t size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
  data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  data->nFileSizeLow = static_cast<DWORD>(size & 0xffffffffu);
  const size_t length = std::min(name.size(), static_cast<size_t>(MAX_PATH - 1));
  std::memcpy(data->cFileName, name.data(), length);
  data->cFileName[length] = '\0';
  return true;
}

bool NextMatch(FindState& state, LPWIN32_FIND_DATAA data) {
  while (state.next < state.names.size()) {
    if (FillFindData(state, state.names[state.next++], data)) return true;
  }
  return false;
}

}  // namespace

HANDLE FindFirstFileA(LPCSTR patternText, LPWIN32_FIND_DATAA data) {
  if (patternText == nullptr || data == nullptr || *patternText == '\0') {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const std::string pattern = platform::NativePath(patternText);
  const size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (!folder.empty()) {
    folder = platform::FindFileNoCase(folder);
    if (folder.empty() || folder.back() != '/') folder += '/';
  }
  auto* state = new FindState;
  state->folder = folder;
  if (mask.find_first_of("*?") == std::string::npos) {
    const std::string found = platform::FindFileNoCase(folder + mask);
    struct stat st;
    if (!mask.empty() && ::stat(found.c_str(), &st) == 0) {
      const size_t cut = found.rfind('/');
      state->names.push_back(cut == std::string::npos ? found : found.substr(cut + 1));
    }
  } else {
    if (mask == "*.*") mask = "*";  // every name, with or without a dot
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir != nullptr) {
      while (dirent* entry = ::readdir(dir)) {
        if (::fnmatch(mask.c_str(), entry->d_name, FNM_CASEFOLD) == 0) state->names.emplace_back(entry->d_name);
      }
      ::closedir(dir);
    }
    std::sort(state->names.begin(), state->names.end(), [](const std::string& a, const std::string& b) {
      const int c = strcasecmp(a.c_str(), b.c_str());
      return c != 0 ? c < 0 : a < b;
    });
  }
  if (!NextMatch(*state, data)) {
    delete state;
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  return static_cast<HANDLE>(state);
}

BOOL FindNextFileA(HANDLE find, LPWIN32_FIND_DATAA data) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE || data == nullptr) return FALSE;
  auto* state = static_cast<FindState*>(find);
  if (NextMatch(*state, data)) return TRUE;
  SetLastError(ERROR_NO_MORE_ITEMS);
  return FALSE;
}

BOOL FindClose(HANDLE find) {
  if (find == nullptr || find == INVALID_HANDLE_VALUE) return FALSE;
  delete static_cast<FindState*>(find);
  return TRUE;
}
