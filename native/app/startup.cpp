/*
 * Takes the process from nothing to a running event loop, and reports a failure on the way as one
 * line on stderr and status 101. The context is built first because the rest depends on it: its
 * version goes to crash reporting and its configuration to the plug-ins. The options are then
 * emptied into one Services object, which the setup hook, the invoke handler and the event
 * callback share. From there the shell has control and calls back into those three.
 */
#include "app/startup.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <optional>

#include "app/command.h"
#include "app/commands.h"
#include "app/job_executors.h"
#include "app/quit.h"
#include "app/setup.h"

namespace talvoy::app {
namespace {

// The entry point has the signature pthread_create demands. The argument points at the caller's
// own function object, not a copy, so it must outlive the thread.
void* call_body(void* body) {
    (*static_cast<const std::function<void()>*>(body))();
    return nullptr;
}

// Agents' connections, jobs and files share the process's descriptors: take all the system allows.
void raise_descriptor_limit() {
    rlimit limit{};
    // Raising the soft limit up to the hard one needs no privilege: 1024 with a hard limit of 4096
    // becomes 4096. If the query fails or nothing is left to gain, the limits stay as they are.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

int startup_failure(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    return kStartupFailureStatus;
}

// A plug-in without an entry in the configuration gets null settings rather than an error.
json::Json plugin_settings(const config::AppConfig& config, const char* name) {
    const auto it = config.plugins.find(name);
    return it == config.plugins.end() ? json::Json(nullptr) : *it;
}

// The shell's plug-ins, in the order they must be registered.
std::vector<platform::Plugin> plugins(const config::AppConfig& config) {
    platform::Plugin single_instance{"single-instance", nullptr,
                                     [](platform::Shell& shell, std::vector<std::string>, std::string) {
                                         handle_second_launch(shell);
                                     }};
    return {
        std::move(single_instance),
        platform::Plugin{"dialog", nullptr, {}},
        platform::Plugin{"opener", nullptr, {}},
        platform::Plugin{"process", nullptr, {}},
        platform::Plugin{"updater", plugin_settings(config, "updater"), {}},
        platform::Plugin{"deep-link", plugin_settings(config, "deep-link"), {}},
    };
}

}  // namespace

Result<void> run_on_large_stack(const std::function<void()>& body) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    int error = pthread_attr_setstacksize(&attributes, kContextStackSize);
    pthread_t thread{};
    // The cast only satisfies pthread_create's void pointer; call_body restores the const before
    // calling. The pthread functions return their error code instead of setting errno, hence
    // strerror(error) below.
    if (error == 0) error = pthread_create(&thread, &attributes, call_body, const_cast<std::function<void()>*>(&body));
    pthread_attr_destroy(&attributes);
    if (error != 0) return fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
    // Waiting here is what lets callers capture their locals by reference and read them as soon as
    // this returns.
    pthread_join(thread, nullptr);
    return {};
}

int run(platform::Shell& shell, StartupOptions options) {
    raise_descriptor_limit();
    // Two failures are told apart: the outer result says whether the thread could be made, the
    // inner one whether the builder succeeded. Once the thread has run, the optional is filled.
    std::optional<Result<config::AppContext>> built;
    if (auto started = run_on_large_stack([&] { built.emplace(options.build_context()); }); !started)
        return startup_failure(started.error());
    if (!built->ok())
        return startup_failure("the generated application context failed during creation: " + built->error());
    const config::AppContext context = std::move(**built);

    // Held for the life of the process; never released explicitly.
    static std::shared_ptr<void> crash_reporting;
    if (options.start_crash_reporting)
        crash_reporting = options.start_crash_reporting(config::to_string(context.package.version));

    base::Executor& executor = options.executor ? *options.executor : base::Executor::shared();
    base::Clock& clock = options.clock ? *options.clock : base::SystemClock::instance();
    // The secret store and the network mapping are still needed here and in the next statement, so
    // they are moved into the services only afterwards.
    if (!options.job_executors.play_publish)
        options.job_executors.play_publish =
            play_publish_executor(executor, clock, options.secret_store, options.network);
    auto executors = with_builtin_executors(std::move(options.job_executors), options.secret_store, options.network, clock);
    auto services = std::make_shared<Services>(executor, clock, std::move(executors),
                                               std::move(options.secret_store), std::move(options.dialogs));
    services->report_fault = std::move(options.report_command_fault);
    services->network = std::move(options.network);
    services->resume_jobs = options.resume_jobs;
    services->resume_when = std::move(options.resume_when);

    platform::AppSpec spec;
    spec.plugins = plugins(context.config);
    // Capturing the shared pointer keeps the services alive for as long as the shell holds the
    // hook.
    spec.setup = [services](platform::Shell& s) { return setup(s, *services); };
    spec.invoke = make_invoke_handler(build_command_table(), services);
    if (auto app = shell.build(context, std::move(spec)); !app)
        return startup_failure("error while building Talvoy: " + app.error());

    auto ended = shell.run([services](platform::Shell& s, platform::RunEvent& event) {
        handle_run_event(s, services->quit, event);
    });
    if (!ended) return startup_failure("error while running Talvoy: " + ended.error());
    return *ended;
}

}  // namespace talvoy::app
