// The files of one creative upload in its staging folder: the streamed download that becomes
// the staged copy, and the parts read back from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "http/client.h"

namespace talvoy::asc_creatives {

struct StagingFiles {
    std::filesystem::path part;     // <key>.part: the download in progress
    std::filesystem::path staged;   // <key>.media: the checked copy
    std::filesystem::path journal;  // <key>.json
};
StagingFiles staging_files(const std::filesystem::path& folder, std::string_view key);

// Downloads `url` into the part file, hashing as it arrives, and renames it to the staged file
// once its SHA-256 equals `checksum`. More than `max_bytes` ends the download.
Result<void> stage_creative(const http::Client& client, const std::string& url, const StagingFiles& files,
                            std::string_view checksum, std::uint64_t max_bytes);

// Exactly `length` bytes from `offset` of the open file `fd`: "Cannot seek creative" or
// "Cannot read creative".
Result<std::string> read_part(int fd, std::uint64_t offset, std::uint64_t length);

}  // namespace talvoy::asc_creatives
