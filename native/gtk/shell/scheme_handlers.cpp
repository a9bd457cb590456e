// The two URI schemes of the web context: the embedded interface ("talvoy-app") and the
// command endpoint ("ipc"), where each call from a page becomes a CommandCall.
#include "assets/asset_server.h"
#include "gtk/shell/capabilities.h"
#include "gtk/shell/gtk_shell_impl.h"
#include "gtk/shell/request_body.h"

namespace talvoy::gtk {

using platform::Answer;
using platform::Bytes;
using platform::CommandCall;
using platform::Headers;
using platform::Responder;
using platform::command_not_found;

namespace {

using Impl = GtkShell::Impl;

// ---- Answers to scheme requests -----------------------------------------------------------

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Sends a complete response for the request. It takes no reference of its own to the request, so
// the caller must keep it alive for the call.
void finish(WebKitURISchemeRequest* request, guint status, const char* content_type, std::string body,
            const HeaderList& headers) {
    // The body moves to the heap and the bytes wrap it without a copy. WebKit may still be reading
    // when this function returns, so the string is deleted by the bytes' free function and not
    // here.
    auto* owned = new std::string(std::move(body));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, status, nullptr);
    // The header set replaces every header of the response, the content type included.
    SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : headers) soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
    // Replace rather than append, so that a Content-Type already in the list cannot lead to two.
    soup_message_headers_replace(soup_headers, "Content-Type", content_type);
    // The response takes ownership of the header set, which is why it is not released below with
    // the other objects.
    webkit_uri_scheme_response_set_http_headers(response, soup_headers);
    webkit_uri_scheme_response_set_content_type(response, content_type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// The page's origin differs from that of the command endpoint, so without these headers WebKit
// would keep the answer from the page's script. Failures carry them too, or the page could not
// read the message.
const HeaderList& cors_headers() {
    static const HeaderList headers = {{"Access-Control-Allow-Origin", std::string(asset_origin)},
                                       {"Vary", "Origin"}};
    return headers;
}

// The kind of answer picks status and type: JSON and raw bytes go out with 200, a failure as plain
// text with 400, which is how the page tells the two apart.
void finish_answer(WebKitURISchemeRequest* request, const Answer& answer) {
    if (const auto* value = std::get_if<json::Json>(&answer.value)) {
        finish(request, 200, "application/json", json::compact(*value), cors_headers());
    } else if (const auto* bytes = std::get_if<Bytes>(&answer.value)) {
        finish(request, 200, "application/octet-stream", std::string(bytes->begin(), bytes->end()), cors_headers());
    } else {
        finish(request, 400, "text/plain; charset=utf-8", std::get<Failure>(answer.value).message, cors_headers());
    }
}

// Holds the page's request until its one answer; a call dropped without an answer still
// settles the page's promise.
struct PendingRequest {
    // Takes a reference, because the answer may come long after the scheme callback has returned.
    explicit PendingRequest(WebKitURISchemeRequest* r)
        : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
    ~PendingRequest() {
        // Null means that an answer has already taken the request over. Otherwise the reference
        // passes to the posted task, which sends the failure and then drops it.
        if (request == nullptr) return;
        WebKitURISchemeRequest* r = request;
        post_task([r] {
            finish_answer(r, Answer::failure("The command ended without an answer."));
            g_object_unref(r);
        });
    }
    // A copy would hold the same single reference and release it twice.
    PendingRequest(const PendingRequest&) = delete;
    PendingRequest& operator=(const PendingRequest&) = delete;
    WebKitURISchemeRequest* request;
};

Responder responder_for(WebKitURISchemeRequest* request) {
    // Copies of the responder share this one holder, so the fallback answer is sent only once the
    // last copy is gone.
    auto pending = std::make_shared<PendingRequest>(request);
    return Responder([pending](Answer answer) {
        // The first answer takes the request and leaves null behind; a later one finds null and
        // does nothing, and so does the destructor. The reference now belongs to the posted task.
        WebKitURISchemeRequest* r = std::exchange(pending->request, nullptr);
        if (r == nullptr) return;
        post_task([r, answer = std::move(answer)] {
            finish_answer(r, answer);
            g_object_unref(r);
        });
    });
}

// The request's body; nothing when it could not be read whole.
std::optional<Bytes> read_body(WebKitURISchemeRequest* request) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    // A request without a body yields empty bytes, which callers can tell from nothing, the sign
    // of a failed read.
    if (stream == nullptr) return Bytes();
    auto body = read_all(stream);
    g_object_unref(stream);
    return body;
}

Headers read_headers(SoupMessageHeaders* soup_headers) {
    Headers headers;
    if (soup_headers == nullptr) return headers;
    soup_message_headers_foreach(
        soup_headers,
        [](const char* name, const char* value, gpointer data) { static_cast<Headers*>(data)->set(name, value); },
        &headers);
    return headers;
}

}  // namespace

