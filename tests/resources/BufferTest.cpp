/*
 * Tests Buffer's bit stream: values are packed from the low bit of each byte upward, so typed
 * writes need not sit on byte boundaries, and reads walk the same bits from their own position.
 * Reads past the written bits give zero, and a string starts with a 16-bit length.
 */
#include <gtest/gtest.h>

#include "resources/Buffer.h"

using Kite::Buffer;

namespace {

TEST(Buffer, BitsThenUnalignedByte) {
    Buffer b;
    b.WriteBits(5, 3);
    b.WriteByte(0xAB);
    ASSERT_EQ(b.GetDataLength(), 2);
    // Bits fill each byte from the low end: 5 (101) takes bits 0-2, the low five bits of 0xAB
    // (01011) take bits 3-7 giving 0x5D, and its top three bits (101) start the next byte as 0x05.
    EXPECT_EQ(b.GetData()[0], 0x5D);
    EXPECT_EQ(b.GetData()[1], 0x05);
    EXPECT_EQ(b.GetBitSize(), 11);
    EXPECT_EQ(b.ReadBits(3, false), 5);
    EXPECT_EQ(b.ReadByte(), 0xAB);
    EXPECT_TRUE(b.AtEnd());
}

TEST(Buffer, SignExtension) {
    Buffer b;
    b.WriteBits(-3, 6);
    EXPECT_EQ(b.ReadBits(6, true), -3);
    b.RewindRead();
    // -3 in six bits is 111101, which read unsigned is 61.
    EXPECT_EQ(b.ReadBits(6, false), 61);
    Buffer full;
    full.WriteBits(-1, 32);
    EXPECT_EQ(full.ReadBits(32, true), -1);
}

TEST(Buffer, ReadsPastTheEndAreZeroAndDoNotMove) {
    Buffer b;
    b.WriteByte(0xFF);
    b.ReadBits(3, false);
    // Only 5 bits remain, too few for a byte, so ReadByte gives 0 and leaves the position at 3.
    EXPECT_EQ(b.ReadByte(), 0);
    EXPECT_EQ(b.GetReadPosition(), 3);
    EXPECT_EQ(b.ReadBits(10, false), 0x1F); // 5 bits left, the rest read as 0
    EXPECT_EQ(b.ReadLong(), 0);
}

TEST(Buffer, TypedRoundTripsAtAnyBitOffset) {
    for (int offset = 0; offset < 8; ++offset) {
        Buffer b;
        b.WriteBits(0x55, offset);
        b.WriteBool(true);
        b.WriteShort(-2);
        b.WriteLong(0x12345678);
        b.WriteString("kite");
        const unsigned char raw[3] = {1, 2, 3};
        b.WriteBytes(raw, 3);
        EXPECT_EQ(b.ReadBits(offset, false), 0x55 & ((1 << offset) - 1));
        EXPECT_TRUE(b.ReadBool());
        EXPECT_EQ(b.ReadShort(), -2);
        EXPECT_EQ(b.ReadLong(), 0x12345678);
        EXPECT_EQ(b.ReadString(), "kite");
        unsigned char back[3] = {};
        b.ReadBytes(back, 3);
        EXPECT_EQ(back[2], 3);
        EXPECT_TRUE(b.AtEnd()) << offset;
    }
}

TEST(Buffer, StringLengthsZeroOrNegativeGiveEmpty) {
    for (int16_t len : {int16_t(0), int16_t(-5)}) {
        Buffer b;
        b.WriteShort(len);
        b.WriteByte('x');
        EXPECT_EQ(b.ReadString(), "");
        EXPECT_EQ(b.GetReadPosition(), 16);
    }
}

TEST(Buffer, EmptyAndClear) {
    Buffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetDataLength(), 0);
    EXPECT_TRUE(b.AtEnd());
    b.WriteLong(1);
    b.Clear();
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetWritePosition(), 0);
}

} // namespace
