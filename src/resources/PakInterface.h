// The file layer: every data file is read through it, from a mounted pak
// archive or from the disk. PakInterfaceBase is the interface, PakInterface
// the one implementation, and the PakFile* functions are the wrappers every
// reader calls instead of the C library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "platform/Win32.h"

namespace Kite {

// Scrambling byte of every archive: stored byte = plain byte ^ kPakScrambleByte.
inline constexpr uint8_t kPakScrambleByte = 0xF7;
// Archive magic "Ostr" read as a little-endian 32-bit value.
inline constexpr uint32_t kPakMagic = 0x4F737472u;
inline constexpr uint32_t kPakVersion = 0;
// Directory flags bit that marks the end of the directory.
inline constexpr uint8_t kPakEndFlag = 0x40;

// Search handles are Win32 HANDLEs (INVALID_HANDLE_VALUE when nothing
// matched) and fill a WIN32_FIND_DATAA, as the callers expect.
using PakFileTime = FILETIME;
using PakFindData = WIN32_FIND_DATAA;

// One mounted archive. Its directory is read at mount; the archive stays open
// for the life of the interface and each file's bytes are read when the file
// is opened (an archive replaced by a new file meanwhile is still read from the
// one mounted; one cut short in place yields what is left of it).
struct PakArchive {
    PakArchive(std::string path, int fd, int64_t size) : path(std::move(path)), fd(fd), size(size) {}
    PakArchive(const PakArchive&) = delete;
    PakArchive& operator=(const PakArchive&) = delete;
    ~PakArchive();

    std::string path;
    int fd = -1;
    int64_t size = 0; // at mount
};

// One file held by the archives.
struct PakEntry {
    PakArchive* archive = nullptr;
    std::string name; // as stored in the directory
    FILETIME time{};
    int32_t start = 0; // offset in the archive
    int32_t size = 0;
};

// Returned by every open, from an archive or from the disk.
struct PakFileHandle {
    PakEntry* entry = nullptr; // null for a file on disk
    int32_t position = 0;      // read position inside the entry
    FILE* file = nullptr;      // stream for a file on disk
    std::unique_ptr<uint8_t[]> bytes; // an archive entry's plain bytes, read at open
    int32_t size = 0;                 // how many of them there are
};

class PakInterfaceBase {
public:
    virtual int ReservedA(int32_t, int32_t) { return 0; }
    virtual PakFileHandle* Open(const std::string& name, const std::string& mode) = 0;
    virtual int Close(PakFileHandle* handle) = 0;
    virtual int Seek(PakFileHandle* handle, int32_t offset, int32_t origin) = 0;
    virtual int32_t Tell(PakFileHandle* handle) = 0;
    virtual int32_t Read(void* buffer, int32_t size, int32_t count, PakFileHandle* handle) = 0;
    virtual int GetChar(PakFileHandle* handle) = 0;
    virtual int UngetChar(int c, PakFileHandle* handle) = 0;
    virtual int32_t ReservedB(int32_t a, int32_t, int32_t) { return a; }
    virtual char* ReadLine(char* buffer, int32_t length, PakFileHandle* handle) = 0;
    virtual int IsEof(PakFileHandle* handle) = 0;
    virtual HANDLE FindFirst(const std::string& pattern, PakFindData* data) = 0;
    virtual bool FindNext(HANDLE find, PakFindData* data) = 0;
    virtual bool FindClose(HANDLE find) = 0;

protected:
    ~PakInterfaceBase() = default; // never deleted through the interface
};

// The process's file interface over the mounted archives and the disk.
class PakInterface : public PakInterfaceBase {
public:
    PakInterface();
    ~PakInterface(); // the process instance is never deleted

    // Reads one archive's directory and adds its files; a file of a later
    // archive replaces the one of the same name from an earlier archive.
    bool MountPak(const std::string& path);

    PakFileHandle* Open(const std::string& name, const std::string& mode) override;
    int Close(PakFileHandle* handle) override;
    int Seek(PakFileHandle* handle, int32_t offset, int32_t origin) override;
    int32_t Tell(PakFileHandle* handle) override;
    int32_t Read(void* buffer, int32_t size, int32_t count, PakFileHandle* handle) override;
    int GetChar(PakFileHandle* handle) override;
    int UngetChar(int c, PakFileHandle* handle) override;
    char* ReadLine(char* buffer, int32_t length, PakFileHandle* handle) override;
    int IsEof(PakFileHandle* handle) override;
    HANDLE FindFirst(const std::string& pattern, PakFindData* data) override;
    bool FindNext(HANDLE find, PakFindData* data) override;
    bool FindClose(HANDLE find) override;

    // The table by key (archives' own entries included).
    const std::map<std::string, PakEntry>& GetEntries() const { return m_entries; }

private:
    struct FindRecord;
    bool FindInPak(FindRecord* record, PakFindData* data);

    std::list<PakArchive> m_archives;
    std::map<std::string, PakEntry> m_entries;
};

// While one lives on a thread, that thread reads archive files through one
// block of the archive read ahead: the files of a group, which lie one after
// another in the archive, come from a few reads instead of one read each. The
// archive is taken as it was when a block was read. Scopes nest.
class PakReadScope {
public:
    PakReadScope();
    ~PakReadScope();
    PakReadScope(const PakReadScope&) = delete;
    PakReadScope& operator=(const PakReadScope&) = delete;
};

// The process's instance, created by a static initialiser, never deleted.
extern PakInterface* gPakInterface;

// Turns a requested name into an archive key: relative to the working
// folder, separators folded into single backslashes, ".." segments applied,
// upper case.
std::string NormalizePakPath(const std::string& source);

// The process-wide interface pointer (null: the wrappers use the C runtime).
PakInterfaceBase* GetSharedPakInterface();
// Publishes an interface (or null to withdraw it); meant for tests and for
// alternative implementations.
void SetSharedPakInterface(PakInterfaceBase* pak);

// Disk side of the layer. A name not found exactly is looked up ignoring
// case per component; '\\' and '/' both separate components. Returns the name
// to hand to the OS (the rest kept as given when no match exists).
std::string ResolveDiskPath(const std::string& name);
// Disk search ('*' and '?' in the last component, compared without case).
HANDLE DiskFindFirst(const std::string& pattern, PakFindData* data);
bool DiskFindNext(HANDLE find, PakFindData* data);
bool DiskFindClose(HANDLE find);

// Wrappers: forward to the published interface, else the C runtime.
PakFileHandle* PakFileOpen(const std::string& name, const std::string& mode);
int PakFileClose(PakFileHandle* handle);
int PakFileSeek(PakFileHandle* handle, int32_t offset, int32_t origin);
int32_t PakFileTell(PakFileHandle* handle);
int32_t PakFileRead(void* buffer, int32_t size, int32_t count, PakFileHandle* handle);
int PakFileGetc(PakFileHandle* handle);
int PakFileUngetc(int c, PakFileHandle* handle);
int PakFileEof(PakFileHandle* handle);
HANDLE PakFindFirstFile(const std::string& pattern, PakFindData* data);
bool PakFindNextFile(HANDLE find, PakFindData* data);
bool PakFindClose(HANDLE find);
// Writes to a file opened on the disk only; returns the items written (0 for
// an archive entry).
int32_t PakFileWrite(const void* buffer, int32_t size, int32_t count, PakFileHandle* handle);
// One 4-byte item.
void PakFileWrite(PakFileHandle* handle, int32_t item);

// Reads a whole file through the layer; false when it cannot be opened.
bool PakReadWholeFile(const std::string& name, const std::string& mode, std::string& out);

} // namespace Kite
