// The campaign tables read while the loading screen shows, and a day change:
// the price table with 1,000 bundles of 20 entries, the town table with 9
// buildings of 20 levels of 20 products (its costs resolved against such a
// price table), and one day with every building built and paying its gain.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "campaign/GameController.h"
#include "campaign/Player.h"
#include "campaign/Prices.h"
#include "campaign/Town.h"

using namespace Kite;

namespace {

constexpr int kBundles = 1000, kEntries = 20;
constexpr int kBuildings = 9, kLevels = 20, kProducts = 20;

std::string PriceTable() {
  std::string text = "<prices_table><items>";
  for (int i = 0; i < 40; ++i) text += "<item id=\"" + std::to_string(i) + "\" price=\"" + std::to_string(i + 1) + "\"/>";
  text += "</items><prices>\n";
  for (int b = 0; b < kBundles; ++b) {
    text += "<price id=\"bundle_" + std::to_string(b) + "\"";
    for (int e = 0; e < kEntries; ++e) text += " i" + std::to_string(e) + "=\"" + std::to_string(b % 7 + e + 1) + "\"";
    text += "/>\n";
  }
  return text + "</prices></prices_table>\n";
}

std::string TownTable() {
  std::string text = "<town><buildings>\n";
  int bundle = 0;
  auto next = [&bundle] { return "bundle_" + std::to_string(bundle++ % kBundles); };
  for (int b = 0; b < kBuildings; ++b) {
    text += "<building id=\"" + std::to_string(b) + "\" name=\"Building " + std::to_string(b) + "\">\n";
    for (int l = 1; l <= kLevels; ++l) {
      text += "<level id=\"" + std::to_string(l) + "\" cost=\"" + next() + "\" gain=\"" + next() + "\"><products>";
      for (int p = 0; p < kProducts; ++p)
        text += "<product id=\"" + std::to_string(100 + p) + "\" cost=\"" + next() + "\" value=\"" +
                std::to_string(p % 3 + 1) + "\"/>";
      text += "</products></level>\n";
    }
    text += "</building>\n";
  }
  return text + "</buildings></town>\n";
}

// A folder holding data/xml/prices.xml and data/xml/town.xml, made once.
const std::string& DataFolder() {
  static const std::string folder = [] {
    const std::filesystem::path root = std::filesystem::temp_directory_path() / ("kite_bench_campaign_" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "data" / "xml");
    for (const auto& [name, text] : {std::pair{"prices.xml", PriceTable()}, std::pair{"town.xml", TownTable()}}) {
      FILE* f = std::fopen((root / "data" / "xml" / name).c_str(), "wb");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
    return root.string();
  }();
  return folder;
}

void PricesLoad(benchmark::State& state) {
  const std::string path = DataFolder() + "/data/xml/prices.xml";
  // Each load starts from an empty table, as at start-up; freeing the last
  // one is not timed.
  for (auto _ : state) {
    state.PauseTiming();
    auto prices = std::make_unique<Prices>();
    state.ResumeTiming();
    if (!prices->Load(path) || prices->bundles.size() != kBundles) state.SkipWithError("the price table did not load");
    benchmark::DoNotOptimize(prices->bundles);
    state.PauseTiming();
    prices.reset();
    state.ResumeTiming();
  }
  Prices::reset_instance();
}
BENCHMARK(PricesLoad)->Unit(benchmark::kMillisecond);

void TownLoad(benchmark::State& state) {
  Prices prices;
  prices.Load(DataFolder() + "/data/xml/prices.xml");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(DataFolder());
  for (auto _ : state) {
    state.PauseTiming();
    auto town = std::make_unique<Town>();
    state.ResumeTiming();
    if (!town->Load() || town->buildings[8].LevelCount() != kLevels) state.SkipWithError("the town table did not load");
    benchmark::DoNotOptimize(town->buildings);
    state.PauseTiming();
    town.reset();
    state.ResumeTiming();
  }
  std::filesystem::current_path(before);
  Town::reset_instance();
  Prices::reset_instance();
}
BENCHMARK(TownLoad)->Unit(benchmark::kMillisecond);

// One day: every building at its top level pays its gain, and each orders,
// pays for and collects a batch of every product it makes.
void DayChange(benchmark::State& state) {
  Prices prices;
  prices.Load(DataFolder() + "/data/xml/prices.xml");
  GameController controller;
  Town town;
  Player player;
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(DataFolder());
  town.Load();
  std::filesystem::current_path(before);
  town.enabled = true;
  for (TownBuilding& building : town.buildings) building.level = kLevels;
  for (auto _ : state) {
    controller.ChangeDay();
    for (TownBuilding& building : town.buildings) {
      for (const auto& [product, recipe] : building.CurrentLevel()->products) building.Produce(product, 1);
      building.PayForStock();
      building.CollectStock();
    }
    benchmark::DoNotOptimize(player.items);
  }
  Player::reset_instance();
  Town::reset_instance();
  GameController::reset_instance();
  Prices::reset_instance();
}
BENCHMARK(DayChange)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
