// The profile of a long campaign (50 regions of 30 points, 500 items, 100
// objective items) saved and loaded again, without the syncs that make a
// save durable (BM_ProfileSaveLoad) and the save with them
// (BM_ProfileSaveSynced); and the listing of a folder of 1,000 profiles.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "campaign/GlobalMap.h"
#include "campaign/Market.h"
#include "campaign/Objective.h"
#include "campaign/Player.h"
#include "campaign/ProfileFile.h"
#include "campaign/ProfileManager.h"
#include "campaign/Town.h"
#include "platform/AtomicFile.h"

using namespace Kite;

namespace {

// Builds a campaign's state; each benchmark keeps one alive through its loop, while the save and
// load calls are given only a path.
struct Campaign {
  GlobalMap map;
  Town town;
  Market market;
  Objective objective;
  Player player;

  Campaign() {
    player.name = L"Bench";
    // Item i holds i * 3 + 1, so item 10 holds 31.
    for (int i = 0; i < 500; ++i) player.items[i] = i * 3 + 1;
    for (int i = 0; i < 20; ++i) player.tutorials[i] = 1;
    for (int i = 0; i < 50; ++i) player.flags[i] = i;
    // Regions 1 to 50 each get 30 points, visits counting up with the index.
    for (int r = 1; r <= 50; ++r) {
      GlobalMapRegion& region = map.regions[r];
      region.enabled = true;
      region.visits = r;
      for (int p = 0; p < 30; ++p) {
        region.points[p].enabled = true;
        region.points[p].visits = p;
      }
    }
    town.enabled = true;
    for (int i = 0; i < 20; ++i) town.decor[i] = 1;
    // Building levels cycle 0, 1, 2, 3.
    for (int i = 0; i < Town::kBuildingCount; ++i) town.buildings[static_cast<size_t>(i)].level = i % 4;
    for (int i = 0; i < 40; ++i) market.stock[i] = 100 + i;
    objective.textId = "IDS_OBJECTIVE";
    for (int i = 0; i < 100; ++i) {
      const std::string id = "objective_item_" + std::to_string(i);
      // Each item is added and found again by its id; item 10, for example, gets prices 11 to 15
      // and needs building 1 at level 2.
      objective.AddItem(id, "IDS_" + id, "");
      ObjectiveItem* item = objective.FindItem(id);
      for (int k = 0; k < 5; ++k) item->price[k] = i + k + 1;
      item->buildings[i % 9] = 1 + i % 3;
    }
  }
};

// Scratch files share one folder per process, made on each call; main removes it at the end.
std::string Scratch(const std::string& name) {
  const std::string folder = "/tmp/kite_bench_profiles_" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  return folder + "/" + name;
}

void BM_ProfileSaveLoad(benchmark::State& state) {
  Campaign campaign;
  const std::string path = Scratch("profile0.xml");
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = ProfileText();
    // The size of the last text saved, reported as file_bytes.
    bytes = text.size();
    if (!platform::WriteFileAtomically(path, text, nullptr, false)) state.SkipWithError("save failed");
    if (!LoadProfile(path)) state.SkipWithError("load failed");
  }
  state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ProfileSaveLoad)->Unit(benchmark::kMillisecond);

void BM_ProfileSaveSynced(benchmark::State& state) {
  Campaign campaign;
  const std::string path = Scratch("profile1.xml");
  for (auto _ : state)
    if (!SaveProfile(path)) state.SkipWithError("save failed");
}
// Real time counts the time spent waiting on the syncs, which processor time would leave out.
BENCHMARK(BM_ProfileSaveSynced)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanProfiles(benchmark::State& state) {
  Campaign campaign;
  const std::string folder = Scratch("scan");
  std::filesystem::create_directories(folder);
  for (int i = 0; i < 1000; ++i)
    std::ofstream(folder + "/profile" + std::to_string(i) + ".xml") << "<profile name=\"Player " << i << "\"/>\n";
  ProfileManager profiles;
  profiles.folder = folder;
  for (auto _ : state) {
    // Each iteration lists the whole folder again.
    profiles.Rescan();
    if (profiles.profilesByName.size() != 1000) state.SkipWithError("not all listed");
  }
}
BENCHMARK(BM_ScanProfiles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The scratch folder goes at the end; an error removing it is ignored.
  std::filesystem::remove_all("/tmp/kite_bench_profiles_" + std::to_string(getpid()), ec);
  return 0;
}
