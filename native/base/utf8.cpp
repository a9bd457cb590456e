#include "base/utf8.h"

#include <cstddef>
#include <cstdint>

namespace talvoy::base {

namespace {

// How many bytes from bytes[at] belong to the sequence its first byte begins: the whole sequence
// when it is well-formed, else its longest prefix that could still have become one.
struct Sequence {
    std::size_t length;
    bool well_formed;
};

Sequence sequence_at(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) return {1, true};
    std::size_t n;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false};
    }
    for (std::size_t k = 1; k < n; ++k) {
        if (i + k >= s.size() || byte(i + k) < low || byte(i + k) > high) return {k, false};
        low = 0x80;
        high = 0xBF;
    }
    return {n, true};
}

}  // namespace

std::size_t utf8_sequence_length(std::string_view s, std::size_t i) {
    const Sequence sequence = sequence_at(s, i);
    return sequence.well_formed ? sequence.length : 0;
}

bool is_utf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = utf8_sequence_length(bytes, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const Sequence sequence = sequence_at(bytes, i);
        if (sequence.well_formed) {
            out.append(bytes.substr(i, sequence.length));
        } else {
            out += kReplacementCharacter;
        }
        i += sequence.length;
    }
    return out;
}

}  // namespace talvoy::base
