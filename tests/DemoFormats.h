// Demo files of the versions 1 and 2 made from a recording of the program's
// own format: the recording taken apart (its seed, product version, final
// update count and event stream), and its events written again record by
// record as those versions write them, in a file of their layout:
//
//   offset      size  field
//   0           4     magic 0x42BEEF78
//   4           4     version (1 or 2)
//   8           4     random seed
//   12          2     product version length n
//   14          n     product version
//   14 + n      4     marker block length m (version 2 only)
//   18 + n      m     marker block: count, then each name (16-bit length and
//                     bytes) and update count (version 2 only)
//   then        4     final update count
//   then        rest  the event stream's bytes
//
// Their records differ from the program's own in two: an absolute move is two
// 12-bit fields (not two signed 16-bit ones), and a synchronised text is held
// as Buffer::WriteString writes it (a 16-bit length, then its bytes). The
// keys-cleared and new-window records do not exist there.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "resources/Buffer.h"

namespace Kite::testsetup {

// What a recording of the program's own format holds.
struct RecordedDemo {
  uint32_t seed = 0;
  std::string productVersion;
  int32_t finalCount = 0;
  Buffer events;  // every block's bits, in order
};

inline uint32_t DemoU32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// A recording the program wrote, taken apart (its check sums are not
// looked at); false when it is not laid out as one.
inline bool TakeApartRecording(const std::string& bytes, RecordedDemo* demo) {
  if (bytes.size() < 14 || DemoU32(bytes, 0) != 0x42BEEF78u || DemoU32(bytes, 4) != 5) return false;
  demo->seed = DemoU32(bytes, 8);
  const size_t n = static_cast<uint8_t>(bytes[12]) | static_cast<uint8_t>(bytes[13]) << 8;
  if (bytes.size() < 14 + n + 4) return false;
  demo->productVersion = bytes.substr(14, n);
  size_t at = 14 + n;
  at += 4 + DemoU32(bytes, at) + 4;  // the marker block and the header's check sum
  if (bytes.size() < at + 8) return false;
  demo->finalCount = static_cast<int32_t>(DemoU32(bytes, at));
  at += 8;  // and its check sum
  demo->events.Clear();
  // Each block: its bit count, its update count, the check sum of the two,
  // its bytes and the check sum of all.
  while (at < bytes.size()) {
    if (bytes.size() - at < 12) return false;
    const uint32_t bits = DemoU32(bytes, at);
    const size_t data = (size_t{bits} + 7) / 8;
    at += 12;
    if (bytes.size() - at < data + 4) return false;
    for (uint32_t i = 0; i < bits; i += 8) {
      const auto n = static_cast<int32_t>(std::min<uint32_t>(8, bits - i));
      demo->events.WriteBits(static_cast<uint8_t>(bytes[at + i / 8]), n);
    }
    at += data + 4;
  }
  return true;
}

// What each synchronised value of a stream is, in the order the program
// synchronises them.
enum class SyncedValue { Flag, Text };

// What went into a stream of versions 1 and 2.
struct PlainEvents {
  Buffer events;
  int records = 0;
  int absoluteMoves = 0;
  int texts = 0;
  int registryReads = 0;
  std::string problem;  // why the stream could not be written so ("" when it was)
};

// The program's event stream with each record as versions 1 and 2 write it.
// syncs says what each synchronised value is; a stream with more or fewer of
// them, or with a record those versions do not have, is a problem.
inline PlainEvents ToPlainEvents(const Buffer& recorded, const std::vector<SyncedValue>& syncs) {
  PlainEvents plain;
  Buffer in = recorded;
  in.RewindRead();
  Buffer& out = plain.events;
  auto has = [&](int64_t bits) {
    if (int64_t{in.GetBitSize()} - in.GetReadPosition() >= bits) return true;
    if (plain.problem.empty()) plain.problem = "record " + std::to_string(plain.records) + " is cut short";
    return false;
  };
  auto copy = [&](int32_t bits) {
    if (!has(bits)) return 0;
    const int32_t v = in.ReadBits(bits, false);
    out.WriteBits(v, bits);
    return v;
  };
  size_t synced = 0;
  while (plain.problem.empty() && in.GetReadPosition() < in.GetBitSize()) {
    ++plain.records;
    copy(4);  // the update delta
    const int kind = copy(1);
    const int type = copy(kind != 0 ? 1 : 5);
    if (kind != 0) {
      copy(type != 0 ? 4 : 12);  // a button; a relative move
      continue;
    }
    switch (type) {
      case 0: {  // an absolute move
        if (!has(32)) break;
        const int32_t x = in.ReadBits(16, true);
        const int32_t y = in.ReadBits(16, true);
        if (x < 0 || y < 0 || x > 4095 || y > 4095) {
          plain.problem = "a move to " + std::to_string(x) + "," + std::to_string(y) + " has no 12-bit fields";
          break;
        }
        out.WriteBits(x, 12);
        out.WriteBits(y, 12);
        ++plain.absoluteMoves;
        break;
      }
      case 1: copy(1); break;              // activation
      case 2: copy(8); break;              // window size
      case 3: case 4: copy(8); break;      // key down, up
      case 5: copy(copy(1) != 0 ? 16 : 8); break;  // character
      case 6: case 7: case 8: case 9: case 31: break;  // close, mouse in, out, loaded, filler
      case 11:  // registry read
        ++plain.registryReads;
        if (copy(1) != 0) {
          copy(32);
          const int32_t size = copy(32);
          for (int32_t i = 0; i < size && has(8); ++i) out.WriteByte(in.ReadByte());
        }
        break;
      case 12: copy(1); break;  // registry write
      case 18: {                // a synchronised value
        if (!has(32)) break;
        const int32_t length = in.ReadLong();
        if (length < 0 || !has(int64_t{length} * 8)) break;
        std::string bytes;
        for (int32_t i = 0; i < length; ++i) bytes.push_back(static_cast<char>(in.ReadByte()));
        if (synced == syncs.size()) {
          plain.problem = "more synchronised values than the " + std::to_string(syncs.size()) + " expected";
          break;
        }
        if (syncs[synced++] == SyncedValue::Text) {
          Buffer text;
          text.WriteString(bytes);
          out.WriteLong(text.GetDataLength());
          out.WriteBytes(text.GetData(), text.GetDataLength());
          ++plain.texts;
        } else {
          out.WriteLong(length);
          out.WriteBytes(bytes.data(), length);
        }
        break;
      }
      case 21: copy(8); break;   // wheel
      case 23: copy(16); break;  // screen mode
      default:
        plain.problem = "record " + std::to_string(plain.records) + " is of type " + std::to_string(type) +
                        ", which versions 1 and 2 do not write";
    }
  }
  if (plain.problem.empty() && synced != syncs.size())
    plain.problem = std::to_string(synced) + " synchronised values where " + std::to_string(syncs.size()) +
                    " were expected";
  return plain;
}

// A file of version 1 or 2 (laid out as above) holding the recording's seed,
// product version and final update count, the markers given (version 2)
// and the events.
inline std::vector<uint8_t> PlainDemoFile(int32_t version, const RecordedDemo& demo, const Buffer& events,
                                          const std::vector<std::pair<std::string, int32_t>>& markers = {}) {
  std::vector<uint8_t> v;
  auto put32 = [&](uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
  };
  put32(0x42BEEF78);
  put32(static_cast<uint32_t>(version));
  put32(demo.seed);
  v.push_back(static_cast<uint8_t>(demo.productVersion.size()));
  v.push_back(static_cast<uint8_t>(demo.productVersion.size() >> 8));
  v.insert(v.end(), demo.productVersion.begin(), demo.productVersion.end());
  if (version >= 2) {
    Buffer block;
    block.WriteLong(static_cast<int32_t>(markers.size()));
    for (const auto& [name, update] : markers) {
      block.WriteString(name);
      block.WriteLong(update);
    }
    put32(static_cast<uint32_t>(block.GetDataLength()));
    v.insert(v.end(), block.GetData(), block.GetData() + block.GetDataLength());
  }
  put32(static_cast<uint32_t>(demo.finalCount));
  if (events.GetDataLength() > 0) v.insert(v.end(), events.GetData(), events.GetData() + events.GetDataLength());
  return v;
}

}  // namespace Kite::testsetup
