// A growable byte buffer read and written at bit granularity, little-endian
// and least significant bit first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kite {

// Holds bytes with independent read and write bit positions. GetDataLength is mBitSize rounded up
// to whole bytes.
class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    void Clear();
    // Only the read position resets; writes keep appending where they stopped.
    void RewindRead() { mReadPos = 0; }

    void WriteByte(uint8_t b);
    void WriteBits(int32_t value, int32_t n);
    // A bool takes a whole byte, not a single bit.
    void WriteBool(bool b) { WriteByte(b ? 1 : 0); }
    void WriteShort(int16_t v);
    void WriteLong(int32_t v);
    void WriteString(const std::string& s);
    void WriteBytes(const void* data, int32_t count);

    uint8_t ReadByte();
    int32_t ReadBits(int32_t n, bool signExtend);
    bool ReadBool() { return ReadByte() != 0; }
    int16_t ReadShort();
    int32_t ReadLong();
    std::string ReadString();
    void ReadBytes(void* data, int32_t count);

    // Returns null when nothing has been written.
    const uint8_t* GetData() const { return mData.empty() ? nullptr : mData.data(); }
    uint8_t* GetData() { return mData.empty() ? nullptr : mData.data(); }
    int32_t GetDataLength() const { return (mBitSize + 7) / 8; }
    // The test is against mBitSize, so bits in the last byte beyond it are not read as data.
    bool AtEnd() const { return mReadPos >= mBitSize; }

    int32_t GetBitSize() const { return mBitSize; }
    int32_t GetReadPosition() const { return mReadPos; }
    int32_t GetWritePosition() const { return mWritePos; }
    // Replaces the contents with count bytes (read position 0, writes append).
    void SetData(const void* data, int32_t count);

private:
    std::vector<uint8_t> mData;
    // The furthest bit written; in the code shown it always equals mWritePos.
    int32_t mBitSize = 0;
    // Bit offset of the next read; ReadByte and ReadBits advance it.
    int32_t mReadPos = 0;
    // Bit offset where the next write starts.
    int32_t mWritePos = 0;
};

} // namespace Kite
