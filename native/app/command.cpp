/*
 * Looks up a page's call by name, runs its handler and sends back the answer. The invoke handler
 * wraps the call in an Invocation, through which the handler reads its arguments, and the result
 * or a caught exception becomes one answer. Synchronous commands finish before the invoke handler
 * returns; asynchronous ones are answered later from the executor.
 */
#include "app/command.h"

#include <algorithm>

namespace talvoy::app {

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
    std::string text = "invalid args `";
    text.append(key).append("` for command `").append(command).append("`: ").append(reason);
    return text;
}

// The declaration is checked first, so an undeclared key fails even when it is optional or present
// in the payload. The returned pointer leads into this call's payload and is valid as long as the
// Invocation.
Result<const json::Json*> Invocation::member_of(std::string_view key, bool required) const {
    if (std::find(declared_.begin(), declared_.end(), key) == declared_.end()) {
        return fail(invalid_args(key, call_.name,
                                 "command " + call_.name + " reads key " + std::string(key) +
                                     " that its table entry does not declare"));
    }
    if (has_bytes()) {
        return fail(invalid_args(key, call_.name,
                                 "command " + call_.name + " expected a value for key " + std::string(key) +
                                     " but the IPC call used a bytes payload"));
    }
    const auto& payload = std::get<json::Json>(call_.payload);
    // A payload that is not an object has no members, so it is treated like one that lacks the
    // key.
    if (payload.is_object()) {
        const auto it = payload.find(key);
        if (it != payload.end()) return &*it;
    }
    // Null here means absent. A member whose value is JSON null gives a valid pointer instead, and
    // optional_arg() treats both as not given.
    if (!required) return static_cast<const json::Json*>(nullptr);
    return fail(invalid_args(key, call_.name,
                             "command " + call_.name + " missing required key " + std::string(key)));
}

std::string Invocation::unmanaged_state(std::string_view key) const {
    return "state not managed for field `" + std::string(key) + "` on command `" + call_.name +
           "`: it must be registered before the command is used";
}

Result<std::string> Invocation::calling_window() const {
    if (!call_.window) return fail("the calling webview of command `" + call_.name + "` has no window of its own");
    return *call_.window;
}

void CommandTable::add(std::string name, Mode mode, Handler handler, std::vector<std::string> args) {
    if (const auto it = index_.find(name); it != index_.end()) {
        commands_[it->second] = Command{std::move(name), mode, std::move(handler), std::move(args)};
        return;
    }
    // size() is the position the new command is about to take, so the index entry goes in before
    // push_back. The name is copied here because the next line moves it.
    index_.emplace(name, commands_.size());
    commands_.push_back(Command{std::move(name), mode, std::move(handler), std::move(args)});
}

const Command* CommandTable::find(std::string_view name) const {
    const auto it = index_.find(name);
    // The pointer leads into the vector, so a later add() may invalidate it.
    return it == index_.end() ? nullptr : &commands_[it->second];
}

platform::Answer to_answer(Result<Reply> result) {
    if (!result) return platform::Answer::failure(result.error());
    if (auto* bytes = std::get_if<platform::Bytes>(&result->value)) return platform::Answer::bytes(std::move(*bytes));
    return platform::Answer::json(std::get<json::Json>(std::move(result->value)));
}

namespace {

// A body that throws still answers its call once; nothing escapes to the loop or a worker.
void answer_call(const Command& command, Invocation& invocation) {
    // The failure is prepared first, so a handler that throws leaves it in place for the single
    // respond() below.
    platform::Answer answer = platform::Answer::failure("Command " + command.name + " failed unexpectedly");
    try {
        answer = to_answer(command.handler(invocation));
    } catch (const std::exception&) {
        if (invocation.services().report_fault) invocation.services().report_fault(command.name);
    }
    invocation.responder().respond(std::move(answer));
}

}  // namespace

platform::InvokeHandler make_invoke_handler(std::shared_ptr<const CommandTable> table,
                                           std::shared_ptr<Services> services) {
    return [table = std::move(table), services = std::move(services)](platform::Shell& shell,
                                                                       platform::CommandCall& call) {
        const Command* command = table->find(call.name);
        // The call has not been moved from yet, so the shell gets it back intact when the name is
        // unknown.
        if (command == nullptr) return false;
        if (command->mode == Mode::Sync) {
            Invocation invocation(std::move(call), shell, *services, command->args);
            answer_call(*command, invocation);
            return true;
        }
        // The task owns the call and keeps the table and services alive until it has answered.
        auto invocation = std::make_unique<Invocation>(std::move(call), shell, *services, command->args);
        services->executor.spawn([table, services, command, invocation = std::move(invocation)]() mutable {
            answer_call(*command, *invocation);
        });
        // True means the call was taken, not that it has been answered.
        return true;
    };
}

}  // namespace talvoy::app