// Serves one file of the interface. A path that cannot be served ends as a load error, not as a
// response with a status. The content security policy is sent only where the asset server supplies
// one.
void on_asset_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto response = assets::serve(impl.assets, path != nullptr ? path : "");
    if (!response.ok()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, response.error().c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    HeaderList headers;
    if (response->content_security_policy)
        headers.emplace_back("Content-Security-Policy", *response->content_security_policy);
    finish(request, 200, response->content_type.c_str(), std::move(response->bytes), headers);
}

// Turns a request into a command call in a fixed order: preflight, caller and permission, then
// body, and last the dispatch. Past the preflight, each refusal goes through the responder, so the
// page's promise settles with a message.
void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    auto& impl = *static_cast<Impl*>(data);
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    SoupMessageHeaders* soup_headers = webkit_uri_scheme_request_get_http_headers(request);
    // WebKit asks first with OPTIONS because the call carries a custom header. That request lacks
    // the key, so it must be answered before the checks below. The page may reuse the answer for
    // 600 seconds.
    if (method != nullptr && std::string_view(method) == "OPTIONS") {
        HeaderList headers = cors_headers();
        headers.emplace_back("Access-Control-Allow-Methods", "POST");
        headers.emplace_back("Access-Control-Allow-Headers", "*");
        headers.emplace_back("Access-Control-Max-Age", "600");
        finish(request, 204, "text/plain", {}, headers);
        return;
    }

    impl.ensure_setup();
    Headers headers = read_headers(soup_headers);
    ShellWindow* window = impl.window_of(webkit_uri_scheme_request_get_web_view(request));
    const char* path = webkit_uri_scheme_request_get_path(request);
    // The command name is the path without its leading slash, percent-decoded:
    // "/plugin%3Aevent%7Clisten" becomes "plugin:event|listen".
    std::string name = assets::percent_decode(path != nullptr && *path == '/' ? path + 1 : (path ? path : ""));
    // A call is local only if all three hold: it comes from a known window, from the interface's
    // own origin, and with this shell's key.
    const bool local = window != nullptr && headers.get("Origin") == std::string(asset_origin) &&
                       headers.get("X-Talvoy-Invoke-Key") == impl.invoke_key;
    const std::string label = window != nullptr ? window->label : std::string();
    Responder responder = responder_for(request);

    // Plug-in commands are judged by name, window label and whether the call is local; the
    // program's own commands need only be local.
    if (name.starts_with("plugin:")) {
        if (auto allowed = check_command(name, label, local); !allowed.ok())
            return responder.respond(Answer::failure(allowed.error()));
    } else if (!local) {
        return responder.respond(Answer::failure("Command " + name + " not allowed by ACL"));
    }

    CommandCall call;
    call.name = std::move(name);
    call.window = label;
    // The body is read after the permission checks, so a refused call does not cost its reading.
    auto read = read_body(request);
    if (!read) return responder.respond(Answer::failure("Could not read the arguments of command " + call.name));
    Bytes& body = *read;
    // The type must match exactly for the body to pass as raw bytes; any other type, or none, is
    // parsed as JSON.
    if (headers.get("Content-Type") == std::string("application/octet-stream")) {
        call.payload = std::move(body);
    } else {
        auto parsed = json::parse(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
        if (!parsed.ok())
            return responder.respond(Answer::failure("invalid args for command " + call.name + ": " + parsed.error()));
        call.payload = std::move(*parsed);
    }
    for (const auto& [header, value] : headers.entries())
        if (g_ascii_strcasecmp(header.c_str(), "X-Talvoy-Invoke-Key") != 0) call.headers.set(header, value);
    // The responder moves into the call only now, because the refusals above still needed it.
    call.responder = std::move(responder);

    if (call.name.starts_with("plugin:")) return impl.plugin_command(*window, std::move(call));
    // The call is passed without a move, so its responder is still here to report an unknown
    // command when invoke declines or is not set.
    if (!impl.spec.invoke || !impl.spec.invoke(impl.shell, call))
        call.responder.respond(Answer::failure(command_not_found(call.name)));
}

}  // namespace talvoy::gtk
