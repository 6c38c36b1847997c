// The profiles folder: listing, creating, selecting, deleting and the
// selected profile remembered in "default.bin"; and no profile is ever lost:
// damaged files are moved aside before anything is written in their place,
// and a save killed at any moment leaves the old or the new file.
#include <signal.h>
#include <sys/wait.h>

#include <random>

#include "ProfileFixture.h"
#include "../ChildProcess.h"

namespace Kite {
namespace {

class ProfileManagerTest : public ProfileFixture {
 protected:
  std::string Bytes(const std::string& name) const { return Read(Path(name)); }
  void Stub(int index, const std::string& name) {
    Write("profile" + std::to_string(index) + ".xml", "<profile name=\"" + name + "\"/>");
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ProfileManagerTest, ListsTheProfilesByTheNameInsideAndTheIndexInTheFileName) {
  Stub(0, "Zoe");
  Stub(1, "ann");
  Stub(3, "Ann");
  Write("profile07.xml", "<profile name=\"Seven\"/>");
  Write("profile_a.xml", "<profile name=\"Skipped\"/>");
  Write("profile9.xml", "<notes name=\"No profile\"/>");
  Write("profile8.xml", "<profile/>");
  Write("other.xml", "<profile name=\"Other\"/>");
  testing::internal::CaptureStderr();
  profiles->Init(dir);
  // A profile whose player cannot be named is said, not listed.
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("profile9.xml names no player (it holds no profile element)"), std::string::npos) << told;
  EXPECT_NE(told.find("profile8.xml names no player (its profile element has no name)"), std::string::npos) << told;
  EXPECT_EQ(told.find("profile_a.xml"), std::string::npos) << told;
  std::vector<std::wstring> names;
  for (const auto& [name, info] : profiles->profilesByName) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"Ann", L"Seven", L"Zoe", L"ann"}));
  ASSERT_NE(profiles->FindProfile(L"Seven"), nullptr);
  EXPECT_EQ(profiles->FindProfile(L"Seven")->index, 7);
  EXPECT_EQ(profiles->FindProfile(L"Seven")->path, Path("profile07.xml"));
  EXPECT_EQ(profiles->LowestFreeIndex(), 2);
  // Without "default.bin" the first by name is selected.
  EXPECT_EQ(player->name, L"Ann");
  EXPECT_EQ(profiles->GetCurrentProfile(), profiles->FindProfile(L"Ann"));
  EXPECT_EQ(Bytes("default.bin"), std::string("\x03\0\0\0", 4));
}

TEST_F(ProfileManagerTest, CreatesWithTheLowestFreeIndexAndSelectsWithoutReloadingTheCurrent) {
  profiles->Init(dir);
  EXPECT_TRUE(profiles->profilesByName.empty());
  EXPECT_FALSE(profiles->SelectFirstProfile());
  EXPECT_EQ(player->name, L"");
  ASSERT_TRUE(profiles->CreateProfile(L"Bo \"&<"));
  EXPECT_EQ(Bytes("profile0.xml"), "<profile name=\"Bo &quot;&amp;&lt;\"/>\r\n");
  EXPECT_FALSE(profiles->CreateProfile(L"Bo \"&<"));
  EXPECT_EQ(player->name, L"");  // not selected
  for (int i = 1; i <= 10; ++i) ASSERT_TRUE(profiles->CreateProfile(L"P" + std::to_wstring(i)));
  ASSERT_TRUE(profiles->SelectProfile(L"P10"));
  EXPECT_EQ(Bytes("default.bin"), std::string("\x0A\0\0\0", 4));
  // Selecting the current profile reloads nothing and writes nothing.
  player->items[7] = 5;
  std::filesystem::remove(Path("default.bin"));
  ASSERT_TRUE(profiles->SelectProfile(L"P10"));
  EXPECT_EQ(player->items[7], 5);
  EXPECT_FALSE(std::filesystem::exists(Path("default.bin")));
  ASSERT_TRUE(profiles->SaveCurrentProfile());
  EXPECT_FALSE(profiles->SelectProfile(L"Nobody"));
  // Deleting leaves the player and "default.bin"; saving has nowhere to go.
  ASSERT_TRUE(profiles->DeleteProfile(L"P10"));
  EXPECT_FALSE(profiles->DeleteProfile(L"P10"));
  EXPECT_FALSE(std::filesystem::exists(Path("profile10.xml")));
  EXPECT_EQ(player->name, L"P10");
  EXPECT_FALSE(profiles->SaveCurrentProfile());
  EXPECT_FALSE(std::filesystem::exists(Path("profile10.xml")));
  EXPECT_EQ(profiles->LowestFreeIndex(), 10);
  // The next run finds them all and selects by "default.bin" when it can.
  ASSERT_TRUE(profiles->SelectProfile(L"P3"));
  player->name.clear();
  profiles->Init(dir);
  EXPECT_EQ(profiles->profilesByName.size(), 10u);
  EXPECT_EQ(player->name, L"P3");
}

