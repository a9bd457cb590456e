// The command layer: a table of named commands, each with its mode and handler, and the
// invoke handler that the shell calls for every call from the page. A handler reads its
// arguments through Invocation (which words argument failures the way the page expects) and
// hands them to its domain's function.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "base/executor.h"
#include "base/json.h"
#include "base/record.h"
#include "base/result.h"
#include "http/client.h"
#include "platform/secret_store.h"
#include "platform/shell.h"
#include "plugins/dialogs.h"
#include "app/quit.h"
#include "app/resume.h"

namespace talvoy::app {

// What the handlers and the setup hook reach besides the call and the managed state. It lives
// as long as the invoke handler that holds it.
struct Services {
    Services(base::Executor& executor, base::Clock& clock, JobExecutors job_executors,
             std::shared_ptr<platform::SecretStore> secret_store,
             std::shared_ptr<plugins::Dialogs> dialogs = nullptr)
        : executor(executor),
          clock(clock),
          quit(clock),
          job_executors(std::move(job_executors)),
          secret_store(std::move(secret_store)),
          dialogs(std::move(dialogs)) {}

    base::Executor& executor;
    base::Clock& clock;
    QuitProtocol quit;
    const JobExecutors job_executors;
    const std::shared_ptr<platform::SecretStore> secret_store;  // null: no secret store here
    const std::shared_ptr<plugins::Dialogs> dialogs;            // null: no dialogs here
    // Told of an exception that escaped a command body, inside the catch block, before the call
    // is answered with a failure; crash reporting listens here. Empty: nobody listens.
    std::function<void(std::string_view command)> report_fault;
    // Where this process's clients of outside services (stores, ad networks, object storage)
    // connect, asked each time a client is made. Empty: the real services.
    std::function<http::Network()> network;
    // Whether the setup hook hands unfinished jobs to their executors.
    bool resume_jobs = true;
    // When set, the setup hook hands it the start of the unfinished jobs as one action, to run
    // on the main thread when it sees fit (a driven test window: once WebDriver has taken it).
    // Empty: they start during setup.
    std::function<void(std::function<void()> start)> resume_when;

    http::Network outside_network() const { return network ? network() : http::Network{}; }
};

// A successful answer: JSON (null for "nothing") or raw bytes.
struct Reply {
    Reply(json::Json value) : value(std::move(value)) {}
    Reply(std::nullptr_t) : value(json::Json(nullptr)) {}
    Reply(platform::Bytes bytes) : value(std::move(bytes)) {}
    std::variant<json::Json, platform::Bytes> value;
};

// "invalid args `<key>` for command `<name>`: <reason>"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// One call being answered: its arguments, headers, the calling window and the application.
class Invocation {
public:
    // `declared` names the payload members the command may read; reading another one fails.
    Invocation(platform::CommandCall call, platform::Shell& shell, Services& services,
               const std::vector<std::string>& declared)
        : call_(std::move(call)), shell_(shell), services_(services), declared_(declared) {}

    std::string_view name() const { return call_.name; }
    const platform::Payload& payload() const { return call_.payload; }
    const platform::Headers& headers() const { return call_.headers; }
    bool has_bytes() const { return std::holds_alternative<platform::Bytes>(call_.payload); }
    platform::Shell& app() const { return shell_; }
    Services& services() const { return services_; }

    // A required payload member, read with read_value<T> or with `reader`.
    template <class T>
    Result<T> arg(std::string_view key) const {
        return arg<T>(key, [](const json::Json& v) { return json::read_value<T>(v); });
    }
    template <class T, class Reader>
    Result<T> arg(std::string_view key, Reader&& reader) const {
        TALVOY_TRY(const json::Json* member, member_of(key, /*required=*/true));
        return framed<T>(key, reader(*member));
    }

    // An optional payload member: absent or null is not given.
    template <class T>
    Result<std::optional<T>> optional_arg(std::string_view key) const {
        return optional_arg<T>(key, [](const json::Json& v) { return json::read_value<T>(v); });
    }
    template <class T, class Reader>
    Result<std::optional<T>> optional_arg(std::string_view key, Reader&& reader) const {
        TALVOY_TRY(const json::Json* member, member_of(key, /*required=*/false));
        if (member == nullptr || member->is_null()) return std::optional<T>();
        TALVOY_TRY(T value, framed<T>(key, reader(*member)));
        return std::optional<T>(std::move(value));
    }

    // Managed state registered by the setup hook; `key` names it in the failure.
    template <class T>
    Result<std::shared_ptr<T>> state(std::string_view key) const {
        auto found = shell_.states().get<T>();
        if (!found) return fail(unmanaged_state(key));
        return found;
    }

    // The label of the window that holds the calling webview.
    Result<std::string> calling_window() const;

    // The responder; the layer answers through it exactly once.
    platform::Responder& responder() { return call_.responder; }

private:
    // The member, nullptr when absent (only when not required), or the argument failure.
    Result<const json::Json*> member_of(std::string_view key, bool required) const;
    std::string unmanaged_state(std::string_view key) const;

    template <class T>
    Result<T> framed(std::string_view key, Result<T> read) const {
        if (!read) return fail(invalid_args(key, call_.name, read.error()));
        return read;
    }

    platform::CommandCall call_;
    platform::Shell& shell_;
    Services& services_;
    const std::vector<std::string>& declared_;
};

enum class Mode { Sync, Async };

using Handler = std::function<Result<Reply>(Invocation&)>;

struct Command {
    std::string name;
    Mode mode;
    Handler handler;
    // The payload members the handler reads: the command's argument keys as callers send them.
    std::vector<std::string> args;
};

// Every command by name. Names match exactly, byte for byte.
class CommandTable {
public:
    // Adds a command with the payload members it reads; a name given twice replaces the
    // earlier entry in place.
    void add(std::string name, Mode mode, Handler handler, std::vector<std::string> args = {});
    const Command* find(std::string_view name) const;
    const std::vector<Command>& commands() const { return commands_; }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::vector<Command> commands_;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> index_;
};

// The invoke handler over `table`: synchronous commands run on the delivering thread, the
// asynchronous ones as detached tasks on the services' executor. Every taken call gets
// exactly one answer.
platform::InvokeHandler make_invoke_handler(std::shared_ptr<const CommandTable> table,
                                           std::shared_ptr<Services> services);

// Turns a handler's result into the answer the page receives.
platform::Answer to_answer(Result<Reply> result);

}  // namespace talvoy::app
