/*
 * Produces and inspects pak archives. An archive starts with a little-endian magic and version.
 * Each file then gets a directory record: a zero flag byte, a one-byte name length, the name, a
 * 32-bit size and the two FILETIME halves. A byte carrying the end flag follows, then every file's
 * bytes back to back in directory order. The whole image is XORed with kPakScrambleByte.
 * BuildPakFromFolder gathers files and modification times from disk, sorts them and writes
 * BuildPakImage's result through a temporary file. ListPak undoes the scramble and turns running
 * size sums into absolute offsets.
 */
#include "resources/PakBuilder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace Kite {

namespace {

// Appends v least significant byte first: 0x01020304 becomes the bytes 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reverses PutU32; the caller has already checked that four bytes are there.
uint32_t GetU32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// error is optional; a null pointer simply drops the message.
void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

} // namespace

bool BuildPakImage(const std::vector<PakSourceFile>& files, std::string& image, std::string* error) {
    std::string plain;
    PutU32(plain, kPakMagic);
    PutU32(plain, kPakVersion);
    for (const PakSourceFile& f : files) {
        // The name length is stored in one byte, so 255 is the longest name a record can hold.
        if (f.name.size() > 255) {
            SetError(error, "name longer than 255 bytes: " + f.name);
            return false;
        }
        // Sizes are read back as int32_t, so larger data could not be described.
        if (f.data.size() > static_cast<size_t>(INT32_MAX)) {
            SetError(error, "file too large: " + f.name);
            return false;
        }
        // Flag byte 0 marks a record. A 5-byte name takes 1+1+5+12 = 19 bytes, so one such file
        // with 3 data bytes makes an image of 8+19+1+3 = 31 bytes.
        plain.push_back(0);
        plain.push_back(static_cast<char>(f.name.size()));
        plain += f.name;
        PutU32(plain, static_cast<uint32_t>(f.data.size()));
        PutU32(plain, f.time.dwLowDateTime);
        PutU32(plain, f.time.dwHighDateTime);
    }
    // Closes the directory; file data follows at once, so each file starts at the data start plus
    // the sizes of the files before it.
    plain.push_back(static_cast<char>(kPakEndFlag));
    for (const PakSourceFile& f : files) plain += f.data;
    image.resize(plain.size());
    // Every byte is scrambled, header included; ListPak and the mounting reader XOR with the same
    // byte to undo it.
    for (size_t i = 0; i < plain.size(); ++i) image[i] = static_cast<char>(plain[i] ^ static_cast<char>(kPakScrambleByte));
    return true;
}

