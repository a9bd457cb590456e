/*
 * Classifies and builds the JSON-RPC messages of the endpoint without keeping any state. A caller
 * first runs a parsed message through kind_of; requests then go to initialize_result by way of
 * agreed_revision, to the tool methods elsewhere, or to default_answer. Answers and errors are
 * wrapped by result_message and error_message, which echo the request's id.
 */
#include "mcp/protocol.h"

#include <array>

namespace talvoy::mcp {
namespace {

// Revisions are compared as whole strings, so a date between two entries is unsupported rather
// than rounded to a neighbour.
constexpr std::array<std::string_view, 3> kRevisions = {"2025-11-25", "2025-06-18", "2025-03-26"};

// A null, boolean or fractional id is rejected, so 1 and "a" pass while 1.5 does not.
bool valid_id(const json::Json& id) { return id.is_string() || id.is_number_integer(); }

}  // namespace

bool supported_revision(std::string_view revision) {
    for (auto known : kRevisions) {
        if (known == revision) return true;
    }
    return false;
}

std::string agreed_revision(const json::Json& params) {
    if (params.is_object()) {
        // Looked up with find because `params` is const and may lack the key. A missing,
        // non-string or unknown revision is no error here: a request for "2024-11-05" is answered
        // with "2025-11-25", and the client decides whether to go on.
        const auto requested = params.find("protocolVersion");
        if (requested != params.end() && requested->is_string() && supported_revision(requested->get<std::string>())) {
            return requested->get<std::string>();
        }
    }
    return std::string(kLatestRevision);
}

const std::string& instructions() {
    // Built once and returned by reference; the agent reads this text, so its wording names tools
    // that the agent is expected to call.
    static const std::string text =
        "Control the open Talvoy app. Nothing has to be open on screen: every design tool works on the saved design "
        "directly, call list_designs to see each design and its target, then pass target to the design tools. "
        "Designs can animate: read motion_reference first (keyframes on any property, custom easings, camera, text "
        "by letters, particle emitters, shaders and recipes), give an artboard motion with edit_design, check it "
        "with check_motion and preview_motion, then use it as a design scene in a video (create_video, export_video, "
        "export_status); import_media brings recordings and music from this computer. Read revisions before "
        "editing. All projects accessible to the signed-in account are available, including newly created "
        "projects. "
        "Every operation is checked against the signed-in account's project membership, so a project the account "
        "cannot reach stays out of reach here too. "
        "Prepare store changes, then call execute_operation through MCP. Publishing, review submissions, releases "
        "and rollouts wait until the user allows them in Talvoy. No AI credits are spent. Use operation_status for "
        "pending operations; never report publication before completion.";
    return text;
}

json::Json initialize_result(std::string_view revision, std::string_view server_version) {
    // The listChanged capability announces the notification that register_page sends to sessions
    // when the catalogue differs.
    return {{"protocolVersion", revision},
            {"capabilities", {{"tools", {{"listChanged", true}}}}},
            {"serverInfo", {{"name", "talvoy"}, {"version", server_version}}},
            {"instructions", instructions()}};
}

json::Json result_message(const json::Json& id, json::Json result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

json::Json error_message(const json::Json& id, const RpcError& error) {
    json::Json body = {{"code", error.code}, {"message", error.message}};
    // Leaves the key out altogether, so an RpcError built from a code and a message alone produces
    // no "data": null.
    if (!error.data.is_null()) body["data"] = error.data;
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(body)}};
}

MessageKind kind_of(const json::Json& message) {
    if (!message.is_object()) return MessageKind::invalid;
    const auto version = message.find("jsonrpc");
    // Must be the JSON string "2.0"; the number 2.0 does not compare equal to it.
    if (version == message.end() || *version != "2.0") return MessageKind::invalid;
    const auto method = message.find("method");
    const auto id = message.find("id");
    // A method decides first: an object with both "method" and "result" is judged as a request or
    // notification, never as a response.
    if (method != message.end()) {
        if (!method->is_string()) return MessageKind::invalid;
        if (id == message.end()) return MessageKind::notification;
        // An id that is present but malformed makes the message invalid. Treating
        // {"method":"ping","id":null} as a notification would leave its sender without an answer.
        return valid_id(*id) ? MessageKind::request : MessageKind::invalid;
    }
    // The id's type is not checked for responses, so an error response with a null id still counts
    // as one.
    if (id != message.end() && (message.contains("result") || message.contains("error"))) return MessageKind::response;
    return MessageKind::invalid;
}

json::Json default_answer(const json::Json& request) {
    // Expects a message that kind_of called a request: both keys are read from a const object
    // without a check, and the method must be a string.
    const auto& id = request["id"];
    const auto method = request["method"].get<std::string>();
    if (method == "ping") return result_message(id, json::Json::object());
    if (method == "prompts/list") return result_message(id, {{"prompts", json::Json::array()}});
    if (method == "resources/list") return result_message(id, {{"resources", json::Json::array()}});
    if (method == "resources/templates/list") return result_message(id, {{"resourceTemplates", json::Json::array()}});
    if (method == "completion/complete") {
        return result_message(id, {{"completion", {{"values", json::Json::array()}, {"hasMore", false}}}});
    }
    return error_message(id, {kMethodNotFound, "Method not found", method});
}

}  // namespace talvoy::mcp
