#include "zip_guard/zip_guard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <variant>

namespace talvoy::zip_guard {
namespace {

constexpr std::string_view kEndMagic("PK\x05\x06", 4);
constexpr std::string_view kLocatorMagic("PK\x06\x07", 4);
constexpr std::string_view kEnd64Magic("PK\x06\x06", 4);
constexpr std::string_view kEntryMagic("PK\x01\x02", 4);
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kEntrySize = 46;
// libzip looks for end records in this many bytes at the end of the file (the longest comment,
// the end record and room for a locator before it).
constexpr std::size_t kTailSize = 0xFFFF + kEndSize + kLocatorSize;

// What libzip keeps of one directory entry besides its bytes (its entry and directory-entry
// records, the name's hash slot, the allocator's overhead), and of one extra field.
constexpr std::uint64_t kEntryCost = 320;
constexpr std::uint64_t kExtraFieldCost = 64;
// A name or comment that is not UTF-8 is converted from CP437 when looked up, up to three bytes
// for each byte above 0x7F.
constexpr std::uint64_t kConvertedByteCost = 3;
// Real archives have one end record; a few more may appear by chance in the last entry's data.
constexpr std::size_t kMaxDirectories = 4;
constexpr std::size_t kWindowSize = 1 << 20;

std::uint64_t little_endian(std::string_view bytes, std::size_t at, unsigned size) {
    std::uint64_t value = 0;
    for (unsigned i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::uint64_t high_bytes(std::string_view text) {
    return static_cast<std::uint64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

// The directory an end record announces, as libzip will read it.
struct Directory {
    std::uint64_t entries = 0;
    std::uint64_t size = 0;
    std::uint64_t offset = 0;
    bool zip64 = false;
};

struct Skip {};  // a record libzip gives up on before it reads any directory
using Announced = std::variant<Skip, Verdict, Directory>;

// A classic 16-bit or 32-bit field agrees with its ZIP64 value when it holds it, holds the
// all-ones mark that sends readers to the ZIP64 record, or (a count) holds it modulo 65536 as
// Info-ZIP writes it.
bool agrees(std::uint64_t classic, std::uint64_t wide, unsigned bytes) {
    const std::uint64_t mark = bytes == 2 ? 0xFFFF : 0xFFFFFFFF;
    return classic == mark || classic == wide || (bytes == 2 && classic == (wide & 0xFFFF));
}

// The end record at `at` of `tail`, which holds the archive from `tail_start`.
Announced announced(const ReadAt& read, std::string_view tail, std::uint64_t tail_start, std::size_t at) {
    const std::uint64_t position = tail_start + at;
    const std::uint64_t on_disk = little_endian(tail, at + 8, 2);
    const std::uint64_t entries = little_endian(tail, at + 10, 2);
    const std::uint64_t size = little_endian(tail, at + 12, 4);
    const std::uint64_t offset = little_endian(tail, at + 16, 4);

    if (at >= kLocatorSize && tail.substr(at - kLocatorSize, 4) == kLocatorMagic) {
        const std::uint64_t record_at = little_endian(tail, at - kLocatorSize + 8, 8);
        if (record_at > position - kLocatorSize || position - kLocatorSize - record_at < kEnd64Size) return Skip{};
        const std::string record = read(record_at, kEnd64Size);
        if (record.size() < kEnd64Size || !std::string_view(record).starts_with(kEnd64Magic)) return Skip{};
        const Directory wide{little_endian(record, 32, 8), little_endian(record, 40, 8), little_endian(record, 48, 8),
                             true};
        if (little_endian(record, 24, 8) != wide.entries) return Skip{};
        if (!agrees(on_disk, wide.entries, 2) || !agrees(entries, wide.entries, 2) || !agrees(size, wide.size, 4) ||
            !agrees(offset, wide.offset, 4))
            return Verdict::disagreeing;
        // libzip makes room for the count before it looks any further.
        if (wide.entries > kMaxEntries) return Verdict::too_large;
        if (wide.offset > position || wide.size > position - wide.offset) return Skip{};
        return wide;
    }
    if (little_endian(tail, at + 4, 4) != 0 || on_disk != entries) return Skip{};
    if (offset + size > position) return Skip{};
    return Directory{entries, size, offset, false};
}

// Bytes of the archive read a window at a time.
class Window {
public:
    explicit Window(const ReadAt& read) : read_(read) {}

    // The `size` bytes at `offset`; shorter where the archive ends.
    std::string_view at(std::uint64_t offset, std::size_t size) {
        if (offset < start_ || offset + size > start_ + bytes_.size()) {
            bytes_ = read_(offset, std::max(size, kWindowSize));
            start_ = offset;
        }
        return std::string_view(bytes_).substr(static_cast<std::size_t>(offset - start_), size);
    }

private:
    const ReadAt& read_;
    std::uint64_t start_ = 0;
    std::string bytes_;
};

// What the directories walked so far hold.
struct Budget {
    std::uint64_t entries = 0;
    std::uint64_t memory = 0;
    bool exceeded() const { return entries > kMaxEntries || memory > kMaxDirectoryMemory; }
};

std::uint64_t extra_fields(std::string_view extra) {
    std::uint64_t fields = 0;
    for (std::size_t at = 0; at + 4 <= extra.size(); at += 4 + little_endian(extra, at + 2, 2)) ++fields;
    return fields;
}

// Walks the directory entry by entry, as libzip will read it. Nothing when the directory is
// broken (libzip gives up on it too).
std::optional<Verdict> walk(const ReadAt& read, const Directory& directory, Budget& budget) {
    Window window(read);
    std::uint64_t walked = 0;
    for (std::uint64_t done = 0; done < directory.size;) {
        const auto header = window.at(directory.offset + done, kEntrySize);
        if (directory.size - done < kEntrySize || header.size() < kEntrySize || !header.starts_with(kEntryMagic))
            return std::nullopt;
        const auto name_size = static_cast<std::size_t>(little_endian(header, 28, 2));
        const auto extra_size = static_cast<std::size_t>(little_endian(header, 30, 2));
        const auto comment_size = static_cast<std::size_t>(little_endian(header, 32, 2));
        const std::size_t variable = name_size + extra_size + comment_size;
        const auto tail = window.at(directory.offset + done + kEntrySize, variable);
        if (tail.size() < variable) return std::nullopt;
        const auto name = tail.substr(0, name_size);
        const auto comment = tail.substr(name_size + extra_size);
        ++walked;
        ++budget.entries;
        budget.memory += kEntryCost + variable + kConvertedByteCost * (high_bytes(name) + high_bytes(comment)) +
                         kExtraFieldCost * extra_fields(tail.substr(name_size, extra_size));
        if (budget.exceeded()) return Verdict::too_large;
        done += kEntrySize + variable;
    }
    const bool counted = directory.zip64 ? walked == directory.entries : (walked & 0xFFFF) == directory.entries;
    return counted ? Verdict::readable : Verdict::disagreeing;
}

}  // namespace

Verdict check(const ReadAt& read, std::uint64_t archive_size) {
    if (archive_size < kEndSize) return Verdict::readable;
    const std::uint64_t span = std::min<std::uint64_t>(archive_size, kTailSize);
    const std::uint64_t tail_start = archive_size - span;
    const std::string tail = read(tail_start, static_cast<std::size_t>(span));
    if (tail.size() < span) return Verdict::readable;  // the file shrank; libzip will find that out

    Budget budget;
    std::size_t directories = 0;
    const std::size_t first = span == kTailSize ? kLocatorSize : 0;
    for (std::size_t at = tail.find(kEndMagic, first); at != std::string::npos && at + kEndSize <= tail.size();
         at = tail.find(kEndMagic, at + 1)) {
        const auto record = announced(read, tail, tail_start, at);
        if (const auto* verdict = std::get_if<Verdict>(&record)) return *verdict;
        const auto* directory = std::get_if<Directory>(&record);
        if (directory == nullptr) continue;
        if (++directories > kMaxDirectories) return Verdict::too_large;
        if (const auto verdict = walk(read, *directory, budget); verdict && *verdict != Verdict::readable)
            return *verdict;
    }
    return Verdict::readable;
}

Verdict check_file(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < 0) return Verdict::readable;  // libzip reports that itself
    const auto read = [fd](std::uint64_t offset, std::size_t size) {
        std::string bytes(size, '\0');
        std::size_t got = 0;
        while (got < size) {
            const ssize_t n = ::pread(fd, bytes.data() + got, size - got, static_cast<off_t>(offset + got));
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        bytes.resize(got);
        return bytes;
    };
    return check(read, static_cast<std::uint64_t>(info.st_size));
}

Verdict check_bytes(std::string_view archive) {
    const auto read = [archive](std::uint64_t offset, std::size_t size) {
        if (offset >= archive.size()) return std::string();
        return std::string(archive.substr(static_cast<std::size_t>(offset), size));
    };
    return check(read, archive.size());
}

}  // namespace talvoy::zip_guard
