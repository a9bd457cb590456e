#include "app/resume.h"

#include <cmath>

namespace talvoy::app {

namespace {

bool is_app_store_job(std::string_view type) {
    return type != "asc_build_upload" && type != "play_bundle_upload" && type != "play_publish";
}

}  // namespace

bool is_unfinished_recovery(const models::NativeJob& job) {
    if (!is_app_store_job(job.type) || !job.recovery_available) return false;
    // A retry with a copy requeues the failed row; the restore then marks itself at 0.1. A publish
    // under way also reports its copy or journal, in its own phases and progress.
    if (job.status == "queued") return true;
    return job.status == "running" && job.phase == "rolling_back" && std::abs(job.progress - kRecoveryProgress) < 1e-9;
}

void resume_job(const JobExecutors& executors, std::string_view type, const std::filesystem::path& jobs_db,
                const std::string& job_id, const std::filesystem::path& work_dir, bool recovery) {
    if (type == "asc_build_upload" || type == "play_bundle_upload") {
        if (executors.build_upload) executors.build_upload(jobs_db, job_id);
    } else if (type == "play_publish") {
        if (executors.play_publish) executors.play_publish(jobs_db, job_id);
    } else if (recovery) {
        if (executors.asc_recover) executors.asc_recover(jobs_db, job_id, work_dir);
    } else if (executors.asc_publish) {
        executors.asc_publish(jobs_db, job_id, work_dir);
    }
}

void start_job(base::Executor& executor, const JobExecutors& executors, std::string type,
               std::filesystem::path jobs_db, std::string job_id, std::filesystem::path work_dir, bool recovery) {
    executor.spawn([executors, type = std::move(type), jobs_db = std::move(jobs_db), job_id = std::move(job_id),
                    work_dir = std::move(work_dir), recovery] {
        resume_job(executors, type, jobs_db, job_id, work_dir, recovery);
    });
}

}  // namespace talvoy::app
