/*
 * Turns bytes into Base64, lower-case hex and random UUIDs, and reads Base64 and percent escapes
 * back. Both Base64 variants share one encoder and one decoder and differ in alphabet and padding;
 * the standard variant strips its "=" first, because the shared decoder expects unpadded text.
 * Malformed Base64 comes back as a failed Result, a malformed percent escape is copied through
 * unchanged, and a failing random generator ends the process.
 */
#include "base/encoding.h"

#include <openssl/rand.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace talvoy::base {
namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string encode(std::string_view bytes, const char* alphabet, bool pad) {
    std::string out;
    // Four characters for each started group of three bytes: 4 bytes give (4 + 2) / 3 * 4 = 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    // The step through unsigned char matters where char is signed: a byte such as 0xFB would
    // otherwise widen to a negative number and overwrite the neighbouring bits of n.
    const auto at = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        // Three bytes make 24 bits, read as four 6-bit indexes. "foo" is 0x666F6F, which gives 25,
        // 38, 61, 47 and so "Zm9v".
        const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        out += alphabet[n & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 1) {
        // One byte fills the first character and two bits of the second; the other four bits are
        // zero. "f" gives 25 and 32, "Zg".
        const std::uint32_t n = at(i) << 16;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        if (pad) out += "==";
    } else if (rest == 2) {
        const std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += alphabet[(n >> 6) & 63];
        if (pad) out += '=';
    }
    return out;
}

std::array<int, 256> reverse_table(const char* alphabet) {
    std::array<int, 256> table{};
    // -1 marks characters outside the alphabet; 0 cannot, as it is the value of "A".
    table.fill(-1);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(alphabet[i])] = i;
    return table;
}

// Decodes unpadded text; refuses characters outside the alphabet, a dangling single character
// and non-zero bits after the last whole byte.
Result<std::string> decode(std::string_view text, const std::array<int, 256>& table, const char* what) {
    const auto bad = [&] { return fail(std::string("The text is not valid ") + what + "."); };
    // One character left over holds only 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return bad();
    // Two left-over characters add one byte and three add two, so 6 characters give 3 + 1 = 4. The
    // loop below writes exactly this many bytes.
    std::string out(text.size() / 4 * 3 + (text.size() % 4 == 0 ? 0 : text.size() % 4 - 1), '\0');
    std::size_t written = 0;
    std::uint32_t buffer = 0;
    int bits = 0;
    for (const char c : text) {
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0) return bad();
        // Bits already written out stay in the buffer and drop off the top; only the lowest `bits`
        // bits are still waiting.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out[written++] = static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    // Keeps one spelling per value. "Zg" leaves four zero bits and passes; "Zh" leaves 0001 and is
    // refused, though both would give "f".
    if (bits > 0 && (buffer & ((1u << bits) - 1)) != 0) return bad();
    return out;
}

}  // namespace

std::string random_bytes(std::size_t count) {
    std::string out(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1) {
        // Without a working random source no identifier or key can be trusted.
        std::fputs("talvoy: the random number generator failed\n", stderr);
        std::abort();
    }
    return out;
}

std::string uuid_v4() {
    std::string bytes = random_bytes(16);
    // Bytes 6 and 8 carry the version and variant: the first becomes 0x4_, the second starts with
    // the bits 10, so its hex digit is 8, 9, a or b.
    bytes[6] = static_cast<char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<char>((bytes[8] & 0x3F) | 0x80);
    const std::string hex = hex_lower(bytes);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) + "-" +
           hex.substr(20);
}

namespace {

bool all_hex(std::string_view text) {
    for (const char c : text) {
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!hex) return false;
    }
    return true;
}

bool hyphenated_uuid(std::string_view text) {
    if (text.size() != 36) return false;
    for (const std::size_t at : {8, 13, 18, 23}) {
        if (text[at] != '-') return false;
    }
    return all_hex(text.substr(0, 8)) && all_hex(text.substr(9, 4)) && all_hex(text.substr(14, 4)) &&
           all_hex(text.substr(19, 4)) && all_hex(text.substr(24));
}

}  // namespace

bool is_uuid(std::string_view text) {
    constexpr std::string_view urn = "urn:uuid:";
    // A text of 32 characters can only be the plain form, as the other forms are longer.
    if (text.size() == 32) return all_hex(text);
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') return hyphenated_uuid(text.substr(1, 36));
    if (text.starts_with(urn)) return hyphenated_uuid(text.substr(urn.size()));
    return hyphenated_uuid(text);
}

std::string base64_encode(std::string_view bytes) { return encode(bytes, kStandard, true); }

Result<std::string> base64_decode(std::string_view text) {
    static const auto table = reverse_table(kStandard);
    // Checked before the padding is removed; afterwards "Zg" and "Zg==" would look the same to the
    // decoder.
    if (text.size() % 4 != 0) return fail("The text is not valid Base64.");
    // At most two "=" are taken off. A third stays in the text and is refused as outside the
    // alphabet, as in "Z===".
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
    return decode(text.substr(0, text.size() - padding), table, "Base64");
}

std::string base64url_encode(std::string_view bytes) { return encode(bytes, kUrlSafe, false); }

Result<std::string> base64url_decode(std::string_view text) {
    static const auto table = reverse_table(kUrlSafe);
    return decode(text, table, "URL-safe Base64");
}

std::string hex_lower(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += kHex[b >> 4];
        out += kHex[b & 0xF];
    }
    return out;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string percent_decode_bytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The length test comes first so that both digits exist before they are read; "%4" at the
        // end is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            // Skips the two digits. Decoded output is not scanned again, so "%2541" gives "%41"
            // and not "A".
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

}  // namespace talvoy::base
