/*
 * Serves reads and directory searches from mounted pak archives, falling back to disk. MountPak
 * checks an archive's header, reads its scrambled directory and records each entry's absolute
 * offset and size in m_entries under an upper-cased name. Open finds a read-mode name under
 * NormalizePakPath and copies the whole entry into a descrambled buffer, which Seek, Read, GetChar
 * and the rest walk with a position; other handles wrap a FILE. FindFirst and FindNext report
 * archive matches before a disk search. The PakFile* wrappers use the instance published in a
 * per-process shared slot, and PakReadScope lets one thread's small entry reads share a block.
 */
#include "resources/PakInterface.h"

#include "util/Common.h"
#include "platform/Paths.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kite {

namespace {

// The interface is published in a small block of shared memory named after
// the process ("gPakInterfaceP_<pid>"), so that any module of the process
// finds the one instance by the name rather than through a shared variable.
// Null when the block cannot be had: the wrappers then use the C runtime.
PakInterfaceBase** SharedSlot() {
    // Built once, on first use; a failed mapping or view leaves the slot null for the whole run,
    // so every wrapper then takes its C-runtime path.
    static PakInterfaceBase** slot = [] {
        char name[256];
        std::snprintf(name, sizeof(name), "gPakInterfaceP_%d", static_cast<int>(GetCurrentProcessId()));
        HANDLE mapping =
            CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(PakInterfaceBase*), name);
        if (mapping == nullptr) return static_cast<PakInterfaceBase**>(nullptr);
        void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PakInterfaceBase*));
        return static_cast<PakInterfaceBase**>(view);
    }();
    return slot;
}

// Only plain read modes, in any case, may be served from an archive; "r+", "wb" and everything
// else always open on disk.
bool IsArchiveMode(const std::string& mode) {
    return strcasecmp(mode.c_str(), "r") == 0 || strcasecmp(mode.c_str(), "rb") == 0 ||
           strcasecmp(mode.c_str(), "rt") == 0;
}

} // namespace

std::string ResolveDiskPath(const std::string& name) { return platform::FindFileNoCase(name); }

// A null data gets a local buffer, since the find call needs one to write the first match into.
HANDLE DiskFindFirst(const std::string& pattern, WIN32_FIND_DATAA* data) {
    WIN32_FIND_DATAA scratch{};
    return ::FindFirstFileA(pattern.c_str(), data != nullptr ? data : &scratch);
}

bool DiskFindNext(HANDLE handle, WIN32_FIND_DATAA* data) {
    // Null and INVALID_HANDLE_VALUE both mean no search, so they fail without a system call.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    WIN32_FIND_DATAA scratch{};
    return ::FindNextFileA(handle, data != nullptr ? data : &scratch) != FALSE;
}

bool DiskFindClose(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    return ::FindClose(handle) != FALSE;
}

// ------------------------------------------------------------------ shared slot

PakInterfaceBase* GetSharedPakInterface() {
    PakInterfaceBase** slot = SharedSlot();
    // The acquire load pairs with the release store below, so a caller that sees the pointer also
    // sees what was written before it was stored.
    return slot != nullptr ? std::atomic_ref<PakInterfaceBase*>(*slot).load(std::memory_order_acquire) : nullptr;
}

void SetSharedPakInterface(PakInterfaceBase* pak) {
    if (PakInterfaceBase** slot = SharedSlot()) std::atomic_ref<PakInterfaceBase*>(*slot).store(pak, std::memory_order_release);
}

// Created during static initialisation and never deleted here; its constructor claims the shared
// slot if no instance holds it yet.
PakInterface* gPakInterface = new PakInterface;

// ------------------------------------------------------------------ PakInterface

