/*
 * Opens a ZIP archive for reading, lists its entry names and extracts single entries. open_zip
 * runs the archive guard on the descriptor before libzip parses it, then returns an owning Zip
 * handle that the other two functions borrow by reference. Failures come back as finished
 * sentences.
 */
#include "build_files/archive.h"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "zip_guard/zip_guard.h"

namespace talvoy::build_files {
namespace {

constexpr std::string_view kNoManifest = "The build has no manifest";
constexpr std::string_view kNotAnArchive = "The build file is not a valid archive";

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

// zip_discard closes the archive without writing anything back, and closes the descriptor it took
// over.
void ZipCloser::operator()(struct zip* archive) const { zip_discard(archive); }

Result<Zip> open_zip(const std::filesystem::path& path) {
    // libzip folds "cannot open" into its own errors; opening first tells the two apart.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("Could not open the build file");
    // Until zip_fdopen succeeds this function owns fd, so each refusal closes it first.
    switch (zip_guard::check_file(fd)) {
    case zip_guard::Verdict::readable:
        break;
    case zip_guard::Verdict::disagreeing:
        ::close(fd);
        return fail(std::string(kNotAnArchive));
    case zip_guard::Verdict::too_large:
        ::close(fd);
        return fail(std::string(kTooManyEntries));
    }
    int error = 0;
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        ::close(fd);  // zip_fdopen leaves the descriptor open when it fails
        return fail(std::string(kNotAnArchive));
    }
    // From here the archive owns the descriptor, and closing fd separately would close it twice.
    return Zip(archive);
}

std::vector<std::string> entry_names(struct zip& archive) {
    std::vector<std::string> names;
    const zip_int64_t count = zip_get_num_entries(&archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(&archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        // An unavailable name becomes an empty string, so positions in the list still match the
        // archive's indexes.
        names.emplace_back(name == nullptr ? "" : name);
    }
    return names;
}

Result<std::string> read_entry(struct zip& archive, const std::string& name) {
    const zip_int64_t index = zip_name_locate(&archive, name.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size counts only when libzip marks it valid; without that flag the limit below would
    // test a meaningless number.
    if (index < 0 || zip_stat_index(&archive, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
        (stat.valid & ZIP_STAT_SIZE) == 0)
        return fail(std::string(kNoManifest));
    if (stat.size > kMaxEntryBytes) return fail("The build manifest is too large");

    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(&archive, static_cast<zip_uint64_t>(index), 0));
    if (!file) return fail("Could not read the build manifest");
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(stat.size));
    char buffer[64 * 1024];
    // The declared size is only the archive's own statement, so the bytes actually read are capped
    // as well. Near the cap the request shrinks: with 10 bytes of room left, want is 10 and not
    // the full buffer.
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
