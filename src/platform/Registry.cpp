/*
 * Emulates the Win32 registry calls for HKEY_CURRENT_USER over one process-wide Store, guarded by
 * its mutex, that keeps keys by full path in a case-insensitive map and, unless it is memory only,
 * mirrors them to a text file. Each Reg* call takes the lock, calls Ready so the backing is chosen
 * and loaded on first use, and turns its HKEY into a path. That HKEY is either the root constant
 * or a Handle pointer listed in the store's handle set. The call then reads or changes the map,
 * and calls that change it write the whole map back through SaveLocked. The file holds a header
 * line, then "key" lines, each followed by its "value" lines with escaped names, a decimal type
 * and hex data; Parse reads this form and Serialise writes it.
 */
#include "platform/Registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/Present.h"
#include "platform/Win32.h"

namespace platform {

namespace {

// Orders strings with strcasecmp, so "Software" and "SOFTWARE" are one map entry; key paths and
// value names both match regardless of ASCII case.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// One registry value: its Win32 type tag and its raw bytes, kept exactly as given to
// RegSetValueExA.
struct Value {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

struct Key {
  std::string path;  // as first created
  std::map<std::string, Value, NoCase> values;
};

// What every HKEY other than HKEY_CURRENT_USER points to; it counts as valid only while listed in
// Store::handles, which is how calls reject closed or unknown handles.
struct Handle {
  std::string path;
  REGSAM access;
};

struct Store {
  std::mutex mutex;
  bool chosen = false;
  std::string file;  // empty: memory only
  std::map<std::string, Key, NoCase> keys;
  // Live Handle pointers; RegCloseKey removes and deletes them.
  std::set<Handle*> handles;
  bool unsaved = false;  // the last write of the file failed
  bool warned = false;   // that failure was reported (once, until a write works)
  bool keepOff = false;  // the file could not be read nor set aside: never write over it
};

// Allocated once and never deleted, so the store is not destroyed with the other statics at exit.
Store& St() {
  static Store* store = new Store;
  return *store;
}

const char kRootName[] = "HKEY_CURRENT_USER";
const char kHeader[] = "kite-registry 1";

// Each byte at or below space, '%', or at or above 0x7F becomes '%' and two uppercase hex digits,
// so "a b" gives "a%20b" and "50%" gives "50%25"; this keeps every field free of whitespace so
// Parse can split lines into words.
std::string Escape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (c <= 0x20 || c == '%' || c >= 0x7F) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out.empty() ? std::string("%") : out;  // a lone '%' stands for the empty text
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses Escape, accepting hex digits in either case; false on a '%' without two valid hex
// digits after it.
bool Unescape(const std::string& text, std::string* out) {
  out->clear();
  if (text == "%") return true;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      *out += text[i];
      continue;
    }
    // Needs text[i + 1] and text[i + 2]: for "a%2" (size 3, i = 1) there is only one digit, so it
    // fails.
    if (i + 2 >= text.size()) return false;
    const int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    *out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// "-" stands for no bytes, matching EncodeHex; otherwise pairs of hex digits, so "0a1B" gives
// {0x0a, 0x1b} and odd lengths fail.
bool DecodeHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  if (text == "-") return true;
  if (text.size() % 2 != 0) return false;
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out->push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

std::string EncodeHex(const std::vector<uint8_t>& data) {
  static const char hex[] = "0123456789abcdef";
  if (data.empty()) return "-";
  std::string out;
  for (uint8_t b : data) {
    out += hex[b >> 4];
    out += hex[b & 15];
  }
  return out;
}

// The first line must equal the header exactly, blank lines are skipped, a value line needs a key
// line before it, and any unknown word, stray extra word or bad escape fails the whole text.
bool Parse(const std::string& content, std::map<std::string, Key, NoCase>* keys) {
  std::istringstream in(content);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) return false;
  Key* current = nullptr;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "key") {
      std::string raw, path, extra;
      // Exactly one word after "key", and it must unescape; the path must then start with the root
      // name, compared without case.
      if (!(words >> raw) || (words >> extra) || !Unescape(raw, &path)) return false;
      if (strncasecmp(path.c_str(), kRootName, sizeof kRootName - 1) != 0) return false;
      // A repeated key line, in any case, reuses the same entry, so its values merge; the stored
      // spelling becomes the latest one.
      Key& k = (*keys)[path];
      k.path = path;
      current = &k;
    } else if (kind == "value") {
      std::string rawName, name, hex, extra;
      long long type = -1;
      // The type is read as long long so that negative or wider-than-32-bit numbers are rejected
      // instead of wrapped into a DWORD.
      if (current == nullptr || !(words >> rawName >> type >> hex) || (words >> extra)) return false;
      if (type < 0 || type > 0xFFFFFFFFLL || !Unescape(rawName, &name)) return false;
      Value v;
      v.type = static_cast<DWORD>(type);
      if (!DecodeHex(hex, &v.data)) return false;
      // A value name seen twice under one key keeps the last line's data.
      current->values[name] = std::move(v);
    } else {
      return false;
    }
  }
  return true;
}

