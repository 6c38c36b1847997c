/*
 * Exercises spells cast on boards laid out by BoardFixture from MapBytes records, with the
 * fixture's recorder turning every listener call into a string such as "event 3 x,y", "spell phase
 * id x,y" or "notify 1 n". Casts go in either through a cell's pixel centre with CastSpell, which
 * also tests the pixel-to-cell lookup, or straight to a piece with CastPick, CastBomb or
 * CastChainLightning. Checks compare the set of destroyed cells, the order of log lines and the
 * final group count. Chain lightning and ripples are also checked for repeatable random choice and
 * for timing by ring.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "BoardFixture.h"
#include "util/Random.h"

using namespace Kite;
using namespace boardtest;

namespace {

using Log = std::vector<std::string>;
// A plain piece of the given kind. A 0 in the fourth field makes a piece frozen and a 0 in the
// fifth makes it blocked (see the frozen and blocked records below), so -1 in both leaves it
// neither.
constexpr Rec P(int8_t kind) { return {0, kind, 0, -1, -1}; }
// A cell with -1 in its first two fields is a hole. Casts on it are refused, and lightning passes
// over it.
constexpr Rec Hole() { return {-1, -1, 0, -1, -1}; }

// Every cell a piece of kind 0, on boards of each shape.
std::string Uniform(int32_t w, int32_t h, int8_t kind = 0) {
  // For example, Uniform(6, 5) lays 30 kind-0 pieces, so a colour bomb on any one of them takes
  // all of them.
  return MapBytes(w, h, std::vector<Rec>(static_cast<size_t>(w * h), P(kind)));
}

// The rfind at position 0 is a prefix test, and substr(8) drops the eight characters of "event 3 "
// to leave "x,y". Because a set is used, order is lost and repeats collapse.
std::set<std::string> Destroyed(const Recorder& r) {
  std::set<std::string> out;
  for (const auto& s : r.log)
    if (s.rfind("event 3 ", 0) == 0) out.insert(s.substr(8));
  return out;
}

GridPoint Centre(Mach3Field& board, int32_t x, int32_t y) {
  GridPoint p;
  // Casting at the cell's pixel centre makes every cast also go through the board's pixel-to-cell
  // lookup for that shape.
  board.Grid()->cell_to_pixel(p, {x, y});
  return p;
}

struct SpellFixture : BoardFixture {
  bool Cast(int32_t x, int32_t y, int32_t spell) {
    const GridPoint p = Centre(*board, x, y);
    return board->CastSpell(p.x, p.y, spell);
  }
};

TEST_F(SpellFixture, PickHitsOnePieceAndReportsOnlyWhenItDid) {
  Make(Mach3Field::CELL_QUAD, MapBytes(2, 1, {{0, 1, 0, -1, 0}, P(2)}));
  EXPECT_TRUE(Cast(0, 0, Mach3Field::SPELL_PICK));
  // A pick logs its destruction before its spell line and sends no group notify.
  EXPECT_EQ(recorder.log, (Log{"event 2 0,0", "spell 0 1 0,0"}));
  // Busy now: the cast is refused before the spell runs.
  EXPECT_FALSE(Cast(0, 0, Mach3Field::SPELL_PICK));
  board->GetCell(1, 0)->flags |= CFieldCell::FLAG_LOCKED;
  // A locked cell refuses a direct pick, and the log stays at its two earlier lines.
  EXPECT_FALSE(board->CastPick(At(1, 0)));
  EXPECT_EQ(recorder.log.size(), 2u);
}

TEST_F(SpellFixture, CastsOutsideTheBoardOrOfUnknownSpellsDoNothing) {
  Make(Mach3Field::CELL_QUAD, MapBytes(3, 1, {P(1), Hole(), P(1)}));
  // Ids 1, 2, 4, 5 and 6 appear as spells in these logs. The ids tried here produce no log line at
  // all.
  for (int spell : {0, 7, -1, 1000}) EXPECT_FALSE(Cast(0, 0, spell));
  EXPECT_FALSE(Cast(1, 0, Mach3Field::SPELL_BOMB));  // a hole
  EXPECT_FALSE(board->CastSpell(-300, 20, Mach3Field::SPELL_BOMB));
  EXPECT_FALSE(board->CastSpell(20, 100000, Mach3Field::SPELL_LIGHTNING));
  EXPECT_TRUE(recorder.log.empty());
}

TEST_F(SpellFixture, BombHitsThePieceAndItsNeighboursOnEachShape) {
  struct Case {
    int32_t shape, x, y;
    std::set<std::string> hit;
  };
  // The neighbours of rhombic and hexagonal cells depend on column parity. On the hex board, even
  // column 2 takes (3,1) and (1,1) from the row above, while odd column 3 takes (4,3) and (2,3)
  // from the row below.
  const Case cases[] = {
      {Mach3Field::CELL_QUAD, 2, 2, {"2,2", "2,1", "3,2", "2,3", "1,2"}},
      {Mach3Field::CELL_RHOMB, 2, 2, {"2,2", "3,1", "3,2", "1,2", "1,1"}},
      {Mach3Field::CELL_RHOMB, 3, 2, {"3,2", "4,2", "4,3", "2,3", "2,2"}},
      {Mach3Field::CELL_HEX, 2, 2, {"2,2", "2,1", "3,1", "3,2", "2,3", "1,2", "1,1"}},
      {Mach3Field::CELL_HEX, 3, 2, {"3,2", "3,1", "4,2", "4,3", "3,3", "2,3", "2,2"}},
  };
  for (const Case& c : cases) {
    recorder.log.clear();
    Make(c.shape, Uniform(6, 5));
    EXPECT_TRUE(Cast(c.x, c.y, Mach3Field::SPELL_BOMB));
    EXPECT_EQ(recorder.log.front(), "spell 0 2 " + std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(Destroyed(recorder), c.hit) << c.shape << " " << c.x;
    // The closing notify counts exactly the destroyed pieces, for example 5 on the square board.
    EXPECT_EQ(recorder.log.back(), "notify 1 " + std::to_string(c.hit.size()));
  }
  // A locked neighbour (the selected piece of the swap rules) is spared.
  recorder.log.clear();
  Make(Mach3Field::CELL_HEX, Uniform(6, 5));
  // Of the target's seven hex cells, the locked one survives, so the count drops from 7 to 6.
  board->GetCell(2, 1)->flags |= CFieldCell::FLAG_LOCKED;
  EXPECT_TRUE(Cast(2, 2, Mach3Field::SPELL_BOMB));
  EXPECT_EQ(Destroyed(recorder).count("2,1"), 0u);
  EXPECT_EQ(recorder.log.back(), "notify 1 6");
}

TEST_F(SpellFixture, BombOnlyOfShieldedPiecesReportsNoGroup) {
  Make(Mach3Field::CELL_QUAD, MapBytes(2, 1, {P(1), P(2)}));
  At(1, 0)->SetStateFlag(CFieldElement::FLAG_HELD, true);
  board->GetCell(0, 0)->flags |= CFieldCell::FLAG_LOCKED;
  EXPECT_TRUE(board->CastBomb(At(0, 0)));
  // Both pieces are shielded, one held and the target's cell locked, so nothing is destroyed and
  // no notify follows the start line.
  EXPECT_EQ(recorder.log, (Log{"spell 0 2 0,0"}));
}

TEST_F(SpellFixture, LightningStrikesTheWholeColumnAcrossHoles) {
  for (int32_t shape : {Mach3Field::CELL_QUAD, Mach3Field::CELL_RHOMB, Mach3Field::CELL_HEX}) {
    recorder.log.clear();
    // Records are indexed y*4+x on this 4-by-5 board, so index 9 is (1,2) and index 17 is (1,4).
    std::vector<Rec> recs(4 * 5, P(1));
    recs[2 * 4 + 1] = Hole();                  // (1,2)
    recs[4 * 4 + 1] = {0, 1, 0, 0, -1};        // (1,4) frozen: thaws
    Make(shape, MapBytes(4, 5, recs));
    EXPECT_TRUE(Cast(1, 3, Mach3Field::SPELL_LIGHTNING));
    // Column 1 loses rows 0, 1 and 3, the hole is skipped, and the frozen piece thaws (event 1).
    // The notify of 4 counts the thaw along with the three destructions.
    EXPECT_EQ(Destroyed(recorder), (std::set<std::string>{"1,0", "1,1", "1,3"})) << shape;
    EXPECT_EQ(recorder.Count("event 1 1,4"), 1);
    EXPECT_EQ(recorder.log.back(), "notify 1 4");
  }
}

TEST_F(SpellFixture, NapalmBurnsTheRowOfTheSameParity) {
  struct Case {
    int32_t shape;
    std::set<std::string> hit;
  };
  // On the square board the whole row burns. On rhombic and hexagonal boards only the cells of row
  // 2 in odd columns burn, matching target column 3.
  const Case cases[] = {
      {Mach3Field::CELL_QUAD, {"0,2", "1,2", "2,2", "3,2", "4,2", "5,2", "6,2"}},
      {Mach3Field::CELL_RHOMB, {"1,2", "3,2", "5,2"}},
      {Mach3Field::CELL_HEX, {"1,2", "3,2", "5,2"}},
  };
  for (const Case& c : cases) {
    recorder.log.clear();
    Make(c.shape, Uniform(7, 4));
    EXPECT_TRUE(Cast(3, 2, Mach3Field::SPELL_NAPALM));
    EXPECT_EQ(Destroyed(recorder), c.hit) << c.shape;
    EXPECT_EQ(recorder.Count("spell 1 4 "), static_cast<int>(c.hit.size()));
    EXPECT_EQ(recorder.log.front(), "spell 0 4 3,2");
    EXPECT_EQ(recorder.log.back(), "notify 1 " + std::to_string(c.hit.size()));
  }
  // The right-hand side first, from the target on, then the left-hand side.
  recorder.log.clear();
  Make(Mach3Field::CELL_QUAD, Uniform(4, 1));
  EXPECT_TRUE(Cast(1, 0, Mach3Field::SPELL_NAPALM));
  // Each burn's destruction comes just before its phase-1 spell line. The target (1,0) burns
  // first, then 2 and 3, then 0.
  EXPECT_EQ(recorder.log, (Log{"spell 0 4 1,0", "event 3 1,0", "spell 1 4 1,0", "event 3 2,0", "spell 1 4 2,0",
                               "event 3 3,0", "spell 1 4 3,0", "event 3 0,0", "spell 1 4 0,0", "notify 1 4"}));
}

TEST_F(SpellFixture, ColorBombTakesEveryUnblockedPieceOfTheKind) {
  Make(Mach3Field::CELL_QUAD, MapBytes(6, 1, {P(2), P(1), {0, 2, 0, -1, 0}, {0, 2, 0, 0, -1},
                                              {0, 23, 2, -1, -1}, P(2)}));
  EXPECT_TRUE(Cast(0, 0, Mach3Field::SPELL_COLOR_BOMB));
  // (2,0) blocked: spared; (3,0) frozen: thaws; the coin (a wildcard of another kind): spared.
  EXPECT_EQ(Destroyed(recorder), (std::set<std::string>{"0,0", "5,0"}));
  // The notify of 3 is the two destructions plus the thaw of (3,0).
  EXPECT_EQ(recorder.log, (Log{"spell 0 5 0,0", "event 3 0,0", "event 1 3,0", "event 3 5,0", "notify 1 3"}));
  EXPECT_EQ(At(2, 0)->state, CFieldElement::STATE_NONE);
}

TEST_F(SpellFixture, ChainLightningWithoutResourcesStrikesOnlyTheTarget) {
  Make(Mach3Field::CELL_HEX, Uniform(4, 4));
  EXPECT_TRUE(Cast(2, 2, Mach3Field::SPELL_CHAIN_LIGHTNING));
  // With no resource cell, the only strike is on the target, and it produces no fly line.
  EXPECT_EQ(recorder.log, (Log{"spell 0 6 2,2", "event 3 2,2", "spell 1 6 2,2", "notify 1 1"}));
}

TEST_F(SpellFixture, ChainLightningStrikesTenOfTwentyResourceCells) {
  // Every cell is a resource cell holding kind 0 except the four plain cells of row 0 set below.
  // Excluding the busy (4,4), that leaves 19 idle resource pieces, more than the ten strikes.
  std::vector<Rec> recs(5 * 5, {1, 0, 0, -1, -1});
  recs[0] = P(0);  // the target, on a plain cell
  recs[1] = P(0);
  recs[2] = P(0);
  recs[3] = P(0);
  recs[4] = {0, 0, 0, -1, 0};  // the only blocked one: no layers
  Make(Mach3Field::CELL_QUAD, MapBytes(5, 5, recs));
  // One resource piece is busy already: a candidate only when idle.
  board->ResolveElement(At(4, 4));
  recorder.log.clear();
  SeedRandom(77);
  EXPECT_TRUE(Cast(0, 0, Mach3Field::SPELL_CHAIN_LIGHTNING));
  EXPECT_EQ(recorder.log.front(), "spell 0 6 0,0");
  EXPECT_EQ(recorder.log.back(), "notify 1 10");
  EXPECT_EQ(recorder.Count("spell 1 6 "), 10);
  EXPECT_EQ(recorder.Count("event 3 "), 10);
  // Ten strikes are the target plus nine resource pieces, and each of the nine flies from its
  // cell's layer.
  EXPECT_EQ(recorder.Count("fly 0 "), 9);  // the target's cell has no layer
  EXPECT_EQ(Destroyed(recorder).count("4,4"), 0u);
  // The last character is the row digit. So apart from the target, no piece in row 0 is struck:
  // neither the plain cells nor the blocked one.
  for (const auto& s : Destroyed(recorder)) EXPECT_TRUE(s == "0,0" || s.back() != '0') << s;

  // The same seed strikes the same pieces.
  const std::set<std::string> first = Destroyed(recorder);
  recorder.log.clear();
  // The board is rebuilt with the same busy piece and the same seed, so the direct cast has to
  // strike the same set.
  Make(Mach3Field::CELL_QUAD, MapBytes(5, 5, recs));
  board->ResolveElement(At(4, 4));
  recorder.log.clear();
  SeedRandom(77);
  board->CastChainLightning(At(0, 0));
  EXPECT_EQ(Destroyed(recorder), first);
}

TEST_F(SpellFixture, ChainLightningCountsStrikesEvenWhenTheyFindNothing) {
  // Four resource cells give fewer than ten candidates, so every one is struck: (0,0) and (3,0)
  // are destroyed and the two frozen middle pieces thaw. That makes four strikes in the notify.
  std::vector<Rec> recs(4, {1, 0, 0, -1, -1});
  Make(Mach3Field::CELL_QUAD, MapBytes(4, 1, recs));
  // Frozen pieces thaw: hit but not destroyed; still counted as strikes.
  At(1, 0)->frozenLevel = 0;
  At(2, 0)->frozenLevel = 0;
  EXPECT_TRUE(board->CastChainLightning(At(0, 0)));
  EXPECT_EQ(recorder.log.back(), "notify 1 4");
  EXPECT_EQ(recorder.Count("event 3 "), 2);
  EXPECT_EQ(recorder.Count("event 1 "), 2);
}

// Pick, colour bomb and chain lightning cast through the board's pixels on
// each cell shape, at targets in odd and even columns and rows: each finds
// the clicked piece and strikes exactly the pieces its rule names.
TEST_F(SpellFixture, PickColorBombAndChainLightningOnEveryShape) {
  constexpr int32_t kW = 5, kH = 4;
  // Kinds 1 to 3 repeat along the diagonals, for example (1,1) is kind 3 and (2,2) is kind 2.
  auto kindAt = [](int32_t x, int32_t y) { return static_cast<int8_t>(1 + (x + y) % 3); };
  const std::set<std::string> resources{"1,0", "4,1", "0,3", "3,3"};
  auto name = [](int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); };
  std::vector<Rec> recs;
  for (int32_t y = 0; y < kH; ++y)
    for (int32_t x = 0; x < kW; ++x)
      recs.push_back({static_cast<int8_t>(resources.count(name(x, y)) ? 1 : 0), kindAt(x, y), 0, -1, -1});
  const std::string map = MapBytes(kW, kH, recs);
  struct Target {
    int32_t x, y;
  };
  // The targets mix odd and even columns and rows. (0,3) is itself a resource cell, and the set in
  // struck then absorbs the repeat.
  const Target targets[] = {{1, 1}, {2, 2}, {3, 0}, {4, 3}, {0, 3}};
  for (int32_t shape : {Mach3Field::CELL_QUAD, Mach3Field::CELL_RHOMB, Mach3Field::CELL_HEX}) {
    for (const Target& t : targets) {
      const std::string where = name(t.x, t.y);
      SCOPED_TRACE("shape " + std::to_string(shape) + " at " + where);

      recorder.log.clear();
      Make(shape, map);
      EXPECT_TRUE(Cast(t.x, t.y, Mach3Field::SPELL_PICK));
      EXPECT_EQ(Destroyed(recorder), (std::set<std::string>{where}));
      // A pick ends on its spell line with no notify, as in the single-piece test.
      EXPECT_EQ(recorder.log.back(), "spell 0 1 " + where);

      recorder.log.clear();
      Make(shape, map);
      EXPECT_TRUE(Cast(t.x, t.y, Mach3Field::SPELL_COLOR_BOMB));
      std::set<std::string> sameKind;
      for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
          if (kindAt(x, y) == kindAt(t.x, t.y)) sameKind.insert(name(x, y));
      EXPECT_EQ(recorder.log.front(), "spell 0 5 " + where);
      EXPECT_EQ(Destroyed(recorder), sameKind);
      EXPECT_EQ(recorder.log.back(), "notify 1 " + std::to_string(sameKind.size()));

      // Fewer than ten candidates: the target and every resource piece are struck.
      recorder.log.clear();
      Make(shape, map);
      SeedRandom(5);
      EXPECT_TRUE(Cast(t.x, t.y, Mach3Field::SPELL_CHAIN_LIGHTNING));
      std::set<std::string> struck = resources;
      struck.insert(where);
      EXPECT_EQ(recorder.log.front(), "spell 0 6 " + where);
      EXPECT_EQ(Destroyed(recorder), struck);
      EXPECT_EQ(recorder.Count("spell 1 6 "), static_cast<int>(struck.size()));
      // There is one flight for each resource cell, the target's own cell included when the target
      // is (0,3).
      EXPECT_EQ(recorder.Count("fly 0 "), static_cast<int>(resources.size()));
      EXPECT_EQ(recorder.log.back(), "notify 1 " + std::to_string(struck.size()));
    }
  }
}

TEST_F(SpellFixture, RippleSpreadsRingByRing) {
  Make(Mach3Field::CELL_QUAD, Uniform(5, 5));
  CFieldElement* seed = At(2, 2);
  // With no seed the ripple refuses to start.
  EXPECT_FALSE(board->StartRipple());
  board->AddRippleSeed(seed);
  EXPECT_TRUE(board->StartRipple());
  auto wobbling = [&] {
    std::set<std::string> out;
    for (CFieldElement& e : board->Elements())
      if (e.swing.is_running()) out.insert(Recorder::Where(&e));
    return out;
  };
  board->Update(70);
  EXPECT_TRUE(wobbling().empty());
  board->Update(10);
  // The first ring, the four side neighbours on the square board, starts swinging between 70 and
  // 80 ms.
  EXPECT_EQ(wobbling(), (std::set<std::string>{"2,1", "3,2", "2,3", "1,2"}));
  board->Update(80);
  EXPECT_TRUE(seed->swing.is_running());
  // By 160 ms the seed itself, the four cells of ring one and the eight cells of ring two are
  // swinging.
  EXPECT_EQ(wobbling().size(), 1u + 4u + 8u);
  for (int i = 0; i < 20; ++i) board->Update(80);
  EXPECT_TRUE(board->rippleList.empty());
  EXPECT_FALSE(board->rippleTimer.is_running());
  // When the ripple runs out, its list is empty, its timer is stopped, and each piece was reached
  // exactly once.
  for (CFieldElement& e : board->Elements()) EXPECT_EQ(e.rippleGeneration, 1);
}

// A piece in the ripple's list that is destroyed before the next ring is
// forgotten, not read.
TEST_F(SpellFixture, RippleForgetsRemovedPieces) {
  Make(Mach3Field::CELL_HEX, Uniform(5, 5));
  board->AddRippleSeed(At(2, 2));
  board->StartRipple();
  board->Update(80);
  // After one ring on the hexagonal board, the list holds the seed's six neighbours.
  ASSERT_EQ(board->rippleList.size(), 6);
  // The colour bomb removes all 25 pieces, including those still in the ripple list. The later
  // updates must drop them from the list instead of reading them, and then stop the timer.
  board->CastColorBomb(At(2, 2));  // every piece: all of kind 0
  board->Update(500);
  EXPECT_TRUE(board->Elements().empty());
  EXPECT_TRUE(board->rippleList.empty());
  board->Update(80);
  EXPECT_FALSE(board->rippleTimer.is_running());
}

}  // namespace