// The current player deleted: a new profile of the same name is a new
// player, whose file never receives the deleted one's progress, neither by a
// save before it is chosen nor when it is chosen.
TEST_F(ProfileManagerTest, ANewProfileOfADeletedCurrentPlayersNameStartsAfresh) {
  profiles->Init(dir);
  ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
  ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
  FillCampaign();
  player->name = L"Ann";
  ASSERT_TRUE(profiles->SaveCurrentProfile());
  ASSERT_NE(Bytes("profile0.xml").find("i7=\"40\""), std::string::npos);
  ASSERT_TRUE(profiles->DeleteProfile(L"Ann"));
  EXPECT_EQ(profiles->GetCurrentProfile(), nullptr);
  EXPECT_FALSE(profiles->SaveCurrentProfile());
  EXPECT_FALSE(profiles->SelectFirstProfile());

  ASSERT_TRUE(profiles->CreateProfile(L"Ann"));
  EXPECT_EQ(profiles->GetCurrentProfile(), nullptr) << "the new Ann is not chosen yet";
  EXPECT_FALSE(profiles->SaveCurrentProfile());
  EXPECT_EQ(Bytes("profile0.xml"), "<profile name=\"Ann\"/>\r\n");
  ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
  EXPECT_EQ(profiles->GetCurrentProfile(), profiles->FindProfile(L"Ann"));
  EXPECT_TRUE(player->items.empty());
  EXPECT_TRUE(player->flags.empty());
  EXPECT_TRUE(objective->items.empty());
  ASSERT_TRUE(profiles->SaveCurrentProfile());
  EXPECT_EQ(Bytes("profile0.xml").find("i7="), std::string::npos) << Bytes("profile0.xml");
  // Chosen again, the current profile is not loaded again.
  player->items[7] = 3;
  ASSERT_TRUE(profiles->SelectProfile(L"Ann"));
  EXPECT_EQ(player->items[7], 3);
}

TEST_F(ProfileManagerTest, DefaultFileCountsOnlyAtFourBytesNamingAKnownProfile) {
  Stub(0, "B");
  Stub(1, "A");
  Stub(2, "C");
  struct Case {
    std::string bytes;
    const wchar_t* selected;
  };
  const Case cases[] = {{std::string("\x02\0\0\0", 4), L"C"},
                        {std::string("\x02\0\0", 3), L"A"},
                        {std::string("\x02\0\0\0\0", 5), L"A"},
                        {std::string("\x05\0\0\0", 4), L"A"},  // a deleted profile's index
                        {std::string("\xff\xff\xff\xff", 4), L"A"},
                        {"", L"A"}};
  for (const Case& c : cases) {
    Write("default.bin", c.bytes);
    player->name.clear();
    profiles->Init(dir);
    EXPECT_EQ(player->name, c.selected) << c.bytes.size();
  }
}