// Keys come out in the map's case-insensitive order, and a key with no values still gets its key
// line, so empty keys survive a reload.
std::string Serialise(const std::map<std::string, Key, NoCase>& keys) {
  std::string out = std::string(kHeader) + "\n";
  for (const auto& [path, key] : keys) {
    out += "key " + Escape(key.path) + "\n";
    for (const auto& [name, value] : key.values)
      out += "value " + Escape(name) + " " + std::to_string(value.type) + " " + EncodeHex(value.data) + "\n";
  }
  return out;
}

// Creates each ancestor folder of the file with mode 0700, ignoring failures such as folders that
// exist; starting at index 1 skips the leading '/' of an absolute path.
void MakeParents(const std::string& file) {
  for (size_t i = 1; i < file.size(); ++i)
    if (file[i] == '/') ::mkdir(file.substr(0, i).c_str(), 0700);
}

// The whole file, or false with errno set.
bool ReadWhole(const std::string& path, std::string* content) {
  // Appends to *content, retries reads interrupted by signals, and reads until end of file in 16
  // KiB pieces.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may overwrite errno, so the read's error is kept and restored for the caller's
      // strerror.
      const int error = errno;
      ::close(fd);
      errno = error;
      return false;
    }
    content->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

// Sets a file that cannot be used aside as "<file>.bad" and says why; when it
// cannot be moved, this run never writes over it.
void SetAside(Store& s, const std::string& problem) {
  // Once the rename works the path is free again, so the next save creates a fresh file; when it
  // fails, keepOff makes every save fail without touching the file.
  const std::string bad = s.file + ".bad";
  if (std::rename(s.file.c_str(), bad.c_str()) == 0) {
    std::fprintf(stderr, "platform: the settings file %s %s (kept as %s); starting with default settings\n",
                 s.file.c_str(), problem.c_str(), bad.c_str());
  } else {
    s.keepOff = true;
    std::fprintf(stderr,
                 "platform: the settings file %s %s and cannot be kept aside (%s); starting with default "
                 "settings, which are not saved\n",
                 s.file.c_str(), problem.c_str(), std::strerror(errno));
  }
}

// Loads the file into the store (caller holds the lock).
void LoadLocked(Store& s) {
  // The flags are reset too, so switching files does not carry a previous file's failure state
  // over.
  s.keys.clear();
  s.unsaved = false;
  s.warned = false;
  s.keepOff = false;
  if (s.file.empty()) return;
  RemoveStaleTemporaries(s.file);
  struct stat st;
  // A missing file is a first run: the store stays empty and the first save creates the file.
  if (::stat(s.file.c_str(), &st) != 0 && errno == ENOENT) return;  // first run
  if (!S_ISREG(st.st_mode)) {
    // Not a file (a folder, say): nothing to set aside, and no save can replace it.
    std::fprintf(stderr, "platform: cannot read the settings file %s (not a file); starting with default settings\n",
                 s.file.c_str());
    return;
  }
  std::string content;
  if (!ReadWhole(s.file, &content)) {
    SetAside(s, std::string("cannot be read (") + std::strerror(errno) + ")");
    return;
  }
  std::map<std::string, Key, NoCase> keys;
  if (!Parse(content, &keys)) {
    SetAside(s, "is corrupt");
    return;
  }
  // The store is replaced only after the whole text parsed, so a file that fails partway never
  // leaves some of its keys loaded.
  s.keys = std::move(keys);
}

