// A board widget of each cell shape on a map made in memory, with a
// listener that writes down every report in order.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BoardTestUtil.h"
#include "game/board/Mach3Field.h"

namespace boardtest {

// Each callback appends one line that starts with its own word (event, fly, notify, spell), so
// tests can compare whole logs in order or count lines by prefix.
class Recorder : public Kite::Mach3FieldListener {
 public:
  std::vector<std::string> log;

  void OnElementEvent(int32_t event, Kite::CFieldElement* e) override {
    log.push_back("event " + std::to_string(event) + " " + Where(e));
  }
  void OnElementFly(int32_t phase, Kite::CFieldCell* cell) override {
    log.push_back("fly " + std::to_string(phase) + " " + std::to_string(cell->column) + "," +
                  std::to_string(cell->row));
  }
  void OnFieldNotify(int32_t kind, int32_t value) override {
    log.push_back("notify " + std::to_string(kind) + " " + std::to_string(value));
  }
  void OnSpell(int32_t phase, int32_t spell, Kite::CFieldElement* e) override {
    log.push_back("spell " + std::to_string(phase) + " " + std::to_string(spell) + " " + Where(e));
  }
  // Gives "-" when the element or its cell is null, otherwise "column,row".
  static std::string Where(const Kite::CFieldElement* e) {
    if (e == nullptr || e->cell == nullptr) return "-";
    return std::to_string(e->cell->column) + "," + std::to_string(e->cell->row);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind with position 0 is a starts-with test; Count("event 4 ") keeps the trailing space so
    // "event 40" lines do not match.
    for (const auto& s : log) n += s.rfind(prefix, 0) == 0;
    return n;
  }
};

class TestBoard : public Kite::Mach3Field {
 public:
  TestBoard(int32_t shape, Kite::Mach3FieldListener* l) : Mach3Field(l) {
    const int32_t sizes[] = {Kite::kQuadCellSize, Kite::kRhombSwapCellSize, Kite::kHexCellSize};
    // shape indexes sizes directly, so it must be 0, 1 or 2, with the sizes listed in quad, rhomb,
    // hex order.
    SetGrid(shape, sizes[shape]);
  }
  // Tests set this to choose what HasMoves answers; it defaults to true.
  bool movesLeft = true;
  bool HasMoves() override { return movesLeft; }
};

struct BoardFixture : ::testing::Test {
  Recorder recorder;
  std::unique_ptr<TestBoard> board;
  // Holds the map file that Make writes before loading it.
  ScratchDir dir;

  // Without spawn points unless asked: nothing refills what the test removes.
  void Make(int32_t shape, const std::string& mapBytes, bool spawn = false) {
    board = std::make_unique<TestBoard>(shape, &recorder);
    ASSERT_TRUE(board->LoadMap(dir.Write("board.map", mapBytes))) << board->LoadError();
    if (spawn) board->BuildSpawnPoints();
    // Runs after the optional spawn points, once the map's pieces exist.
    board->InitKindFlags();
  }
  // Runs board cycles of 10 ms for a time.
  void Run(float ms) {
    // The loop steps while t < ms, so Run(490) makes 49 updates and Run(510) makes 51.
    for (float t = 0; t < ms; t += 10) board->Update(10);
  }
  // Returns the piece at column x, row y; tests compare it with nullptr once a piece has gone.
  Kite::CFieldElement* At(int32_t x, int32_t y) { return board->GetElement(x, y); }
};

}  // namespace boardtest
