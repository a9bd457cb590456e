// talvoy-call: runs the program's real command table and command bodies on the fake shell, with
// the real jobs store and data folder ($XDG_DATA_HOME/com.brenvaltiko.talvoy), and answers
// calls read as JSON lines on standard input, one answer line per input line, in order.
// docs/testing.md describes the forms; tests/tools/tools_test.py drives it.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/command.h"
#include "app/commands.h"
#include "app/placeholder.h"
#include "app/setup.h"
#include "app/startup.h"
#include "base/encoding.h"
#include "base/json.h"
#include "jobs/native_jobs.h"
#include "platform/fake_shell.h"
#include "platform/memory_secret_store.h"
#include "platform/secret_service/secret_service_store.h"
#include "plugins/dialogs.h"

namespace {

using namespace talvoy;
using json::Json;
using Clock = std::chrono::steady_clock;

// Returned when an input line is malformed. A command that fails is answered with an "error" line
// instead and leaves the exit status at 0.
constexpr int kUnreadableLine = 2;
constexpr int kStartupFailed = 1;
// Sets how long posted main-thread work can sit between two drains while a wait or a call is
// pending.
constexpr auto kPoll = std::chrono::milliseconds(5);

struct Options {
    http::Network network;
    bool list = false;
    bool resume = false;
    bool secret_service = false;
};

// An option that takes a value counts only when another argument follows, so a trailing --ca-file
// falls through to the failure at the end. Repeating --connect-to adds mappings, while a repeated
// --ca-file keeps the last one.
Result<Options> read_options(const std::vector<std::string>& args) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool has_value = i + 1 < args.size();
        if (arg == "--list") {
            options.list = true;
        } else if (arg == "--resume") {
            options.resume = true;
        } else if (arg == "--secret-service") {
            options.secret_service = true;
        } else if (arg == "--connect-to" && has_value) {
            // The ++i steps over the value, so the loop does not read it again as an option.
            TALVOY_TRY(auto mapping, http::parse_connect_to(args[++i]));
            options.network.connect_to.push_back(std::move(mapping));
        } else if (arg == "--ca-file" && has_value) {
            options.network.extra_ca_file = args[++i];
        } else {
            return fail("talvoy-call: unknown or incomplete option " + arg +
                        " (options: --connect-to HOST:PORT:ADDR:PORT, --ca-file FILE, --list, --resume, "
                        "--secret-service)");
        }
    }
    return options;
}

// Standard output, one whole line at a time from any thread.
class Output {
public:
    // The text is built before the lock is taken, and the write and flush happen under it, so
    // lines from different threads cannot mix. Without the flush, a reader on a pipe could wait
    // for an answer still sitting in the buffer.
    void line(const Json& value) {
        const std::string text = json::compact(value) + "\n";
        std::lock_guard lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
    }

private:
    std::mutex mutex_;
};

// The fake shell, printing every event sent to the page as it is sent.
class EchoingShell final : public platform::FakeShell {
public:
    // Keeps only a reference to out, so the Output must outlive the shell.
    EchoingShell(std::filesystem::path data_dir, Output& out) : FakeShell(std::move(data_dir)), out_(out) {}

    // The base class goes first and its failure returns early, so only events it accepted are
    // printed.
    Result<void> emit(std::string_view event, const Json& payload) override {
        TALVOY_CHECK(FakeShell::emit(event, payload));
        echo(event, payload);
        return {};
    }
    // The echoed line leaves the window out, so it looks the same as one from emit.
    Result<void> emit_to(std::string_view window, std::string_view event, const Json& payload) override {
        TALVOY_CHECK(FakeShell::emit_to(window, event, payload));
        echo(event, payload);
        return {};
    }

private:
    // Event lines carry "event" and "payload" and answers carry "ok", "ok_base64" or "error", so a
    // reader can tell them apart when events appear between answers.
    void echo(std::string_view event, const Json& payload) { out_.line({{"event", event}, {"payload", payload}}); }
    Output& out_;
};

Json ok(Json value) { return {{"ok", std::move(value)}}; }
Json error(std::string message) { return {{"error", std::move(message)}}; }

// Failure and bytes are tested first because the final std::get throws for anything but Json.
// Bytes travel as base64 under their own key, since a JSON string cannot hold arbitrary bytes.
Json answer_line(const platform::Answer& answer) {
    if (const auto* failure = std::get_if<Failure>(&answer.value)) return error(failure->message);
    if (const auto* bytes = std::get_if<platform::Bytes>(&answer.value))
        return {{"ok_base64", base::base64_encode(std::string_view(reinterpret_cast<const char*>(bytes->data()),
                                                                  bytes->size()))}};
    return ok(std::get<Json>(answer.value));
}