// A damaged profile is moved aside when it is selected (here at start-up,
// "default.bin" naming it); the player then starts afresh under its name and
// the next save writes a whole new file. One whose name cannot be read is
// not listed, and a new profile moves it aside before taking its place.
TEST_F(ProfileManagerTest, ADamagedProfileIsKeptAsideAndNeverWrittenOver) {
  FillCampaign();
  const std::string whole = ProfileText();
  struct Case {
    const char* what;
    std::string bytes;
    const wchar_t* listedAs;  // null: its name cannot be read
  };
  const Case cases[] = {
      {"cut at a line end", whole.substr(0, whole.find("\t<map")), L"Ann \"&<>\" 0"},
      {"cut mid-tag", whole.substr(0, whole.find("<building") + 5), L"Ann \"&<>\" 0"},
      {"a wrong root", "<profiles><profile name=\"Ann\"/></profiles>", L"Ann"},
      {"empty", "", nullptr},
      {"cut inside the first tag", whole.substr(0, 12), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    Stub(0, "Bo");
    Write("profile1.xml", c.bytes);
    Write("default.bin", std::string("\x01\0\0\0", 4));
    player->name.clear();
    // The settings in play before; the damaged file's are never taken.
    app->mMusicVolume = 0.4;
    app->mSfxVolume = 0.6;
    app->mIsWindowed = true;
    app->mCustomCursorsEnabled = false;
    app->switches.clear();
    testing::internal::CaptureStderr();
    profiles->Init(dir);
    if (c.listedAs == nullptr) {
      const std::string unnamed = testing::internal::GetCapturedStderr();
      EXPECT_NE(unnamed.find("profile1.xml names no player"), std::string::npos) << unnamed;
      EXPECT_EQ(player->name, L"Bo");
      EXPECT_EQ(Bytes("profile1.xml"), c.bytes);
      testing::internal::CaptureStderr();
      ASSERT_TRUE(profiles->CreateProfile(L"Cy"));
      EXPECT_NE(testing::internal::GetCapturedStderr().find("profile1.xml"), std::string::npos);
      EXPECT_EQ(Bytes("profile1.xml.damaged"), c.bytes);
      EXPECT_EQ(Bytes("profile1.xml"), "<profile name=\"Cy\"/>\r\n");
      continue;
    }
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("profile1.xml"), std::string::npos) << told;
    EXPECT_EQ(Bytes("profile1.xml.damaged"), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(Path("profile1.xml")));
    // Nothing read before the fault is kept, the player's settings included.
    EXPECT_EQ(player->name, c.listedAs);
    EXPECT_TRUE(player->items.empty());
    EXPECT_TRUE(player->flags.empty());
    EXPECT_EQ(app->GetMusicVolume(), 0.4);
    EXPECT_EQ(app->GetSfxVolume(), 0.6);
    EXPECT_TRUE(app->switches.empty());
    EXPECT_FALSE(app->mCustomCursorsEnabled);
    ASSERT_TRUE(profiles->SaveCurrentProfile());
    EXPECT_NE(Bytes("profile1.xml").find("music_volume=\"0.400000\" sfx_volume=\"0.600000\""), std::string::npos)
        << Bytes("profile1.xml");
    EXPECT_TRUE(LoadProfile(Path("profile1.xml")));
    EXPECT_EQ(Bytes("profile1.xml.damaged"), c.bytes);
    profiles->Rescan();
    EXPECT_EQ(profiles->profilesByName.size(), 2u);  // the damaged copy is outside the listing
  }
}