bool BuildPakFromFolder(const std::string& folder, const std::string& archive, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        SetError(error, "not a folder: " + folder);
        return false;
    }
    // Absolute form, so a relative archive name can be compared with the walked paths.
    const fs::path outPath = fs::absolute(archive, ec);
    std::vector<PakSourceFile> files;
    // ec is checked at the top of each pass, so a failed step ends the walk and is reported after
    // the loop; an unreadable file fails the build at once.
    for (fs::recursive_directory_iterator it(folder, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        if (!it->is_regular_file(ec)) continue;
        if (fs::absolute(it->path(), ec) == outPath) continue; // never pack the archive into itself
        std::string rel = fs::relative(it->path(), folder, ec).generic_string();
        // Stored names use backslashes whatever the host separator, the separator archive lookups
        // use.
        std::replace(rel.begin(), rel.end(), '/', '\\');
        PakSourceFile f;
        f.name = rel;
        std::ifstream in(it->path(), std::ios::binary);
        if (!in) {
            SetError(error, "cannot read " + it->path().string());
            return false;
        }
        f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // When stat fails the entry keeps a zero time.
        struct stat st {};
        if (::stat(it->path().c_str(), &st) == 0) {
            // Seconds and nanoseconds since the Unix epoch become FILETIME's 100-nanosecond ticks,
            // split into low and high 32-bit halves.
            const uint64_t ticks = (static_cast<uint64_t>(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull +
                                   static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100u;
            f.time.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
            f.time.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        }
        files.push_back(std::move(f));
    }
    if (ec) {
        SetError(error, "cannot walk " + folder + ": " + ec.message());
        return false;
    }
    // Sorting by name makes the archive independent of the order in which the walk visits files.
    std::sort(files.begin(), files.end(),
              [](const PakSourceFile& a, const PakSourceFile& b) { return a.name < b.name; });
    std::string image;
    if (!BuildPakImage(files, image, error)) return false;
    // Written beside it, then renamed over it: a program that has the old
    // archive mounted keeps reading the old file, never a half-written one.
    const std::string temp = archive + ".tmp." + std::to_string(::getpid());
    // The temporary file is created only after the walk, so it is never among the packed files.
    FILE* out = platform::OpenFile(temp, "wb");
    if (out == nullptr) {
        SetError(error, "cannot write " + archive + ": " + std::strerror(errno));
        return false;
    }
    bool ok = fwrite(image.data(), 1, image.size(), out) == image.size() && fflush(out) == 0 &&
              ::fsync(fileno(out)) == 0;
    // Keeps the errno of a failed write, flush or sync before fclose can change it; a failing
    // fclose supplies the reason only when everything before it succeeded.
    int reason = errno;
    if (fclose(out) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    // Renamed only after the data is synced, onto the path platform::FindFileNoCase gives for
    // archive.
    if (ok && std::rename(temp.c_str(), platform::FindFileNoCase(archive).c_str()) != 0) {
        ok = false;
        reason = errno;
    }
    // Any failure removes the temporary file, so nothing half-written stays beside the target.
    if (!ok) {
        ::unlink(temp.c_str());
        SetError(error, "cannot write " + archive + ": " + std::strerror(reason));
        return false;
    }
    return true;
}

// entries is cleared first; if the directory is cut short it keeps the records read before the
// failure.
bool ListPak(const std::string& archive, std::vector<PakListing>& entries, std::string* error) {
    entries.clear();
    std::ifstream in(archive, std::ios::binary);
    if (!in) {
        SetError(error, "cannot open " + archive);
        return false;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : bytes) c = static_cast<char>(c ^ static_cast<char>(kPakScrambleByte));
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    // Fewer than 8 bytes, or a wrong magic or version, means the file is not an archive.
    if (n < 8 || GetU32(p) != kPakMagic || GetU32(p + 4) != kPakVersion) {
        SetError(error, "not a pak archive: " + archive);
        return false;
    }
    size_t pos = 8;
    int64_t running = 0;
    // Stops at the first byte carrying the end flag; the flag byte of a record is stepped over
    // without other checks.
    while (pos < n && (p[pos] & kPakEndFlag) == 0) {
        ++pos;
        if (pos >= n) break;
        const size_t len = p[pos++];
        // The name, the size and both time halves must fit in what remains.
        if (pos + len + 12 > n) {
            SetError(error, "directory cut short in " + archive);
            return false;
        }
        PakListing e;
        e.name.assign(reinterpret_cast<const char*>(p + pos), len);
        // Cuts the name at its first NUL byte, as mounting does.
        e.name = e.name.c_str();
        pos += len;
        e.size = static_cast<int32_t>(GetU32(p + pos));
        e.time.dwLowDateTime = GetU32(p + pos + 4);
        e.time.dwHighDateTime = GetU32(p + pos + 8);
        pos += 12;
        // start is relative to the data area for now: sizes 10 and 20 give starts 0 and 10.
        e.start = running;
        running += e.size;
        entries.push_back(e);
    }
    // pos is on the end-flag byte, so data begins one past it (28 in the 31-byte example); if the
    // bytes ran out first the data start is the file's end.
    const int64_t dataStart = static_cast<int64_t>(std::min(pos + 1, n));
    for (PakListing& e : entries) e.start += dataStart;
    return true;
}

} // namespace Kite
