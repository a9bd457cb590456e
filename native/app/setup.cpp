#include "app/setup.h"

#include <system_error>

#include "app/data_folder.h"
#include "app/native_state.h"
#include "app/quit.h"
#include "app/resume.h"
#include "creative_video/exports.h"
#include "creative_video/one_shot.h"
#include "creative_video/sweep.h"
#include "creative_video/transfer.h"
#include "media_import/approvals.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"
#include "mcp/mcp_state.h"
#include "project/linked_roots.h"

namespace talvoy::app {
namespace fs = std::filesystem;

namespace {

// Creates the folder and its missing parents (0777 before the file-creation mask).
Result<void> create_folder(const fs::path& folder) {
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return fail(error.message());
    return {};
}

// Starts every resumable job once, oldest first, without waiting for any.
void resume_jobs(const std::vector<std::string>& ids, const fs::path& jobs_db, const fs::path& work_dir,
                 Services& services) {
    for (const auto& id : ids) {
        auto job = jobs::get(jobs_db, id);
        std::string type = job ? job->type : std::string(jobs::kAscPublish);
        // A restore that a quit interrupted goes on as a restore, never as a new publish.
        const bool recovery = job && is_unfinished_recovery(*job);
        start_job(services.executor, services.job_executors, std::move(type), jobs_db, id, work_dir, recovery);
    }
}

}  // namespace

Result<void> setup(platform::Shell& shell, Services& services) {
    TALVOY_CHECK(install_quit_menu(shell, services.quit));
    TALVOY_TRY(const fs::path data_dir, shell.app_data_dir());
    TALVOY_CHECK(create_data_folder(data_dir));
    const fs::path credentials_path = data_dir / kCredentialsFile;
    const fs::path jobs_db = data_dir / kJobsFile;
    const fs::path work_dir = data_dir / kWorkDir;
    TALVOY_CHECK(create_folder(work_dir));
    TALVOY_CHECK(creative_video::start_sweep(work_dir));
    TALVOY_CHECK(create_private_file(jobs_db));
    TALVOY_CHECK(jobs::initialize(jobs_db));
    tighten_data_folder(data_dir);
    const std::vector<std::string> resumable = jobs::resumable_ids(jobs_db).value_or({});

    shell.states().manage(std::make_shared<mcp::McpState>(mcp::McpState::create(data_dir / kMcpFile, jobs_db, services.clock)));
    shell.states().manage(std::make_shared<project::linked_roots::LinkedRoots>(
        project::linked_roots::LinkedRoots::load(data_dir / kLinkedFoldersFile)));
    // The credential list is read here, leniently: a broken file gives an empty list and stays
    // as it is until the next credential change rewrites it.
    auto native = std::make_shared<NativeState>(credentials_path, jobs_db, work_dir);
    native->secrets = services.secret_store;
    if (native->secrets) native->sessions = std::make_unique<oauth::SessionStore>(*native->secrets, services.clock);
    native->opener = plugins::make_opener();
    shell.states().manage(std::move(native));
    const auto progress = [&shell](const json::Json& payload) {
        (void)shell.emit("creative-video-progress", payload);
    };
    shell.states().manage(std::make_shared<creative_video::Exports>(work_dir, services.clock, progress));
    shell.states().manage(std::make_shared<creative_video::OneShotRenders>(work_dir, progress));
    shell.states().manage(std::make_shared<creative_video::Transfers>(services.outside_network()));
    shell.states().manage(std::make_shared<media_import::Approvals>());

    if (!services.resume_jobs) return {};
    if (!services.resume_when) {
        resume_jobs(resumable, jobs_db, work_dir, services);
        return {};
    }
    // The services outlive the action: the invoke handler that holds them lives until the end.
    services.resume_when([resumable, jobs_db, work_dir, &services] { resume_jobs(resumable, jobs_db, work_dir, services); });
    return {};
}

}  // namespace talvoy::app