struct PakInterface::FindRecord {
    HANDLE findHandle = INVALID_HANDLE_VALUE; // disk search, once archive matches are used up
    // Key of the last archive match; FindInPak resumes just after it.
    std::string lastName;
    bool pakStarted = false; // an archive entry was reported (its key may be empty)
    std::string pattern;  // normalised, for the archive entries
    std::string original; // as given, for the disk
    // Set once the disk search has been tried; from then on archive entries are no longer looked
    // at.
    bool diskStarted = false;
};

PakInterface::PakInterface() {
    // Only the first instance of the process is published.
    if (PakInterfaceBase** slot = SharedSlot()) {
        PakInterfaceBase* none = nullptr;
        std::atomic_ref<PakInterfaceBase*>(*slot).compare_exchange_strong(none, this);
    }
}

PakInterface::~PakInterface() {
    if (PakInterfaceBase** slot = SharedSlot()) {
        PakInterfaceBase* self = this;
        // Clears the slot only while it still holds this instance, leaving another published
        // instance alone.
        std::atomic_ref<PakInterfaceBase*>(*slot).compare_exchange_strong(self, nullptr);
    }
}

// Builds the lookup key. An absolute path under the current directory loses that prefix (compared
// ignoring case), runs of '/' or '\' become one backslash, letters are upper-cased, and each ".."
// after a separator drops the component before it. For "a/b/../c" the output "A\B\" is cut back to
// "A\", then "c" follows, giving "A\C".
std::string NormalizePakPath(const std::string& source) {
    std::string src(source);
    if (!src.empty() && src[0] == '/') {
        char cwd[4096];
        // If getcwd fails the path is kept whole.
        if (::getcwd(cwd, sizeof(cwd)) != nullptr) {
            std::string prefix(cwd);
            if (prefix.empty() || prefix.back() != '/') prefix += '/';
            if (src.size() >= prefix.size() && strncasecmp(src.c_str(), prefix.c_str(), prefix.size()) == 0)
                src.erase(0, prefix.size());
        }
    }
    std::string out;
    out.reserve(src.size());
    bool afterSeparator = false;
    for (size_t i = 0; i < src.size(); ++i) {
        const char c = src[i];
        if (c == '/' || c == '\\') {
            if (!afterSeparator) out.push_back('\\');
            afterSeparator = true;
        } else if (c == '.' && afterSeparator && i + 1 < src.size() && src[i + 1] == '.') {
            // Step back over the separator just written, then to just after the
            // previous one, never removing the first output character.
            size_t len = out.size();
            if (len > 1) --len;
            while (len > 1 && out[len - 1] != '\\') --len;
            out.resize(len);
            // Skips the second dot; afterSeparator stays set, so a separator right after ".." adds
            // no second backslash.
            ++i;
        } else {
            out.push_back(static_cast<char>(toupper(static_cast<unsigned char>(c))));
            afterSeparator = false;
        }
    }
    return out;
}

// A negative fd means no descriptor is held.
PakArchive::~PakArchive() {
    if (fd >= 0) ::close(fd);
}

namespace {

// Reads the archive's descrambled bytes in order from its start, a block at a
// time (the directory is read through it).
class DirectoryReader {
public:
    explicit DirectoryReader(int fd) : m_fd(fd) {}

    // Fills n bytes; returns how many the archive still had.
    size_t Read(void* out, size_t n) {
        auto* dst = static_cast<uint8_t*>(out);
        size_t done = 0;
        while (done < n) {
            // Refills when the block is used up; a failed refill ends the read short.
            if (m_pos == m_end && !Fill()) break;
            const size_t take = std::min(n - done, m_end - m_pos);
            // Each byte is descrambled on the way out, so callers see plain directory bytes.
            for (size_t i = 0; i < take; ++i) dst[done + i] = m_block[m_pos + i] ^ kPakScrambleByte;
            m_pos += take;
            done += take;
        }
        return done;
    }
    // Offset of the next unread byte; after the end-flag byte this is where entry data begins.
    int64_t Tell() const { return m_blockStart + static_cast<int64_t>(m_pos); }

private:
    bool Fill() {
        // The next block starts where the previous one ended, m_end being how many bytes it held.
        m_blockStart += static_cast<int64_t>(m_end);
        m_pos = m_end = 0;
        for (;;) {
            const ssize_t n = ::pread(m_fd, m_block, sizeof(m_block), static_cast<off_t>(m_blockStart));
            // Interrupted reads are retried; end of file or an error means no more data.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            m_end = static_cast<size_t>(n);
            return true;
        }
    }

