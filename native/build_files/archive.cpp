#include "build_files/archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace talvoy::build_files {
namespace {

constexpr std::string_view kNoManifest = "The build has no manifest";

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

std::uint64_t little_endian(std::string_view bytes, std::size_t at, unsigned size) {
    std::uint64_t value = 0;
    for (unsigned i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::string read_at(int fd, std::uint64_t offset, std::size_t size) {
    std::string bytes(size, '\0');
    const ssize_t got = ::pread(fd, bytes.data(), size, static_cast<off_t>(offset));
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

// The entry count of the ZIP64 end record that the locator just before `eocd` points to.
std::uint64_t zip64_entries(int fd, std::string_view tail, std::size_t eocd) {
    constexpr std::string_view kLocator("PK\x06\x07", 4);
    constexpr std::string_view kRecord("PK\x06\x06", 4);
    if (eocd < 20 || tail.substr(eocd - 20, 4) != kLocator) return 0;
    const auto record = read_at(fd, little_endian(tail, eocd - 20 + 8, 8), 56);
    if (record.size() < 40 || !std::string_view(record).starts_with(kRecord)) return 0;
    return little_endian(record, 32, 8);
}

// The largest entry count that any end-of-central-directory record in the file's last 64 KiB
// claims. libzip reads the whole directory into memory when it opens the archive, so a crafted
// count is refused before that.
std::uint64_t claimed_entries(int fd) {
    constexpr std::string_view kEnd("PK\x05\x06", 4);
    constexpr std::size_t kEndSize = 22;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < static_cast<off_t>(kEndSize)) return 0;
    const auto size = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t span = std::min<std::uint64_t>(size, 0xFFFF + kEndSize);
    const auto tail = read_at(fd, size - span, static_cast<std::size_t>(span));
    std::uint64_t most = 0;
    for (std::size_t at = tail.find(kEnd); at != std::string::npos; at = tail.find(kEnd, at + 1)) {
        if (at + kEndSize > tail.size()) break;
        std::uint64_t entries = little_endian(tail, at + 10, 2);
        if (entries == 0xFFFF) entries = std::max(entries, zip64_entries(fd, tail, at));
        most = std::max(most, entries);
    }
    return most;
}

}  // namespace

void ZipCloser::operator()(struct zip* archive) const { zip_discard(archive); }

Result<Zip> open_zip(const std::filesystem::path& path) {
    // libzip folds "cannot open" into its own errors; opening first tells the two apart.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("Could not open the build file");
    if (claimed_entries(fd) > kMaxArchiveEntries) {
        ::close(fd);
        return fail(std::string(kTooManyEntries));
    }
    int error = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        ::close(fd);  // zip_fdopen leaves the descriptor open when it fails
        return fail("The build file is not a valid archive");
    }
    return Zip(archive);
}

std::vector<std::string> entry_names(struct zip& archive) {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(&archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(&archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names.emplace_back(name == nullptr ? "" : name);
    }
    return names;
}

Result<std::string> read_entry(struct zip& archive, const std::string& name) {
    const zip_int64_t index = zip_name_locate(&archive, name.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(&archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0)
        return fail(std::string(kNoManifest));
    if (stat.size > kMaxEntryBytes) return fail("The build manifest is too large");

    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(&archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) return fail("Could not read the build manifest");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(stat.size));
    char buffer[64 * 1024];
    while (bytes.size() < kMaxEntryBytes) {
        const auto want = std::min<std::uint64_t>(sizeof buffer, kMaxEntryBytes - bytes.size());
        const zip_int64_t got = zip_fread(file.get(), buffer, want);
        if (got < 0) return fail("Could not read the build manifest");
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    return bytes;
}

}  // namespace talvoy::build_files
