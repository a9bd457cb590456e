/*
 * Decodes UTF-8 one sequence at a time and builds validation, repair, counting and trimming on
 * that one decoder, sequence_at. Each loop advances by the length it reports, which is at least 1
 * even for ill-formed input, so every walk ends and all of them split the bytes at the same
 * places.
 */
#include "base/utf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace talvoy::base {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// How many bytes from bytes[at] belong to the sequence its first byte begins: the whole sequence
// when it is well-formed, else its longest prefix that could still have become one.
struct Sequence {
    std::size_t length;
    bool well_formed;
    char32_t value;  // the code point when well-formed, else U+FFFD
};

// Requires i < s.size(), since the lead byte is read unchecked; later bytes are checked against
// the end.
Sequence sequence_at(std::string_view s, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) return {1, true, lead};
    std::size_t n;
    std::uint8_t low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        // The narrowed second byte rules out overlong forms (E0, F0), surrogates (ED) and values
        // past U+10FFFF (F4).
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {1, false, kReplacement};
    }
    // Keeps the lead byte's payload bits: the mask is 0x1F for two bytes, 0x0F for three and 0x07
    // for four.
    char32_t value = lead & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        // The offending byte is left out of the length, so it is decoded afresh: in E2 82 78 the
        // length is 2 and 'x' survives.
        if (i + k >= s.size() || byte(i + k) < low || byte(i + k) > high) return {k, false, kReplacement};
        value = (value << 6) | (byte(i + k) & 0x3F);
        // Only the second byte has a special range; later ones take any continuation byte.
        low = 0x80;
        high = 0xBF;
    }
    return {n, true, value};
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

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) i += sequence_at(text, i).length;
    return count;
}

std::string_view trim_white_space(std::string_view text) {
    // These starting values leave begin >= end when nothing but white space is found, which yields
    // the empty view.
    std::size_t begin = text.size(), end = 0;
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = sequence_at(text, i);
        // An ill-formed part carries U+FFFD, which is not white space, so trimming keeps it.
        if (!is_white_space(sequence.value)) {
            begin = std::min(begin, i);
            end = i + sequence.length;
        }
        i += sequence.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

}  // namespace talvoy::base
