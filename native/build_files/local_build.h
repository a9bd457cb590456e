// The build files the interface, the upload jobs and the agent tools see, and the command input
// that looks for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::build_files {

// The identity read from inside a build; every field is empty when it could not be read.
struct BuildInfo {
    std::optional<std::string> version_name;
    std::optional<std::string> build_number;
    std::optional<std::string> app_id;
    std::optional<bool> uses_non_exempt_encryption;  // .ipa only
};

struct LocalBuild {
    std::string path;       // as found or chosen, not canonical
    std::string file_name;  // the last component; empty when the path has none
    std::string kind;       // "ipa" or "aab"
    std::uint64_t size = 0;
    std::int64_t modified_at = 0;  // ms since the epoch; 0 when unknown or before it
    BuildInfo info;
};

// Keys in field order; the four identity keys are left out when empty.
json::Json to_json(const LocalBuild& build);

struct FindLocalBuildsInput {
    std::optional<std::string> root;
    bool downloads = false;
    std::optional<std::string> kind;
};

Result<FindLocalBuildsInput> read_find_local_builds_input(const json::Json& value);

}  // namespace talvoy::build_files