// Reads one line's call; fails with the reason the line cannot be read.
struct Call {
    std::string command;
    // Holds decoded bytes when the line has "raw_base64", otherwise a JSON object.
    platform::Payload payload;
    platform::Headers headers;
};

// Expects an object that contains "command", which handle checks beforehand. With "raw_base64"
// present, "args" is ignored; without it, "headers" is ignored.
Result<Call> read_call(const Json& line) {
    Call call;
    if (!line["command"].is_string()) return fail("\"command\" is not a text");
    call.command = line["command"].get<std::string>();
    if (line.contains("raw_base64")) {
        if (!line["raw_base64"].is_string()) return fail("\"raw_base64\" is not a text");
        TALVOY_TRY(const std::string bytes, base::base64_decode(line["raw_base64"].get<std::string>()));
        call.payload = platform::Bytes(bytes.begin(), bytes.end());
        const Json headers = line.value("headers", Json::object());
        if (!headers.is_object()) return fail("\"headers\" is not an object");
        for (const auto& [name, value] : headers.items()) {
            if (!value.is_string()) return fail("header " + name + " is not a text");
            call.headers.set(name, value.get<std::string>());
        }
    } else {
        // Missing "args" means an empty object, while a present value of another kind, such as
        // [1], is rejected.
        call.payload = line.value("args", Json::object());
        if (!std::get<Json>(call.payload).is_object()) return fail("\"args\" is not an object");
    }
    return call;
}

// A missing key gives the fallback. Zero is accepted, while -1, 1.5 and "100" are refused.
Result<std::chrono::milliseconds> read_ms(const Json& line, const char* key, std::int64_t fallback) {
    const Json value = line.value(key, Json(fallback));
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0) return fail(std::string("\"") + key + "\" is not a whole number of milliseconds");
    return std::chrono::milliseconds(value.get<std::int64_t>());
}

// Works through the input one line at a time on the thread that calls run, which also runs the
// shell's posted main-thread work. The next line is not read until the current one is answered.
class Runner {
public:
    Runner(EchoingShell& shell, Output& out) : shell_(shell), out_(out) {}

    // Handles standard input to its end; the exit status.
    int run(std::istream& in) {
        std::string text;
        // The number also advances on blank lines, so the one reported matches the position in the
        // input.
        for (int number = 1; std::getline(in, text); ++number) {
            if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
            auto handled = handle(text);
            // Only a line that cannot be read ends the run, leaving later lines unread. Failed
            // commands and timed-out waits are ordinary answers.
            if (!handled) {
                std::fprintf(stderr, "talvoy-call: line %d cannot be read: %s\n", number, handled.error().c_str());
                return kUnreadableLine;
            }
        }
        return 0;
    }

private:
    // The first key found in this order decides the form, so a line with both "command" and
    // "sleep_ms" is a call and does not pause.
    Result<void> handle(const std::string& text) {
        TALVOY_TRY(const Json line, json::parse(text));
        if (!line.is_object()) return fail("not a JSON object");
        if (line.contains("command")) {
            TALVOY_TRY(Call call, read_call(line));
            out_.line(invoke(std::move(call)));
        } else if (line.contains("sleep_ms")) {
            TALVOY_TRY(const auto pause, read_ms(line, "sleep_ms", 0));
            // The condition is never true, so this lasts until the deadline while still draining
            // posted work, which a plain sleep would hold up.
            wait_until(Clock::now() + pause, [] { return false; });
            out_.line(ok(nullptr));
        } else if (line.contains("wait_job")) {
            if (!line["wait_job"].is_string()) return fail("\"wait_job\" is not a text");
            TALVOY_TRY(const auto limit, read_ms(line, "timeout_ms", 30000));
            out_.line(wait_job(line["wait_job"].get<std::string>(), limit));
        } else if (line.contains("wait_event")) {
            if (!line["wait_event"].is_string()) return fail("\"wait_event\" is not a text");
            TALVOY_TRY(const auto limit, read_ms(line, "timeout_ms", 30000));
            out_.line(wait_event(line["wait_event"].get<std::string>(), limit));
        } else {
            return fail("expected \"command\", \"sleep_ms\", \"wait_job\" or \"wait_event\"");
        }
        return {};
    }

    // Runs the main thread's posted work until `done` holds or the deadline passes.
    template <class Done>
    bool wait_until(Clock::time_point deadline, Done done) {
        for (;;) {
            shell_.drain_main();
            if (done()) return true;
            if (Clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kPoll);
        }
    }

    // Draining between short waits lets a command finish when its answer depends on work posted to
    // the main thread. Unlike the other waits, this one has no deadline.
    Json invoke(Call call) {
        const int id = shell_.invoke(std::move(call.command), std::move(call.payload), std::move(call.headers));
        for (;;) {
            shell_.drain_main();
            if (auto answer = shell_.wait_answer(id, kPoll)) return answer_line(*answer);
        }
    }

