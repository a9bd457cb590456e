/*
 * Completes a JobExecutors by putting a lambda in each empty slot handled here and leaving the
 * slots a caller has set alone. Each lambda builds its asc::Environment when a job runs, so the
 * host mapping is asked for anew per run. The lambdas share ownership of the secret store but only
 * refer to the clock, which has to outlive the returned executors.
 */
#include "app/job_executors.h"

#include "app/no_secret_store.h"
#include "asc_publish/job.h"
#include "build_upload/job.h"

namespace talvoy::app {


JobExecutors with_builtin_executors(JobExecutors executors, std::shared_ptr<platform::SecretStore> secrets,
                                    std::function<http::Network()> network, base::Clock& clock) {
    // Has to happen before the lambdas copy the pointer, since they dereference it without a
    // check.
    if (!secrets) secrets = std::make_shared<NoSecretStore>();
    if (!executors.build_upload) {
        executors.build_upload = [secrets, network, &clock](const std::filesystem::path& jobs_db,
                                                            const std::string& job_id) {
            const asc::Environment env{*secrets, network ? network() : http::Network{}, clock};
            build_upload::execute_job(env, jobs_db, job_id);
        };
    }
    if (!executors.asc_publish) {
        executors.asc_publish = [secrets, network, &clock](const std::filesystem::path& jobs_db,
                                                           const std::string& job_id,
                                                           const std::filesystem::path& recovery_root) {
            const asc::Environment env{*secrets, network ? network() : http::Network{}, clock};
            // Refers to the env of this run, so the callback must not be kept beyond it.
            const asc::UploadCreative upload = [&env](const std::filesystem::path& base,
                                                      const asc_creatives::Upload& creative) {
                return asc_creatives::upload(env, base, creative);
            };
            asc::execute_job(env, upload, jobs_db, recovery_root, job_id);
        };
    }
    if (!executors.asc_recover) {
        executors.asc_recover = [secrets, network, &clock](const std::filesystem::path& jobs_db,
                                                           const std::string& job_id,
                                                           const std::filesystem::path& recovery_root) {
            const asc::Environment env{*secrets, network ? network() : http::Network{}, clock};
            asc::recover_job(env, jobs_db, recovery_root, job_id);
        };
    }
    return executors;
}

}  // namespace talvoy::app
