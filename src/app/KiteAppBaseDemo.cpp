// Demo recording and playback: the demo file, the bit-packed event records
// written while recording, their replay at the update they happened, and the
// synchronised values.
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>

#include "app/KiteAppBase.h"
#include "util/Random.h"
#include "platform/Paths.h"
#include "widgets/WidgetManager.h"

namespace Kite {

namespace {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr int32_t kDemoVersion = 5;

// Record types of the other kind.
enum DemoEventType {
  DEMO_ABSOLUTE_MOVE = 0,
  DEMO_ACTIVATION = 1,
  DEMO_WINDOW_SIZE = 2,
  DEMO_KEY_DOWN = 3,
  DEMO_KEY_UP = 4,
  DEMO_CHARACTER = 5,
  DEMO_CLOSE = 6,
  DEMO_MOUSE_ENTER = 7,
  DEMO_MOUSE_LEAVE = 8,
  DEMO_LOADING_COMPLETE = 9,
  DEMO_KEYS_CLEARED = 10,
  DEMO_REGISTRY_READ = 11,
  DEMO_REGISTRY_WRITE = 12,
  DEMO_NEW_WINDOW = 13,
  DEMO_SYNC = 18,
  DEMO_MOUSE_WHEEL = 21,
  DEMO_SCREEN_MODE = 23,
  DEMO_FILLER = 31
};

// Payload bits of each record of the other kind, at least (plain: as
// versions 1 and 2 write it).
int PayloadBits(int type, bool plain) {
  switch (type) {
    case DEMO_ABSOLUTE_MOVE: return plain ? 24 : 32;
    case DEMO_NEW_WINDOW: return plain ? 0 : 1;
    case DEMO_ACTIVATION: return 1;
    case DEMO_WINDOW_SIZE: return 8;
    case DEMO_KEY_DOWN:
    case DEMO_KEY_UP: return 8;
    case DEMO_CHARACTER: return 9;  // at least: the wide bit and an 8-bit character
    case DEMO_MOUSE_WHEEL: return 8;
    case DEMO_SCREEN_MODE: return 16;
    default: return 0;
  }
}

bool ReadFileBytes(std::FILE* file, void* data, size_t count) {
  return count == 0 || std::fread(data, 1, count, file) == count;
}

void PutInt32(std::FILE* file, int32_t value) {
  const auto u = static_cast<uint32_t>(value);
  const uint8_t b[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                        static_cast<uint8_t>(u >> 24)};
  std::fwrite(b, 1, 4, file);
}

}  // namespace

// ---------------------------------------------------------------- file

// The file: the header (magic, format version, seed, the product version,
// the marker block) and the CRC-32 of those bytes; the final update count and
// its CRC-32; then the event stream in blocks as the recording wrote it, one
// about every second of game time. A block is its head (its bit count and the
// update count at its end, the recording as it ended there) with the head's
// CRC-32, the stream's next bits in whole bytes, and the CRC-32 of the head and
// those bytes. Every field lies under a check sum, so a flipped bit anywhere
// is refused as damage before anything plays; a file cut short (a block that
// ends before its bytes do, or fewer blocks than the final count says) plays
// up to the end of its last whole block and says that it was cut.
//
// Files of the versions 1 and 2 are read too (ReadPlainDemoFile), never
// written: the events follow the final update count as one stream, with no
// check sum.
namespace {

constexpr long kBlockHeadBytes = 8;  // bit count, update count at the end

// The CRC-32 of a block's head, and with its bytes (none: of the head alone).
uint32_t BlockCrc(int32_t bits, int32_t endUpdate, const uint8_t* data, size_t bytes) {
  uint8_t head[kBlockHeadBytes];
  for (int i = 0; i < 4; ++i) {
    head[i] = static_cast<uint8_t>(static_cast<uint32_t>(bits) >> (8 * i));
    head[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(endUpdate) >> (8 * i));
  }
  uLong crc = crc32(0L, head, kBlockHeadBytes);
  if (bytes > 0) crc = crc32(crc, data, static_cast<uInt>(bytes));
  return static_cast<uint32_t>(crc);
}

// The CRC-32 of the final update count.
uint32_t FinalCountCrc(int32_t finalCount) {
  uint8_t bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(finalCount) >> (8 * i));
  return static_cast<uint32_t>(crc32(0L, bytes, 4));
}

uint32_t Get32(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Whether the file begins with a whole header of this format whose check sum
// holds, read with the magic and the format version given (to tell a flipped
// bit in either from a file of another kind or format). headerEnd is where the
// header's check sum ends.
bool HeaderHolds(const std::vector<uint8_t>& bytes, uint32_t magic, int32_t version, size_t* headerEnd) {
  const size_t size = bytes.size();
  if (size < 14) return false;
  size_t at = 14 + (bytes[12] | bytes[13] << 8);
  if (size < at + 4) return false;
  const uint32_t m = Get32(bytes.data() + at);
  if (m > size - at - 4 || size - at - 4 - m < 4) return false;
  at += 4 + m;
  uint8_t given[8];
  for (int i = 0; i < 4; ++i) {
    given[i] = static_cast<uint8_t>(magic >> (8 * i));
    given[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(version) >> (8 * i));
  }
  uLong crc = crc32(0L, given, 8);
  crc = crc32(crc, bytes.data() + 8, static_cast<uInt>(at - 8));
  if (static_cast<uint32_t>(crc) != Get32(bytes.data() + at)) return false;
  *headerEnd = at + 4;
  return true;
}

// Bits [from, from + count) of a bit stream as whole bytes, the first bit in
// bit 0 of the first byte, the last byte padded with zeros.
std::vector<uint8_t> StreamBits(const uint8_t* data, int32_t from, int32_t count) {
  std::vector<uint8_t> out(static_cast<size_t>((count + 7) / 8), 0);
  const int shift = from % 8;
  const uint8_t* src = data + from / 8;
  const size_t srcBytes = static_cast<size_t>((from + count + 7) / 8 - from / 8);
  for (size_t i = 0; i < out.size(); ++i) {
    uint32_t v = src[i] >> shift;
    if (shift != 0 && i + 1 < srcBytes) v |= static_cast<uint32_t>(src[i + 1]) << (8 - shift);
    out[i] = static_cast<uint8_t>(v);
  }
  if (count % 8 != 0) out.back() &= static_cast<uint8_t>((1u << (count % 8)) - 1u);
  return out;
}

}  // namespace

bool KiteAppBase::ReadDemoFile(std::string& error) {
  const std::string invalid = "Invalid demo file.";
  auto fail = [&](const std::string& detail) {
    error = invalid + "\n" + EchoText(mDemoFileName) + ": " + detail;
    return false;
  };
  std::FILE* file = platform::OpenFile(mDemoFileName, "rb");
  if (file == nullptr) {
    error = "Demo file not found: " + EchoText(mDemoFileName);
    return false;
  }
  struct Closer {
    std::FILE* f;
    ~Closer() { std::fclose(f); }
  } closer{file};

  std::fseek(file, 0, SEEK_END);
  const long fileSize = std::ftell(file);
  std::fseek(file, 0, SEEK_SET);
  if (fileSize <= 0) return fail("the file is empty");  // a recording whose program ended before it ran
  std::vector<uint8_t> bytes(static_cast<size_t>(fileSize));
  if (!ReadFileBytes(file, bytes.data(), bytes.size())) return fail("the file cannot be read");
  size_t at = 0;
  auto take32 = [&](int32_t* value) {
    if (bytes.size() - at < 4) return false;
    *value = static_cast<int32_t>(Get32(bytes.data() + at));
    at += 4;
    return true;
  };

  // The header, whole and under its check sum, or damaged: a file of another
  // kind or of another format is told apart from a flipped bit in its magic
  // or its format version by the check sum that holds with the right ones.
  const uint32_t magic = bytes.size() >= 4 ? Get32(bytes.data()) : 0;
  const int32_t version = bytes.size() >= 8 ? static_cast<int32_t>(Get32(bytes.data() + 4)) : 0;
  size_t headerEnd = 0;
  const bool holds = HeaderHolds(bytes, magic, version, &headerEnd);
  size_t ignored = 0;
  if (magic != kDemoMagic && (holds || !HeaderHolds(bytes, kDemoMagic, version, &ignored)))
    return fail("this is no demo file");
  // A demo file of any format cut short before its format is whole.
  if (bytes.size() < 8) return fail("the header is cut short: the file ends inside its format version");
  // The product version's text (at most 255 bytes, as much as the file holds).
  const size_t textAt = std::min<size_t>(14, bytes.size());
  const size_t textLength =
      bytes.size() >= 14 ? std::min<size_t>({static_cast<size_t>(bytes[12] | bytes[13] << 8), 255, bytes.size() - 14})
                         : 0;
  const std::string text(reinterpret_cast<const char*>(bytes.data()) + textAt, textLength);
  // Files of the versions 1 and 2 hold no check sum: one whose header holds
  // as this format's is this format's with a flipped bit in its version.
  if (magic == kDemoMagic && version >= 1 && version <= kLastPlainDemoVersion &&
      !HeaderHolds(bytes, magic, kDemoVersion, &ignored))
    return ReadPlainDemoFile(bytes, version, error);
  // Files of other formats were written by other versions of the program.
  if (magic == kDemoMagic && version != kDemoVersion &&
      (holds || !HeaderHolds(bytes, magic, kDemoVersion, &ignored))) {
    error = "This demo file appears to be for '" + text + "' (" + EchoText(mDemoFileName) +
            StrFormat(" is in the demo format %d; this program plays the formats 1, 2 and %d)", version, kDemoVersion);
    return false;
  }
  if (!holds) return fail("the header is damaged");
  mDemoVersion = version;
  mDemoProductVersion = text;
  // A program that learns its version only later (the game reads it from its
  // string table) compares it then (CheckDemoProductVersion).
  if (!mProductVersion.empty() && text != mProductVersion) {
    error = OtherProductVersion();
    return false;
  }

  mDemoMarkers.clear();
  at = 14 + (bytes[12] | bytes[13] << 8);
  int32_t m = 0;
  take32(&m);
  Buffer markers;
  markers.SetData(bytes.data() + at, m);
  const int32_t count = markers.ReadLong();
  int32_t read = 0;
  while (read < count && !markers.AtEnd()) {
    std::string name = markers.ReadString();
    int32_t update = markers.ReadLong();
    if (markers.GetReadPosition() > markers.GetBitSize()) break;  // a marker cut short
    mDemoMarkers.emplace_back(std::move(name), update);
    ++read;
  }
  if (count < 0 || read < count) return fail(StrFormat("the marker block holds %d of %d markers", read, count));
  mRandomSeed = Get32(bytes.data() + 8);
  SeedRandom(mRandomSeed);

  at = headerEnd;
  int32_t headerFinal = 0;
  int32_t finalCrc = 0;
  if (!take32(&headerFinal) || !take32(&finalCrc)) return fail("the final update count is missing");
  if (static_cast<uint32_t>(finalCrc) != FinalCountCrc(headerFinal)) return fail("the final update count is damaged");

  // The blocks, each appended to the stream once its check sums hold.
  mDemoBuffer.Clear();
  int32_t blockCount = 0;
  int32_t lastEnd = 0;
  bool cut = false;
  while (at < bytes.size()) {
    const size_t blockAt = at;
    int32_t bits = 0;
    int32_t endUpdate = 0;
    int32_t headCrc = 0;
    if (!take32(&bits) || !take32(&endUpdate) || !take32(&headCrc)) {
      cut = true;
      break;
    }
    auto damaged = [&] { return fail(StrFormat("block %d (byte %zu) is damaged", blockCount + 1, blockAt)); };
    if (static_cast<uint32_t>(headCrc) != BlockCrc(bits, endUpdate, nullptr, 0) || bits < 0 ||
        bits > INT32_MAX - mDemoBuffer.GetBitSize() - 7)
      return damaged();
    // A whole head whose bytes run past the end of the file: cut there.
    const size_t dataBytes = (static_cast<size_t>(bits) + 7) / 8;
    if (bytes.size() - at < dataBytes + 4) {
      cut = true;
      break;
    }
    const uint8_t* data = bytes.data() + at;
    at += dataBytes;
    int32_t crc = 0;
    take32(&crc);
    if (static_cast<uint32_t>(crc) != BlockCrc(bits, endUpdate, data, dataBytes) || endUpdate < lastEnd)
      return damaged();
    for (int32_t i = 0; i < bits; i += 8) mDemoBuffer.WriteBits(data[i / 8], std::min(8, bits - i));
    lastEnd = endUpdate;
    ++blockCount;
  }
  if (blockCount == 0) return fail(cut ? "the events are cut short" : "there are no events");
  // The header's count follows each block: one beyond the last block means
  // blocks are missing.
  if (headerFinal > lastEnd) cut = true;
  mDemoFinalUpdateCount = lastEnd;
  mDemoCutShort = cut;
  mDemoBuffer.RewindRead();
  mDemoHeaderPending = true;
  mDemoLastEventUpdate = 0;
  mDemoEventCount = 0;
  return true;
}

// Versions 1 and 2: the magic, the version, the seed, the product version
// (its 16-bit length, cut to 255, and its text), for version 2 the marker
// block (its length and the block), the final update count, and to the end
// of the file the event stream, with no check sum anywhere. Every length is
// weighed against what the file holds before anything is taken on its word;
// a damaged stream plays what it holds, record by record within its bytes.
bool KiteAppBase::ReadPlainDemoFile(const std::vector<uint8_t>& bytes, int32_t version, std::string& error) {
  auto fail = [&](const std::string& detail) {
    error = "Invalid demo file.\n" + EchoText(mDemoFileName) + StrFormat(" (version %d): ", version) + detail;
    return false;
  };
  // Bit positions of the stream are 32-bit.
  if (bytes.size() > static_cast<size_t>(INT32_MAX / 8)) return fail("the file is larger than a demo can be");
  if (bytes.size() < 14) return fail("the header is cut short");
  const uint32_t seed = Get32(bytes.data() + 8);
  // A longer text is cut to 255 bytes, and the fields after it are read from there.
  const size_t textLength = std::min<size_t>(static_cast<size_t>(bytes[12] | bytes[13] << 8), 255);
  size_t at = 14;
  if (bytes.size() - at < textLength) return fail("the product version is cut short");
  const std::string text(reinterpret_cast<const char*>(bytes.data()) + at, textLength);
  at += textLength;
  // A program that learns its version only later compares it then.
  mDemoProductVersion = text;
  if (!mProductVersion.empty() && text != mProductVersion) {
    error = OtherProductVersion();
    return false;
  }

  size_t remaining = bytes.size() - at;
  std::vector<std::pair<std::string, int32_t>> markers;
  if (version >= 2) {
    if (remaining < 4) return fail("the marker block's length is cut short");
    const uint32_t m = Get32(bytes.data() + at);
    if (m >= remaining - 4)
      return fail(StrFormat("the marker block's length (%u bytes) leaves no room for the events", m));
    // Up to count markers, stopping when the block is at its end; a marker
    // the end of the block cuts short reads the bytes it lacks as 0 (a name
    // of zero bytes, an update count of its low bytes). Each marker read
    // takes at least one byte, and only the last can take more than the
    // block holds.
    Buffer block;
    block.SetData(bytes.data() + at + 4, static_cast<int32_t>(m));
    const int32_t count = block.ReadLong();
    int32_t read = 0;
    while (read < count && !block.AtEnd()) {
      std::string name = block.ReadString();
      const int32_t update = block.ReadLong();
      markers.emplace_back(std::move(name), update);
      ++read;
    }
    if (read < count) return fail(StrFormat("the marker block holds %d of %d markers", read, count));
    at += 4 + m;
    remaining -= 4 + m;
  }
  if (remaining < 4) return fail("the final update count is cut short");
  if (remaining == 4) return fail("no events follow the final update count");
  const auto finalCount = static_cast<int32_t>(Get32(bytes.data() + at));
  // A recording ends at an update of its own, never before the first.
  if (finalCount < 0) return fail(StrFormat("the final update count (%d) is negative", finalCount));
  at += 4;

  mDemoVersion = version;
  mDemoMarkers = std::move(markers);
  mRandomSeed = seed;
  SeedRandom(mRandomSeed);
  mDemoBuffer.SetData(bytes.data() + at, static_cast<int32_t>(bytes.size() - at));
  mDemoFinalUpdateCount = finalCount;
  mDemoCutShort = false;
  mDemoEventsEndTold = false;
  mDemoHeaderPending = true;
  mDemoLastEventUpdate = 0;
  mDemoEventCount = 0;
  return true;
}

bool KiteAppBase::CheckDemoProductVersion(std::string& error) {
  if (!mPlayingDemo || mDemoProductVersion == mProductVersion) return true;
  error = OtherProductVersion();
  return false;
}

std::string KiteAppBase::OtherProductVersion() const {
  return "This demo file appears to be for '" + EchoText(mDemoProductVersion) + "'\n" + EchoText(mDemoFileName) +
         ": this program is '" + EchoText(mProductVersion) + "'";
}

void KiteAppBase::BeginDemoFile() {
  if (!mRecordingDemo || mDemoFile != nullptr) return;
  const std::string path = platform::FindFileNoCase(mDemoFileName);
  std::error_code ignored;
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
  // Emptied at once: an older recording under this name is gone from here on.
  mDemoFile = std::fopen(path.c_str(), "w+b");
  mDemoFileEventsAt = -1;
  if (mDemoFile == nullptr) {
    OutputDebugStringA(("Cannot write the demo file " + EchoText(mDemoFileName) + "\r\n").c_str());
    std::fprintf(stderr, "Cannot write the demo file %s\n", EchoText(mDemoFileName).c_str());
  }
}

void KiteAppBase::KeepDemoFile() {
  if (mDemoFile == nullptr) return;
  const int frameTime = mFrameTime > 0 ? mFrameTime : 10;
  if (mDemoFileEventsAt < 0 || static_cast<int64_t>(mUpdateCount - mDemoFileUpdate) * frameTime >= 1000)
    FlushDemoFile();
}

// Writes the header (the first time), a block of the events not yet in the
// file and the update count as the final one: the file is then the recording
// as it would end now. The block goes first, so a file cut between the two
// writes still ends where the block does.
void KiteAppBase::FlushDemoFile() {
  std::FILE* file = mDemoFile;
  if (file == nullptr) return;
  if (mDemoFileEventsAt < 0) {
    Buffer header;
    header.WriteLong(static_cast<int32_t>(kDemoMagic));
    header.WriteLong(kDemoVersion);
    header.WriteLong(static_cast<int32_t>(mRandomSeed));
    const std::string version = mProductVersion.substr(0, 255);  // what a reader takes of it
    header.WriteShort(static_cast<int16_t>(static_cast<uint16_t>(version.size())));
    header.WriteBytes(version.data(), static_cast<int32_t>(version.size()));
    Buffer markers;
    markers.WriteLong(static_cast<int32_t>(mDemoMarkers.size()));
    for (const auto& marker : mDemoMarkers) {
      markers.WriteString(marker.first);
      markers.WriteLong(marker.second);
    }
    header.WriteLong(markers.GetDataLength());
    header.WriteBytes(markers.GetData(), markers.GetDataLength());
    header.WriteLong(static_cast<int32_t>(crc32(0L, header.GetData(), static_cast<uInt>(header.GetDataLength()))));
    std::fseek(file, 0, SEEK_SET);
    std::fwrite(header.GetData(), 1, static_cast<size_t>(header.GetDataLength()), file);
    mDemoFileFinalAt = std::ftell(file);
    PutInt32(file, 0);
    PutInt32(file, static_cast<int32_t>(FinalCountCrc(0)));
    mDemoFileEventsAt = std::ftell(file);
    mDemoFileBits = 0;
    mDemoFileBlockEnd = -1;
  }
  const int32_t bits = mDemoBuffer.GetBitSize() - mDemoFileBits;
  if (bits > 0 || mUpdateCount != mDemoFileBlockEnd) {
    const std::vector<uint8_t> data = bits > 0 ? StreamBits(mDemoBuffer.GetData(), mDemoFileBits, bits)
                                               : std::vector<uint8_t>();
    std::fseek(file, 0, SEEK_END);
    PutInt32(file, bits);
    PutInt32(file, mUpdateCount);
    PutInt32(file, static_cast<int32_t>(BlockCrc(bits, mUpdateCount, nullptr, 0)));
    if (!data.empty()) std::fwrite(data.data(), 1, data.size(), file);
    PutInt32(file, static_cast<int32_t>(BlockCrc(bits, mUpdateCount, data.data(), data.size())));
    std::fflush(file);
    mDemoFileBits += bits;
    mDemoFileBlockEnd = mUpdateCount;
  }
  // The count and its check sum in one write.
  std::fseek(file, mDemoFileFinalAt, SEEK_SET);
  PutInt32(file, mUpdateCount);
  PutInt32(file, static_cast<int32_t>(FinalCountCrc(mUpdateCount)));
  std::fflush(file);
  mDemoFileUpdate = mUpdateCount;
}

void KiteAppBase::WriteDemoFile() {
  if (!mRecordingDemo) return;
  BeginDemoFile();
  if (mDemoFile == nullptr) return;
  FlushDemoFile();
  std::fclose(mDemoFile);
  mDemoFile = nullptr;
}

// ---------------------------------------------------------------- headers

int32_t KiteAppBase::TakeDemoDelta() {
  while (mUpdateCount - mDemoLastEventUpdate > 15) {
    mDemoBuffer.WriteBits(15 | DEMO_FILLER << 5, 10);  // delta 15, kind 0, filler
    mDemoLastEventUpdate += 15;
    ++mDemoEventCount;
  }
  const int32_t delta = mUpdateCount - mDemoLastEventUpdate;
  ++mDemoEventCount;
  mDemoLastEventUpdate = mUpdateCount;
  return delta;
}

void KiteAppBase::WriteDemoEventHeader() { mDemoBuffer.WriteBits(TakeDemoDelta(), 4); }

void KiteAppBase::WriteDemoRecord(bool mouseKind, int type, uint32_t payload, int payloadBits) {
  // Header and payload go into the stream in as few writes as they fit.
  const int headBits = mouseKind ? 6 : 10;
  const uint32_t head = static_cast<uint32_t>(TakeDemoDelta()) | (mouseKind ? 1u : 0u) << 4 |
                        static_cast<uint32_t>(type) << 5;
  if (headBits + payloadBits <= 32) {
    const uint32_t mask = payloadBits >= 32 ? ~0u : (1u << payloadBits) - 1u;
    mDemoBuffer.WriteBits(static_cast<int32_t>(head | (payload & mask) << headBits), headBits + payloadBits);
  } else {
    mDemoBuffer.WriteBits(static_cast<int32_t>(head), headBits);
    mDemoBuffer.WriteBits(static_cast<int32_t>(payload), payloadBits);
  }
}

void KiteAppBase::WriteDemoEvent(int type) { WriteDemoRecord(false, type, 0, 0); }

bool KiteAppBase::ReadDemoEventHeader() {
  if (mDemoHeaderPending) {
    mDemoHeaderPos = mDemoBuffer.GetReadPosition();
    mDemoLastEventUpdate += mDemoBuffer.ReadBits(4, false);
    mDemoMouseKind = mDemoBuffer.ReadBits(1, false);
    mDemoEventType = mDemoBuffer.ReadBits(mDemoMouseKind != 0 ? 1 : 5, false);
    ++mDemoEventCount;
    mDemoHeaderPending = false;
  }
  return mUpdateCount == mDemoLastEventUpdate;
}

bool KiteAppBase::DemoEventDue() {
  if (!mPlayingDemo || mShuttingDown || mDemoDivergedFlag) return false;
  if (mDemoHeaderPending && mDemoBuffer.AtEnd()) return false;
  return ReadDemoEventHeader() && mDemoBuffer.GetReadPosition() <= mDemoBuffer.GetBitSize();
}

void KiteAppBase::DemoDiverged(const std::string& what) {
  if (mDemoDivergedFlag) return;
  mDemoDivergedFlag = true;
  const std::string text = StrFormat("The demo %s no longer matches this program: record %d (bit %d, update %d) ",
                                     mDemoFileName.c_str(), mDemoEventCount, mDemoHeaderPos, mUpdateCount) +
                           what + ".";
  OutputDebugStringA((text + "\r\n").c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
  PopupA(text);
  Shutdown();
}

void KiteAppBase::DemoEndedCutShort() {
  if (mDemoDivergedFlag) return;
  mDemoDivergedFlag = true;
  const std::string text = StrFormat("The demo %s is cut short: it holds the recording up to update %d only.",
                                     mDemoFileName.c_str(), mDemoFinalUpdateCount);
  OutputDebugStringA((text + "\r\n").c_str());
  std::fprintf(stderr, "%s\n", text.c_str());
  PopupA(text);
  Shutdown();
}

// A stream of version 1 or 2 holds no count of its records: one that ends on
// a record's end before its final update count cannot be told from a file
// cut there. It plays on to that count (what the recording did after its
// last record is not known), and says so.
void KiteAppBase::SayPlainEventsEnd() {
  if (!PlayingPlainDemo() || mDemoEventsEndTold || mDemoLastEventUpdate >= mDemoFinalUpdateCount) return;
  mDemoEventsEndTold = true;
  std::fprintf(stderr, "The demo %s (version %d): its events end at update %d before its final update count %d\n",
               EchoText(mDemoFileName).c_str(), mDemoVersion, mDemoLastEventUpdate, mDemoFinalUpdateCount);
}

bool KiteAppBase::ReadDemoRecordOf(int type) {
  if (mDemoDivergedFlag) return false;
  if (mDemoHeaderPending && mDemoBuffer.AtEnd()) {
    // After the final update the recording may simply have stopped.
    if (mUpdateCount >= mDemoFinalUpdateCount) return false;
    DemoDiverged(StrFormat("is missing: the recording ended where a record of type %d was expected", type));
    return false;
  }
  ReadDemoEventHeader();
  mDemoHeaderPending = true;
  if (mDemoMouseKind != 0 || mDemoEventType != type) {
    DemoDiverged(StrFormat("is of %s type %d where a record of type %d was expected",
                           mDemoMouseKind != 0 ? "mouse" : "event", mDemoEventType, type));
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- recording

void KiteAppBase::RecordDemoMessage(const DeferredMessage& m) {
  const UINT msg = m.message;
  const auto low8 = static_cast<uint32_t>(m.wparam & 0xFF);
  if (msg == WM_ACTIVATEAPP && m.hwnd == mHWnd) {
    WriteDemoRecord(false, DEMO_ACTIVATION, m.wparam != 0 ? 1 : 0, 1);
  } else if (msg == WM_CLOSE && (m.hwnd == mHWnd || m.hwnd == mInvisHWnd)) {
    WriteDemoEvent(DEMO_CLOSE);
  } else if (msg == WM_SIZE) {
    WriteDemoRecord(false, DEMO_WINDOW_SIZE, m.wparam == SIZE_MINIMIZED ? 1 : 0, 8);  // a bool byte
  } else if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    // Alt+Enter goes down as no key: its screen-mode switch writes what it
    // did (the new window's records, then the keys cleared).
    if (!IsScreenModeKey(m)) WriteDemoRecord(false, DEMO_KEY_DOWN, low8, 8);
  } else if (msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    WriteDemoRecord(false, DEMO_KEY_UP, low8, 8);
  } else if (msg == WM_CHAR) {
    // The wide bit, then 16 bits of the character.
    WriteDemoRecord(false, DEMO_CHARACTER, 1u | static_cast<uint32_t>(m.wparam & 0xFFFF) << 1, 17);
  } else if (msg == WM_MOUSEWHEEL) {
    WriteDemoRecord(false, DEMO_MOUSE_WHEEL, static_cast<uint32_t>(static_cast<short>(HIWORD(m.wparam)) / WHEEL_DELTA),
                    8);
  } else if (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONUP) {
    // The mouse comes back in: written first, so that the replay knows it
    // before the move and the button act (and read what they read).
    if (!mMouseIn && !mWindowHidden && mWidgetManager != nullptr) WriteDemoEvent(DEMO_MOUSE_ENTER);
    // The position the widgets are given, after the mouse mapping: a
    // playback hands the recorded positions on as they are.
    int x = static_cast<short>(LOWORD(static_cast<uint32_t>(m.lparam)));
    int y = static_cast<short>(HIWORD(static_cast<uint32_t>(m.lparam)));
    if (mWidgetManager != nullptr) mWidgetManager->RemapMouse(x, y);
    const int dx = x - mDemoMouseX;
    const int dy = y - mDemoMouseY;
    // Every message of the mouse moves it first, to where it already is too
    // (the drag of a held button reaches the widget holding it): each has its
    // move, even of (0, 0), which its replay hands to the widgets as well.
    if (std::abs(dx) < 32 && std::abs(dy) < 32) {
      // A relative move of the mouse kind: two 6-bit fields.
      WriteDemoRecord(true, 0, (static_cast<uint32_t>(dx) & 63u) | (static_cast<uint32_t>(dy) & 63u) << 6, 12);
    } else {
      // Two signed 16-bit fields: a button held outside the window drags
      // to positions left of or above it too.
      x = static_cast<int16_t>(x);
      y = static_cast<int16_t>(y);
      WriteDemoRecord(false, DEMO_ABSOLUTE_MOVE,
                      (static_cast<uint32_t>(x) & 0xFFFFu) | (static_cast<uint32_t>(y) & 0xFFFFu) << 16, 32);
    }
    int down = -1;
    int count = 0;
    switch (msg) {
      case WM_LBUTTONDOWN: down = 1; count = 1; break;
      case WM_LBUTTONUP: down = 0; count = 1; break;
      case WM_LBUTTONDBLCLK: down = 1; count = 2; break;
      case WM_RBUTTONDOWN: down = 1; count = -1; break;
      case WM_RBUTTONUP: down = 0; count = -1; break;
      case WM_RBUTTONDBLCLK: down = 1; count = -2; break;
      case WM_MBUTTONDOWN: down = 1; count = 3; break;
      case WM_MBUTTONUP: down = 0; count = 3; break;
      default: break;
    }
    // A button of the mouse kind: the down bit and a 3-bit signed count.
    if (down >= 0) WriteDemoRecord(true, 1, static_cast<uint32_t>(down) | (static_cast<uint32_t>(count) & 7u) << 1, 4);
    mDemoMouseX = x;
    mDemoMouseY = y;
    mDemoCursorX = static_cast<short>(LOWORD(static_cast<uint32_t>(m.lparam)));
    mDemoCursorY = static_cast<short>(HIWORD(static_cast<uint32_t>(m.lparam)));
  }
}

// The replayed mouse's place in the window: the recorded position is the one
// the widgets were given, which this display's mouse mapping takes back to
// the window (its cursor is drawn there).
void KiteAppBase::PlaceDemoCursor() {
  int x = mDemoMouseX;
  int y = mDemoMouseY;
  // Versions 1 and 2 hold the window's positions, handed to the widgets as they are.
  if (mWidgetManager != nullptr && !PlayingPlainDemo()) mWidgetManager->UnmapMouse(x, y);
  mDemoCursorX = x;
  mDemoCursorY = y;
}

// ---------------------------------------------------------------- playback

void KiteAppBase::ReadDemoScreenMode() {
  if (!mPlayingDemo) return;
  ReadDemoEventHeader();
  mDemoHeaderPending = true;
  const bool windowed = mDemoBuffer.ReadBool();
  const int rate = mDemoBuffer.ReadByte();
  mWantWindowed = windowed;
  if (rate != 0) mRefreshRate = rate;  // a rate of 0 would stop the refresh-locked timing
}

void KiteAppBase::ReplayDemoEvents() {
  if (!mPlayingDemo) {
    // A timed run ends here, as the window closed, after the frame of its last
    // update and before any later input: where a playback of its recording
    // replays the close, so that the records written by the shutdown follow
    // it in both.
    if (RunLimitReached() && !mShuttingDown) {
      if (mRecordingDemo) WriteDemoEvent(DEMO_CLOSE);
      Shutdown();
    }
    return;
  }
  while (mPlayingDemo && !mShuttingDown && !mDemoDivergedFlag) {
    if (mDemoHeaderPending && mDemoBuffer.AtEnd()) {
      SayPlainEventsEnd();
      return;
    }
    if (mUpdateCount != mDemoLastEventUpdate) return;
    if (!ReadDemoEventHeader()) return;
    const int32_t left = mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition();
    const bool plain = PlayingPlainDemo();
    const int need = mDemoMouseKind != 0 ? (mDemoEventType != 0 ? 4 : 12) : PayloadBits(mDemoEventType, plain);
    if (left < need) {
      // Fewer than eight bits left over are the padding of the last byte.
      if (mDemoBuffer.GetBitSize() - mDemoHeaderPos >= 8)
        DemoDiverged(StrFormat("runs past the end of the event stream (type %d)", mDemoEventType));
      mDemoBuffer.ReadBits(left, false);  // the stream is at its end now
      mDemoHeaderPending = true;
      return;
    }
    mDemoHeaderPending = true;
    WidgetManager* manager = mWidgetManager;
    if (mDemoMouseKind != 0) {
      if (mDemoEventType == 0) {
        const int dx = mDemoBuffer.ReadBits(6, true);
        const int dy = mDemoBuffer.ReadBits(6, true);
        mDemoMouseX = mDemoMouseX + dx;
        mDemoMouseY = mDemoMouseY + dy;
        PlaceDemoCursor();
        if (manager != nullptr) manager->MouseDrag(mDemoMouseX, mDemoMouseY);
      } else {
        const bool down = mDemoBuffer.ReadBits(1, false) != 0;
        const int count = mDemoBuffer.ReadBits(3, true);
        if (manager != nullptr) {
          if (down)
            manager->MouseDown(mDemoMouseX, mDemoMouseY, count);
          else
            manager->MouseUp(mDemoMouseX, mDemoMouseY, count);
        }
      }
      continue;
    }
    switch (mDemoEventType) {
      case DEMO_ABSOLUTE_MOVE:
        if (plain) {
          mDemoMouseX = mDemoBuffer.ReadBits(12, false);
          mDemoMouseY = mDemoBuffer.ReadBits(12, false);
        } else {
          mDemoMouseX = mDemoBuffer.ReadBits(16, true);
          mDemoMouseY = mDemoBuffer.ReadBits(16, true);
        }
        PlaceDemoCursor();
        if (manager != nullptr) manager->MouseDrag(mDemoMouseX, mDemoMouseY);
        break;
      case DEMO_ACTIVATION:
        mActive = mDemoBuffer.ReadBits(1, false) != 0;
        RefreshFocus();
        if (mActive && !mIsWindowed && manager != nullptr) manager->InvalidateAll();
        if (mUrlPending && !mActive) UrlOpenDone(0);
        break;
      case DEMO_WINDOW_SIZE: {
        const bool minimized = mDemoBuffer.ReadBool();
        if (!mShuttingDown && minimized != mMinimized) {
          mMinimized = minimized;
          if (minimized) {
            Mute(true);
          } else {
            Unmute(true);
            if (manager != nullptr) manager->InvalidateAll();
          }
        }
        RefreshFocus();
        break;
      }
      case DEMO_KEY_DOWN:
        KeyDown(mDemoBuffer.ReadBits(8, false));
        break;
      case DEMO_KEY_UP:
        KeyUp(mDemoBuffer.ReadBits(8, false));
        break;
      // Versions 1 and 2 write neither: there they are skipped, as types never written.
      case DEMO_KEYS_CLEARED:
        if (!plain) ClearKeys();
        break;
      case DEMO_NEW_WINDOW:
        if (!plain) TakeNewWindowActivity(mDemoBuffer.ReadBits(1, false) != 0);
        break;
      case DEMO_CHARACTER: {
        const bool wide = mDemoBuffer.ReadBits(1, false) != 0;
        KeyChar(static_cast<wchar_t>(mDemoBuffer.ReadBits(wide ? 16 : 8, false)));
        break;
      }
      case DEMO_CLOSE:
        Shutdown();
        break;
      case DEMO_MOUSE_ENTER:
        mMouseIn = true;
        EnforceCursor();
        break;
      case DEMO_MOUSE_LEAVE:
        if (manager != nullptr) manager->MouseExit();
        mMouseIn = false;
        EnforceCursor();
        break;
      case DEMO_LOADING_COMPLETE:
        mDemoLoadingComplete = true;
        break;
      case DEMO_REGISTRY_READ:
      case DEMO_REGISTRY_WRITE:
      case DEMO_SYNC:
        // The operation that wrote it reads it itself; due here, it was not
        // performed at this point of the replay.
        mDemoHeaderPending = false;
        DemoDiverged(StrFormat("is of type %d, which this program did not ask for here", mDemoEventType));
        return;
      case DEMO_MOUSE_WHEEL: {
        const int notches = mDemoBuffer.ReadBits(8, true);
        if (manager != nullptr) manager->MouseWheel(notches);
        break;
      }
      case DEMO_SCREEN_MODE: {
        mWantWindowed = mDemoBuffer.ReadBool();
        const int rate = mDemoBuffer.ReadByte();
        if (rate != 0) mRefreshRate = rate;
        break;
      }
      default:  // filler, and types never written: no payload
        break;
    }
  }
}

// ---------------------------------------------------------------- synchronised values

void KiteAppBase::DemoSyncBuffer(Buffer& buffer) {
  if (mPlayingDemo) {
    if (mCloseRequested || !ReadDemoRecordOf(DEMO_SYNC)) return;
    int64_t n = mDemoBuffer.ReadLong();
    const int64_t left = (mDemoBuffer.GetBitSize() - mDemoBuffer.GetReadPosition()) / 8;
    n = std::clamp<int64_t>(n, 0, std::max<int64_t>(left, 0));
    buffer.Clear();
    for (int64_t i = 0; i < n; ++i) buffer.WriteByte(mDemoBuffer.ReadByte());
  } else if (mRecordingDemo) {
    WriteDemoRecord(false, DEMO_SYNC, static_cast<uint32_t>(buffer.GetDataLength()), 32);
    if (buffer.GetDataLength() > 0) mDemoBuffer.WriteBytes(buffer.GetData(), buffer.GetDataLength());
  }
}

void KiteAppBase::DemoSyncString(std::string& s) {
  if (!mRecordingDemo && !mPlayingDemo) return;
  if (PlayingPlainDemo()) {
    // Versions 1 and 2 synchronise the text as Buffer::WriteString writes it.
    Buffer buffer;
    DemoSyncBuffer(buffer);
    if (mCloseRequested || mDemoDivergedFlag) return;
    buffer.RewindRead();
    s = buffer.ReadString();
    return;
  }
  // The text's bytes as they stand: the record's own 32-bit length is the
  // text's (a string's 16-bit length would wrap past 32,767 bytes). A text
  // longer than a stream can hold is cut to that length in the recording as
  // in its playback, so that both go on with the same text.
  constexpr size_t kMaxSyncedText = size_t{1} << 24;
  if (s.size() > kMaxSyncedText) s.resize(kMaxSyncedText);
  Buffer buffer;
  buffer.WriteBytes(s.data(), static_cast<int32_t>(s.size()));
  DemoSyncBuffer(buffer);
  if (!mPlayingDemo || mCloseRequested || mDemoDivergedFlag) return;
  if (buffer.GetDataLength() == 0)
    s.clear();
  else
    s.assign(reinterpret_cast<const char*>(buffer.GetData()), static_cast<size_t>(buffer.GetDataLength()));
}

void KiteAppBase::DemoSyncBool(bool& b) {
  Buffer buffer;
  buffer.WriteBool(b);
  DemoSyncBuffer(buffer);
  buffer.RewindRead();
  if (buffer.GetDataLength() > 0) b = buffer.ReadBool();
}

}  // namespace Kite
