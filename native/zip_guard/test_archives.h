// Archives written byte by byte for the archive guard's tests: stored empty entries, the classic
// end record and, when asked, a ZIP64 end record and its locator, each field as the test sets it.
#pragma once

#include <cstdint>
#include <optional>
#include <initializer_list>
#include <string>
#include <utility>

namespace talvoy::zip_guard::testing {

struct ArchiveShape {
    std::uint64_t entries = 1;  // entries the directory really holds: "f0", "f1", ...
    std::string extra;          // every directory entry's extra field
    std::string last_entry;     // data of one more stored entry "last", written before the directory
    bool zip64 = false;         // a ZIP64 end record and locator before the classic record
    // Fields of the records; the true values when not set.
    std::optional<std::uint64_t> classic_entries;
    std::optional<std::uint64_t> classic_size;
    std::optional<std::uint64_t> zip64_entries;

    ArchiveShape& with_zip64() { return zip64 = true, *this; }
    ArchiveShape& with_extra(std::string bytes) { return extra = std::move(bytes), *this; }
    ArchiveShape& with_last_entry(std::string bytes) { return last_entry = std::move(bytes), *this; }
    ArchiveShape& with_classic_entries(std::uint64_t count) { return classic_entries = count, *this; }
    ArchiveShape& with_classic_size(std::uint64_t size) { return classic_size = size, *this; }
    ArchiveShape& with_zip64_entries(std::uint64_t count) { return zip64_entries = count, *this; }
};

// An archive of `count` real entries, shaped further with the setters.
inline ArchiveShape entries(std::uint64_t count) {
    ArchiveShape shape;
    shape.entries = count;
    return shape;
}

// Little-endian fields: (value, size in bytes) each.
inline void put(std::string& out, std::initializer_list<std::pair<std::uint64_t, int>> fields) {
    for (const auto& [value, size] : fields)
        for (int i = 0; i < size; ++i) out.push_back(static_cast<char>(value >> (8 * i) & 0xFF));
}

inline std::string archive(const ArchiveShape& shape) {
    std::string out;
    std::string directory;
    const auto add = [&](const std::string& name, const std::string& data, const std::string& extra) {
        const std::uint64_t local = out.size();
        out += "PK\x03\x04";
        put(out, {{20, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 4}, {data.size(), 4}, {data.size(), 4}, {name.size(), 2}, {0, 2}});
        out += name + data;
        directory += "PK\x01\x02";
        put(directory, {{20, 2}, {20, 2}, {0, 2}, {0, 2}, {0, 4}, {0, 4}, {data.size(), 4}, {data.size(), 4},
                        {name.size(), 2}, {extra.size(), 2}, {0, 2}, {0, 2}, {0, 2}, {0, 4}, {local, 4}});
        directory += name + extra;
    };
    for (std::uint64_t i = 0; i < shape.entries; ++i) add("f" + std::to_string(i), "", shape.extra);
    std::uint64_t entries = shape.entries;
    if (!shape.last_entry.empty()) {
        add("last", shape.last_entry, "");
        ++entries;
    }
    const std::uint64_t offset = out.size();
    out += directory;
    if (shape.zip64) {
        const std::uint64_t record = out.size();
        out += "PK\x06\x06";
        const std::uint64_t count = shape.zip64_entries.value_or(entries);
        put(out, {{44, 8}, {45, 2}, {45, 2}, {0, 4}, {0, 4}, {count, 8}, {count, 8}, {directory.size(), 8}, {offset, 8}});
        out += "PK\x06\x07";
        put(out, {{0, 4}, {record, 8}, {1, 4}});
    }
    const std::uint64_t classic = shape.classic_entries.value_or(entries > 0xFFFF ? 0xFFFF : entries);
    out += "PK\x05\x06";
    put(out, {{0, 4}, {classic, 2}, {classic, 2}, {shape.classic_size.value_or(directory.size()), 4}, {offset, 4}, {0, 2}});
    return out;
}

}  // namespace talvoy::zip_guard::testing