    int m_fd;
    uint8_t m_block[16384];
    int64_t m_blockStart = 0;
    size_t m_pos = 0, m_end = 0;
};

// Reads up to size bytes at offset; returns how many were there.
size_t ReadAt(int fd, uint8_t* out, size_t size, int64_t offset) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + static_cast<int64_t>(got)));
        // Interrupted reads are retried instead of ending the read short.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // cut short meanwhile: the bytes read are the file
        got += static_cast<size_t>(n);
    }
    return got;
}

// The block a read scope reads ahead, one per thread.
struct ReadAhead {
    // Entries larger than half a block bypass it.
    static constexpr size_t kBlock = 64 * 1024;
    // Number of open PakReadScope objects on this thread; zero means no read-ahead.
    int depth = 0;
    const PakArchive* archive = nullptr;
    int64_t start = 0;
    size_t length = 0;
    std::vector<uint8_t> bytes;
};
thread_local ReadAhead tReadAhead;

// ReadAt for an entry of the archive, through the thread's block when a scope
// is open and the entry is small enough to share a block with others.
size_t ReadEntry(const PakArchive& archive, uint8_t* out, size_t size, int64_t offset) {
    ReadAhead& r = tReadAhead;
    // With no open scope, or for a large entry, the read goes straight to the file.
    if (r.depth == 0 || size > ReadAhead::kBlock / 2) return ReadAt(archive.fd, out, size, offset);
    // A hit needs the same archive and the whole request inside the cached range.
    const bool inBlock = r.archive == &archive && offset >= r.start &&
                         offset + static_cast<int64_t>(size) <= r.start + static_cast<int64_t>(r.length);
    if (!inBlock) {
        r.bytes.resize(ReadAhead::kBlock);
        r.archive = &archive;
        // The block is refilled from the requested offset, so entries stored one after another
        // fall into it: with 10 KB entries at 1000 and 11000, the first read caches 1000 to 66536
        // and the second is a hit.
        r.start = offset;
        r.length = ReadAt(archive.fd, r.bytes.data(), ReadAhead::kBlock, offset);
    }
    const size_t skip = static_cast<size_t>(offset - r.start);
    // A block cut short by the end of the file yields fewer bytes; the cached bytes are still
    // scrambled, and the caller descrambles them.
    const size_t got = std::min(size, r.length - std::min(r.length, skip));
    if (got > 0) std::memcpy(out, r.bytes.data() + skip, got);
    return got;
}

} // namespace

PakReadScope::PakReadScope() { ++tReadAhead.depth; }

PakReadScope::~PakReadScope() {
    ReadAhead& r = tReadAhead;
    // Only the outermost scope drops the block; swapping with an empty vector also frees its
    // memory.
    if (--r.depth > 0) return;
    r.archive = nullptr;
    r.length = 0;
    std::vector<uint8_t>().swap(r.bytes);
}

