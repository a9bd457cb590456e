// The screenshot-set publish: the road of a job interrupted while it published through the
// classic screenshot sets (its folder holds "manifest.json"). It restores the recorded state,
// takes a new recovery copy, replaces the planned sets, patches the texts, verifies, and rolls
// back from the copy when a change or the verification fails.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "asc/client.h"
#include "asc_publish/recovery_copy.h"
#include "base/result.h"

namespace talvoy::asc {

struct StagedArtifact {
    std::string locale, display_type, file_name;
    std::optional<std::string> source_hash;
    std::filesystem::path path;
};

// The job's row and folder, as the steps of a run write them.
struct JobPaths {
    std::filesystem::path jobs_db;
    std::string job_id;
    std::filesystem::path folder;
};

// Downloads, normalises and writes every artifact into the folder, in request order.
Result<std::vector<StagedArtifact>> stage_artifacts(const AscClient& client, const PlanAscPublishInput& input,
                                                    const std::filesystem::path& folder);

// Version localizations, screenshot sets and texts, as planned; the first failure ends it.
Result<void> apply_publish(const AscClient& client, const JobPaths& job, const PlanRecords& plan,
                           const std::vector<StagedArtifact>& staged);

// The whole road, from the cancel check to the removed folder.
Result<void> run_set_publish(const Environment& env, const JobPaths& job);

}  // namespace talvoy::asc
