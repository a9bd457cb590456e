// The approved-build set: the canonical paths of the builds that were found or chosen. Only
// these can be uploaded or hashed for an agent.
#pragma once

#include <filesystem>
#include <set>
#include <vector>

#include "base/poisonable.h"
#include "base/result.h"
#include "build_files/local_build.h"

namespace talvoy::build_files {

using ApprovedBuilds = base::Poisonable<std::set<std::filesystem::path>>;

// Adds each build's canonical path; a path that no longer resolves is skipped.
Result<void> approve_builds(ApprovedBuilds& approved, const std::vector<LocalBuild>& builds);

}  // namespace talvoy::build_files