// Writes the store to its file atomically (caller holds the lock). A failure
// is reported once, with the system's reason, until a write works again.
bool SaveLocked(Store& s) {
  // A memory store always succeeds. unsaved is set before trying, so every failure path, keepOff
  // included, leaves it true; RegSetValueExA relies on that to rewrite even an unchanged value.
  if (s.file.empty()) return true;
  s.unsaved = true;
  if (s.keepOff) return false;
  MakeParents(s.file);
  std::string why;
  const bool written = WriteFileAtomically(s.file, Serialise(s.keys), &why);
  if (!written) {
    if (!s.warned)
      std::fprintf(stderr, "platform: cannot write the settings file %s: %s\n", s.file.c_str(), why.c_str());
    s.warned = true;
    return false;
  }
  s.unsaved = false;
  s.warned = false;
  return true;
}

// The first call picks the backing: a non-empty KITE_REGISTRY_FILE, else memory when headless,
// else the default file, and loads it; later calls return the store untouched. It takes no lock
// itself, so callers hold the mutex. UseMemoryRegistry, UseRegistryFile and LoadRegistryText set
// chosen so this choice never overrides them.
Store& Ready() {
  Store& s = St();
  if (!s.chosen) {
    s.chosen = true;
    const char* file = std::getenv("KITE_REGISTRY_FILE");
    if (file != nullptr && *file != '\0')
      s.file = file;
    else if (IsHeadless())
      s.file.clear();
    else
      s.file = DefaultRegistryFile();
    LoadLocked(s);
  }
  return s;
}

// The full path of a key handle plus a sub-key, or "" for an invalid handle.
bool ResolveKey(Store& s, HKEY key, LPCSTR subKey, std::string* path) {
  std::string base;
  if (key == HKEY_CURRENT_USER) {
    base = kRootName;
  } else {
    Handle* h = reinterpret_cast<Handle*>(key);
    if (s.handles.count(h) == 0) return false;
    base = h->path;
  }
  std::string sub = subKey != nullptr ? subKey : "";
  std::string clean;
  // '\' separates key names; empty names (doubled or outer separators) are dropped.
  size_t pos = 0;
  // Using <= makes the segment after the last separator, or an empty sub-key, go through the loop
  // once.
  while (pos <= sub.size()) {
    size_t next = sub.find('\\', pos);
    if (next == std::string::npos) next = sub.size();
    const std::string part = sub.substr(pos, next - pos);
    if (!part.empty()) clean += "\\" + part;
    pos = next + 1;
  }
  *path = base + clean;
  return true;
}

// The root always exists even though it is only stored in the map once a value is set on it.
bool KeyExists(Store& s, const std::string& path) {
  return strcasecmp(path.c_str(), kRootName) == 0 || s.keys.count(path) != 0;
}

// Every open makes a new Handle, even for a path that is already open, and each must be closed
// with RegCloseKey.
HKEY NewHandle(Store& s, const std::string& path, REGSAM access) {
  auto* h = new Handle{path, access};
  s.handles.insert(h);
  return reinterpret_cast<HKEY>(h);
}

// The root has full access; an unlisted handle yields access 0 and an empty path, which KeyPathFor
// turns into ERROR_INVALID_HANDLE.
Handle* HandleOf(Store& s, HKEY key, REGSAM* access, std::string* path) {
  if (key == HKEY_CURRENT_USER) {
    *access = KEY_ALL_ACCESS;
    *path = kRootName;
    return nullptr;
  }
  Handle* h = reinterpret_cast<Handle*>(key);
  if (s.handles.count(h) == 0) {
    *access = 0;
    path->clear();
    return nullptr;
  }
  *access = h->access;
  *path = h->path;
  return h;
}