bool PakInterface::MountPak(const std::string& path) {
    const std::string diskPath = ResolveDiskPath(path);
    const int fd = ::open(diskPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Offsets and sizes are kept as int32_t, so empty files, non-regular files and files over
    // INT32_MAX bytes are refused.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > INT32_MAX) {
        ::close(fd);
        return false;
    }
    const int64_t size = st.st_size;

    DirectoryReader dir(fd);
    uint32_t magic = 0;
    uint32_t version = 0;
    if (dir.Read(&magic, 4) != 4 || magic != kPakMagic || dir.Read(&version, 4) != 4 || version != kPakVersion) {
        ::close(fd);
        return false;
    }
    m_archives.emplace_back(path, fd, size);
    PakArchive* archive = &m_archives.back();

    // The archive itself is an entry too. A record naming the archive
    // replaces it below, which the directory reader does not notice.
    const std::string ownKey = NormalizePakPath(path);
    // operator[] creates the key or takes over an entry of that name from an earlier mount.
    PakEntry& own = m_entries[ownKey];
    own.archive = archive;
    own.name = path;
    own.start = 0;
    own.size = static_cast<int32_t>(size);
    own.time = FILETIME{};

    std::vector<PakEntry*> added;
    int64_t running = 0;
    uint8_t flags = 0;
    // Each record holds a flags byte, the name length, the name, an int32 size and two FILETIME
    // halves; a byte with the end flag, or the end of the file, stops the loop.
    while (dir.Read(&flags, 1) == 1 && (flags & kPakEndFlag) == 0) {
        uint8_t length = 0;
        dir.Read(&length, 1);
        char name[256] = {};
        // A name cut short by the end of the file keeps the bytes read; a missing size counts as
        // 0.
        const size_t got = dir.Read(name, length);
        name[got] = 0;
        int32_t fileSize = 0;
        if (dir.Read(&fileSize, 4) != 4) fileSize = 0;
        FILETIME time{};
        dir.Read(&time.dwLowDateTime, 4);
        dir.Read(&time.dwHighDateTime, 4);
        const std::string entryName(name);
        // Keyed by the upper-cased stored name; a later record or later mount with the same key
        // replaces the earlier one.
        PakEntry& e = m_entries[StringToUpperCopy(entryName)];
        e.archive = archive;
        e.name = entryName;
        e.time = time;
        e.size = fileSize;
        // Relative offset for now (the running sum is 64-bit so that hostile
        // sizes cannot wrap).
        e.start = static_cast<int32_t>(std::clamp<int64_t>(running, INT32_MIN, INT32_MAX));
        added.push_back(&e);
        // Every record's size counts toward later offsets, even one whose entry a later record
        // replaces.
        running += fileSize;
    }
    // Data starts just after the end-flag byte, or at the file's end if the directory ran out.
    const int64_t dataStart = std::min(dir.Tell(), size);
    // A name stored twice keeps its later record: adjust each entry once.
    std::sort(added.begin(), added.end());
    added.erase(std::unique(added.begin(), added.end()), added.end());
    // Turn relative offsets into archive offsets. Entries whose bytes would
    // lie outside the archive are cut to what the archive holds.
    for (PakEntry* e : added) {
        if (e->archive != archive) continue;
        // With the directory ending at 40 and sizes 10 and 20, the starts become 40 and 50; in a
        // 65-byte file the second length is cut to 15.
        int64_t start = dataStart + e->start;
        int64_t len = e->size;
        // A start outside the file becomes the file's end, leaving an empty entry.
        if (start < 0 || start > size) start = size;
        if (len < 0) len = 0;
        if (start + len > size) len = size - start;
        e->start = static_cast<int32_t>(start);
        e->size = static_cast<int32_t>(len);
    }
    return true;
}

PakFileHandle* PakInterface::Open(const std::string& name, const std::string& mode) {
    if (IsArchiveMode(mode)) {
        // A miss, even in a read mode, falls through to the disk.
        auto it = m_entries.find(NormalizePakPath(name));
        if (it != m_entries.end()) {
            PakEntry& e = it->second;
            auto* handle = new PakFileHandle();
            handle->entry = &e;
            // A size of zero or less gives a handle with no buffer, whose reads return nothing.
            if (e.size > 0) {
                // The entry is read whole on open; nothrow makes an allocation failure return
                // nullptr instead of throwing.
                handle->bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(e.size)]);
                if (handle->bytes == nullptr) {
                    delete handle;
                    return nullptr;
                }
                const size_t got = ReadEntry(*e.archive, handle->bytes.get(), static_cast<size_t>(e.size), e.start);
                uint8_t* p = handle->bytes.get();
                for (size_t i = 0; i < got; ++i) p[i] ^= kPakScrambleByte;
                // size is what was actually read, which can be less than the directory said.
                handle->size = static_cast<int32_t>(got);
            }
            return handle;
        }
    }
    FILE* f = platform::OpenFile(name, mode.c_str());
    if (f == nullptr) return nullptr;
    auto* handle = new PakFileHandle();
    handle->file = f;
    return handle;
}

