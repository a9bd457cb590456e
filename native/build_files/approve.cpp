/*
 * Records builds in the approved set under their canonical paths, so two spellings of one path, or
 * a symbolic link and its target, end as a single entry.
 */
#include "build_files/approve.h"

#include <system_error>

namespace talvoy::build_files {

Result<void> approve_builds(ApprovedBuilds& approved, const std::vector<LocalBuild>& builds) {
    return approved.with("Build state is unavailable", [&](std::set<std::filesystem::path>& paths) -> Result<void> {
        for (const auto& build : builds) {
            std::error_code error;
            auto canonical = std::filesystem::canonical(build.path, error);
            if (!error) paths.insert(std::move(canonical));
        }
        return {};
    });
}

}  // namespace talvoy::build_files
