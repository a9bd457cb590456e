// Restarting unfinished jobs: each job type has its executor, which records the job's
// progress and outcome in the jobs store itself.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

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
};

// Runs the executor that matches `type` to its end.
void resume_job(const JobExecutors& executors, std::string_view type, const std::filesystem::path& jobs_db,
                const std::string& job_id, const std::filesystem::path& work_dir);

}  // namespace talvoy::app
