#pragma once
// Little-endian field cursors over a fixed byte buffer. Independent of host byte order:
// every multi-byte value is assembled from its bytes with shifts.
//
// Neither cursor ever touches a byte outside its span. A write that does not fit is dropped
// and a read beyond the end yields 0; both clear ok(). Record code checks sizes first, so in
// practice ok() only guards against a wrong layout.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace dravo {

class ByteWriter {
public:
    explicit ByteWriter(std::span<uint8_t> out) : out_(out) {}

    ByteWriter& u8(uint8_t v) { return put(v, 1); }
    ByteWriter& u16(uint16_t v) { return put(v, 2); }
    ByteWriter& i16(int16_t v) { return put(static_cast<uint16_t>(v), 2); }
    ByteWriter& u32(uint32_t v) { return put(v, 4); }
    ByteWriter& i32(int32_t v) { return put(static_cast<uint32_t>(v), 4); }
    ByteWriter& f32(float v) { return put(std::bit_cast<uint32_t>(v), 4); }
    ByteWriter& boolean(bool v) { return put(v ? 1u : 0u, 1); }
    // Writes n zero bytes.
    ByteWriter& zeros(size_t n) {
        for (size_t i = 0; i < n; ++i) u8(0);
        return *this;
    }

    size_t offset() const { return pos_; }
    bool ok() const { return ok_; }

private:
    ByteWriter& put(uint32_t v, size_t n) {
        if (n > out_.size() - pos_) {
            ok_ = false;
            pos_ = out_.size();
            return *this;
        }
        for (size_t i = 0; i < n; ++i) out_[pos_ + i] = static_cast<uint8_t>(v >> (8 * i));
        pos_ += n;
        return *this;
    }

    std::span<uint8_t> out_;
    size_t pos_ = 0;
    bool ok_ = true;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> in) : in_(in) {}

    uint8_t u8() { return static_cast<uint8_t>(get(1)); }
    uint16_t u16() { return static_cast<uint16_t>(get(2)); }
    int16_t i16() { return static_cast<int16_t>(static_cast<uint16_t>(get(2))); }
    uint32_t u32() { return get(4); }
    int32_t i32() { return static_cast<int32_t>(get(4)); }
    float f32() { return std::bit_cast<float>(get(4)); }
    // One byte: 0 is false, anything else true.
    bool boolean() { return get(1) != 0; }
    void skip(size_t n) {
        if (n > in_.size() - pos_) {
            ok_ = false;
            pos_ = in_.size();
        } else {
            pos_ += n;
        }
    }

    size_t offset() const { return pos_; }
    size_t remaining() const { return in_.size() - pos_; }
    bool ok() const { return ok_; }

private:
    uint32_t get(size_t n) {
        if (n > in_.size() - pos_) {
            ok_ = false;
            pos_ = in_.size();
            return 0;
        }
        uint32_t v = 0;
        for (size_t i = 0; i < n; ++i) v |= static_cast<uint32_t>(in_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const uint8_t> in_;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace dravo
