/*
 * Tests ByteWriter and ByteReader over fixed buffers. Values are written at a running offset in
 * little-endian order and read back in the same order. When there is too little room, ok() turns
 * false: a read gives zero and moves to the end, and a write that does not fit is dropped whole,
 * so nothing outside the span is touched.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/byte_cursor.h"

namespace dravo {
namespace {

TEST(ByteCursor, WritesAndReadsEveryKindLittleEndian) {
    std::array<uint8_t, 20> buf{};
    ByteWriter w(buf);
    // 1 + 2 + 2 + 4 + 4 + 4 + 1 + 1 makes 19 bytes, hence offset 19 and the last of the 20 bytes
    // left zero.
    w.u8(0x81).u16(0x0201).i16(-2).u32(0x06050403).i32(-7).f32(1.0f).boolean(true).zeros(1);
    EXPECT_TRUE(w.ok());
    EXPECT_EQ(w.offset(), 19u);
    const std::array<uint8_t, 20> expected{0x81, 0x01, 0x02, 0xFE, 0xFF, 0x03, 0x04, 0x05, 0x06, 0xF9,
                                           0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x80, 0x3F, 0x01, 0x00, 0x00};
    EXPECT_EQ(buf, expected);

    ByteReader r(buf);
    EXPECT_EQ(r.u8(), 0x81);
    EXPECT_EQ(r.u16(), 0x0201);
    EXPECT_EQ(r.i16(), -2);
    EXPECT_EQ(r.u32(), 0x06050403u);
    EXPECT_EQ(r.i32(), -7);
    EXPECT_EQ(r.f32(), 1.0f);
    EXPECT_TRUE(r.boolean());
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.remaining(), 2u);
}

TEST(ByteCursor, ReaderNeverPassesTheEnd) {
    const std::vector<uint8_t> three{0x11, 0x22, 0x33};  // exact-size heap block for the sanitizer
    ByteReader r(three);
    EXPECT_EQ(r.u16(), 0x2211);
    // With one byte left, the four-byte read fails and moves the cursor to the end. The next u8
    // therefore gives 0 even though a byte was there.
    EXPECT_EQ(r.u32(), 0u);  // would need four bytes, one is left
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.u8(), 0);  // the end was reached; nothing more is read
    EXPECT_EQ(r.remaining(), 0u);
}

TEST(ByteCursor, WriterDropsWhatDoesNotFit) {
    std::array<uint8_t, 4> buf{0xEE, 0xEE, 0xEE, 0xEE};
    ByteWriter w(std::span<uint8_t>(buf).first(3));
    // The second u16 needs two bytes but only one is left, so neither is written. Byte 2 keeps
    // 0xEE, and the fourth byte, outside the span, is untouched.
    w.u16(0x0102).u16(0x0304);
    EXPECT_FALSE(w.ok());
    EXPECT_EQ(buf, (std::array<uint8_t, 4>{0x02, 0x01, 0xEE, 0xEE}));
}

}  // namespace
}  // namespace dravo
