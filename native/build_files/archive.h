// Reading build archives (ZIP, through libzip): entry names in central-directory order and one
// entry at a time, capped in size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "zip_guard/zip_guard.h"

struct zip;

namespace talvoy::build_files {

inline constexpr std::uint64_t kMaxEntryBytes = 8 * 1024 * 1024;
// Archives whose directories hold more entries, or would take more memory, than the archive
// guard allows are refused before libzip reads them; those whose end records disagree are
// refused as not valid archives.
inline constexpr std::uint64_t kMaxArchiveEntries = zip_guard::kMaxEntries;
inline constexpr std::string_view kTooManyEntries = "The build file's archive lists too many entries";

struct ZipCloser {
    void operator()(struct zip* archive) const;
};
using Zip = std::unique_ptr<struct zip, ZipCloser>;

Result<Zip> open_zip(const std::filesystem::path& path);

// The entry names as the central directory lists them (raw bytes, unconverted).
std::vector<std::string> entry_names(struct zip& archive);

// The entry's bytes; entries declared larger than kMaxEntryBytes are not read.
Result<std::string> read_entry(struct zip& archive, const std::string& name);

}  // namespace talvoy::build_files