    Json wait_job(const std::string& id, std::chrono::milliseconds limit) {
        const auto jobs_db = *shell_.app_data_dir() / app::kJobsFile;
        // A placeholder that is replaced before use, because wait_until runs its condition at
        // least once.
        Result<models::NativeJob> job = fail("");
        const bool ended = wait_until(Clock::now() + limit, [&] {
            job = jobs::get(jobs_db, id);
            // A failed lookup ends the wait at once. Any status other than these two counts as
            // ended, so an "ok" answer means the job stopped, and its status tells how.
            return !job.ok() || (job->status != "queued" && job->status != "running");
        });
        // Must come before the lines below, which dereference job.
        if (!job) return error(job.error());
        if (!ended) return error("job " + id + " is still " + job->status + " after " + std::to_string(limit.count()) + " ms");
        return ok(models::to_json(*job));
    }

    // Each wait takes the next event of that name not taken by an earlier wait.
    Json wait_event(const std::string& name, std::chrono::milliseconds limit) {
        // Starts at 0 for a new name. The reference stays valid because map entries do not move.
        std::size_t& taken = taken_events_[name];
        std::optional<Json> payload;
        const bool arrived = wait_until(Clock::now() + limit, [&] {
            std::size_t seen = 0;
            for (const auto& event : shell_.emitted()) {
                // seen grows only on a matching name. With taken at 1 and events a, b, a, the
                // first a compares 0 with 1, b is skipped, and the second a matches. The scan
                // starts from the beginning, so events sent before the wait count too.
                if (event.event == name && seen++ == taken) {
                    payload = event.payload;
                    return true;
                }
            }
            return false;
        });
        if (!arrived) return error("no event " + name + " within " + std::to_string(limit.count()) + " ms");
        // Reached only when an event arrived, so a wait that timed out leaves the next event for a
        // later one.
        ++taken;
        return ok(*payload);
    }

    EchoingShell& shell_;
    Output& out_;
    std::map<std::string, std::size_t> taken_events_;
};

// Reads the command table without a shell or startup. "built" is false for a command whose handler
// is still a placeholder.
void list_commands() {
    Output out;
    const auto table = app::build_command_table();
    for (const auto& command : table->commands())
        out.line({{"name", command.name},
                  {"mode", command.mode == app::Mode::Sync ? "sync" : "async"},
                  {"built", !app::is_placeholder(command.handler)},
                  {"args", command.args}});
}

// Settles the context, data folder and dialogs before the shell exists, then hands them to
// app::run, which drives the Runner through while_running.
int start(const Options& options) {
    auto context = config::build_context();
    if (!context) return std::fprintf(stderr, "%s\n", context.error().c_str()), kStartupFailed;
    auto data_dir = platform::xdg_data_dir(context->config.identifier);
    if (!data_dir) return std::fprintf(stderr, "%s\n", data_dir.error().c_str()), kStartupFailed;
    auto dialogs = plugins::make_dialogs([] { return std::unique_ptr<plugins::Dialogs>(); });
    if (!dialogs) return std::fprintf(stderr, "%s\n", dialogs.error().c_str()), kStartupFailed;

    // Declared before the shell so that it is destroyed after it.
    Output out;
    EchoingShell shell(*data_dir, out);
    app::StartupOptions startup;
    // Hands startup a copy of the context already built, so it has the same identifier that chose
    // the data folder.
    startup.build_context = [context = *context] { return Result<config::AppContext>(context); };
    if (options.secret_service) {
        startup.secret_store = std::make_shared<platform::SecretServiceStore>();
    } else {
        startup.secret_store = std::make_shared<platform::MemorySecretStore>();
    }
    startup.dialogs = std::move(*dialogs);
    startup.network = [network = options.network] { return network; };
    startup.resume_jobs = options.resume;

    int status = 0;
    // Input is handled inside this hook, while the program is running. It writes status by
    // reference, so status must stay alive until app::run returns.
    shell.while_running = [&](platform::FakeShell&) { status = Runner(shell, out).run(std::cin); };
    const int ended = app::run(shell, std::move(startup));
    // A startup failure takes precedence; otherwise the Runner's status is the result and the
    // other values of ended are dropped.
    if (ended == app::kStartupFailureStatus) return kStartupFailed;
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    auto options = read_options(std::vector<std::string>(argv + 1, argv + argc));
    if (!options) {
        std::fprintf(stderr, "%s\n", options.error().c_str());
        return kStartupFailed;
    }
    // Takes precedence over the other options, and standard input is not read.
    if (options->list) {
        list_commands();
        return 0;
    }
    return start(*options);
}
