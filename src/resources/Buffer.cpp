/*
 * Implements a bit-level buffer. Writes always append at mWritePos, reads consume from a separate
 * mReadPos, and mBitSize is the furthest bit written. Shorts, longs, strings and byte runs are
 * built from WriteByte and ReadByte, low byte first, so any of them can start at any bit offset.
 * Reads past the stored bytes yield zero instead of failing.
 */
#include "resources/Buffer.h"

#include <algorithm>
#include <cstring>

namespace Kite {

void Buffer::Clear() {
    mData.clear();
    mBitSize = mReadPos = mWritePos = 0;
}

void Buffer::SetData(const void* data, int32_t count) {
    Clear();
    // A null pointer or a count of zero or less leaves the buffer empty after Clear.
    if (data == nullptr || count <= 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    mData.assign(bytes, bytes + count);
    // Three bytes give a bit size of 24, so later writes append after them while reading starts at
    // 0.
    mBitSize = mWritePos = count * 8;
}

void Buffer::WriteByte(uint8_t b) {
    const int32_t r = mWritePos % 8;
    if (r == 0) {
        mData.push_back(b);
    } else {
        // At write position 3, b << 3 puts the low 5 bits of b into the free upper bits of the
        // last byte, and b >> 5 starts a new byte with its top 3 bits.
        mData.back() = static_cast<uint8_t>(mData.back() | (b << r));
        mData.push_back(static_cast<uint8_t>(b >> (8 - r)));
    }
    mWritePos += 8;
    mBitSize = std::max(mBitSize, mWritePos);
}

void Buffer::WriteBits(int32_t value, int32_t n) {
    n = std::clamp(n, 0, 32);
    if (n == 0) return;
    // Writes append: the bytes the bits reach are made first (zeroed), then
    // the value, low bits first, is ORed in from the write position on.
    const auto needed = static_cast<size_t>((mWritePos + n + 7) / 8);
    while (mData.size() < needed) mData.push_back(0);
    // The 64-bit mask lets n reach 32 without shifting a 32-bit one by its own width.
    const uint64_t mask = (uint64_t{1} << n) - 1;
    const int32_t used = mWritePos % 8;
    // For value 5, n 3 and write position 6, needed is 2 and bits is 0x140. Byte 0 gets 0x40 and
    // byte 1 gets 0x01.
    uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(value)) & mask) << used;
    for (auto byte = static_cast<size_t>(mWritePos / 8); byte < needed; ++byte, bits >>= 8)
        mData[byte] = static_cast<uint8_t>(mData[byte] | (bits & 0xFF));
    mWritePos += n;
    mBitSize = std::max(mBitSize, mWritePos);
}

void Buffer::WriteShort(int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    WriteByte(static_cast<uint8_t>(u & 0xFF));
    WriteByte(static_cast<uint8_t>(u >> 8));
}

void Buffer::WriteLong(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) WriteByte(static_cast<uint8_t>(u >> (8 * i)));
}

void Buffer::WriteString(const std::string& s) {
    // The length goes first as a 16-bit field, then the raw chars, with no terminator.
    WriteShort(static_cast<int16_t>(s.size()));
    for (char c : s) WriteByte(static_cast<uint8_t>(c));
}

void Buffer::WriteBytes(const void* data, int32_t count) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < count; ++i) WriteByte(bytes[i]);
}

uint8_t Buffer::ReadByte() {
    const int32_t p = mReadPos;
    const int32_t r = p % 8;
    // When the byte or bytes this read would touch lie past mData, it returns 0 and the read
    // position does not move.
    if (static_cast<size_t>((p + 7) / 8) >= mData.size()) return 0;
    uint8_t result;
    if (r == 0)
        result = mData[p / 8];
    else
        result = static_cast<uint8_t>(((mData[p / 8] >> r) | (mData[p / 8 + 1] << (8 - r))) & 0xFF);
    mReadPos += 8;
    return result;
}

int32_t Buffer::ReadBits(int32_t n, bool signExtend) {
    n = std::clamp(n, 0, 32);
    uint32_t result = 0;
    bool lastBit = false;
    int32_t i = 0;
    for (; i < n; ++i) {
        // Reading stops early at the end of the data, so missing bits count as zero.
        if (static_cast<size_t>(mReadPos / 8) >= mData.size()) break;
        lastBit = (mData[mReadPos / 8] >> (mReadPos % 8)) & 1;
        ++mReadPos;
        if (lastBit) result |= 1u << i;
    }
    // The bits above n are filled with the last bit read. Reading 101 with n 3 gives 0xFFFFFFFD,
    // which is -3. The n < 32 guard avoids a 32-bit shift.
    if (signExtend && n < 32 && lastBit) result |= ~0u << n;
    return static_cast<int32_t>(result);
}

int16_t Buffer::ReadShort() {
    const uint8_t lo = ReadByte();
    const uint8_t hi = ReadByte();
    return static_cast<int16_t>(lo | (hi << 8));
}

int32_t Buffer::ReadLong() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(ReadByte()) << (8 * i);
    return static_cast<int32_t>(v);
}

std::string Buffer::ReadString() {
    const int16_t length = ReadShort();
    std::string s;
    // A length of zero or less, including a negative 16-bit value, yields an empty string without
    // reading further.
    if (length > 0) {
        s.reserve(static_cast<size_t>(length));
        for (int16_t i = 0; i < length; ++i) s.push_back(static_cast<char>(ReadByte()));
    }
    return s;
}

void Buffer::ReadBytes(void* data, int32_t count) {
    auto* bytes = static_cast<uint8_t*>(data);
    // Bytes past the end of the data come back as 0.
    for (int32_t i = 0; i < count; ++i) bytes[i] = ReadByte();
}

} // namespace Kite
