#include "app/resume.h"

namespace talvoy::app {

void resume_job(const JobExecutors& executors, std::string_view type, const std::filesystem::path& jobs_db,
                const std::string& job_id, const std::filesystem::path& work_dir) {
    if (type == "asc_build_upload" || type == "play_bundle_upload") {
        if (executors.build_upload) executors.build_upload(jobs_db, job_id);
    } else if (type == "play_publish") {
        if (executors.play_publish) executors.play_publish(jobs_db, job_id);
    } else if (executors.asc_publish) {
        executors.asc_publish(jobs_db, job_id, work_dir);
    }
}

}  // namespace talvoy::app
