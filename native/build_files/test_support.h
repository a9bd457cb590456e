// Fixture builders for build-file tests: ZIP archives written with libzip, Info.plists in both
// forms through libplist, and compiled bundle manifests encoded field by field.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <plist/plist.h>
#include <zip.h>

#include "build_files/test_plists.h"

namespace talvoy::build_files::testing {

namespace fs = std::filesystem;
using Entries = std::vector<std::pair<std::string, std::string>>;

inline void write_zip(const fs::path& path, const Entries& entries) {
    fs::create_directories(path.parent_path());
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << path;
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

// An Info.plist of string keys plus optional extra nodes, as XML or binary.
inline std::string info_plist(const std::vector<std::pair<std::string, plist_t>>& items, bool binary) {
    plist_t dict = plist_new_dict();
    for (const auto& [key, node] : items) plist_dict_set_item(dict, key.c_str(), node);
    char* data = nullptr;
    std::uint32_t length = 0;
    if (binary) plist_to_bin(dict, &data, &length);
    else plist_to_xml(dict, &data, &length);
    std::string out(data, length);
    std::free(data);
    plist_free(dict);
    return out;
}

// Protocol-buffer encoding, enough for manifests.
inline std::string pb_varint(std::uint64_t value) {
    std::string out;
    do {
        auto byte = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        if (value != 0) byte |= 0x80;
        out.push_back(static_cast<char>(byte));
    } while (value != 0);
    return out;
}
inline std::string pb_bytes(std::uint64_t field, const std::string& bytes) {
    return pb_varint(field << 3 | 2) + pb_varint(bytes.size()) + bytes;
}
inline std::string pb_int(std::uint64_t field, std::uint64_t value) { return pb_varint(field << 3) + pb_varint(value); }

// An attribute of the root element: name, value text, and optionally a compiled integer in the
// primitive's field `primitive_field` (6 decimal, 7 hexadecimal).
inline std::string attribute(const std::string& name, const std::string& text, std::uint64_t compiled = 0,
                             int primitive_field = 0) {
    std::string out = pb_bytes(1, "http://schemas.android.com/apk/res/android") + pb_bytes(2, name);
    if (!text.empty()) out += pb_bytes(3, text);
    if (primitive_field != 0) out += pb_bytes(6, pb_bytes(7, pb_int(static_cast<std::uint64_t>(primitive_field), compiled)));
    return out;
}
// An XmlNode whose element "manifest" carries the given attributes and one child element.
inline std::string manifest(const std::vector<std::string>& attributes, const std::string& child = "") {
    std::string element = pb_bytes(3, "manifest");
    for (const auto& a : attributes) element += pb_bytes(4, a);
    if (!child.empty()) element += pb_bytes(5, child);
    return pb_bytes(1, element) + pb_bytes(2, "");
}

}  // namespace talvoy::build_files::testing