// The key path of an open handle that allows the access asked for.
LSTATUS KeyPathFor(Store& s, HKEY key, REGSAM needed, std::string* path) {
  REGSAM access;
  HandleOf(s, key, &access, path);
  if (path->empty()) return ERROR_INVALID_HANDLE;
  if ((access & needed) == 0) return ERROR_ACCESS_DENIED;
  return ERROR_SUCCESS;
}

}  // namespace

// Marks the backing as chosen so a later Ready does not load a file; open handles stay listed and
// keep their paths.
void UseMemoryRegistry() {
  Store& s = St();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.chosen = true;
  s.file.clear();
  s.keys.clear();
  s.unsaved = false;
}

// An empty path gives a memory-only store, since LoadLocked stops at an empty file name.
void UseRegistryFile(const std::string& path) {
  Store& s = St();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.chosen = true;
  s.file = path;
  LoadLocked(s);
}

// Ready runs first so that, when nothing was chosen yet, the text reflects the loaded file.
std::string RegistryText() {
  Store& s = St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  return Serialise(s.keys);
}

// Also switches to memory, so later changes made through the Reg* calls never touch a file.
bool LoadRegistryText(const std::string& text) {
  Store& s = St();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.chosen = true;
  s.file.clear();
  s.keys.clear();
  s.unsaved = false;
  std::map<std::string, Key, NoCase> keys;
  if (!Parse(text, &keys)) return false;
  s.keys = std::move(keys);
  return true;
}

std::string DefaultRegistryFile() { return GetConfigHome() + "/tamberlow/registry.txt"; }

std::string CurrentRegistryFile() {
  Store& s = St();
  std::lock_guard<std::mutex> lock(s.mutex);
  return Ready().file;
}

}  // namespace platform

using platform::Ready;

// Opens only keys that exist; the requested access is stored on the handle and checked by the
// value calls.
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM access, HKEY* result) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  std::string path;
  if (!platform::ResolveKey(s, key, subKey, &path)) return ERROR_INVALID_HANDLE;
  if (!platform::KeyExists(s, path)) return ERROR_FILE_NOT_FOUND;
  *result = platform::NewHandle(s, path, access);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access, LPSECURITY_ATTRIBUTES,
                        HKEY* result, LPDWORD disposition) {
  if (result == nullptr) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  std::string path;
  if (!platform::ResolveKey(s, key, subKey, &path)) return ERROR_INVALID_HANDLE;
  const bool existed = platform::KeyExists(s, path);
  if (!existed) {
    // Every key on the way is created too.
    size_t pos = std::strlen(platform::kRootName);
    while (pos != std::string::npos) {
      pos = path.find('\\', pos + 1);
      const std::string prefix = path.substr(0, pos);
      if (!platform::KeyExists(s, prefix)) s.keys[prefix].path = prefix;
    }
    platform::SaveLocked(s);  // on failure the keys stay in memory for the next write
  }
  // The disposition reports whether the full path existed, not whether any of its parent keys were
  // created here.
  if (disposition != nullptr) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  *result = platform::NewHandle(s, path, access);
  return ERROR_SUCCESS;
}

