/*
 * Tests the archive layer: PakInterface mounts archives whose bytes are stored XORed with
 * kPakScrambleByte, serves read-mode opens of their entries by normalized name, and sends other
 * names and write modes to the disk. Archives are built with BuildPakImage and BuildPakFromFolder,
 * mostly through TempDir, then read back with Open, Read, GetChar, ReadLine, Seek and the
 * FindFirst/FindNext search. Many tests damage an archive on purpose, with bad headers, cut
 * images, oversized or self-naming records and files rewritten while mounted, and check that reads
 * stay within the file. The shared-slot tests cover the process-wide interface the PakFile*
 * wrappers use and how they fall back to plain files when none is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "TempDir.h"
#include "util/Common.h"
#include "resources/PakBuilder.h"
#include "resources/PakInterface.h"

using namespace Kite;

namespace {

// Reads from the current position to the end in 64-byte chunks, stopping when Read returns 0 or
// less.
std::string ReadAll(PakInterfaceBase& pak, PakFileHandle* h) {
    std::string out;
    char buf[64];
    for (int32_t n; (n = pak.Read(buf, 1, sizeof(buf), h)) > 0;) out.append(buf, static_cast<size_t>(n));
    return out;
}

std::string ReadName(PakInterface& pak, const std::string& name, const std::string& mode = "rb") {
    PakFileHandle* h = pak.Open(name, mode);
    if (h == nullptr) return "<none>";
    std::string s = ReadAll(pak, h);
    pak.Close(h);
    return s;
}

// Each test gets its own folder and interface, with main.pak built from six entries stored under
// backslash names in mixed case and mounted before the test body runs.
class PakFixture : public ::testing::Test {
protected:
    TempDir dir;
    PakInterface pak;
    std::string archive;
    void SetUp() override {
        archive = dir.Pak("main.pak", {{"data\\Images\\A.png", "png!"},
                                       {"data\\a.xml", "<a/>"},
                                       {"data\\sub\\b.xml", "<b/>"},
                                       {"data\\crlf.txt", "a\r\nb"},
                                       {"data\\line.txt", "abcdef\n"},
                                       {"data\\hundred.bin", std::string(100, 'x')}});
        ASSERT_TRUE(pak.MountPak(archive));
    }
};

TEST(PakPath, Normalization) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"data/Images/A.png", "DATA\\IMAGES\\A.PNG"},
        {"DATA\\IMAGES\\a.PNG", "DATA\\IMAGES\\A.PNG"},
        {"data//images/a.png", "DATA\\IMAGES\\A.PNG"},
        {"./data/images/a.png", ".\\DATA\\IMAGES\\A.PNG"},
        {"A\\B\\..\\C", "A\\C"},
        {"X\\..\\Y", "XY"},
        {"a/b/c/../../d", "A\\D"},
    };
    // Names are upper-cased, '/' and doubled separators become a single '\\', a '..' drops what
    // comes before it as the table shows, and a leading '.' component is kept.
    for (const Case& c : cases) EXPECT_EQ(NormalizePakPath(c.in), c.out) << c.in;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    // A name under the working folder loses that prefix, so an absolute path to a file there finds
    // the same entry as the relative one.
    EXPECT_EQ(NormalizePakPath(std::string(cwd) + "/data/x.png"), "DATA\\X.PNG");
}

TEST_F(PakFixture, NamesIgnoreCaseAndSeparatorsButNotDotPrefix) {
    EXPECT_EQ(ReadName(pak, "data/Images/A.png"), "png!");
    EXPECT_EQ(ReadName(pak, "DATA\\IMAGES\\a.PNG"), "png!");
    EXPECT_EQ(ReadName(pak, "data//images/a.png"), "png!");
    // The kept '.\\' makes the name differ from every entry, so Open looks on disk, where no such
    // file exists.
    EXPECT_EQ(ReadName(pak, "./data/images/a.png"), "<none>"); // goes to the disk
}

TEST_F(PakFixture, ReadModesServeArchiveOthersGoToDisk) {
    // Read modes are recognised regardless of case, and each opens the archive entry rather than a
    // disk file.
    for (const char* mode : {"r", "rb", "rt", "RB", "Rt"}) {
        PakFileHandle* h = pak.Open("data/a.xml", mode);
        ASSERT_NE(h, nullptr) << mode;
        EXPECT_NE(h->entry, nullptr) << mode;
        pak.Close(h);
    }
    const std::string diskName = dir / "data/a.xml";
    // An absolute name outside the working folder never matches an entry.
    EXPECT_EQ(pak.Open(diskName, "rb"), nullptr);
    // A write mode never uses the archive: the handle has no entry and holds a disk file.
    PakFileHandle* w = pak.Open(diskName.substr(0, diskName.rfind('/')) + "_w.xml", "w");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->entry, nullptr);
    EXPECT_NE(w->file, nullptr);
    pak.Close(w);
}

TEST_F(PakFixture, CarriageReturnsAndLines) {
    PakFileHandle* h = pak.Open("data/crlf.txt", "r");
    // In text mode GetChar drops the '\r', so a\r\nb gives a, newline, b and then -1.
    EXPECT_EQ(pak.GetChar(h), 'a');
    EXPECT_EQ(pak.GetChar(h), '\n');
    EXPECT_EQ(pak.GetChar(h), 'b');
    EXPECT_EQ(pak.GetChar(h), -1);
    EXPECT_TRUE(pak.IsEof(h));
    pak.Seek(h, 0, SEEK_SET);
    // Read gives the stored bytes unchanged, '\r' included.
    EXPECT_EQ(ReadAll(pak, h), "a\r\nb");
    pak.Seek(h, 0, SEEK_SET);
    char line[10];
    // ReadLine also drops the '\r' and stops after the newline; the last line has none, and a
    // third call finds nothing.
    ASSERT_NE(pak.ReadLine(line, 10, h), nullptr);
    EXPECT_STREQ(line, "a\n");
    ASSERT_NE(pak.ReadLine(line, 10, h), nullptr);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(pak.ReadLine(line, 10, h), nullptr);
    pak.Close(h);

    h = pak.Open("data/line.txt", "r");
    char small[3];
    // A buffer of 3 holds two characters and the terminator, so line.txt comes back two characters
    // at a time.
    pak.ReadLine(small, 3, h);
    EXPECT_STREQ(small, "ab");
    pak.ReadLine(small, 3, h);
    EXPECT_STREQ(small, "cd");
    pak.Close(h);
}

TEST_F(PakFixture, SeekClampsAndUngetStepsBack) {
    PakFileHandle* h = pak.Open("data/hundred.bin", "rb");
    // The position stays between 0 and the entry's size: 100 - 5 = 95 here, -500 from 95 stops at
    // 0, and 1000 stops at 100.
    EXPECT_EQ(pak.Seek(h, -5, SEEK_END), 0);
    EXPECT_EQ(pak.Tell(h), 95);
    pak.Seek(h, -500, SEEK_CUR);
    EXPECT_EQ(pak.Tell(h), 0);
    // At position 0 UngetChar still returns the character, but the position does not move.
    EXPECT_EQ(pak.UngetChar('x', h), 'x');
    EXPECT_EQ(pak.Tell(h), 0);
    pak.Seek(h, 1000, SEEK_SET);
    EXPECT_EQ(pak.Tell(h), 100);
    pak.Seek(h, 98, SEEK_SET);
    char buf[8];
    EXPECT_EQ(pak.Read(buf, 4, 2, h), 0); // only 2 bytes left: no whole element
    // The two leftover bytes are still consumed: the position ends at 100.
    EXPECT_EQ(pak.Tell(h), 100);
    pak.Close(h);
}

TEST_F(PakFixture, PatternSearchOverEntries) {
    WIN32_FIND_DATAA fd{};
    std::vector<std::string> names;
    // The pattern matches both data\\a.xml and data\\sub\\b.xml, and cFileName holds only the last
    // component of each.
    HANDLE f = pak.FindFirst("data\\*.xml", &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    do names.push_back(fd.cFileName);
    while (pak.FindNext(f, &fd));
    pak.FindClose(f);
    EXPECT_EQ(names, (std::vector<std::string>{"a.xml", "b.xml"}));

    int all = 0;
    f = pak.FindFirst("*.*", &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    do ++all;
    while (pak.FindNext(f, &fd));
    pak.FindClose(f);
    EXPECT_GE(all, 7); // six files and the archive itself, then disk files

    // A name with no wildcard gives no search handle here, even though the entry exists.
    EXPECT_EQ(pak.FindFirst("data\\a.xml", &fd), INVALID_HANDLE_VALUE);
}

TEST_F(PakFixture, LaterArchiveReplacesAndOwnPathReadsWholeArchive) {
    const std::string second = dir.Pak("addition.pak", {{"data\\a.xml", "<patched/>"}});
    // The later mount's data\\a.xml replaces the earlier entry; names that only the first archive
    // has still read from it.
    ASSERT_TRUE(pak.MountPak(second));
    EXPECT_EQ(ReadName(pak, "data/a.xml"), "<patched/>");
    EXPECT_EQ(ReadName(pak, "data/sub/b.xml"), "<b/>");
    // Opening the archive's own path gives the whole archive file, so its first four bytes are the
    // fixed header as stored.
    std::string whole = ReadName(pak, archive);
    ASSERT_GE(whole.size(), 8u);
    EXPECT_EQ(whole.substr(0, 4), std::string("rtsO"));
}

TEST_F(PakFixture, FindReportsArchiveThenDisk) {
    dir.Write("profiles/profile1.xml", "<p/>");
    const std::string folder = dir / "profiles";
    WIN32_FIND_DATAA fd{};
    // The folder holds no archive entries, so the search reports the disk file, matched regardless
    // of case, with its real name and its size of 4 bytes for <p/>.
    HANDLE f = pak.FindFirst(folder + "/Profile*.XML", &fd);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_STREQ(fd.cFileName, "profile1.xml");
    EXPECT_EQ(fd.nFileSizeLow, 4u);
    EXPECT_FALSE(pak.FindNext(f, &fd));
    pak.FindClose(f);
}

TEST(PakArchiveInput, DuplicateNamesKeepLaterRecordAndCountBothBlocks) {
    TempDir dir;
    PakInterface pak;
    // x and X normalize to the same name, so the later record wins; y and z, stored after it,
    // still read their own bytes, so the offsets must count both x blocks.
    ASSERT_TRUE(pak.MountPak(dir.Pak("d.pak", {{"x", "first"}, {"y", "12"}, {"X", "second"}, {"z", "tail"}})));
    EXPECT_EQ(ReadName(pak, "x"), "second");
    EXPECT_EQ(ReadName(pak, "y"), "12");
    EXPECT_EQ(ReadName(pak, "z"), "tail");
}

TEST(PakArchiveInput, RejectsBadHeaders) {
    TempDir dir;
    PakInterface pak;
    std::string image;
    BuildPakImage({{"a", "1"}}, image);
    std::string badMagic = image;
    // Flipping the low bit of byte 0 spoils the magic and of byte 4 the version, the two leading
    // 32-bit fields, written in that order in the self-naming test below.
    badMagic[0] ^= 1;
    std::string badVersion = image;
    badVersion[4] ^= 1;
    EXPECT_FALSE(pak.MountPak(dir.Write("m.pak", badMagic)));
    EXPECT_FALSE(pak.MountPak(dir.Write("v.pak", badVersion)));
    EXPECT_FALSE(pak.MountPak(dir.Write("e.pak", "")));
    EXPECT_FALSE(pak.MountPak(dir / "missing.pak"));
    // No mount succeeded, so the name is not found at all.
    EXPECT_EQ(ReadName(pak, "a"), "<none>");
}

TEST(PakArchiveInput, TruncatedArchivesNeverReadOutside) {
    TempDir dir;
    std::string image;
    // The middle name is 255 characters, the most a one-byte length holds, and the last file spans
    // several 64-byte read chunks.
    BuildPakImage({{"one", "hello"}, {std::string(255, 'n'), "world!"}, {"three", std::string(300, 'z')}}, image);
    // Prefixes from 1 byte to the whole image in steps of 7; the mount result is ignored because
    // short prefixes fail, and every entry that still opens is read to its end twice, by Read and
    // by GetChar.
    for (size_t cut = 1; cut <= image.size(); cut += 7) {
        PakInterface pak;
        const std::string path = dir.Write(std::string("t").append(std::to_string(cut)).append(".pak"), image.substr(0, cut));
        pak.MountPak(path);
        for (const std::string& name : {std::string("one"), std::string(255, 'n'), std::string("three")}) {
            PakFileHandle* h = pak.Open(name, "rb");
            if (h == nullptr) continue;
            if (h->entry != nullptr) {
                ReadAll(pak, h);
                pak.Seek(h, 0, SEEK_SET);
                while (pak.GetChar(h) != -1) {
                }
            }
            pak.Close(h);
        }
    }
}

TEST(PakArchiveInput, SizesPastTheEndAreCut) {
    TempDir dir;
    std::string image;
    BuildPakImage({{"big", "abc"}}, image);
    // Patch the stored size (after flags, length, name) to 1,000,000.
    const size_t sizeAt = 8 + 1 + 1 + 3;
    const uint32_t huge = 1000000;
    // Each byte of the size goes in little-endian order, XORed with kPakScrambleByte like every
    // stored byte.
    for (int i = 0; i < 4; ++i) image[sizeAt + i] = static_cast<char>(((huge >> (8 * i)) & 0xFF) ^ kPakScrambleByte);
    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(dir.Write("s.pak", image)));
    // The entry is cut to the 3 bytes the file holds after it.
    EXPECT_EQ(ReadName(pak, "big"), "abc");
    // A negative size reads nothing.
    const uint32_t negative = 0xFFFFFF00u;
    for (int i = 0; i < 4; ++i) image[sizeAt + i] = static_cast<char>(((negative >> (8 * i)) & 0xFF) ^ kPakScrambleByte);
    PakInterface pak2;
    ASSERT_TRUE(pak2.MountPak(dir.Write("n.pak", image)));
    EXPECT_EQ(ReadName(pak2, "big"), "");
}

// A directory record may name the archive itself (its own entry's key).
// Reading the rest of the directory must not follow that record: here it
// claims 2 GB, and the directory runs to the very end of a page-sized file
// without an end flag, so a reader that followed it would read past the
// mapping.
TEST(PakArchiveInput, RecordNamingTheArchiveItselfDoesNotRedirectTheDirectory) {
    TempDir dir;
    const std::string path = dir / "self.pak";
    std::string selfName = path;
    // The record's name must equal the key the archive is mounted under, so the path gets
    // backslashes; the asserts check that it upper-cases to NormalizePakPath's result and fits a
    // one-byte length.
    std::replace(selfName.begin(), selfName.end(), '/', '\\');
    ASSERT_EQ(StringToUpperCopy(selfName), NormalizePakPath(path));
    ASSERT_LE(selfName.size(), 255u);

    std::string plain;
    // Writes a 32-bit value little-endian into the plain image, before the scrambling below.
    auto u32 = [&plain](uint32_t v) {
        for (int i = 0; i < 4; ++i) plain.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // A record is a zero flags byte, a one-byte name length, the name, then the size and two
    // further 32-bit zeros: 14 bytes plus the name.
    auto record = [&](const std::string& name, uint32_t size) {
        plain.push_back(0);
        plain.push_back(static_cast<char>(name.size()));
        plain += name;
        u32(size);
        u32(0);
        u32(0);
    };
    u32(kPakMagic);
    u32(kPakVersion);
    // 0x7FFFFFFF claims about 2 GB for the record naming the archive itself.
    record(selfName, 0x7FFFFFFFu);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    // Each filler record takes 14 + 199 or 14 + 200 bytes; filling stops once at most 269 bytes
    // remain, 269 being 14 plus the longest name of 255, so the last record can end exactly on the
    // page.
    for (int n = 0; page - plain.size() > 269; ++n) record("f" + std::to_string(n) + std::string(197, 'x'), 0);
    // The last name is what remains minus the 14 fixed bytes, which leaves it between 42 and 255
    // characters.
    const std::string last(page - plain.size() - 14, 'z');
    record(last, 0);
    ASSERT_EQ(plain.size(), page);
    // Every byte is XORed with kPakScrambleByte, the form in which the archive reader expects
    // them.
    for (char& c : plain) c = static_cast<char>(c ^ static_cast<char>(kPakScrambleByte));
    dir.Write("self.pak", plain);

    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(path));
    // Every record up to the end of the file was read.
    EXPECT_EQ(ReadName(pak, "f0" + std::string(197, 'x')), "");
    EXPECT_EQ(ReadName(pak, last), "");
    // The record replaced the archive's own entry, cut to what the file holds.
    EXPECT_EQ(ReadName(pak, path), "");
}

TEST(PakDisk, FoldersDoNotOpenAsFiles) {
    TempDir dir;
    dir.Write("sub/file.txt", "x");
    PakInterface pak;
    for (const char* mode : {"r", "rb"}) {
        // A folder is refused in each read mode, also when named in another case with a trailing
        // slash.
        EXPECT_EQ(pak.Open(dir / "sub", mode), nullptr) << mode;
        EXPECT_EQ(pak.Open(dir.path() + "/SUB/", mode), nullptr) << mode;
    }
    EXPECT_EQ(ReadName(pak, dir / "sub/file.txt"), "x");
    PakInterfaceBase* saved = GetSharedPakInterface();
    SetSharedPakInterface(nullptr);
    // Without a shared interface the wrappers still refuse the folder, and PakReadWholeFile fails
    // on it with or without one.
    EXPECT_EQ(PakFileOpen(dir / "sub", "r"), nullptr);
    std::string bytes;
    EXPECT_FALSE(PakReadWholeFile(dir / "sub", "r", bytes));
    SetSharedPakInterface(saved);
    EXPECT_FALSE(PakReadWholeFile(dir / "sub", "r", bytes));
}

TEST(PakTool, BuildsFromFolderWithBackslashNamesAndLists) {
    TempDir dir;
    dir.Write("in/data/Screens/Main.xml", "<m/>");
    dir.Write("in/properties/strings.csv", "K\tV");
    std::string error;
    // Each file under in becomes one entry named by its path relative to in, with backslashes.
    ASSERT_TRUE(BuildPakFromFolder(dir / "in", dir / "out.pak", &error)) << error;
    std::vector<PakListing> entries;
    ASSERT_TRUE(ListPak(dir / "out.pak", entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "data\\Screens\\Main.xml");
    EXPECT_EQ(entries[1].name, "properties\\strings.csv");
    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(dir / "out.pak"));
    EXPECT_EQ(ReadName(pak, "data/screens/main.xml"), "<m/>");
    std::string image;
    // A 256-character name does not fit the one-byte length, so the image is refused.
    EXPECT_FALSE(BuildPakImage({{std::string(256, 'a'), ""}}, image, &error));
}

TEST(PakArchiveInput, ARecordWithAnEmptyNameIsFoundOnceBySearches) {
    TempDir dir;
    const std::string archive = dir.Pak("empty.pak", {{"", "nameless"}, {"a.txt", "a"}, {"b.txt", "b"}});
    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(archive));
    for (const char* pattern : {"*", "*.*"}) {
        WIN32_FIND_DATAA fd{};
        HANDLE f = pak.FindFirst(pattern, &fd);
        ASSERT_NE(f, INVALID_HANDLE_VALUE) << pattern;
        std::vector<std::string> names{fd.cFileName};
        // Bounded, so that a search that never ends fails instead of hanging.
        while (names.size() < 1000 && pak.FindNext(f, &fd)) names.push_back(fd.cFileName);
        pak.FindClose(f);
        EXPECT_LT(names.size(), 1000u) << pattern;
        // The nameless record must come back exactly once, as must a named one, under both
        // patterns.
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string()), 1) << pattern;
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string("a.txt")), 1) << pattern;
    }
}

// A mount reads the directory; each file's bytes are read when it is opened.
TEST(PakArchiveInput, FileBytesAreReadAtOpenNotAtMount) {
    TempDir dir;
    std::string image;
    BuildPakImage({{"a.txt", "alpha"}, {"b.txt", "bravo"}}, image);
    const std::string archive = dir.Write("main.pak", image);
    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(archive));
    PakFileHandle* early = pak.Open("a.txt", "rb");
    ASSERT_NE(early, nullptr);
    // The same archive with other bytes of the same length, written in place.
    std::string other;
    BuildPakImage({{"a.txt", "ALPHA"}, {"b.txt", "BRAVO"}}, other);
    ASSERT_EQ(other.size(), image.size());
    {
        std::FILE* f = std::fopen(archive.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(other.data(), 1, other.size(), f), other.size());
        std::fclose(f);
    }
    // A handle opened after the rewrite reads the new bytes.
    EXPECT_EQ(ReadName(pak, "b.txt"), "BRAVO");
    EXPECT_EQ(ReadAll(pak, early), "alpha"); // opened before: its bytes are its own
    pak.Close(early);
}

TEST(PakArchiveInput, AMountedArchiveCutShortInPlaceOrRebuiltNeverReadsOutside) {
    TempDir dir;
    std::vector<PakSourceFile> files;
    // 64 files of 8192 bytes each, filled with one letter chosen by i % 26.
    for (int i = 0; i < 64; ++i) files.push_back({"data\\f" + std::to_string(i) + ".txt", std::string(8192, 'a' + i % 26)});
    const std::string archive = dir.Pak("main.pak", files);
    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(archive));
    PakFileHandle* open = pak.Open("data/f63.txt", "rb");
    ASSERT_NE(open, nullptr);
    // Rewritten in place and much shorter (what an editor or an older tool
    // does): the files whose bytes are gone read as empty, the one opened
    // before keeps what it read, and nothing is read outside the file.
    dir.Pak("main.pak", {{"x", "y"}});
    // The mount still holds the old directory; entries whose bytes lie past the new end read as
    // empty.
    EXPECT_EQ(ReadName(pak, "data/f63.txt"), "");
    EXPECT_EQ(ReadName(pak, "data/f0.txt").size(), 0u);
    PakFileHandle* h = pak.Open("data/f10.txt", "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(pak.GetChar(h), -1);
    char line[16];
    EXPECT_EQ(pak.ReadLine(line, sizeof(line), h), nullptr);
    // IsEof reports 1 on an entry with nothing left.
    EXPECT_EQ(pak.IsEof(h), 1);
    pak.Close(h);
    EXPECT_EQ(ReadAll(pak, open), std::string(8192, 'a' + 63 % 26));
    pak.Close(open);
    // Puts the full archive back in place, for the old mount used further below.
    dir.Pak("main.pak", files);

    // kitepak puts a new file in place: the old one is never written into.
    dir.Write("in/data/new.txt", "new");
    struct stat before {}, after {};
    ASSERT_EQ(::stat(archive.c_str(), &before), 0);
    std::string error;
    ASSERT_TRUE(BuildPakFromFolder(dir / "in", archive, &error)) << error;
    ASSERT_EQ(::stat(archive.c_str(), &after), 0);
    // A different inode shows the build wrote a new file and put it in the archive's place.
    EXPECT_NE(before.st_ino, after.st_ino);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp."), std::string::npos) << entry.path();
    PakInterface fresh;
    ASSERT_TRUE(fresh.MountPak(archive));
    EXPECT_EQ(ReadName(fresh, "data/new.txt"), "new");
    // The old mount still reads the file it had open, whose bytes were restored above, not the
    // rebuilt archive.
    EXPECT_EQ(ReadName(pak, "data/f0.txt"), std::string(8192, 'a'));
    // A build that cannot write leaves the archive as it was.
    EXPECT_FALSE(BuildPakFromFolder(dir / "in", dir / "no/such/folder/x.pak", &error));
    // The error text names the failure to write.
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

TEST(PakArchiveInput, ReadsInAReadScopeGiveTheBytesOfEachFile) {
    // Sizes around the block read ahead: small ones, some that cross from one
    // block into the next, some too big to share a block, the last at the end.
    TempDir dir;
    std::vector<PakSourceFile> files, others;
    // Eleven sizes, each grown by the file's index, so no two files have the same length.
    const size_t sizes[] = {1, 700, 5000, 20000, 33000, 40000, 65536, 70000, 3, 0, 12000};
    for (int i = 0; i < 40; ++i) {
        std::string bytes(sizes[i % 11] + static_cast<size_t>(i), '\0');
        // Bytes depend on both position and file index, so bytes from the wrong file or offset
        // fail the compare.
        for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>((k * 7 + static_cast<size_t>(i) * 13) & 0xFF);
        files.push_back({"data\\f" + std::to_string(i) + ".bin", bytes});
        // The second archive holds half of each file plus '!', so its entries differ from the
        // first archive's.
        others.push_back({"more\\g" + std::to_string(i) + ".bin", bytes.substr(0, bytes.size() / 2) + "!"});
    }
    PakInterface pak;
    ASSERT_TRUE(pak.MountPak(dir.Pak("main.pak", files)));
    ASSERT_TRUE(pak.MountPak(dir.Pak("more.pak", others)));
    auto check = [&](int i) {
        EXPECT_EQ(ReadName(pak, "data/f" + std::to_string(i) + ".bin"), files[i].data) << i;
        EXPECT_EQ(ReadName(pak, "more/g" + std::to_string(i) + ".bin"), others[i].data) << i;
    };
    {
        PakReadScope scope;
        for (int i = 0; i < 40; ++i) check(i);  // in order, the two archives in turn
        // A second scope nested in the first; both end at the closing brace.
        PakReadScope nested;
        for (int i = 39; i >= 0; --i) check(i);  // backwards
    }
    for (int i = 0; i < 40; i += 7) check(i);  // and without a scope
}

// Saves the shared interface before each test and puts it back after, so a test that replaces it
// leaves no trace.
class SharedSlot : public ::testing::Test {
protected:
    PakInterfaceBase* saved = nullptr;
    void SetUp() override { saved = GetSharedPakInterface(); }
    void TearDown() override { SetSharedPakInterface(saved); }
};

TEST_F(SharedSlot, ProcessInstanceIsPublishedAndWrappersFallBackWithoutIt) {
    // The process instance is the one published before any test runs.
    EXPECT_EQ(saved, gPakInterface);
    TempDir dir;
    const std::string file = dir.Write("plain.txt", "xyz");
    SetSharedPakInterface(nullptr);
    EXPECT_EQ(PakFileOpen(dir / "missing.txt", "rb"), nullptr);
    // With no shared interface the wrapper opens the disk file directly: no entry, a plain file.
    PakFileHandle* h = PakFileOpen(file, "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->entry, nullptr);
    EXPECT_NE(h->file, nullptr);
    EXPECT_EQ(PakFileGetc(h), 'x');
    EXPECT_EQ(PakFileClose(h), 0);
}

// Every module of the process finds the instance by the slot's name, and an
// interface stored there is the one the wrappers use.
TEST_F(SharedSlot, TheInterfaceIsFoundByTheNameOfTheProcessSlot) {
    // The slot's name is gPakInterfaceP_ followed by the process id.
    const std::string name = "gPakInterfaceP_" + std::to_string(GetCurrentProcessId());
    HANDLE mapping =
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(PakInterfaceBase*), name.c_str());
    ASSERT_NE(mapping, nullptr);
    // ERROR_ALREADY_EXISTS shows the slot was created before this call, by the published process
    // instance.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    auto* view = static_cast<PakInterfaceBase* volatile*>(
        MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(PakInterfaceBase*)));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*view, static_cast<PakInterfaceBase*>(gPakInterface));
    PakInterface local;  // not published: the process instance already is
    *view = &local;
    EXPECT_EQ(GetSharedPakInterface(), &local);
    *view = saved;
    UnmapViewOfFile(const_cast<PakInterfaceBase**>(view));
    CloseHandle(mapping);
    EXPECT_EQ(GetSharedPakInterface(), saved);
}

TEST_F(SharedSlot, WrappersReachTheArchiveAndNeverWriteIntoIt) {
    TempDir dir;
    PakInterface local; // not published: the process instance already is
    EXPECT_EQ(GetSharedPakInterface(), saved);
    SetSharedPakInterface(&local);
    ASSERT_TRUE(local.MountPak(dir.Pak("w.pak", {{"data\\v.bin", "1234"}})));
    PakFileHandle* h = PakFileOpen("data/v.bin", "rb");
    ASSERT_NE(h, nullptr);
    // Neither write changes the entry: the second reports 0 elements, and the read below still
    // gives the stored 1234.
    PakFileWrite(h, 7);
    EXPECT_EQ(PakFileWrite("abcd", 1, 4, h), 0);
    int32_t v = 0;
    // One 4-byte element is read, which uses up the entry, so PakFileEof reports the end.
    EXPECT_EQ(PakFileRead(&v, 4, 1, h), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&v), 4), "1234");
    EXPECT_TRUE(PakFileEof(h));
    PakFileClose(h);
}

TEST(DiskNames, FoundIgnoringCasePerComponent) {
    TempDir dir;
    dir.Write("Data/Images/Button.PNG", "b");
    // Each component is matched ignoring case, backslashes are accepted as separators, and the
    // result carries the names as they are on disk.
    EXPECT_EQ(ResolveDiskPath(dir.path() + "\\data\\IMAGES\\button.png"), dir / "Data/Images/Button.PNG");
    PakInterface pak;
    // Open finds the disk file through the same case-insensitive lookup.
    EXPECT_EQ(ReadName(pak, dir.path() + "/DATA/images/BUTTON.png"), "b");
    // Unmatched tails are kept as given (a file about to be written).
    EXPECT_EQ(ResolveDiskPath(dir.path() + "/data/New/x.txt"), dir / "Data/New/x.txt");
}

} // namespace
