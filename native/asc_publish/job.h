// The App Store publishing job and its recovery. A job whose folder holds no "manifest.json" is
// a library publish; one that does was interrupted in a screenshot-set publish and takes that
// road. A failed job with a journal or a copy is restored by its retry, never published again.
#pragma once

#include <filesystem>
#include <string>

#include "asc/client.h"
#include "asc_publish/library_job.h"
#include "base/result.h"

namespace talvoy::asc {

// The dispatch between the two roads; the result of the road taken.
Result<void> execute_job_inner(const Environment& env, const UploadCreative& upload,
                               const std::filesystem::path& jobs_db, const std::filesystem::path& recovery_root,
                               const std::string& job_id);

// Runs the job and records a failure ("failed", the phase reached, recovery available while the
// job's folder exists); a cancelled row is never overwritten.
void execute_job(const Environment& env, const UploadCreative& upload, const std::filesystem::path& jobs_db,
                 const std::filesystem::path& recovery_root, const std::string& job_id);

// Puts App Store Connect back as it was before a failed publish: the journal's groups and the
// texts, or the rollback of the copy; the folder is removed and the job ends "cancelled".
Result<void> recover_job_inner(const Environment& env, const std::filesystem::path& jobs_db,
                               const std::filesystem::path& recovery_root, const std::string& job_id);

// Runs the recovery and records a failure ("failed", "rolling_back", recovery available).
void recover_job(const Environment& env, const std::filesystem::path& jobs_db,
                 const std::filesystem::path& recovery_root, const std::string& job_id);

}  // namespace talvoy::asc