int PakInterface::Close(PakFileHandle* handle) {
    if (handle == nullptr) return -1;
    // Archive handles own only their buffer; disk handles also close their FILE. A null handle
    // gives -1.
    if (handle->entry == nullptr && handle->file != nullptr) fclose(handle->file);
    delete handle;
    return 0;
}

int PakInterface::Seek(PakFileHandle* handle, int32_t offset, int32_t origin) {
    if (handle->entry == nullptr) return fseek(handle->file, offset, origin);
    const int64_t size = handle->size;
    int64_t p = handle->position;
    if (origin == SEEK_SET)
        p = offset;
    else if (origin == SEEK_CUR)
        p += offset;
    else if (origin == SEEK_END)
        p = size + offset;
    // Clamped into [0, size], and it always succeeds: with size 100, SEEK_END -10 gives 90, then
    // SEEK_CUR +50 gives 100. Any other origin keeps the position.
    handle->position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, size));
    return 0;
}

int32_t PakInterface::Tell(PakFileHandle* handle) {
    if (handle->entry == nullptr) return static_cast<int32_t>(ftell(handle->file));
    return handle->position;
}

int32_t PakInterface::Read(void* buffer, int32_t size, int32_t count, PakFileHandle* handle) {
    if (handle->entry == nullptr) {
        if (size <= 0 || count <= 0) return 0;
        return static_cast<int32_t>(fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), handle->file));
    }
    if (size <= 0 || count <= 0) return 0;
    int64_t n = static_cast<int64_t>(size) * count;
    const int64_t left = static_cast<int64_t>(handle->size) - handle->position;
    // A short tail is still copied: size 4 and count 10 with 6 bytes left copies 6, advances by 6
    // and returns 1 whole item.
    if (n >= left) n = left;
    if (n <= 0) return 0;
    std::memcpy(buffer, handle->bytes.get() + handle->position, static_cast<size_t>(n));
    handle->position += static_cast<int32_t>(n);
    return static_cast<int32_t>(n / size);
}

int PakInterface::GetChar(PakFileHandle* handle) {
    if (handle->entry == nullptr) return fgetc(handle->file);
    for (;;) {
        // Carriage returns are skipped, so "\r\n" reads as "\n"; -1 marks the end.
        if (handle->position >= handle->size) return -1;
        const int c = handle->bytes[handle->position];
        ++handle->position;
        if (c != '\r') return c;
    }
}

int PakInterface::UngetChar(int c, PakFileHandle* handle) {
    if (handle->entry == nullptr) return ungetc(c, handle->file);
    // Steps back one byte and ignores c, so the next read returns the buffer's byte again; at
    // position 0 nothing changes.
    if (handle->position > 0) --handle->position;
    return c;
}

// Works like fgets with carriage returns dropped: it stops after '\n' or once length - 1
// characters are stored, and returns null only when the entry ends before any byte.
char* PakInterface::ReadLine(char* buffer, int32_t length, PakFileHandle* handle) {
    if (handle->entry == nullptr) return fgets(buffer, length, handle->file);
    if (length <= 0) return nullptr;
    int32_t i = 0;
    while (i < length - 1) {
        if (handle->position >= handle->size) {
            if (i == 0) return nullptr;
            break;
        }
        const char c = static_cast<char>(handle->bytes[handle->position]);
        ++handle->position;
        if (c != '\r') buffer[i++] = c;
        if (c == '\n') break;
    }
    buffer[i] = 0;
    return buffer;
}

