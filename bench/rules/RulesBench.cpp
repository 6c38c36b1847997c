// The move tests of both rule sets on large boards, and each sample level's
// board playing itself headless (whenever it settles, the hint move is made):
// "x_realtime" is game time over wall time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "SelfPlay.h"
#include "game/board/CBMach3Field.h"
#include "game/board/CMMach3Field.h"
#include "util/Random.h"

namespace {

using namespace Kite;

void Fill(Mach3Field& board, int32_t width, int32_t height, int32_t (*kindAt)(int32_t, int32_t)) {
  board.Resize(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      CFieldCell* c = board.GetCell(x, y);
      c->layer = 0;
      board.CreateElement(c)->kind = kindAt(x, y);
    }
}

// Fifteen colours laid so that no exchange makes a run: the search tries
// every pattern in every orientation from every piece.
int32_t NoMoveKind(int32_t x, int32_t y) { return (x * 4 + y * 7) % 15; }
// Five colours at random: a move is usually found early.
int32_t RandomKind(int32_t, int32_t) { return RandInt(5); }

void BM_SwapHasMovesHex16x9NoMove(benchmark::State& state) {
  CBHexMach3Field board(nullptr);
  Fill(board, 16, 9, NoMoveKind);
  if (board.HasMoves()) {
    state.SkipWithError("the board has a move");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(board.HasMoves());
}
BENCHMARK(BM_SwapHasMovesHex16x9NoMove)->Unit(benchmark::kMicrosecond);

void BM_SwapHasMovesHex16x9Random(benchmark::State& state) {
  SeedRandom(77);
  CBHexMach3Field board(nullptr);
  Fill(board, 16, 9, RandomKind);
  for (auto _ : state) benchmark::DoNotOptimize(board.HasMoves());
}
BENCHMARK(BM_SwapHasMovesHex16x9Random)->Unit(benchmark::kMicrosecond);

// One colour everywhere: the first piece's fill visits the whole board.
int32_t OneKind(int32_t, int32_t) { return 0; }
// Mostly one colour in pairs separated by another: no group of three, so
// every piece starts a small fill.
int32_t PairsKind(int32_t x, int32_t y) { return (x % 3 == 2 || y % 2 == 1) ? 1 + (x + y) % 14 : 0; }

void BM_ChainHasMovesOneColour(benchmark::State& state) {
  CMHexMach3Field board(nullptr);
  Fill(board, 16, 9, OneKind);
  for (auto _ : state) benchmark::DoNotOptimize(board.HasMoves());
}
BENCHMARK(BM_ChainHasMovesOneColour)->Unit(benchmark::kMicrosecond);

void BM_ChainHasMovesPairs(benchmark::State& state) {
  CMQuadMach3Field board(nullptr);
  Fill(board, 16, 9, PairsKind);
  for (auto _ : state) benchmark::DoNotOptimize(board.HasMoves());
}
BENCHMARK(BM_ChainHasMovesPairs)->Unit(benchmark::kMicrosecond);

void BM_SelfPlay(benchmark::State& state, const char* levelName) {
  const std::string folder = std::string(KITE_SOURCE_DIR) + "/gamedata/data/levels/mach3";
  SeedRandom(1);
  std::srand(1);
  Mach3Level level;
  auto board = selfplay::LoadBoard(folder, levelName, level, nullptr);
  if (!board) {
    state.SkipWithError("the sample level did not load");
    return;
  }
  double gameMs = 0;
  int64_t moves = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    // One second of game time in 10 ms frames.
    for (int frame = 0; frame < 100; ++frame) {
      board->UpdateF(1.0f);
      if (board->HasFlag(Mach3Field::BOARD_SETTLED) && selfplay::PlayHint(*board)) ++moves;
    }
    gameMs += 1000.0;
  }
  const double wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["x_realtime"] = gameMs / wallMs;
  state.counters["moves"] = static_cast<double>(moves);
}
BENCHMARK_CAPTURE(BM_SelfPlay, swap_quad, "swap_quad.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelfPlay, swap_rhomb, "swap_rhomb.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelfPlay, swap_hex, "swap_hex.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelfPlay, chain_quad, "chain_quad.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelfPlay, chain_rhomb, "chain_rhomb.xml")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SelfPlay, chain_hex, "chain_hex.xml")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