// A null value name selects the unnamed value, stored under the empty name.
LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  std::string path;
  if (const LSTATUS r = platform::KeyPathFor(s, key, KEY_SET_VALUE, &path); r != ERROR_SUCCESS) return r;
  if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
  if (!platform::KeyExists(s, path)) return ERROR_FILE_NOT_FOUND;  // deleted meanwhile
  // The root passes KeyExists without being in the map, so its first value creates the entry here
  // and the next line gives it its path.
  platform::Key& k = s.keys[path];
  if (k.path.empty()) k.path = path;
  const std::string name = valueName != nullptr ? valueName : "";
  auto old = k.values.find(name);
  // The settings are written back whole at every exit: a value that stays as
  // it is leaves the file alone.
  if (old != k.values.end() && !s.unsaved && old->second.type == type && old->second.data.size() == size &&
      (size == 0 || std::memcmp(old->second.data.data(), data, size) == 0))
    return ERROR_SUCCESS;
  // Reached for a new or changed value, or for any write while the last save failed, so the call
  // also retries that save.
  platform::Value& v = k.values[name];
  v.type = type;
  v.data.assign(data, data + size);
  // The call returns success whatever the save does; the value stays in memory and unsaved makes
  // the next write try again.
  platform::SaveLocked(s);
  return ERROR_SUCCESS;
}

// The usual size protocol: with no buffer the needed size is reported; with a buffer that is too
// small, say *size 2 for a 4-byte value, *size becomes 4 and ERROR_MORE_DATA is returned; *type is
// filled in either case.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size) {
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  std::string path;
  if (const LSTATUS r = platform::KeyPathFor(s, key, KEY_QUERY_VALUE, &path); r != ERROR_SUCCESS) return r;
  if (data != nullptr && size == nullptr) return ERROR_INVALID_PARAMETER;
  auto k = s.keys.find(path);
  if (k == s.keys.end()) return ERROR_FILE_NOT_FOUND;
  auto v = k->second.values.find(valueName != nullptr ? valueName : "");
  if (v == k->second.values.end()) return ERROR_FILE_NOT_FOUND;
  const DWORD needed = static_cast<DWORD>(v->second.data.size());
  if (type != nullptr) *type = v->second.type;
  if (data == nullptr) {
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
  }
  if (*size < needed) {
    *size = needed;
    return ERROR_MORE_DATA;
  }
  if (needed != 0) std::memcpy(data, v->second.data.data(), needed);
  *size = needed;
  return ERROR_SUCCESS;
}

// Needs KEY_SET_VALUE; a missing key or value gives ERROR_FILE_NOT_FOUND and leaves the file
// alone.
LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName) {
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  std::string path;
  if (const LSTATUS r = platform::KeyPathFor(s, key, KEY_SET_VALUE, &path); r != ERROR_SUCCESS) return r;
  auto k = s.keys.find(path);
  if (k == s.keys.end() || k->second.values.erase(valueName != nullptr ? valueName : "") == 0)
    return ERROR_FILE_NOT_FOUND;
  platform::SaveLocked(s);
  return ERROR_SUCCESS;
}

// Deletes only a leaf: the trailing backslash in the prefix keeps "...\App" from matching a
// sibling such as "...\Apple". Open handles to the deleted key stay listed and then get
// ERROR_FILE_NOT_FOUND.
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) {
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  Ready();
  std::string path;
  if (subKey == nullptr || *subKey == '\0') return ERROR_INVALID_PARAMETER;
  if (!platform::ResolveKey(s, key, subKey, &path)) return ERROR_INVALID_HANDLE;
  auto k = s.keys.find(path);
  if (k == s.keys.end()) return ERROR_FILE_NOT_FOUND;
  const std::string prefix = path + "\\";
  for (const auto& [p, other] : s.keys)
    if (strncasecmp(p.c_str(), prefix.c_str(), prefix.size()) == 0) return ERROR_ACCESS_DENIED;  // has sub-keys
  s.keys.erase(k);
  platform::SaveLocked(s);
  return ERROR_SUCCESS;
}

// Closing the root is a no-op; no Ready is needed, since only handles in the set can be closed.
LSTATUS RegCloseKey(HKEY key) {
  if (key == HKEY_CURRENT_USER) return ERROR_SUCCESS;
  auto& s = platform::St();
  std::lock_guard<std::mutex> lock(s.mutex);
  auto* h = reinterpret_cast<platform::Handle*>(key);
  if (s.handles.erase(h) == 0) return ERROR_INVALID_HANDLE;
  delete h;
  return ERROR_SUCCESS;
}
