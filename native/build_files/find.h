// The walk that looks for recent builds below a folder: breadth first, bounded in depth and in
// entries, never following links or entering the heavy folders of build tools.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_files/local_build.h"

namespace talvoy::build_files {

inline constexpr int kProjectDepth = 6;
inline constexpr int kDownloadsDepth = 0;
inline constexpr std::size_t kMaxEntries = 20'000;
inline constexpr std::chrono::seconds kMaxAge{2'592'000};
inline constexpr std::size_t kMaxBuilds = 5;

// The newest builds (at most kMaxBuilds, newest first) modified at most kMaxAge before `now`.
// `kind` filters to "ipa" or "aab". Never fails: what cannot be read is skipped.
std::vector<LocalBuild> find(const std::filesystem::path& root, const std::optional<std::string>& kind,
                             int depth_limit,
                             std::chrono::system_clock::time_point now = std::chrono::system_clock::now());

}  // namespace talvoy::build_files
