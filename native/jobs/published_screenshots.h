// Which design produced each image already published for a project: image checksum to the
// source hash of the rendered artifact.
#pragma once

#include <filesystem>
#include <string>
#include <unordered_map>

#include "base/result.h"

namespace talvoy::jobs {

Result<void> record_published_screenshot(const std::filesystem::path& db, const std::string& project_id,
                                         const std::string& checksum, const std::string& source_hash);

// Every recorded checksum of the project with its source hash; empty when none.
Result<std::unordered_map<std::string, std::string>> published_screenshot_sources(const std::filesystem::path& db,
                                                                                  const std::string& project_id);

}  // namespace talvoy::jobs
