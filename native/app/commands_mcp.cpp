// The local MCP server and agent set-up.
#include "app/commands.h"
#include "mcp/bridge.h"
#include "mcp/connections.h"
#include "mcp/images.h"
#include "mcp/journal.h"
#include "mcp/mcp_state.h"
#include "mcp/registration.h"
#include "mcp/settings_commands.h"

namespace talvoy::app {
namespace {

// Sent by `mcp_configure` and `mcp_revoke` with `emit`, which names no window, whereas tool
// requests go to the main window alone.
constexpr const char* kRevokedEvent = "talvoy:mcp-revoked";
constexpr const char* kMainWindow = "main";

// Gives a borrowed pointer: the services keep ownership, so callers must not delete it. A missing
// store becomes a failure, so on success the pointer is not null and may be dereferenced.
Result<platform::SecretStore*> secret_store_of(Invocation& call) {
    auto& store = call.services().secret_store;
    if (!store) return fail("Credential vault is unavailable");
    return store.get();
}

// What a server start needs: the secret store for the guard, and the main window for tool calls.
Result<mcp::Endpoint> endpoint_of(Invocation& call) {
    // Called just for its check. The endpoint below takes the shared pointer from the services
    // instead, so that it has a share in the store after this command has returned.
    TALVOY_TRY(auto* store, secret_store_of(call));
    (void)store;
    auto& shell = call.app();
    // The sender is used after this call is over. It refers to the application object itself and
    // not to `call`, so the application must outlive the endpoint.
    return mcp::Endpoint{call.services().secret_store, [&shell](const json::Json& request) {
                             return shell.emit_to(kMainWindow, mcp::kRequestEvent, request);
                         }};
}

// Takes in the page's answer to an earlier request and hands it to the MCP state under the request
// id. Result and error are both optional and passed on as they came, with no choice made between
// them here.
Result<Reply> mcp_reply(Invocation& call) {
    TALVOY_TRY(auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto result, call.optional_arg<json::Json>("result"));
    TALVOY_TRY(auto error, call.optional_arg<std::string>("error"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    mcp::reply(*state, id, std::move(result), std::move(error));
    return nullptr;
}

Result<Reply> mcp_register(Invocation& call) {
    TALVOY_TRY(auto user_id, call.arg<std::string>("userId"));
    TALVOY_TRY(auto tools, call.optional_arg<std::vector<json::Json>>("tools"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    // The endpoint is made before the page is registered, so a missing secret store fails the
    // command while the MCP state is still unchanged.
    TALVOY_TRY(auto endpoint, endpoint_of(call));
    TALVOY_CHECK(mcp::register_page(*state, user_id, std::move(tools), std::move(endpoint)));
    return nullptr;
}

Result<Reply> mcp_journal(Invocation& call) {
    TALVOY_TRY(auto entry, call.optional_arg<json::Json>("entry"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    // The entry may be absent, and the call is made all the same. The answer of `journal` is the
    // reply in both cases.
    TALVOY_TRY(auto answer, mcp::journal(*state, entry));
    return answer;
}

Result<Reply> mcp_find_operation(Invocation& call) {
    TALVOY_TRY(auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    // Whatever the lookup answers is the reply, so a failure here means that the lookup itself
    // failed.
    TALVOY_TRY(auto answer, mcp::find_operation(*state, id));
    return answer;
}

Result<Reply> mcp_validate_request(Invocation& call) {
    TALVOY_TRY(auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    // The verdict is in the outcome: null means the request id was accepted, and a failure carries
    // the reason.
    TALVOY_CHECK(mcp::validate_request(*state, id));
    return nullptr;
}

Result<Reply> mcp_configure(Invocation& call) {
    TALVOY_TRY(auto enabled, call.arg<bool>("enabled"));
    // An omitted port stays empty instead of becoming 0, so `configure` can tell "not given" from
    // a number.
    TALVOY_TRY(auto port, call.optional_arg<std::uint16_t>("port"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    TALVOY_TRY(auto endpoint, endpoint_of(call));
    auto& shell = call.app();
    // The callback lets `configure` announce revocations while it runs; the endpoint is moved in
    // because it may have to serve the server long after.
    TALVOY_CHECK(mcp::configure(*state, enabled, port,
                                [&](const json::Json& payload) { return shell.emit(kRevokedEvent, payload); },
                                std::move(endpoint)));
    return nullptr;
}

Result<Reply> mcp_status(Invocation& call) {
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    auto checked = call.services()
                       .executor.run_blocking([state, store = call.services().secret_store]() -> Result<json::Json> {
                           // The store is not tested first, so status can be asked for without a
                           // vault and gets a null pointer then. The task holds its own shared
                           // pointer, so a store that exists stays alive during the check.
                           return mcp::status(*state, store.get(), [](const std::string& name, const std::string& token,
                                                                      std::uint16_t port) {
                               // An unknown name gives false at once, which keeps the dereference
                               // on the next line valid.
                               const auto assistant = mcp::setup::assistant_from(name);
                               return assistant && mcp::setup::points_here(*assistant, token, port);
                           });
                       })
                       .get();
    // Every failure of the check is reported with this one text, so the cause is not passed to the
    // caller.
    if (!checked) return fail("MCP status unavailable");
    return std::move(*checked);
}

Result<Reply> mcp_inspect_image(Invocation& call) {
    // The image is the raw body of the call, not a named argument, so a JSON body yields a null
    // pointer here.
    const auto* bytes = std::get_if<platform::Bytes>(&call.payload());
    if (!bytes) return fail("INVALID_IMAGE:Expected image bytes");
    // Tested before the bytes are copied. An image of exactly the maximum size still passes.
    if (bytes->size() > mcp::images::kMaxBytes) return fail("INVALID_IMAGE:Maximum image size is 10 MiB");
    std::string data(bytes->begin(), bytes->end());
    auto inspected = call.services()
                         .executor.run_blocking([data = std::move(data)]() -> Result<mcp::images::ImageDetails> {
                             // Exceptions are turned into a failure inside the task, so they come
                             // back through `get` as a result like the rest.
                             try {
                                 return mcp::images::inspect(data);
                             } catch (const std::exception&) {
                                 return fail("");
                             }
                         })
                         .get();
    // Failures with the code INVALID_IMAGE keep their own text; others are given this one, so
    // callers have a single code to handle.
    if (!inspected && inspected.failure().code() != "INVALID_IMAGE") {
        return fail("INVALID_IMAGE:Image validation failed");  // the inspection was lost
    }
    TALVOY_TRY(auto details, std::move(inspected));
    return mcp::images::to_json(details);
}

Result<Reply> mcp_connect_assistant(Invocation& call) {
    // Limits the name to two values, and the dereference of `assistant_from` below relies on it. A
    // name added here must be known to `assistant_from` as well.
    TALVOY_TRY(auto name, call.arg<std::string>("assistant", [](const json::Json& v) {
        return json::read_variant(v, {"codex", "claude"});
    }));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    TALVOY_TRY(auto* store, secret_store_of(call));
    const auto assistant = *mcp::setup::assistant_from(name);
    // The task holds a plain pointer to the store, which is valid because the services own it and
    // this call waits for the task.
    auto connected = call.services()
                         .executor.run_blocking([state, store, assistant]() -> Result<void> {
                             try {
                                 return mcp::connect_assistant(*state, *store, assistant);
                             } catch (const std::exception&) {
                                 return fail("SETUP_FAILED");
                             }
                         })
                         .get();
    TALVOY_CHECK(std::move(connected));
    return nullptr;
}

Result<Reply> mcp_suspend(Invocation& call) {
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    // Needs neither the secret store nor an argument, so it works when the vault is unavailable.
    state->suspend();
    return nullptr;
}

Result<Reply> mcp_add_connection(Invocation& call) {
    TALVOY_TRY(auto name, call.arg<std::string>("name"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    TALVOY_TRY(auto* store, secret_store_of(call));
    TALVOY_TRY(auto added, mcp::add_connection(*state, *store, name));
    return mcp::to_json(added);
}

Result<Reply> mcp_validate(Invocation& call) {
    // The argument is called "connectionId" here, but "id" in `mcp_connection_config` and
    // `mcp_revoke`; the table below must match.
    TALVOY_TRY(auto id, call.arg<std::string>("connectionId"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    TALVOY_CHECK(mcp::validate(*state, id));
    return nullptr;
}

Result<Reply> mcp_connection_config(Invocation& call) {
    TALVOY_TRY(auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    TALVOY_TRY(auto* store, secret_store_of(call));
    TALVOY_TRY(auto config, mcp::connection_config(*state, *store, id));
    return mcp::to_json(config);
}

Result<Reply> mcp_revoke(Invocation& call) {
    TALVOY_TRY(auto id, call.arg<std::string>("id"));
    TALVOY_TRY(auto state, call.state<mcp::McpState>("state"));
    TALVOY_TRY(auto* store, secret_store_of(call));
    auto& shell = call.app();
    // `revoke` gets the same event callback as `configure`, so listeners handle both cases through
    // one event.
    TALVOY_CHECK(mcp::revoke(*state, *store, id,
                             [&](const json::Json& payload) { return shell.emit(kRevokedEvent, payload); }));
    return nullptr;
}

}  // namespace

// The braces name the arguments a handler reads, optional ones included. The Async commands are
// those that wait for the pool and the two that build an endpoint.
void add_mcp_commands(CommandTable& t) {
    t.add("mcp_inspect_image", Mode::Async, mcp_inspect_image);
    t.add("mcp_find_operation", Mode::Sync, mcp_find_operation, {"id"});
    t.add("mcp_validate_request", Mode::Sync, mcp_validate_request, {"id"});
    t.add("mcp_journal", Mode::Sync, mcp_journal, {"entry"});
    t.add("mcp_reply", Mode::Sync, mcp_reply, {"error", "id", "result"});
    t.add("mcp_validate", Mode::Sync, mcp_validate, {"connectionId"});
    t.add("mcp_revoke", Mode::Sync, mcp_revoke, {"id"});
    t.add("mcp_connection_config", Mode::Sync, mcp_connection_config, {"id"});
    t.add("mcp_add_connection", Mode::Sync, mcp_add_connection, {"name"});
    t.add("mcp_connect_assistant", Mode::Async, mcp_connect_assistant, {"assistant"});
    t.add("mcp_configure", Mode::Async, mcp_configure, {"enabled", "port"});
    t.add("mcp_status", Mode::Async, mcp_status);
    t.add("mcp_suspend", Mode::Sync, mcp_suspend);
    t.add("mcp_register", Mode::Async, mcp_register, {"tools", "userId"});
}

}  // namespace talvoy::app
