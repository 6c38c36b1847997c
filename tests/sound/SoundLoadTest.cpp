// Loading sounds: the WAV, Ogg Vorbis and AU readers, their order, and the
// cache of decoded sounds with its layout and freshness check; a cache copy
// that cannot be written whole leaves nothing, and the cache leaves the last
// of a disk's space to the player's saves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "SoundFiles.h"
#include "SoundFixture.h"
#include "campaign/ProfileFile.h"
#include "platform/Clock.h"
#include "platform/DSound.h"
#include "platform/Present.h"
#include "resources/PakInterface.h"
#include "sound/DSoundManager.h"
#include "util/Common.h"

namespace {

using namespace soundfiles;
using Kite::DSoundManager;

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KITE_TEST_DATA) + "/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SoundLoadTest : public SoundFixture {
 protected:
  // The bytes and the format of the id's buffer.
  std::string Bytes(uint32_t id) {
    IDirectSoundBuffer* b = manager->GetBuffer(id);
    if (b == nullptr) return "<none>";
    void* p = nullptr;
    DWORD n = 0;
    EXPECT_EQ(b->Lock(0, 4, &p, &n, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
    std::string out(static_cast<char*>(p), n);
    b->Unlock(p, n, nullptr, 0);
    return out;
  }
  WAVEFORMATEX Format(uint32_t id) {
    WAVEFORMATEX f{};
    manager->GetBuffer(id)->GetFormat(&f, sizeof f, nullptr);
    return f;
  }

  void SetTime(const std::string& name, time_t seconds) {
    struct utimbuf t{seconds, seconds};
    ASSERT_EQ(utime((dir / name).c_str(), &t), 0);
  }

};

TEST_F(SoundLoadTest, WavFiles) {
  const std::string pcm = Pcm16(Ramp(50));
  struct Case {
    const char* what;
    std::string file;
    bool loads;
    int channels, rate, bits;
  } cases[] = {
      {"plain", Wav(Fmt(1, 44100, 16) + Chunk("data", pcm)), true, 1, 44100, 16},
      {"stereo 8-bit", Wav(Fmt(2, 11025, 8) + Chunk("data", pcm)), true, 2, 11025, 8},
      {"no fmt", Wav(Chunk("data", pcm)), true, 1, 22050, 16},
      {"fmt of 18", Wav(Fmt(2, 32000, 16, 1, 2) + Chunk("data", pcm)), true, 2, 32000, 16},
      {"fmt of 40", Wav(Fmt(1, 8000, 16, 1, 24) + Chunk("data", pcm)), true, 1, 8000, 16},
      {"other chunks first", Wav(Chunk("LIST", "abcd") + Fmt(1, 44100, 16) + Chunk("fact", "0123") +
                                 Chunk("data", pcm)), true, 1, 44100, 16},
      {"float", Wav(Fmt(1, 44100, 32, 3) + Chunk("data", pcm)), false, 0, 0, 0},
      {"extensible", Wav(Fmt(1, 44100, 16, 0xFFFE, 24) + Chunk("data", pcm)), false, 0, 0, 0},
      {"not RIFF", "RIFX" + Wav(Chunk("data", pcm)).substr(4), false, 0, 0, 0},
      {"not WAVE", Wav(Chunk("data", pcm)).replace(8, 4, "AVI "), false, 0, 0, 0},
      {"no data", Wav(Fmt(1, 44100, 16)), false, 0, 0, 0},
      {"header only", "RIFF" + Le32(4) + "WAVE", false, 0, 0, 0},
      {"short file", "RIFF", false, 0, 0, 0},
      {"truncated data", Wav(Fmt(1, 44100, 16) + Chunk("data", pcm)).substr(0, 70), false, 0, 0, 0},
      {"no channels", Wav(Fmt(0, 44100, 16) + Chunk("data", pcm)), false, 0, 0, 0},
      {"0 Hz", Wav(Fmt(1, 0, 16) + Chunk("data", pcm)), false, 0, 0, 0},
      {"24-bit", Wav(Fmt(1, 44100, 24) + Chunk("data", pcm)), false, 0, 0, 0},
      // Their product overflows an int.
      {"65281 channels of 65519 bits", Wav(Fmt(65281, 44100, 65519) + Chunk("data", pcm)), false, 0, 0, 0},
      {"lying chunk size", Wav("LIST" + Le32(0xFFFFFFF0u) + "abcd" + Fmt(1, 44100, 16) + Chunk("data", pcm)),
       false, 0, 0, 0},
      // Added in 32 bits this size would seek back to the chunk's own header for ever.
      {"chunk size that points back", Wav(Fmt(1, 44100, 16) + "LIST" + Le32(0xFFFFFFF8u) + Chunk("data", pcm)),
       false, 0, 0, 0},
      {"data size beyond the file", Wav(Fmt(1, 44100, 16) + "data" + Le32(0x7FFFFFF0u) + pcm), false, 0, 0, 0},
      {"64-bit size marker", Wav(Fmt(1, 44100, 16) + "data" + Le32(0xFFFFFFFFu) + pcm), false, 0, 0, 0},
      {"empty data", Wav(Fmt(1, 44100, 16) + Chunk("data", "")), false, 0, 0, 0},
      // An odd chunk with the pad byte of the RIFF rules is read from the
      // wrong place: the program's own files are unpadded.
      {"padded odd chunk", Wav(Chunk("LIST", "abc") + std::string(1, '\0') + Fmt(1, 44100, 16) + Chunk("data", pcm)),
       false, 0, 0, 0},
      {"unpadded odd chunk", Wav(Chunk("LIST", "abc") + Fmt(1, 44100, 16) + Chunk("data", pcm)), true, 1, 44100, 16},
  };
  for (const Case& c : cases) {
    dir.Write("w.wav", c.file);
    EXPECT_EQ(manager->LoadSound(0, "w"), c.loads) << c.what;
    if (c.loads) {
      EXPECT_EQ(Bytes(0), pcm) << c.what;
      const WAVEFORMATEX f = Format(0);
      EXPECT_EQ(f.nChannels, c.channels) << c.what;
      EXPECT_EQ(static_cast<int>(f.nSamplesPerSec), c.rate) << c.what;
      EXPECT_EQ(f.wBitsPerSample, c.bits) << c.what;
    } else {
      EXPECT_EQ(manager->GetBuffer(0), nullptr) << c.what;
      EXPECT_EQ(manager->CountLoadedSounds(), 0) << c.what;
    }
  }
}

TEST_F(SoundLoadTest, CreateAndLockFailuresFail) {
  dir.Write("w.wav", Wav(Fmt(1, 44100, 16) + Chunk("data", Pcm16(Ramp(10)))));
  dsound::GetFaults().createBuffer = DSERR_OUTOFMEMORY;
  EXPECT_FALSE(manager->LoadSound(0, "w"));
  dsound::ResetFaults();
  dsound::GetFaults().lock = DSERR_BUFFERLOST;
  EXPECT_FALSE(manager->LoadSound(0, "w"));
  EXPECT_EQ(manager->GetBuffer(0), nullptr);
  dsound::ResetFaults();
  EXPECT_TRUE(manager->LoadSound(0, "w"));
}

TEST_F(SoundLoadTest, AuFiles) {
  const std::string mu = std::string("\xFF\x80\x00\xF0", 4);
  const std::vector<int16_t> expanded = {0, 31616, -31616, 120};
  struct Case {
    const char* what;
    std::string file;
    bool loads;
    std::string data;
    int bits;
  } cases[] = {
      {"mu-law", Au(24, 4, 1, 8000, 1, mu), true, Pcm16(expanded), 16},
      {"annotation skipped", Au(32, 4, 1, 8000, 1, "annotate" + mu), true, Pcm16(expanded), 16},
      {"8-bit linear", Au(24, 4, 2, 8000, 1, std::string("\x00\x7F\x80\xFF", 4)), true,
       std::string("\x80\xFF\x00\x7F", 4), 8},
      {"bad magic", ".snx" + Au(24, 4, 1, 8000, 1, mu).substr(4), false, "", 0},
      {"16-bit linear", Au(24, 4, 3, 8000, 1, mu), false, "", 0},
      {"offset beyond the file", Au(4000, 4, 1, 8000, 1, mu), false, "", 0},
      {"offset beyond 2 GB", Au(0x90000000u, 4, 1, 8000, 1, mu), false, "", 0},
      {"short data", Au(24, 8, 1, 8000, 1, mu), false, "", 0},
      {"unknown size", Au(24, 0xFFFFFFFFu, 1, 8000, 1, mu), false, "", 0},
      {"no channels", Au(24, 4, 1, 8000, 0, mu), false, "", 0},
      {"0 Hz", Au(24, 4, 1, 0, 1, mu), false, "", 0},
      {"header cut", Au(24, 4, 1, 8000, 1, mu).substr(0, 14), false, "", 0},
  };
  for (const Case& c : cases) {
    dir.Write("u.au", c.file);
    EXPECT_EQ(manager->LoadSound(0, "u"), c.loads) << c.what;
    if (c.loads) {
      EXPECT_EQ(Bytes(0), c.data) << c.what;
      EXPECT_EQ(Format(0).wBitsPerSample, c.bits) << c.what;
      EXPECT_EQ(Format(0).nSamplesPerSec, 8000u) << c.what;
    } else {
      EXPECT_EQ(manager->GetBuffer(0), nullptr) << c.what;
    }
    std::filesystem::remove_all(dir / "appdata");
  }
}

// A header that claims more data than its file holds gets no buffer: damaged
// files of a few bytes are refused before anything is allocated for them.
TEST_F(SoundLoadTest, ClaimedSizesAreCheckedAgainstTheFile) {
  const std::string mu = std::string("\xFF\x80\x00\xF0", 4);
  struct Case {
    const char* what;
    const char* name;
    std::string file;
  } cases[] = {
      {"mu-law of 256 MiB", "u.au", Au(24, 0x08000000u, 1, 8000, 1, mu)},
      {"linear of 256 MiB", "u.au", Au(24, 0x0FFFFFF0u, 2, 8000, 2, "")},
      {"one byte short", "u.au", Au(24, 5, 1, 8000, 1, mu)},
      {"wav data of 255 MiB", "u.wav", Wav(Fmt(1, 44100, 16) + "data" + Le32(0x0FF00000u) + Pcm16(Ramp(4)))},
  };
  for (const Case& c : cases) {
    dir.Write(c.name, c.file);
    const int created = dsound::CreatedBufferCount();
    EXPECT_FALSE(manager->LoadSound(0, "u")) << c.what;
    EXPECT_EQ(dsound::CreatedBufferCount(), created) << c.what;
    EXPECT_EQ(manager->GetBuffer(0), nullptr) << c.what;
    std::filesystem::remove(dir / c.name);
    std::filesystem::remove_all(dir / "appdata");
  }
}

TEST_F(SoundLoadTest, OggVorbis) {
  dir.Write("tone.ogg", Fixture("tone.ogg"));
  dir.Write("stereo.ogg", Fixture("stereo.ogg"));
  ASSERT_TRUE(manager->LoadSound(0, "tone"));
  EXPECT_EQ(Format(0).nChannels, 1);
  EXPECT_EQ(Format(0).nSamplesPerSec, 22050u);
  EXPECT_EQ(Bytes(0).size(), 4410u * 2);
  ASSERT_TRUE(manager->LoadSound(1, "stereo"));
  EXPECT_EQ(Format(1).nChannels, 2);
  EXPECT_EQ(Bytes(1).size(), 4410u * 4);
  // Not Ogg, or cut short so that it decodes less than it announces.
  const std::string tone = Fixture("tone.ogg");
  for (const std::string& bad : {std::string("OggS not really"), tone.substr(0, tone.size() / 2),
                                  tone.substr(0, 60)}) {
    dir.Write("bad.ogg", bad);
    EXPECT_FALSE(manager->LoadSound(2, "/" + dir.path() + "/bad"));
    EXPECT_EQ(manager->GetBuffer(2), nullptr);
  }
}

// A chained file whose streams change their format is taken up to the change,
// in the first stream's format: samples of one format are never read as the
// other's.
TEST_F(SoundLoadTest, ChainedOggThatChangesItsFormat) {
  const std::string mono = Fixture("tone.ogg");      // 22050 Hz, one channel
  const std::string stereo = Fixture("stereo.ogg");  // 44100 Hz, two
  struct Case {
    const char* what;
    std::string file;
    std::string alone;
  } cases[] = {
      {"mono, then stereo", mono + stereo, "tone"},
      {"stereo, then mono", stereo + mono, "stereo"},
  };
  dir.Write("tone.ogg", mono);
  dir.Write("stereo.ogg", stereo);
  for (const Case& c : cases) {
    ASSERT_TRUE(manager->LoadSound(1, c.alone)) << c.what;
    dir.Write("chain.ogg", c.file);
    ASSERT_TRUE(manager->LoadSound(0, "chain")) << c.what;
    EXPECT_EQ(Format(0).nChannels, Format(1).nChannels) << c.what;
    EXPECT_EQ(Format(0).nSamplesPerSec, Format(1).nSamplesPerSec) << c.what;
    EXPECT_TRUE(Bytes(0) == Bytes(1)) << c.what << ": " << Bytes(0).size() << " bytes against " << Bytes(1).size();
    std::filesystem::remove_all(dir / "appdata");
  }
}

TEST_F(SoundLoadTest, OggInsideAPakArchive) {
  const std::string pak = dir.Pak("sounds.pak", {{"soundtest_pak\\Boom.ogg", Fixture("tone.ogg"), {}}});
  Kite::PakInterfaceBase* saved = Kite::GetSharedPakInterface();
  ASSERT_EQ(saved, Kite::gPakInterface);
  ASSERT_TRUE(Kite::gPakInterface->MountPak(pak));
  EXPECT_TRUE(manager->LoadSound(0, "soundtest_pak/boom"));
  EXPECT_EQ(Bytes(0).size(), 4410u * 2);
  // Its cache copy carries the time 0: the source lies only in the archive.
  const std::string cache = dir.Read("appdata/cached/soundtest_pak/boom.wav");
  ASSERT_GT(cache.size(), 71u);
  EXPECT_EQ(cache.substr(46 + 22, 8), std::string(8, '\0'));
  manager->ReleaseSound(0);
  EXPECT_TRUE(manager->LoadSound(0, "soundtest_pak/boom"));
}

TEST_F(SoundLoadTest, OrderOfFormats) {
  dir.Write("both.wav", Wav(Fmt(1, 44100, 16) + Chunk("data", Pcm16({1, 2, 3}))));
  dir.Write("both.ogg", Fixture("tone.ogg"));
  ASSERT_TRUE(manager->LoadSound(0, "both"));
  EXPECT_EQ(Bytes(0), Pcm16({1, 2, 3}));
  EXPECT_FALSE(std::filesystem::exists(dir / "appdata/cached/both.wav"));  // WAV is never cached
  EXPECT_TRUE(std::filesystem::is_directory(dir / "appdata/cached"));
  // Without FMOD an MP3 is never tried.
  dir.Write("song.mp3", std::string(1000, '\xFF'));
  EXPECT_FALSE(manager->LoadSound(1, "song"));
  // Ogg before AU.
  dir.Write("ou.ogg", Fixture("tone.ogg"));
  dir.Write("ou.au", Au(24, 4, 2, 8000, 1, "abcd"));
  ASSERT_TRUE(manager->LoadSound(2, "ou"));
  EXPECT_EQ(Format(2).nSamplesPerSec, 22050u);
}

TEST_F(SoundLoadTest, CacheFileLayoutAndReuse) {
  std::filesystem::create_directories(dir / "sounds");
  dir.Write("sounds/boom.ogg", Fixture("tone.ogg"));
  SetTime("sounds/boom.ogg", 1600000000);
  ASSERT_TRUE(manager->LoadSound(0, "sounds\\boom"));
  const std::string pcm = Bytes(0);
  const uint32_t S = static_cast<uint32_t>(pcm.size());

  const std::string file = dir.Read("appdata/cached/sounds/boom.wav");
  ASSERT_EQ(file.size(), 86u + S);
  EXPECT_EQ(file.substr(0, 4), "RIFF");
  EXPECT_EQ(file.substr(4, 4), Le32(S + 36));
  EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(file.substr(16, 20), Le32(16) + Le16(1) + Le16(1) + Le32(22050) + Le32(44100) + Le16(2) + Le16(16));
  EXPECT_EQ(file.substr(36, 4), "dep ");
  EXPECT_EQ(file.substr(40, 4), Le32(25));
  EXPECT_EQ(file.substr(44, 2), Le16(15));
  EXPECT_EQ(file.substr(46, 15), "sounds\\boom.ogg");
  const uint64_t ticks = (1600000000ull + 11644473600ull) * 10000000ull;
  EXPECT_EQ(file.substr(61, 8), Le32(static_cast<uint32_t>(ticks)) + Le32(static_cast<uint32_t>(ticks >> 32)));
  EXPECT_EQ(file.substr(69, 9), "xor " + Le32(1) + std::string(1, static_cast<char>(DSoundManager::kCacheScramble)));
  EXPECT_EQ(file.substr(78, 8), "data" + Le32(S));
  for (uint32_t i = 0; i < S; ++i)
    ASSERT_EQ(static_cast<uint8_t>(file[86 + i]), static_cast<uint8_t>(pcm[i] ^ DSoundManager::kCacheScramble));

  // The second load reads the cache: the source's bytes are not looked at.
  dir.Write("sounds/boom.ogg", "not an ogg file any more");
  SetTime("sounds/boom.ogg", 1600000000);
  manager->ReleaseSound(0);
  ASSERT_TRUE(manager->LoadSound(0, "sounds\\boom"));
  EXPECT_EQ(Bytes(0), pcm);

  // A newer source makes the copy stale: decoded again and rewritten.
  dir.Write("sounds/boom.ogg", Fixture("stereo.ogg"));
  SetTime("sounds/boom.ogg", 1700000000);
  ASSERT_TRUE(manager->LoadSound(0, "sounds\\boom"));
  EXPECT_EQ(Format(0).nChannels, 2);
  EXPECT_EQ(dir.Read("appdata/cached/sounds/boom.wav").substr(22, 2), Le16(2));
  // A source that vanished after a time was stored: stale, and nothing to decode.
  std::filesystem::remove(dir / "sounds/boom.ogg");
  EXPECT_FALSE(manager->LoadSound(0, "sounds\\boom"));
}

TEST_F(SoundLoadTest, CacheWriteRestoresTheBuffer) {
  dir.Write("au1.au", Au(24, 6, 1, 8000, 1, std::string("\x01\x7F\x80\xFF\x10\x90", 6)));
  ASSERT_TRUE(manager->LoadSound(0, dir.path() + "/au1"));  // absolute: no cache
  const std::string decoded = Bytes(0);
  ASSERT_TRUE(manager->WriteCacheWav("au1.au", 0, dir / "copy.wav"));
  EXPECT_EQ(Bytes(0), decoded);
  EXPECT_FALSE(manager->WriteCacheWav("au1.au", 0, ""));
  EXPECT_FALSE(manager->WriteCacheWav("au1.au", 256, dir / "x.wav"));
  EXPECT_FALSE(manager->WriteCacheWav("au1.au", 0, dir / "no/such/folder/x.wav"));
  EXPECT_EQ(Bytes(0), decoded);
  // The copy reads back as the same sound.
  ASSERT_TRUE(manager->ReadWav(dir / "copy.wav", 1));
  EXPECT_EQ(Bytes(1), decoded);
}

// Runs the check in a child process (a file-size limit or a disk of its own
// stay there) and gives back what it found wrong: empty when nothing, else
// its report, or how it ended.
std::string InChild(const std::function<std::string()>& check) {
  int pipe[2];
  if (::pipe(pipe) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no child";
  if (child == 0) {
    close(pipe[0]);
    const std::string report = check();
    const ssize_t n = write(pipe[1], report.data(), report.size());
    _exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  close(pipe[1]);
  std::string report;
  char chunk[256];
  for (ssize_t n; (n = read(pipe[0], chunk, sizeof chunk)) > 0;) report.append(chunk, static_cast<size_t>(n));
  close(pipe[0]);
  int status = 0;
  if (waitpid(child, &status, 0) != child) return "lost the child";
  if (WIFSIGNALED(status)) return report + " (the child ended by signal " + std::to_string(WTERMSIG(status)) + ")";
  return report;
}

// In a child: a disk of `bytes` (a memory file system) mounted at `at`, seen by
// this process only; empty, or why there can be none.
std::string MountSmallDisk(const std::string& at, uint64_t bytes) {
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWNS) != 0) {
    // Unprivileged: a user namespace of its own maps the user to its root.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("no mount namespace: ") + strerror(errno);
    auto put = [](const char* file, const std::string& text) {
      const int fd = open(file, O_WRONLY);
      const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
      return "no user mapping";
  }
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return std::string("no private mounts: ") + strerror(errno);
  if (mount("kite-small-disk", at.c_str(), "tmpfs", 0, ("size=" + std::to_string(bytes)).c_str()) != 0)
    return std::string("no memory file system: ") + strerror(errno);
  return "";
}

uint64_t FreeBytes(const std::string& folder) {
  struct statvfs disk;
  return statvfs(folder.c_str(), &disk) == 0 ? static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize : 0;
}

// What a folder holds, one name a line, in byte order.
std::string Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    names.push_back(entry.path().filename().string() + " " +
                    std::to_string(entry.is_regular_file() ? entry.file_size() : 0));
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += name + "\n";
  return out;
}

// A cache copy that cannot be written whole (here a file-size limit stops it
// a fifth of the way) leaves no file, cut or empty, and no temporary: the
// sound still plays from its decoded bytes and the profile is still saved.
// Without the limit the next load writes the whole copy.
TEST_F(SoundLoadTest, ACacheCopyThatCannotBeWrittenWholeLeavesNoFile) {
  std::string samples;
  for (int i = 0; i < 100000; ++i) samples += static_cast<char>(i * 7);
  dir.Write("sounds/big.au", Au(24, 100000, 2, 8000, 1, samples));
  const std::string cached = dir / "appdata/cached/sounds";
  const std::string report = InChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{20000, 20000};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string wrong;
    if (!manager->LoadSound(0, "sounds\\big")) wrong += "the sound did not load; ";
    const std::string decoded = Bytes(0);
    if (decoded.size() != 100000u) wrong += "the sound holds " + std::to_string(decoded.size()) + " bytes; ";
    for (size_t i = 0; i < decoded.size() && i < samples.size(); ++i)
      if (static_cast<uint8_t>(decoded[i]) != static_cast<uint8_t>(samples[i] ^ 0x80)) {
        wrong += "the sound's bytes are scrambled from byte " + std::to_string(i) + "; ";
        break;
      }
    if (!Kite::SaveProfile(dir / "profile0.xml")) wrong += "the profile was not saved; ";
    return wrong;
  });
  EXPECT_EQ(report, "");
  EXPECT_EQ(Listing(cached), "") << "the cache folder keeps a cut copy or a temporary";
  EXPECT_EQ(dir.Read("profile0.xml"), Kite::ProfileText());

  ASSERT_TRUE(manager->LoadSound(0, "sounds\\big"));
  const std::string copy = dir.Read("appdata/cached/sounds/big.wav");
  EXPECT_EQ(copy.size(), 71u + 13u + 100000u);
  EXPECT_EQ(Listing(cached), "big.wav " + std::to_string(copy.size()) + "\n");
  ASSERT_TRUE(manager->ReadWav(dir / "appdata/cached/sounds/big.wav", 1));
  EXPECT_EQ(Bytes(1), Bytes(0));
}

