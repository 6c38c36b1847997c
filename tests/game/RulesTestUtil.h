// Helpers of the rules tests: boards laid out from a text drawing, a
// listener that records the board's reports, and a driver that runs a
// board until it settles.
#pragma once

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/board/Mach3Field.h"

namespace rulestest {

using namespace Kite;

// One token per cell, rows separated by '|' or new lines: "_" a hole, "."
// an empty cell, a letter a piece (a..o colours 0..14, p unique, q..w items
// 16..22, x y z coins), optionally preceded by a layer digit and followed by
// 'i'/'b' and a digit (ice or block layers), 'W' (wildcard) or 'n' (never
// matches). No spawn points: tests that refill build them.
inline void Lay(Mach3Field& field, const std::string& drawing) {
  std::vector<std::vector<std::string>> rows(1);
  std::string token;
  auto flush = [&] {
    if (!token.empty()) rows.back().push_back(token);
    token.clear();
  };
  for (char c : drawing) {
    if (c == '|' || c == '\n') {
      flush();
      if (!rows.back().empty()) rows.emplace_back();
    } else if (c == ' ') {
      flush();
    } else {
      token.push_back(c);
    }
  }
  flush();
  if (rows.back().empty()) rows.pop_back();
  const int32_t height = static_cast<int32_t>(rows.size());
  const int32_t width = static_cast<int32_t>(rows[0].size());
  field.Resize(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width && x < static_cast<int32_t>(rows[y].size()); ++x) {
      const std::string& t = rows[y][x];
      CFieldCell* cell = field.GetCell(x, y);
      if (t == "_") continue;
      size_t i = 0;
      cell->layer = 0;
      if (std::isdigit(static_cast<unsigned char>(t[i]))) cell->layer = static_cast<int8_t>(t[i++] - '0');
      const char piece = t[i++];
      if (piece == '.') continue;
      CFieldElement* e = field.CreateElement(cell);
      e->kind = piece - 'a';
      e->SetPosition(static_cast<float>(cell->center.x), static_cast<float>(cell->center.y));
      while (i < t.size()) {
        const char m = t[i++];
        if (m == 'i') e->frozenLevel = static_cast<int8_t>(t[i++] - '1');
        if (m == 'b') e->blockLevel = static_cast<int8_t>(t[i++] - '1');
        if (m == 'W') e->SetKindFlag(CFieldElement::KIND_WILDCARD, true);
        if (m == 'n') e->SetKindFlag(CFieldElement::KIND_NO_MATCH, true);
      }
      e->UpdateMatrix();
    }
  }
  field.InitKindFlags();
}

// The board as a drawing of kinds ('.' empty, '_' hole), rows joined by '|'.
inline std::string Kinds(Mach3Field& field) {
  std::string out;
  for (int32_t y = 0; y < field.Height(); ++y) {
    if (y > 0) out += '|';
    for (int32_t x = 0; x < field.Width(); ++x) {
      if (x > 0) out += ' ';
      CFieldCell* c = field.GetCell(x, y);
      if (!c->IsReal())
        out += '_';
      else if (c->element == nullptr)
        out += '.';
      else
        out += static_cast<char>('a' + c->element->kind);
    }
  }
  return out;
}

struct Report {
  std::string what;
  int32_t a = 0;
  int32_t b = 0;
  CFieldElement* element = nullptr;
};

class Recorder : public Mach3FieldListener {
 public:
  void OnElementEvent(int32_t event, CFieldElement* element) override {
    reports.push_back({"event", event, 0, element});
  }
  void OnElementFly(int32_t phase, CFieldCell*) override { reports.push_back({"fly", phase, 0, nullptr}); }
  void OnFieldNotify(int32_t kind, int32_t value) override {
    reports.push_back({"notify", kind, value, nullptr});
    if (kind == 1) groups.push_back(value);
    if (kind == 0) ++settles;
  }
  void OnSpell(int32_t phase, int32_t spell, CFieldElement* element) override {
    reports.push_back({"spell", phase, spell, element});
    if (phase == 0) spells.push_back(spell);
  }
  int Count(const std::string& what, int32_t a) const {
    int n = 0;
    for (const Report& r : reports) n += r.what == what && r.a == a ? 1 : 0;
    return n;
  }
  void Clear() {
    reports.clear();
    groups.clear();
    spells.clear();
    settles = 0;
  }

  std::vector<Report> reports;
  std::vector<int32_t> groups;
  std::vector<int32_t> spells;
  int settles = 0;
};

// Runs the board in steps of dt ms until it has settled (or the step limit).
inline bool RunUntilSettled(Mach3Field& field, float dt = 20.0f, int limit = 5000) {
  for (int i = 0; i < limit; ++i) {
    field.UpdateF(dt / 10.0f);  // without an application a frame lasts 10 ms
    if (field.HasFlag(Mach3Field::BOARD_SETTLED)) return true;
  }
  return false;
}

}  // namespace rulestest