int PakInterface::IsEof(PakFileHandle* handle) {
    if (handle->entry == nullptr) return feof(handle->file);
    // Reports the end as soon as the position reaches the size, without the failed read feof
    // needs.
    return handle->position >= handle->size ? 1 : 0;
}

// Matches keys against a pattern with one '*': the part before it must be a prefix and the part
// after it a suffix, except that an empty suffix or ".*" accepts any ending. A pattern without '*'
// never matches an archive entry. "DATA\*.PNG" matches "DATA\IMG\A.PNG", subfolders included.
bool PakInterface::FindInPak(FindRecord* record, PakFindData* data) {
    auto it = m_entries.begin();
    // Resumes after the last reported key in m_entries' iteration order; if that key is gone the
    // search ends.
    if (record->pakStarted) {
        it = m_entries.find(record->lastName);
        if (it == m_entries.end()) return false;
        ++it;
    }
    const size_t star = record->pattern.find('*');
    if (star == std::string::npos) return false;
    const std::string prefix = record->pattern.substr(0, star);
    const std::string suffix = record->pattern.substr(star + 1);
    for (; it != m_entries.end(); ++it) {
        const std::string& key = it->first;
        if (key.compare(0, prefix.size(), prefix) != 0 || key.size() < prefix.size()) continue;
        if (!suffix.empty() && suffix != ".*") {
            if (key.size() < suffix.size() || key.compare(key.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
        }
        const PakEntry& e = it->second;
        const size_t m = std::min(suffix.size(), key.size());
        // Marked as a folder when a backslash lies within the key's last suffix-length characters;
        // an empty suffix never marks one.
        const bool isDir = key.find('\\', key.size() - m) != std::string::npos;
        data->dwFileAttributes = isDir ? FILE_ATTRIBUTE_DIRECTORY : 0;
        const size_t slash = e.name.rfind('\\');
        const std::string base = slash == std::string::npos ? e.name : e.name.substr(slash + 1);
        // Reports only the stored name's part after its last backslash, truncated to fit the
        // buffer.
        snprintf(data->cFileName, sizeof(data->cFileName), "%s", base.c_str());
        data->ftCreationTime = data->ftLastAccessTime = data->ftLastWriteTime = e.time;
        // Only the low half is set; entry sizes fit in 32 bits.
        data->nFileSizeLow = static_cast<DWORD>(e.size);
        record->lastName = key;
        record->pakStarted = true;
        return true;
    }
    return false;
}

HANDLE PakInterface::FindFirst(const std::string& pattern, PakFindData* data) {
    // The record itself becomes the HANDLE, so FindNext and FindClose must come from this
    // interface.
    auto record = std::make_unique<FindRecord>();
    record->pattern = NormalizePakPath(pattern);
    record->original = pattern;
    if (FindInPak(record.get(), data)) return record.release();
    // With no archive match the disk search starts here and gives this call's result; if it fails
    // the record is freed and INVALID_HANDLE_VALUE returned.
    record->findHandle = DiskFindFirst(pattern, data);
    record->diskStarted = true;
    if (record->findHandle == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    return record.release();
}

bool PakInterface::FindNext(HANDLE find, PakFindData* data) {
    if (find == nullptr || find == INVALID_HANDLE_VALUE) return false;
    auto* record = static_cast<FindRecord*>(find);
    // States are checked in order: disk search running, disk tried and finished, still in the
    // archive.
    if (record->findHandle != INVALID_HANDLE_VALUE) return DiskFindNext(record->findHandle, data);
    if (record->diskStarted) return false;
    if (FindInPak(record, data)) return true;
    // Archive matches used up: the disk's first match is this call's result.
    record->diskStarted = true;
    record->findHandle = DiskFindFirst(record->original, data);
    return record->findHandle != INVALID_HANDLE_VALUE;
}

bool PakInterface::FindClose(HANDLE find) {
    // Null and INVALID_HANDLE_VALUE are accepted as already closed.
    if (find == nullptr || find == INVALID_HANDLE_VALUE) return true;
    auto* record = static_cast<FindRecord*>(find);
    if (record->findHandle != INVALID_HANDLE_VALUE) DiskFindClose(record->findHandle);
    delete record;
    return true;
}

// ------------------------------------------------------------------ wrappers

PakFileHandle* PakFileOpen(const std::string& name, const std::string& mode) {
    // Each wrapper goes to the published interface when there is one, and otherwise acts as the
    // C-runtime call on the handle's FILE.
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->Open(name, mode);
    FILE* f = platform::OpenFile(name, mode.c_str());
    if (f == nullptr) return nullptr;
    auto* handle = new PakFileHandle();
    handle->file = f;
    return handle;
}

int PakFileClose(PakFileHandle* handle) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->Close(handle);
    if (handle == nullptr) return -1;
    const int r = handle->file != nullptr ? fclose(handle->file) : 0;
    delete handle;
    return r;
}

int PakFileSeek(PakFileHandle* handle, int32_t offset, int32_t origin) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->Seek(handle, offset, origin);
    return fseek(handle->file, offset, origin);
}

int32_t PakFileTell(PakFileHandle* handle) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->Tell(handle);
    return static_cast<int32_t>(ftell(handle->file));
}

