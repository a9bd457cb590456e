// The recovery copy of a screenshot-set publish and the rollback that puts App Store Connect
// back into the state recorded with the plan. The copy lives in the job's own folder inside the
// recovery root: the staged artifacts, the backups of the screenshots they replace, and last
// "manifest.json", whose presence marks the copy complete.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "asc/client.h"
#include "asc/inputs.h"
#include "base/result.h"
#include "jobs/plans.h"
#include "models/listing.h"

namespace talvoy::asc {

inline constexpr const char* kRecoveryManifest = "manifest.json";

// Every character that is not an ASCII letter, digit or "-" becomes one "_".
std::string safe_name(std::string_view text);
std::string backup_name(const models::RemoteScreenshot& screenshot);
std::string artifact_name(const PublishArtifactInput& artifact);

// The first localization of this locale, or null.
const models::PulledLocalization* localization_of(const std::vector<models::PulledLocalization>& list,
                                                  std::string_view locale);

// Removes a folder with everything in it; a failure is left for a later run to meet.
void remove_quietly(const std::filesystem::path& folder);

// The job's folder inside the recovery root.
std::filesystem::path recovery_folder(const std::filesystem::path& recovery_root, const std::string& job_id);

// The stored plan's request and snapshot as records.
struct PlanRecords {
    PlanAscPublishInput input;
    models::AscPullResult remote;
    std::string remote_fingerprint;
};
Result<PlanRecords> read_plan_records(const jobs::StoredPublishPlan& stored);

// Localizations the publish added are deleted, every touched screenshot set is rebuilt from the
// backup files, then the recorded texts are written back. The first failing call ends it with
// that call's message.
Result<void> rollback(const AscClient& client, const jobs::StoredPublishPlan& stored,
                      const std::filesystem::path& folder);

// The text half of the rollback.
Result<void> restore_metadata(const AscClient& client, const jobs::StoredPublishPlan& stored);

}  // namespace talvoy::asc
