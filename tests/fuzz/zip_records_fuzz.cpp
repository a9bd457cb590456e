// libFuzzer target, structure-aware: the input describes an archive (how many real entries,
// which ZIP64 records, what the classic and ZIP64 records claim, the entries' extra field and a
// last entry's data) and the target writes it, so a few bytes reach directories of tens of
// thousands of entries and every disagreement between the records. Whatever the archive guard
// lets through, libzip must hold the entries its end records count: never a directory larger
// than the classic record says (as a ZIP64 record behind it once smuggled in), never more than
// the guard's limit; the sanitizers' allocation limits catch a directory libzip would make room
// for and never fill.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zip_guard/test_archives.h"
#include "zip_guard/zip_guard.h"

namespace {

using namespace talvoy::zip_guard;

// Reads little-endian fields off the front of the input; zeros once it is used up.
struct Input {
    std::string_view rest;
    std::uint64_t take(unsigned size) {
        std::uint64_t value = 0;
        for (unsigned i = 0; i < size && !rest.empty(); ++i, rest.remove_prefix(1))
            value |= std::uint64_t{static_cast<unsigned char>(rest.front())} << (8 * i);
        return value;
    }
    std::string bytes(std::size_t most) {
        const auto taken = rest.substr(0, most);
        rest.remove_prefix(taken.size());
        return std::string(taken);
    }
};

// Flags of the first byte.
constexpr unsigned kZip64 = 1, kClassicCount = 2, kZip64Count = 4, kClassicSize = 8, kManyEntries = 16;

testing::ArchiveShape shape_of(Input& in) {
    const auto flags = static_cast<unsigned>(in.take(1));
    testing::ArchiveShape shape;
    const std::uint64_t few = in.take(1), more = in.take(2);
    shape.entries = few + ((flags & kManyEntries) ? more % 70'000 : 0);
    if (flags & kZip64) shape.zip64 = true;
    const std::uint64_t classic_count = in.take(2), zip64_count = in.take(8), classic_size = in.take(4);
    if (flags & kClassicCount) shape.classic_entries = classic_count;
    if (flags & kZip64Count) shape.zip64_entries = zip64_count;
    if (flags & kClassicSize) shape.classic_size = classic_size;
    shape.extra = in.bytes(in.take(1));
    shape.last_entry = in.bytes(in.rest.size());
    return shape;
}

std::uint64_t little_endian(std::string_view bytes, std::size_t at, unsigned size) {
    std::uint64_t value = 0;
    for (unsigned i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether the end records at the archive's end count `held` entries: the classic record's
// count is `held`, its 16 bits, or the all-ones mark; a ZIP64 record before it counts `held`.
bool counted_by_end_records(std::string_view archive, bool zip64, std::uint64_t held) {
    const std::uint64_t classic = little_endian(archive, archive.size() - 22 + 10, 2);
    if (classic != 0xFFFF && classic != (held & 0xFFFF)) return false;
    return !zip64 || little_endian(archive, archive.size() - 22 - 20 - 56 + 32, 8) == held;
}

bool only_end_record_is_last(std::string_view archive) {
    return archive.find(std::string_view("PK\x05\x06", 4)) == archive.size() - 22;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in{std::string_view(reinterpret_cast<const char*>(data), size)};
    const auto shape = shape_of(in);
    const std::string archive = testing::archive(shape);
    if (check_bytes(archive) != Verdict::readable) return 0;

    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archive.data(), archive.size(), 0, &error);
    zip_t* opened = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (opened != nullptr) {
        const auto held = static_cast<std::uint64_t>(zip_get_num_entries(opened, 0));
        if (held > kMaxEntries) __builtin_trap();
        // With one end record in the archive there is no other libzip could have taken instead
        // (the last entry's data or an extra field may hold a copy of the signature).
        if (only_end_record_is_last(archive) && !counted_by_end_records(archive, shape.zip64, held)) __builtin_trap();
        zip_discard(opened);
    } else if (source != nullptr) {
        zip_source_free(source);
    }
    zip_error_fini(&error);
    return 0;
}
