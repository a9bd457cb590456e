// Process start-up: builds the application context on its own thread, starts crash reporting,
// registers the plug-ins, the setup hook and the invoke handler with the shell, and runs the
// loop. Every start-up failure ends with exit status 101 and a line on the error stream.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/resume.h"
#include "base/clock.h"
#include "base/executor.h"
#include "base/result.h"
#include "config/app_config.h"
#include "http/client.h"
#include "platform/secret_store.h"
#include "platform/shell.h"
#include "plugins/dialogs.h"

namespace talvoy::app {

inline constexpr int kStartupFailureStatus = 101;
inline constexpr std::size_t kContextStackSize = 8 * 1024 * 1024;

struct StartupOptions {
    // Builds the application context; runs on the context thread.
    std::function<Result<config::AppContext>()> build_context = [] { return config::build_context(); };
    // Starts crash reporting with the version text; the handle it returns is kept until the
    // process ends. Empty: crash reporting is not part of this build.
    std::function<std::shared_ptr<void>(const std::string& version)> start_crash_reporting;
    // Told of an exception that escaped a command body (inside its catch block).
    std::function<void(std::string_view command)> report_command_fault;
    base::Executor* executor = nullptr;  // the shared executor when null
    base::Clock* clock = nullptr;        // the system clock when null
    JobExecutors job_executors;
    std::shared_ptr<platform::SecretStore> secret_store;
    std::shared_ptr<plugins::Dialogs> dialogs;  // the pickers and message boxes of commands
    // The one host mapping of every client of outside services (Services::network).
    std::function<http::Network()> network;
    bool resume_jobs = true;  // off: interrupted jobs wait for a later start
    // Services::resume_when; empty: interrupted jobs start during setup.
    std::function<void(std::function<void()> start)> resume_when;
};

// Runs the application on `shell` and returns the exit status of the loop (0 for a normal
// quit), or 101 after a start-up failure.
int run(platform::Shell& shell, StartupOptions options = {});

// Calls `body` on a new thread with an 8 MiB stack and waits for it. Fails with
// "unable to create thread with 8MiB stack: <system error>".
Result<void> run_on_large_stack(const std::function<void()>& body);

}  // namespace talvoy::app