// Hand-made profile folders: a profile is loaded before anything is saved
// into it, and a file that is not played is never written. A profile whose
// name is empty names no player; of files naming one player the one
// "default.bin" names is played, else the one of the lowest number. Each is
// said on standard error; the next start plays what was saved.
TEST_F(ProfileManagerTest, OnlyTheProfileThatWasLoadedIsEverSaved) {
  auto profile = [](const std::string& name, int planks) {
    return "<profile name=\"" + name + "\">\r\n\t<items i1=\"" + std::to_string(planks) +
           "\" i7=\"25\"/>\r\n\t<flags f3=\"1\"/>\r\n</profile>\r\n";
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    int defaultIndex;       // -1: no "default.bin"
    const wchar_t* player;  // who plays; null: nobody
    int planks;             // what the player holds of item 1
    const char* saved;      // the file a save writes; null: none
    std::vector<std::string> told;
  };
  const Case cases[] = {
      {"an empty name, alone", {{"profile0.xml", profile("", 10)}}, 0, nullptr, 0, nullptr,
       {"profile0.xml names no player (its name is empty); it is not listed"}},
      {"an empty name and Bo", {{"profile0.xml", profile("", 10)}, {"profile1.xml", profile("Bo", 4)}}, 0, L"Bo", 4,
       "profile1.xml", {"profile0.xml names no player (its name is empty)"}},
      {"Ann twice, default.bin naming the first",
       {{"profile0.xml", profile("Ann", 10)}, {"profile1.xml", profile("Ann", 3)}}, 0, L"Ann", 10, "profile0.xml",
       {"profile0.xml and " + Path("profile1.xml") + " name the same player \"Ann\"; " + Path("profile0.xml") +
        " is played (default.bin names it) and the other is left as it is"}},
      {"Ann twice, default.bin naming the copy",
       {{"profile0.xml", profile("Ann", 10)}, {"profile1.xml", profile("Ann", 3)}}, 1, L"Ann", 3, "profile1.xml",
       {"name the same player \"Ann\"; " + Path("profile1.xml") + " is played (default.bin names it)"}},
      {"Ann twice, no default.bin", {{"profile1.xml", profile("Ann", 3)}, {"profile0.xml", profile("Ann", 10)}}, -1,
       L"Ann", 10, "profile0.xml", {Path("profile0.xml") + " is played (the lowest number)"}},
      {"Ann twice, default.bin naming Bo",
       {{"profile0.xml", profile("Ann", 10)}, {"profile1.xml", profile("Ann", 3)}, {"profile2.xml", profile("Bo", 4)}},
       2, L"Bo", 4, "profile2.xml", {Path("profile0.xml") + " is played (the lowest number)"}},
      {"Ann three times",
       {{"profile0.xml", profile("Ann", 10)}, {"profile1.xml", profile("Ann", 3)}, {"profile2.xml", profile("Ann", 7)}},
       2, L"Ann", 7, "profile2.xml",
       {"profile0.xml, " + Path("profile1.xml") + " and " + Path("profile2.xml") + " name the same player \"Ann\"; " +
        Path("profile2.xml") + " is played (default.bin names it) and the others are left as they are"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    for (const auto& [file, bytes] : c.files) Write(file, bytes);
    if (c.defaultIndex >= 0)
      Write("default.bin", std::string(1, static_cast<char>(c.defaultIndex)) + std::string(3, '\0'));
    player->name.clear();
    player->items.clear();
    testing::internal::CaptureStderr();
    profiles->Init(dir);
    const std::string told = testing::internal::GetCapturedStderr();
    for (const std::string& line : c.told) EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(player->name, c.player != nullptr ? c.player : L"");
    EXPECT_EQ(player->GetItem(1), c.planks);
    EXPECT_EQ(player->GetItem(7), c.player != nullptr ? 25 : 0);

    player->AddItem(1, 100);
    EXPECT_EQ(profiles->SaveCurrentProfile(), c.saved != nullptr);
    for (const auto& [file, bytes] : c.files) {
      if (c.saved != nullptr && file == c.saved)
        EXPECT_NE(Bytes(file).find("i1=\"" + std::to_string(c.planks + 100) + "\""), std::string::npos) << Bytes(file);
      else
        EXPECT_EQ(Bytes(file), bytes) << file << " was written over";
    }
    if (c.saved == nullptr) continue;
    const char index = c.saved[7];
    EXPECT_EQ(Bytes("default.bin"), std::string(1, static_cast<char>(index - '0')) + std::string(3, '\0'));
    // The next start plays what was saved.
    player->name.clear();
    player->items.clear();
    testing::internal::CaptureStderr();
    profiles->Init(dir);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(player->name, c.player);
    EXPECT_EQ(player->GetItem(1), c.planks + 100);
  }
  // Nobody is made with an empty name.
  EXPECT_FALSE(profiles->CreateProfile(L""));
  EXPECT_FALSE(std::filesystem::exists(Path("profile3.xml")));
}

TEST_F(ProfileManagerTest, ANewProfileKeepsAnUnlistedFileInItsPlace) {
  Write("profile0.xml", "<profile>no name</profile>");
  profiles->Init(dir);
  EXPECT_TRUE(profiles->profilesByName.empty());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(profiles->CreateProfile(L"Dee"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Bytes("profile0.xml.damaged"), "<profile>no name</profile>");
  EXPECT_EQ(Bytes("profile0.xml"), "<profile name=\"Dee\"/>\r\n");
}

TEST_F(ProfileManagerTest, AProfileThatCannotBeWrittenIsNotCreated) {
  Write("file", "x");
  profiles->Init(Path("file"));  // a "folder" that is a file
  testing::internal::CaptureStderr();
  EXPECT_FALSE(profiles->CreateProfile(L"Eve"));
  const std::string told = testing::internal::GetCapturedStderr();
  EXPECT_NE(told.find("cannot write the new profile"), std::string::npos) << told;
  EXPECT_EQ(profiles->FindProfile(L"Eve"), nullptr);
  EXPECT_EQ(Bytes("file"), "x");
}

TEST_F(ProfileManagerTest, AThousandProfilesAreListed) {
  for (int i = 0; i < 1000; ++i) {
    std::string name = std::to_string(1000 + i);
    name.insert(name.begin(), 'P');
    Stub(i, name);
  }
  profiles->Init(dir);
  EXPECT_EQ(profiles->profilesByName.size(), 1000u);
  EXPECT_EQ(profiles->LowestFreeIndex(), 1000);
  EXPECT_EQ(player->name, L"P1000");
}

// A child saves the profile in a loop, alternating two states, and is killed
// at a random moment, hundreds of times: the file is always one of the two
// whole profiles. (A sanitized process forks slowly: fewer rounds there.)
#if defined(__SANITIZE_ADDRESS__)
constexpr int kKillRounds = 100;
#else
constexpr int kKillRounds = 200;
#endif

TEST_F(ProfileManagerTest, ASaveKilledAtAnyMomentLeavesTheOldOrTheNewProfile) {
  // In memory when the system offers a memory folder: a kill cares nothing for
  // the disk's syncs, which only make the rounds slow.
  char pattern[] = "/dev/shm/kite-kill-XXXXXX";
  if (mkdtemp(pattern) != nullptr) {
    std::filesystem::remove_all(dir);
    dir = pattern;
  }
  profiles->Init(dir);
  ASSERT_TRUE(profiles->CreateProfile(L"Kim"));
  ASSERT_TRUE(profiles->SelectProfile(L"Kim"));
  auto state = [this](int which) {
    FillCampaign(which);
    player->name = L"Kim";
    for (int k = 0; k < 300; ++k) (which == 1 ? player->items : player->tutorials)[100 + k] = k + which;
  };
  state(1);
  const std::string a = ProfileText();
  state(2);
  const std::string b = ProfileText();
  ASSERT_TRUE(profiles->SaveCurrentProfile());
  const std::string path = Path("profile0.xml");
  std::mt19937 random(29);
  int sawA = 0;
  for (int round = 0; round < kKillRounds; ++round) {
    // The child tells each save it has finished; the parent lets it finish
    // none, one or two before the kill comes at a random moment.
    int done[2];
    ASSERT_EQ(pipe(done), 0);
    const pid_t parent = getpid();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // It saves until killed: by the test, or with it.
      testsetup::DieWithParent(parent);
      close(done[0]);
      for (int i = 0;; ++i) {
        state(i % 2 == 0 ? 1 : 2);
        profiles->SaveCurrentProfile();
        if (write(done[1], "s", 1) != 1) _exit(1);
      }
    }
    close(done[1]);
    char told[2];
    const size_t wait = random() % 3;  // finished saves before the kill
    for (size_t got = 0; got < wait;) {
      const ssize_t n = read(done[0], told, wait - got);
      ASSERT_GT(n, 0);
      got += static_cast<size_t>(n);
    }
    usleep(random() % 3000);
    kill(child, SIGKILL);
    close(done[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = Read(path);
    ASSERT_TRUE(now == a || now == b) << "round " << round << ": " << now.size() << " bytes";
    sawA += now == a;
  }
  EXPECT_GT(sawA, 0);
  ASSERT_TRUE(LoadProfile(path));
  // The killed writers' temporaries go at the next start.
  profiles->Init(dir);
  EXPECT_EQ(Files(), (std::vector<std::string>{"default.bin", "profile0.xml"}));
}

}  // namespace
}  // namespace Kite