// The application-data folder on a disk nearly full. Where a cache copy does
// not fit, nothing of it is written and the profile, on the same disk, is
// still saved (a cut copy once took the last of the space and the save then
// failed). Where it fits, the cache still leaves kCacheKeepFree bytes free:
// the first copy is written, the second would eat into them and is not.
TEST_F(SoundLoadTest, OnANearlyFullDiskTheCacheLeavesTheSpaceToTheSaves) {
  std::string samples;
  for (int i = 0; i < 100000; ++i) samples += static_cast<char>(i * 5);
  dir.Write("sounds/big.au", Au(24, 100000, 2, 8000, 1, samples));
  dir.Write("sounds/big2.au", Au(24, 100000, 2, 8000, 1, samples.substr(1) + "x"));
  const uint64_t copy = 71 + 13 + 100000;
  struct Case {
    const char* what;
    uint64_t disk;
    std::string cached;  // the cache folder afterwards
  };
  const Case cases[] = {
      {"a disk smaller than a copy", 64 << 10, ""},
      {"room for one copy and the space kept", DSoundManager::kCacheKeepFree + copy * 3 / 2,
       "big.wav " + std::to_string(copy) + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(dir / "disk");
    const std::string report = InChild([&]() -> std::string {
      const std::string unavailable = MountSmallDisk(dir / "disk", c.disk);
      if (!unavailable.empty()) return "unavailable: " + unavailable;
      Kite::SetAppDataFolder(dir / "disk/");
      std::string wrong;
      if (!manager->LoadSound(0, "sounds\\big") || !manager->LoadSound(1, "sounds\\big2"))
        wrong += "a sound did not load; ";
      if (Bytes(0).size() != 100000u || Bytes(1).size() != 100000u) wrong += "a sound is not whole; ";
      const std::string listing = Listing(dir / "disk/cached/sounds");
      if (listing != c.cached) wrong += "the cache folder holds\n" + listing + "; ";
      if (c.disk > DSoundManager::kCacheKeepFree && FreeBytes(dir / "disk") < DSoundManager::kCacheKeepFree)
        wrong += "the cache took the space kept for the saves; ";
      std::filesystem::create_directories(dir / "disk/profiles");
      if (!Kite::SaveProfile(dir / "disk/profiles/profile0.xml")) wrong += "the profile was not saved; ";
      return wrong;
    });
    if (report.rfind("unavailable: ", 0) == 0) GTEST_SKIP() << "no disk of its own for the test: " << report;
    EXPECT_EQ(report, "");
  }
}

TEST_F(SoundLoadTest, NamesWithoutCache) {
  dir.Write("ab.au", Au(24, 4, 2, 8000, 1, "wxyz"));
  ASSERT_TRUE(manager->LoadSound(0, "ab"));  // two characters
  dir.Write("abs.au", Au(24, 4, 2, 8000, 1, "wxyz"));
  ASSERT_TRUE(manager->LoadSound(1, dir.path() + "/abs"));  // absolute
  EXPECT_FALSE(manager->LoadSound(2, "C:abs"));
  EXPECT_FALSE(std::filesystem::exists(dir / "appdata"));
}

TEST_F(SoundLoadTest, LongSourcePathNeverValidates) {
  const std::string folder(200, 'f');
  std::filesystem::create_directories(dir / (folder + "/" + folder));
  const std::string name = folder + "/" + folder + "/s";
  dir.Write(name + ".au", Au(24, 4, 2, 8000, 1, "wxyz"));
  ASSERT_TRUE(manager->LoadSound(0, name));
  const std::string decoded = Bytes(0);
  // The stored path is cut at 255 bytes when read: the copy is never current,
  // so the source is decoded again and the copy rewritten on every load.
  const std::string cache = "appdata/cached/" + name + ".wav";
  std::string copy = dir.Read(cache);
  ASSERT_GT(copy.size(), 4u);
  copy.back() = static_cast<char>(copy.back() ^ 0x7F);
  dir.Write(cache, copy);
  ASSERT_TRUE(manager->LoadSound(0, name));
  EXPECT_EQ(Bytes(0), decoded);
  EXPECT_NE(dir.Read(cache), copy);
}

TEST_F(SoundLoadTest, CacheFilesWithoutScrambleOrSource) {
  const std::string pcm = Pcm16({5, 6, 7, 8});
  std::filesystem::create_directories(dir / "appdata/cached");
  dir.Write("appdata/cached/plain.wav", Wav(Fmt(1, 44100, 16) + Chunk("data", pcm)));
  dir.Write("appdata/cached/zero.wav", Wav(Fmt(1, 44100, 16) + Chunk("xor ", std::string(1, '\0')) +
                                           Chunk("data", pcm)));
  std::string scrambled = pcm;
  for (char& c : scrambled) c ^= 0x33;
  dir.Write("appdata/cached/xored.wav", Wav(Fmt(1, 44100, 16) + Chunk("xor ", "\x33") + Chunk("data", scrambled)));
  for (const char* name : {"plain", "zero", "xored"}) {
    ASSERT_TRUE(manager->LoadSound(0, name)) << name;
    EXPECT_EQ(Bytes(0), pcm) << name;
  }
  // A "dep " chunk naming a file that is not there with time 0 is current.
  dir.Write("appdata/cached/gone.wav", Wav(Fmt(1, 44100, 16) + Chunk("dep ", Le16(4) + "none" + Le32(0) + Le32(0)) +
                                           Chunk("data", pcm)));
  EXPECT_TRUE(manager->LoadSound(0, "gone"));
}

}  // namespace
