// Sound files built byte by byte for the loader tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundfiles {

// Keeps only the low 16 bits of v, low byte first; for example 0x12345 gives the bytes 0x45, 0x23.
inline std::string Le16(uint32_t v) { return std::string{static_cast<char>(v), static_cast<char>(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }
// Writes the most significant byte first, the order the AU header words are read in.
inline std::string Be32(uint32_t v) {
  return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
}

// The size is the body's length as a 32-bit little-endian word, and an odd-sized body gets no pad
// byte.
inline std::string Chunk(const std::string& tag, const std::string& body) { return tag + Le32(body.size()) + body; }

// A "fmt " chunk; extra bytes follow the 16 of PCM (18- and 40-byte forms).
inline std::string Fmt(uint32_t channels, uint32_t rate, uint32_t bits, uint32_t tag = 1, size_t extra = 0) {
  // Byte rate and block align are derived; 44100 Hz, one channel, 16 bits gives 88200 and 2. The
  // products are 32-bit and Le16 cuts them, so huge counts wrap.
  return Chunk("fmt ", Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * channels * bits / 8) +
                           Le16(channels * bits / 8) + Le16(bits) + std::string(extra, '\0'));
}

// The RIFF size counts "WAVE" plus the chunks, which is the file's length minus 8.
inline std::string Wav(const std::string& chunks) { return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks; }

inline std::string Pcm16(const std::vector<int16_t>& samples) {
  std::string out;
  for (int16_t s : samples) out += Le16(static_cast<uint16_t>(s));
  return out;
}

// A ramp of n 16-bit samples.
inline std::vector<int16_t> Ramp(size_t n, int step = 7) {
  std::vector<int16_t> v(n);
  // The modulo keeps every value below 30000 so it fits an int16; with step 7, sample 50 is 350.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>((static_cast<int>(i) * step) % 30000);
  return v;
}

inline std::string Au(uint32_t offset, uint32_t size, uint32_t encoding, uint32_t rate, uint32_t channels,
                      const std::string& afterHeader) {
  // The header is 24 bytes; the offset is written as given and never checked against afterHeader.
  return ".snd" + Be32(offset) + Be32(size) + Be32(encoding) + Be32(rate) + Be32(channels) + afterHeader;
}

}  // namespace soundfiles
