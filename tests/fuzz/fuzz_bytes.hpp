// Reads a fuzzer's input bytes as the values of host events. Every read
// succeeds: past the end it answers zeros, so any input is a whole run.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace zell_fuzz {

// Numbers that break arithmetic more often than random bits do.
inline constexpr double awkward_numbers[] = {
    0.0,
    -0.0,
    1.0,
    -1.0,
    0.5,
    2.0,
    1e-310,  // denormal
    std::numeric_limits<double>::denorm_min(),
    std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::lowest(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(),
    1e19,
    -1e19,
    9007199254740992.0,     // 2^53
    9223372036854775808.0,  // 2^63
    -70.0,
    6.0,
    -116.0,
    32.0,
    10.0,
    2000.0,
    1e308,
    -1e308,
    127.0,
    32768.0,
};
inline constexpr size_t awkward_count = sizeof(awkward_numbers) / sizeof(awkward_numbers[0]);

// Tags of the number encoding: the first byte of a number, modulo 4.
enum NumberTag : uint8_t { tag_awkward = 0, tag_bits = 1, tag_small_int = 2, tag_fraction = 3 };

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

    uint16_t u16() {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }

    uint64_t u64() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            v |= static_cast<uint64_t>(byte()) << (8 * i);
        }
        return v;
    }

    bool flag() { return (byte() & 1) != 0; }

    // An integer in [lo, hi].
    int64_t integer(int64_t lo, int64_t hi) {
        const uint64_t span = static_cast<uint64_t>(hi - lo) + 1;
        return lo + static_cast<int64_t>(u16() % span);
    }

    // Any double, awkward ones often.
    double number() {
        switch (byte() % 4) {
            case tag_awkward:
                return awkward_numbers[byte() % awkward_count];
            case tag_bits: {
                const uint64_t bits = u64();
                double v = 0;
                std::memcpy(&v, &bits, sizeof v);
                return v;
            }
            case tag_small_int:
                return static_cast<int16_t>(u16());
            default:
                return static_cast<int16_t>(u16()) / 64.0;
        }
    }

    // A short string of any bytes but NUL.
    std::string text() {
        const size_t length = byte() % 17;
        std::string s;
        for (size_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(byte());
            s.push_back(c == '\0' ? '?' : c);
        }
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace zell_fuzz
