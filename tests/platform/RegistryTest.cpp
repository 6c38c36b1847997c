/*
 * Tests the registry emulation behind RegCreateKeyExA, RegOpenKeyExA, RegQueryValueExA,
 * RegSetValueExA and RegDeleteValueA. Key and value names compare without case, values keep their
 * type and bytes, and each handle carries the access it was opened with. UseMemoryRegistry empties
 * the store and keeps it in memory only. UseRegistryFile loads a text file and then saves changes
 * by writing a temporary file and renaming it into place. The file tests cover skipped saves,
 * retries after a failed save, stray temporary files, corrupt or unreadable files moved aside to a
 * .bad name, and failures reported on stderr. LoadRegistryText and RegistryText are also tested
 * directly on the text format.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Registry.h"
#include "platform/Win32.h"

namespace {

// All tests use this key path under HKEY_CURRENT_USER. Its parts do not exist until a create call
// makes them.
const char kKey[] = "SOFTWARE\\Ostrel\\Tamberlow";

// Creates or opens the key with full access and stores a 4-byte REG_DWORD. Returns true only if
// both the create and the set succeed; the handle is closed in either case.
bool WriteDword(const char* sub, const char* name, DWORD value) {
  HKEY key;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, sub, 0, const_cast<char*>("Key"), REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  const LSTATUS r = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  RegCloseKey(key);
  return r == ERROR_SUCCESS;
}

// Reads one value through a fresh KEY_READ handle. On success, data holds exactly the bytes
// returned. If the open fails, data is left untouched.
LSTATUS Read(const char* sub, const char* name, DWORD* type, std::vector<uint8_t>* data, DWORD capacity) {
  HKEY key;
  LSTATUS r = RegOpenKeyExA(HKEY_CURRENT_USER, sub, 0, KEY_READ, &key);
  if (r != ERROR_SUCCESS) return r;
  // The 0xAA fill shows any byte the query did not write.
  data->assign(capacity, 0xAA);
  DWORD size = capacity;
  r = RegQueryValueExA(key, name, nullptr, type, data->data(), &size);
  // On success, size is the length stored. For example, "1:02:03" read with capacity 100 leaves 7
  // bytes. On any error, the buffer keeps its full capacity.
  data->resize(r == ERROR_SUCCESS ? size : capacity);
  // With capacity 8, a 16-byte value sets size to 16, so data becomes 16 zero bytes and its size
  // tells the caller the length.
  if (r == ERROR_MORE_DATA) data->assign(size, 0);  // report the size needed
  RegCloseKey(key);
  return r;
}

// Each test starts from an empty registry in memory. mFile sits in a subfolder that does not exist
// yet, so the first save must create it.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kite-reg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mDir = pattern;
    mFile = mDir + "/tamberlow/registry.txt";
    platform::UseMemoryRegistry();
  }
  void TearDown() override {
    // Switching back to memory before the folder is removed means no later write targets the
    // deleted file.
    platform::UseMemoryRegistry();
    std::filesystem::remove_all(mDir);
  }
  std::string mDir, mFile;
};

TEST_F(RegistryTest, OpenFailsUntilWriteCreatesNestedKeys) {
  HKEY key;
  // Before any create, even the parent key is missing.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  const std::string sub = std::string(kKey) + "\\Test3D";
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, const_cast<char*>("Key"), REG_OPTION_NON_VOLATILE,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  RegCloseKey(key);
  // Every key on the way exists now, and names compare without case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\OSTREL\\tamberlow", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // A second create of the same key, with no class and no options, opens it and reports
  // REG_OPENED_EXISTING_KEY.
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, sub.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  RegCloseKey(key);
}

TEST_F(RegistryTest, ValuesKeepTypeAndExactBytes) {
  ASSERT_TRUE(WriteDword(kKey, "MusicVolume", 85));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const char text[] = "1:02:03";
  // Seven bytes are passed, leaving out the string's terminator. The read below returns exactly
  // those 7 bytes.
  ASSERT_EQ(RegSetValueExA(key, "DemoJumpTime", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 7), ERROR_SUCCESS);
  const uint8_t guid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
  ASSERT_EQ(RegSetValueExA(key, "DisplayGUID", 0, REG_BINARY, guid, 16), ERROR_SUCCESS);
  // A write handle cannot read.
  DWORD size = 4;
  DWORD value;
  // A KEY_WRITE handle is refused before the value is even looked up.
  EXPECT_EQ(RegQueryValueExA(key, "MusicVolume", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_ACCESS_DENIED);
  RegCloseKey(key);

  DWORD type = 0;
  std::vector<uint8_t> data;
  // The value name is matched without case too.
  ASSERT_EQ(Read(kKey, "musicvolume", &type, &data, 4), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  ASSERT_EQ(data.size(), 4u);
  std::memcpy(&value, data.data(), 4);
  EXPECT_EQ(value, 85u);

  ASSERT_EQ(Read(kKey, "DemoJumpTime", &type, &data, 100), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::string(data.begin(), data.end()), "1:02:03");  // no terminator stored

  ASSERT_EQ(Read(kKey, "DisplayGUID", &type, &data, 16), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(std::vector<uint8_t>(guid, guid + 16), data);

  // Too small a buffer: ERROR_MORE_DATA and the size needed.
  EXPECT_EQ(Read(kKey, "DisplayGUID", &type, &data, 8), ERROR_MORE_DATA);
  EXPECT_EQ(data.size(), 16u);
  // A missing value on an existing key gives ERROR_FILE_NOT_FOUND, just like a missing key.
  EXPECT_EQ(Read(kKey, "Missing", &type, &data, 8), ERROR_FILE_NOT_FOUND);

  // Deleting a value.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "MusicVolume"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "MusicVolume"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(Read(kKey, "MusicVolume", &type, &data, 4), ERROR_FILE_NOT_FOUND);
  // The handle was closed at the delete step above, so it is no longer valid.
  EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);  // already closed
}

TEST_F(RegistryTest, FilePersistsAcrossRunsAndIsWrittenAtomically) {
  // From here on, every change is saved to mFile, and the write creates the tamberlow folder.
  platform::UseRegistryFile(mFile);
  ASSERT_TRUE(WriteDword(kKey, "InProgress", 1));
  ASSERT_TRUE(WriteDword((std::string(kKey) + "\\Test3D").c_str(), "Version", 2));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  // The value and its name hold a space, a newline, a percent sign and non-ASCII bytes. The text
  // file must carry these and restore them exactly.
  const char odd[] = "a b\n%\xc3\xa9";
  ASSERT_EQ(RegSetValueExA(key, "Odd Name\n", 0, REG_SZ, reinterpret_cast<const BYTE*>(odd), sizeof odd - 1),
            ERROR_SUCCESS);
  // Null data with length 0 is accepted and stored as an empty value.
  ASSERT_EQ(RegSetValueExA(key, "Empty", 0, REG_SZ, nullptr, 0), ERROR_SUCCESS);
  RegCloseKey(key);
  // No temporary file stays behind.
  for (const auto& entry : std::filesystem::directory_iterator(mDir + "/tamberlow"))
    EXPECT_EQ(entry.path().filename(), "registry.txt");

  // "The next run": load the file again.
  platform::UseMemoryRegistry();
  DWORD type;
  std::vector<uint8_t> data;
  // The switch to memory emptied the store, so the value is found below only because the file is
  // loaded again.
  EXPECT_EQ(Read(kKey, "InProgress", &type, &data, 4), ERROR_FILE_NOT_FOUND);
  platform::UseRegistryFile(mFile);
  ASSERT_EQ(Read(kKey, "InProgress", &type, &data, 4), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 1);
  // The reloaded key is still matched without case.
  ASSERT_EQ(Read((std::string(kKey) + "\\TEST3D").c_str(), "Version", &type, &data, 4), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 2);
  ASSERT_EQ(Read(kKey, "Odd Name\n", &type, &data, 64), ERROR_SUCCESS);
  EXPECT_EQ(std::string(data.begin(), data.end()), std::string(odd, sizeof odd - 1));
  ASSERT_EQ(Read(kKey, "Empty", &type, &data, 64), ERROR_SUCCESS);
  EXPECT_TRUE(data.empty());
}

TEST_F(RegistryTest, AnUnchangedValueLeavesTheFileAlone) {
  platform::UseRegistryFile(mFile);
  ASSERT_TRUE(WriteDword(kKey, "MusicVolume", 85));
  // Every save puts a new file in place, so the file's identity tells a rewrite.
  auto identity = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(mFile.c_str(), &st), 0);
    return st.st_ino;
  };
  const auto first = identity();
  // Setting the same type and bytes again skips the save.
  ASSERT_TRUE(WriteDword(kKey, "MusicVolume", 85));
  EXPECT_EQ(identity(), first);

  ASSERT_TRUE(WriteDword(kKey, "MusicVolume", 60));  // another value
  const auto second = identity();
  EXPECT_NE(second, first);
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_WRITE, &key), ERROR_SUCCESS);
  const DWORD sixty = 60;
  // The four bytes are the same as the stored REG_DWORD 60, but the type differs. That counts as a
  // change, so the file is rewritten.
  ASSERT_EQ(RegSetValueExA(key, "MusicVolume", 0, REG_BINARY, reinterpret_cast<const BYTE*>(&sixty), 4),
            ERROR_SUCCESS);  // the same bytes of another type
  RegCloseKey(key);
  EXPECT_NE(identity(), second);

  // After a failed save the next write tries again, even with an unchanged value.
  const std::string folder = mDir + "/tamberlow";
  std::filesystem::rename(folder, mDir + "/away");
  { std::ofstream(folder) << "not a folder"; }  // no file can be made below it
  testing::internal::CaptureStderr();
  // WriteDword still returns true: the value is set in memory, and only the save fails, which is
  // reported on stderr.
  ASSERT_TRUE(WriteDword(kKey, "SfxVolume", 40));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write"), std::string::npos);
  std::filesystem::remove(folder);
  std::filesystem::rename(mDir + "/away", folder);
  // The value is unchanged, but the last save failed, so this write saves again. Reloading the
  // file below proves that it did.
  ASSERT_TRUE(WriteDword(kKey, "SfxVolume", 40));
  platform::UseMemoryRegistry();
  platform::UseRegistryFile(mFile);
  DWORD type;
  std::vector<uint8_t> data;
  ASSERT_EQ(Read(kKey, "SfxVolume", &type, &data, 4), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 40);
}

TEST_F(RegistryTest, AHalfWrittenTemporaryFileNeverReplacesTheSettings) {
  platform::UseRegistryFile(mFile);
  ASSERT_TRUE(WriteDword(kKey, "SfxVolume", 70));
  // What a writer that crashed before its rename leaves behind.
  { std::ofstream(mFile + ".tmp.999999", std::ios::binary) << "kite-registry 1\nkey HKEY_CU"; }
  testing::internal::CaptureStderr();
  platform::UseRegistryFile(mFile);
  // Loading ignores the stray temporary file without a word and reads registry.txt as it was
  // saved.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  DWORD type;
  std::vector<uint8_t> data;
  ASSERT_EQ(Read(kKey, "SfxVolume", &type, &data, 4), ERROR_SUCCESS);
  EXPECT_EQ(data[0], 70);
}

TEST_F(RegistryTest, CorruptOrUnreadableFileStartsEmptyAndSaysSo) {
  std::filesystem::create_directories(mDir + "/tamberlow");
  // In order: no header line, a value before any key, a non-hex digit in the data, and a key under
  // a root other than HKEY_CURRENT_USER. Each must be refused as a whole.
  const char* bad[] = {"garbage", "kite-registry 1\nvalue x 4 00000000\n", "kite-registry 1\nkey HKEY_CURRENT_USER\\A\nvalue n 4 0g\n",
                       "kite-registry 1\nkey OTHER\\A\n"};
  for (const char* content : bad) {
    { std::ofstream(mFile, std::ios::binary) << content; }
    testing::internal::CaptureStderr();
    platform::UseRegistryFile(mFile);
    const std::string err = testing::internal::GetCapturedStderr();
    // Each bad file is reported as corrupt, and the registry starts empty, so even the key path is
    // missing.
    EXPECT_NE(err.find("corrupt"), std::string::npos) << content;
    HKEY key;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // The bad file is kept aside for a look, and writing works again.
    EXPECT_TRUE(std::filesystem::exists(mFile + ".bad"));
    // Once the bad file has been moved to .bad, a new registry.txt can be saved at the same path.
    EXPECT_TRUE(WriteDword(kKey, "Muted", 0));
    std::filesystem::remove(mFile + ".bad");
  }
  // A folder where the file should be: reported, nothing renamed, no crash.
  std::filesystem::remove(mFile);
  // A folder at the file's path cannot be read as a file. This gives "cannot read" instead of
  // "corrupt", and the folder is not renamed.
  std::filesystem::create_directories(mFile);
  testing::internal::CaptureStderr();
  platform::UseRegistryFile(mFile);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot read"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(mFile));
  testing::internal::CaptureStderr();
  // Passes as long as this run does not turn the folder into a regular settings file. The output
  // that follows is captured only to keep it off the console.
  EXPECT_FALSE(WriteDword(kKey, "Muted", 0) && std::filesystem::is_regular_file(mFile));
  testing::internal::GetCapturedStderr();
}

TEST_F(RegistryTest, InvalidHandlesAndParameters) {
  HKEY key;
  // An arbitrary value not obtained from an open or create call is refused as a root key. A null
  // result pointer is refused as a parameter.
  EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "x", 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(WriteDword(kKey, "Is3D", 1));
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD size = 0, type = 0;
  // Null data with a size pointer asks only for the length: 4 for a DWORD.
  EXPECT_EQ(RegQueryValueExA(key, "Is3D", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  DWORD value;
  // Data without a size pointer is refused, since the call cannot know the buffer length.
  EXPECT_EQ(RegQueryValueExA(key, "Is3D", nullptr, &type, reinterpret_cast<BYTE*>(&value), nullptr),
            ERROR_INVALID_PARAMETER);
  // A KEY_READ handle cannot write, just as a write handle cannot read.
  EXPECT_EQ(RegSetValueExA(key, "Is3D", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4), ERROR_ACCESS_DENIED);
  RegCloseKey(key);
}

TEST_F(RegistryTest, TemporaryFilesOfDeadWritersAreRemovedAtLoad) {
  std::filesystem::create_directories(mDir + "/tamberlow");
  const pid_t dead = fork();
  // The child exits at once and is reaped by waitpid, so its pid names no running process when the
  // load looks at it.
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string deadTemp = mFile + ".tmp." + std::to_string(dead);
  // The test runner that started this process is alive, so a temporary file with its pid stands
  // for a save in progress and must survive.
  const std::string liveTemp = mFile + ".tmp." + std::to_string(getppid());  // a save in progress
  const std::string other = mFile + ".tmp.notapid";
  for (const std::string& f : {deadTemp, liveTemp, other}) std::ofstream(f) << "kite-registry 1\n";
  platform::UseRegistryFile(mFile);
  EXPECT_FALSE(std::filesystem::exists(deadTemp));
  EXPECT_TRUE(std::filesystem::exists(liveTemp));
  // A suffix that is not a number is never taken for a pid, so that file stays.
  EXPECT_TRUE(std::filesystem::exists(other));
}

TEST_F(RegistryTest, AFileThatCannotBeReadIsKeptAsideAndNeverOverwritten) {
  std::filesystem::create_directories(mDir + "/tamberlow");
  // Reading this link fails as any read can (root reads files of any mode).
  std::filesystem::create_symlink("/proc/self/mem", mFile);
  testing::internal::CaptureStderr();
  platform::UseRegistryFile(mFile);
  std::string err = testing::internal::GetCapturedStderr();
  // The message names the file, the system's reason and where the file was kept.
  EXPECT_NE(err.find("the settings file " + mFile + " cannot be read (Input/output error) (kept as " + mFile + ".bad)"),
            std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_symlink(mFile + ".bad"));
  EXPECT_TRUE(WriteDword(kKey, "Muted", 1));
  EXPECT_TRUE(std::filesystem::is_regular_file(mFile));
  std::filesystem::remove(mFile);
  std::filesystem::remove(mFile + ".bad");

  // Unreadable for want of permission (only a user other than root sees it).
  if (geteuid() != 0) {
    { std::ofstream(mFile) << "kite-registry 1\n"; }
    ::chmod(mFile.c_str(), 0);
    testing::internal::CaptureStderr();
    platform::UseRegistryFile(mFile);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Permission denied"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(mFile + ".bad"));
    std::filesystem::remove(mFile + ".bad");
  }

  // When it cannot be moved aside (a folder stands where it would go), the
  // run keeps its settings in memory and leaves the file as it is.
  { std::ofstream(mFile) << "garbage"; }
  // A non-empty folder at the .bad path makes the move aside fail.
  std::filesystem::create_directories(mFile + ".bad/full");
  testing::internal::CaptureStderr();
  platform::UseRegistryFile(mFile);
  err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot be kept aside"), std::string::npos) << err;
  // The write succeeds in memory, but the unmovable file is never overwritten, as the read that
  // follows shows.
  WriteDword(kKey, "Muted", 1);  // kept in memory only
  std::ifstream in(mFile);
  std::stringstream content;
  content << in.rdbuf();
  EXPECT_EQ(content.str(), "garbage");
}

TEST_F(RegistryTest, AFailingWriteIsReportedOnceWithTheFileAndTheReason) {
  platform::UseRegistryFile(mFile);
  ASSERT_TRUE(WriteDword(kKey, "Muted", 0));
  const std::string folder = mDir + "/tamberlow";
  // Replacing the folder with a file makes every save fail with ENOTDIR.
  std::filesystem::remove_all(folder);
  { std::ofstream(folder) << "not a folder"; }
  testing::internal::CaptureStderr();
  // Each write sets a new value, so all twenty try to save. Only the first failure is printed.
  for (DWORD v = 1; v <= 20; ++v) WriteDword(kKey, "MusicVolume", v);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "platform: cannot write the settings file " + mFile + ": Not a directory\n");
}

}  // namespace

namespace {

TEST(RegistryText, RoundTripAndRefusal) {
  // Percent escapes encode bytes in names, so %20 is a space. A lone % names the empty value, and
  // - stands for no data bytes. Type 4 with the hex bytes 01000000 loads as the DWORD 1.
  const std::string text =
      "kite-registry 1\nkey HKEY_CURRENT_USER\\SOFTWARE\\A%20B\nvalue Muted 4 01000000\nvalue % 1 -\n";
  ASSERT_TRUE(platform::LoadRegistryText(text));
  HKEY key;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\a b", 0, KEY_READ, &key), ERROR_SUCCESS);
  DWORD value = 0, size = 4, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, "Muted", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  size = 0;
  // The empty name reaches the value written as %, with type 1 read back as REG_SZ.
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  RegCloseKey(key);
  const std::string saved = platform::RegistryText();
  ASSERT_TRUE(platform::LoadRegistryText(saved));
  // Saving, loading and saving again yields the same text, so the format round-trips.
  EXPECT_EQ(platform::RegistryText(), saved);
  for (const char* bad : {"", "kite-registry 2\n", "kite-registry 1\nkey\n", "kite-registry 1\nkey A\n",
                          "kite-registry 1\nkey HKEY_CURRENT_USER\nvalue n 99999999999 00\n",
                          "kite-registry 1\nkey HKEY_CURRENT_USER\nvalue n%4 4 00\n"}) {
    // Refused in order: empty text, a different format version, a key line without a name, a key
    // outside HKEY_CURRENT_USER, a length that does not fit a DWORD, and a malformed escape in a
    // name.
    EXPECT_FALSE(platform::LoadRegistryText(bad)) << bad;
    // A failed load leaves the registry empty: the software key loaded above is gone, and nothing
    // from the bad text is kept.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  }
  // The store is emptied again so the next test starts clean.
  platform::UseMemoryRegistry();
}

}  // namespace
