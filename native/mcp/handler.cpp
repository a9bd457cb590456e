/*
 * Answers tool requests in two steps: the admitted connection is confirmed and its use recorded,
 * then the request goes to the listing or the call. Both send work through dispatch with the
 * caller and the cancel token. A failed dispatch becomes a JSON-RPC error for a listing, but a
 * tool result marked isError for a call. No access to the shared state spans a dispatch.
 */
#include "mcp/handler.h"

namespace talvoy::mcp {
namespace {

using json::member;

json::Json list_tools(const McpState& state, const EmitRequest& emit, const Connection& caller,
                      const json::Json& id, const json::Json& params, const std::shared_ptr<CancelToken>& abandon) {
    // The whole catalogue comes in one page, so no cursor was ever handed out; null is none either.
    if (member(params, "cursor")) return error_message(id, {kInvalidParams, "Invalid params: unknown cursor"});
    // Only success or failure matters here; the value of the answer is dropped. The catalogue is
    // read afterwards, so the list shows it as it stands once the caller is authorised.
    auto authorized = dispatch(state, emit, caller, "__authorize", json::Json::object(), abandon);
    if (!authorized) return error_message(id, {kInvalidRequest, authorized.error()});
    auto tools = state.with([](const Inner& inner) { return inner.tools; });
    return result_message(id, {{"tools", json::Json(std::move(tools))}});
}

json::Json call_tool(const McpState& state, const EmitRequest& emit, const Connection& caller,
                     const json::Json& id, const json::Json& params, const std::shared_ptr<CancelToken>& abandon) {
    const json::Json* name = member(params, "name");
    const std::string wanted = name && name->is_string() ? name->get<std::string>() : std::string();
    // The type is tested again because `wanted` is also empty for a missing or non-string name,
    // which must not match a catalogued tool with an empty name.
    const bool known = name && name->is_string() && state.with([&](const Inner& inner) {
        for (const auto& tool : inner.tools) {
            const json::Json* tool_name = member(tool, "name");
            if (tool_name && tool_name->is_string() && tool_name->get<std::string>() == wanted) return true;
        }
        return false;
    });
    if (!known) return error_message(id, {kInvalidParams, "Unknown tool"});
    const json::Json* arguments = member(params, "arguments");
    if (arguments && !arguments->is_object()) {
        return error_message(id, {kInvalidParams, "Invalid params: arguments must be an object"});
    }
    // Copied because dispatch takes the arguments over while the request is const; absent
    // arguments become an empty object.
    json::Json given = arguments ? *arguments : json::Json::object();
    return result_message(id, tool_result(dispatch(state, emit, caller, wanted, std::move(given), abandon)));
}

}  // namespace

Result<Connection> principal(const McpState& state, const Connection& admitted, const std::string& session) {
    TALVOY_TRY(Connection connection, state.connection(admitted.id));
    // A wall clock set before 1970 would give a negative time; it is stored as 0.
    const auto now_ms = std::max<std::int64_t>(0, state.clock().now_ms());
    state.with([&](Inner& inner) {
        inner.last_used[connection.id] = now_ms;
        // A known session is updated even when the table is full. With 256 peers held, a new
        // session is still answered but not recorded.
        if (!session.empty() && (inner.peers.contains(session) || inner.peers.size() < kMaxPeers)) {
            inner.peers[session] = connection.id;
        }
    });
    return connection;
}

json::Json tool_result(const Result<json::Json>& answer) {
    if (!answer) {
        return {{"content", json::Json::array({{{"type", "text"}, {"text", answer.error()}}})}, {"isError", true}};
    }
    const json::Json& value = *answer;
    json::Json block = {{"type", "text"}, {"text", json::compact(value)}};
    // An image without string data and mimeType keeps the text block, so the agent still gets the
    // whole value as JSON.
    if (const json::Json* image = member(value, "image")) {
        const json::Json* data = member(*image, "data");
        const json::Json* mime = member(*image, "mimeType");
        if (data && data->is_string() && mime && mime->is_string()) {
            block = {{"type", "image"}, {"data", *data}, {"mimeType", *mime}};
        }
    }
    return {{"content", json::Json::array({std::move(block)})}, {"isError", member(value, "error") != nullptr}};
}

json::Json answer_tools(const McpState& state, const EmitRequest& emit, const Connection& admitted,
                        const std::string& session, const json::Json& request,
                        const std::shared_ptr<CancelToken>& abandon) {
    const json::Json& id = request["id"];
    auto caller = principal(state, admitted, session);
    if (!caller) return error_message(id, {kInvalidRequest, caller.error()});
    const std::string method = request["method"];
    // Static, so that the reference below can refer to it without copying the params.
    static const json::Json no_params = json::Json::object();
    const json::Json* given = member(request, "params");
    const json::Json& params = given ? *given : no_params;
    if (method == "tools/list") return list_tools(state, emit, *caller, id, params, abandon);
    // Everything that is not "tools/list" is handled as a call, so callers must pass only these
    // two methods.
    return call_tool(state, emit, *caller, id, params, abandon);
}

}  // namespace talvoy::mcp
