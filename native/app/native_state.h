// The shell's own managed state, created once by the setup hook and borrowed by commands.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "base/poisonable.h"
#include "build_files/approve.h"
#include "oauth/auth_client.h"
#include "oauth/session_store.h"
#include "platform/secret_store.h"
#include "plugins/opener.h"
#include "system/export_files.h"
#include "vault/credential_list.h"

namespace talvoy::app {

// A value that is only reached under its own lock, held for the length of `with`.
template <class T>
class Guarded {
public:
    template <class... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

    template <class F>
    decltype(auto) with(F&& use) {
        std::lock_guard lock(mutex_);
        return std::forward<F>(use)(value_);
    }

private:
    std::mutex mutex_;
    T value_;
};

using PathSet = std::set<std::filesystem::path>;

struct NativeState {
    NativeState(std::filesystem::path credentials_file, std::filesystem::path jobs_file,
                std::filesystem::path work_dir)
        : credentials(vault::CredentialList::load(credentials_file)),
          credentials_path(std::move(credentials_file)),
          jobs_db(std::move(jobs_file)),
          recovery_dir(std::move(work_dir)) {}

    // The files of the last folder analysis; its lock breaks when a user of it throws.
    base::Poisonable<PathSet> approved_project_files;
    build_files::ApprovedBuilds approved_builds;  // only the build finders add to it
    system::ExportFolders export_folders;  // the remembered and the approved export folders
    vault::CredentialList credentials;  // has its own lock
    const std::filesystem::path credentials_path;
    const std::filesystem::path jobs_db;
    const std::filesystem::path recovery_dir;
    Guarded<oauth::AuthClient> auth;
    // The sign-in items and the session cache, one store per process; null when this process
    // has no secret store. `secrets` keeps the store that `sessions` reads alive.
    std::shared_ptr<platform::SecretStore> secrets;
    std::unique_ptr<oauth::SessionStore> sessions;
    std::unique_ptr<plugins::Opener> opener;  // the system browser
};

}  // namespace talvoy::app