int32_t PakFileRead(void* buffer, int32_t size, int32_t count, PakFileHandle* handle) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->Read(buffer, size, count, handle);
    if (size <= 0 || count <= 0) return 0;
    return static_cast<int32_t>(fread(buffer, static_cast<size_t>(size), static_cast<size_t>(count), handle->file));
}

int PakFileGetc(PakFileHandle* handle) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->GetChar(handle);
    return fgetc(handle->file);
}

int PakFileUngetc(int c, PakFileHandle* handle) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->UngetChar(c, handle);
    return ungetc(c, handle->file);
}

int PakFileEof(PakFileHandle* handle) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->IsEof(handle);
    return feof(handle->file);
}

HANDLE PakFindFirstFile(const std::string& pattern, PakFindData* data) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FindFirst(pattern, data);
    return DiskFindFirst(pattern, data);
}

bool PakFindNextFile(HANDLE find, PakFindData* data) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FindNext(find, data);
    return DiskFindNext(find, data);
}

bool PakFindClose(HANDLE find) {
    if (PakInterfaceBase* pak = GetSharedPakInterface()) return pak->FindClose(find);
    return DiskFindClose(find);
}

int32_t PakFileWrite(const void* buffer, int32_t size, int32_t count, PakFileHandle* handle) {
    // Always writes through the handle's FILE, with or without an interface; a handle without one
    // writes nothing.
    if (handle == nullptr || handle->file == nullptr || size <= 0 || count <= 0) return 0;
    return static_cast<int32_t>(fwrite(buffer, static_cast<size_t>(size), static_cast<size_t>(count), handle->file));
}

// Writes the four bytes of item in memory order.
void PakFileWrite(PakFileHandle* handle, int32_t item) { PakFileWrite(&item, 4, 1, handle); }

// The size comes from seeking to the end; out is trimmed to the bytes actually read, and an empty
// file still returns true.
bool PakReadWholeFile(const std::string& name, const std::string& mode, std::string& out) {
    out.clear();
    PakFileHandle* h = PakFileOpen(name, mode);
    if (h == nullptr) return false;
    PakFileSeek(h, 0, SEEK_END);
    const int32_t size = PakFileTell(h);
    PakFileSeek(h, 0, SEEK_SET);
    if (size > 0) {
        out.resize(static_cast<size_t>(size));
        const int32_t got = PakFileRead(out.data(), 1, size, h);
        out.resize(static_cast<size_t>(got > 0 ? got : 0));
    }
    PakFileClose(h);
    return true;
}

} // namespace Kite
