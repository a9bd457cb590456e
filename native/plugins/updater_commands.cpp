/*
 * Turns the page's updater calls into calls on a shared Updater and sends each result back through
 * the call's responder. Arguments are read on the calling thread, so a bad one is answered at
 * once; the network and disk work then goes to the executor's blocking pool. Offers stay in the
 * Updater under their resource id, so a page checks first and hands that id to the later calls.
 * The Updater itself is built from the configuration, the running program's folder and, when the
 * test variable is set, a server on this machine.
 */
#include "plugins/updater_commands.h"

#include <charconv>
#include <cstdlib>

#include "plugins/call_args.h"

namespace talvoy::plugins {
namespace {

std::string command_name(std::string_view op) {
    return "plugin:updater|" + std::string(op);
}

Result<std::uint32_t> read_rid(std::string_view op, const json::Json& args) {
    const json::Json* rid = member(args, "rid");
    if (rid == nullptr) return fail(missing_arg(command_name(op), "rid"));
    // The range is tested on the 64-bit value: narrowed first, 4294967297 would wrap to 1 and name
    // another offer.
    if (!rid->is_number_integer() || rid->get<std::int64_t>() < 0 || rid->get<std::int64_t>() > 0xFFFFFFFF)
        return fail(invalid_args(command_name(op), "rid", "expected a resource id"));
    return rid->get<std::uint32_t>();
}

Result<std::chrono::milliseconds> read_timeout(const json::Json& args) {
    const json::Json* timeout = member(args, "timeout");
    if (timeout == nullptr) return kDefaultCheckTimeout;
    // Zero, negative, fractional and non-numeric values are refused, not replaced by the default.
    if (!timeout->is_number_integer() || timeout->get<std::int64_t>() <= 0)
        return fail(invalid_args(command_name("check"), "timeout", "expected a number of milliseconds"));
    return std::chrono::milliseconds(timeout->get<std::int64_t>());
}

platform::Answer answer_of(const Result<void>& result) {
    return result.ok() ? platform::Answer::json(nullptr) : platform::Answer::failure(result.error());
}

// Tests send the update hosts to a server on this machine: TALVOY_TEST_UPDATE_SERVER is
// "<port>:<file of its certificate authority>". Packages are still checked against the
// configured key, so such a server cannot get anything installed that the key did not sign.
void use_test_server(UpdaterSettings& settings) {
    const char* value = std::getenv("TALVOY_TEST_UPDATE_SERVER");
    if (value == nullptr || *value == '\0') return;
    const std::string_view text(value);
    // "8443:/tmp/ca.pem" gives port 8443 and the file /tmp/ca.pem; splitting at the first colon
    // keeps later ones in the path.
    const auto colon = text.find(':');
    int port = 0;
    if (colon == std::string_view::npos || std::from_chars(text.data(), text.data() + colon, port).ec != std::errc())
        return;
    for (const auto& endpoint : settings.endpoints)
        if (const auto origin = http::origin_of(endpoint))
            settings.network.connect_to.push_back({origin->host, origin->port, "127.0.0.1", port});
    settings.network.extra_ca_file = std::string(text.substr(colon + 1));
}

}  // namespace

Result<std::unique_ptr<Updater>> make_updater(const config::AppContext& context) {
    const auto& plugins = context.config.plugins;
    // The end iterator stands for both "not an object" and "no such key", so one test covers the
    // two.
    const auto it = plugins.is_object() ? plugins.find("updater") : plugins.end();
    if (it == plugins.end()) return fail("The updater has no update endpoint configured.");
    TALVOY_TRY(auto folder, running_program_folder());
    TALVOY_TRY(auto settings, updater_settings(*it, context.config.version, std::move(folder)));
    // Needs the endpoints already read, and must come before the Updater takes the settings.
    use_test_server(settings);
    return std::make_unique<Updater>(std::move(settings));
}

bool answer_updater_call(std::shared_ptr<Updater> updater, std::string_view op, const json::Json& args,
                         platform::Responder& responder, ChannelSink events, base::Executor& executor) {
    // Unknown names are turned down before the responder or the channel is moved from, which
    // leaves the call usable for the caller.
    const bool known = op == "check" || op == "download" || op == "install" || op == "download_and_install";
    if (!known) return false;
    // The sink owns the channel because the task outlives this function; with an empty channel the
    // events are dropped.
    const auto sink = [events = std::move(events)](const DownloadEvent& event) {
        if (events) events(event.to_json());
    };
    if (op == "check") {
        auto timeout = read_timeout(args);
        if (!timeout.ok()) {
            responder.respond(platform::Answer::failure(timeout.error()));
            return true;
        }
        executor.spawn_blocking([updater, timeout = *timeout, responder = std::move(responder)]() mutable {
            auto offer = updater->check(timeout);
            if (!offer.ok()) return responder.respond(platform::Answer::failure(offer.error()));
            responder.respond(platform::Answer::json(*offer ? (*offer)->to_json() : json::Json(nullptr)));
        });
        return true;
    }
    auto rid = read_rid(op, args);
    if (!rid.ok()) {
        responder.respond(platform::Answer::failure(rid.error()));
        return true;
    }
    // The op is copied into a string, since the text behind the view may be gone when the task
    // runs.
    executor.spawn_blocking(
        [updater, op = std::string(op), rid = *rid, sink, responder = std::move(responder)]() mutable {
            if (op == "download") return responder.respond(answer_of(updater->download(rid, sink)));
            if (op == "install") return responder.respond(answer_of(updater->install(rid)));
            // Relies on the list of known names above: a name added there without its own branch
            // would download and install.
            responder.respond(answer_of(updater->download_and_install(rid, sink)));
        });
    return true;
}

// A malformed id and an unknown one both give false; the error text is dropped.
bool close_update_resource(Updater& updater, const json::Json& args) {
    auto rid = read_rid("close", args);
    return rid.ok() && updater.close(*rid);
}

}  // namespace talvoy::plugins
