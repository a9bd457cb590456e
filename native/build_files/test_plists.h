// Hostile property lists for the build-file tests and benchmarks, assembled byte by byte:
// nesting beyond libplist's recursion and one string shared by many references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace talvoy::build_files::testing {

// Appends `value` as `size` big-endian bytes.
inline void append_big_endian(std::string& out, std::uint64_t value, int size) {
    for (int i = size - 1; i >= 0; --i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

// The trailer of a binary list whose root is its first object.
inline void append_trailer(std::string& out, char offset_size, char ref_size, std::uint64_t objects,
                           std::uint64_t table) {
    out += std::string(6, '\0');
    out.push_back(offset_size);
    out.push_back(ref_size);
    append_big_endian(out, objects, 8);
    append_big_endian(out, 0, 8);
    append_big_endian(out, table, 8);
}

// A binary property list of `levels` nested one-element arrays around an integer, with
// three-byte offsets and references (so a million levels stay below the entry cap).
inline std::string nested_binary_plist(std::uint64_t levels) {
    std::string out = "bplist00";
    std::vector<std::uint64_t> offsets;
    for (std::uint64_t i = 0; i < levels; ++i) {
        offsets.push_back(out.size());
        out.push_back(static_cast<char>(0xA1));
        append_big_endian(out, i + 1, 3);
    }
    offsets.push_back(out.size());
    out += std::string("\x10\x07", 2);
    const std::uint64_t table = out.size();
    for (const auto offset : offsets) append_big_endian(out, offset, 3);
    append_trailer(out, 3, 3, offsets.size(), table);
    return out;
}

// A binary property list whose root array holds `refs` one-byte references to one object: a
// string or data of `length` units, its marker type `type` (0x4 data, 0x5 ASCII, 0x6 UTF-16).
inline std::string shared_binary_plist(std::uint64_t refs, std::uint64_t length, unsigned type = 0x5) {
    const auto marker = [](std::string& out, unsigned kind, std::uint64_t count) {
        out.push_back(static_cast<char>(kind << 4 | 0xF));
        out.push_back(static_cast<char>(0x13));  // an eight-byte integer
        append_big_endian(out, count, 8);
    };
    std::string out = "bplist00";
    const std::uint64_t array = out.size();
    marker(out, 0xA, refs);
    out.append(refs, '\x01');
    const std::uint64_t object = out.size();
    marker(out, type, length);
    out.append(type == 0x6 ? 2 * length : length, type == 0x6 ? '\0' : 'a');
    if (type == 0x6)
        for (std::uint64_t i = 0; i < length; ++i) out[object + 10 + 2 * i + 1] = 'a';
    const std::uint64_t table = out.size();
    append_big_endian(out, array, 8);
    append_big_endian(out, object, 8);
    append_trailer(out, 8, 1, 2, table);
    return out;
}

// An XML property list of `levels` nested arrays.
inline std::string nested_xml_plist(std::size_t levels) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">";
    out.reserve(out.size() + levels * 15 + 32);
    for (std::size_t i = 0; i < levels; ++i) out += "<array>";
    out += "<true/>";
    for (std::size_t i = 0; i < levels; ++i) out += "</array>";
    return out + "</plist>";
}

}  // namespace talvoy::build_files::testing
