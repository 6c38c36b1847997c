// Helpers of the board tests: map files made in memory, a scratch folder,
// and a recorder of the begin and end reports of the pieces.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/board/Field.h"

namespace boardtest {

struct Rec {
  int8_t layer, kind;
  uint8_t flags;
  int8_t frozen, block;
};

inline void PutInt(std::string& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

inline std::string MapBytes(int32_t width, int32_t height, const std::vector<Rec>& recs) {
  std::string out;
  PutInt(out, width);
  PutInt(out, height);
  for (const Rec& r : recs) {
    out.push_back(static_cast<char>(r.layer));
    out.push_back(static_cast<char>(r.kind));
    out.push_back(static_cast<char>(r.flags));
    out.push_back(static_cast<char>(r.frozen));
    out.push_back(static_cast<char>(r.block));
  }
  return out;
}

// A width x height map of plain cells with pieces of kinds (column + row) % colours.
inline std::string FullMap(int32_t width, int32_t height, int colours = 4) {
  std::vector<Rec> recs;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) recs.push_back({0, static_cast<int8_t>((x + y) % colours), 0, -1, -1});
  return MapBytes(width, height, recs);
}

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/kite-board-XXXXXX";
    const char* made = mkdtemp(pattern);
    m_path = made ? made : "/tmp";
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  std::string Write(const std::string& name, const std::string& data) const {
    const std::string full = m_path + "/" + name;
    std::ofstream(full, std::ios::binary) << data;
    return full;
  }

 private:
  std::string m_path;
};

}  // namespace boardtest
