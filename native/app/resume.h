// Restarting unfinished jobs: each job type has its executor, which records the job's
// progress and outcome in the jobs store itself.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "base/executor.h"
#include "models/native_job.h"

namespace talvoy::app {

// The executors by job type. An empty slot means the executor is not part of this build yet:
// the job is left as it is and resumed again at the next start.
struct JobExecutors {
    using TwoArgs = std::function<void(const std::filesystem::path& jobs_db, const std::string& job_id)>;
    using WithWorkDir = std::function<void(const std::filesystem::path& jobs_db, const std::string& job_id,
                                           const std::filesystem::path& work_dir)>;
    TwoArgs build_upload;  // "asc_build_upload", "play_bundle_upload"
    TwoArgs play_publish;  // "play_publish"
    WithWorkDir asc_publish;  // every other type
    // An App Store job whose recovery copy is to be restored. Empty, such a job is left as it
    // is: it is never published again in place of the restore.
    WithWorkDir asc_recover;
};

// The progress a restore writes first ("running", "rolling_back").
inline constexpr double kRecoveryProgress = 0.1;

// Whether a job row belongs to a restore of an App Store job's recovery copy that has not
// ended: a failed job with a copy requeued by a retry, or a restore under way. A publish that
// a quit interrupted after it wrote its journal or copy is not one: it resumes as a publish.
bool is_unfinished_recovery(const models::NativeJob& job);

// Runs the executor that matches `type` to its end; `recovery` sends an App Store job to its
// restore instead of its publishing.
void resume_job(const JobExecutors& executors, std::string_view type, const std::filesystem::path& jobs_db,
                const std::string& job_id, const std::filesystem::path& work_dir, bool recovery = false);

// Runs `resume_job` for the job as a task of `executor`, without waiting for it.
void start_job(base::Executor& executor, const JobExecutors& executors, std::string type,
               std::filesystem::path jobs_db, std::string job_id, std::filesystem::path work_dir,
               bool recovery = false);

}  // namespace talvoy::app
