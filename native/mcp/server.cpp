/*
 * Serves the MCP endpoint over HTTP on the loopback address, with one thread running one
 * io_context. start() binds the port, publishes the token and callbacks in the shared state and
 * launches the thread; Server::run then accepts connections, and each gets a serve() coroutine
 * that reads requests, has them admitted and routes them to a session. Sessions, streams and
 * in-flight calls belong to that thread alone, so other threads reach them only by posting work.
 * Cancelling the token leads to stop(), and the thread ends once its work has run out.
 */
#include "mcp/server.h"

#include <future>
#include <map>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "base/encoding.h"
#include "config/app_config.h"
#include "mcp/admission.h"
#include "mcp/descriptors.h"
#include "mcp/event_stream.h"
#include "mcp/guard.h"
#include "mcp/handler.h"
#include "mcp/http_io.h"
#include "mcp/listener.h"
#include "mcp/page_calls.h"
#include "mcp/protocol.h"

namespace talvoy::mcp {
namespace {

using namespace http_io;
// How long a start waits for the previous server to end by itself before aborting it.
constexpr std::chrono::seconds kOldServerWait{2};

// A request waiting for the page. One the agent cancelled gets no answer.
struct InFlight {
    // `abandon` is cancelled at the end of every call, whatever the reason, so it cannot tell why
    // the call ended. `cancelled` is set only by withdraw(), and it alone decides that no answer
    // is sent.
    CancelToken abandon;
    bool cancelled = false;
};

// The revision whose sessions take JSON-RPC batches; later ones dropped them.
constexpr std::string_view kBatchRevision = "2025-03-26";

// One agent session, owned by Server::sessions_ and touched only on the server's thread.
// `last_use` comes from a counter rather than a clock, so two uses never tie.
struct Session {
    std::string connection_id;
    std::string revision;
    std::uint64_t last_use = 0;
    std::shared_ptr<Stream> stream;
    // Requests waiting for the page, by their JSON-RPC id's compact text.
    std::map<std::string, std::shared_ptr<InFlight>> in_flight;
};

// Must be held by a shared_ptr: coroutines, posted work and page threads keep it alive through
// shared_from_this, while the token and the shared state hold it only weakly.
class Server : public std::enable_shared_from_this<Server> {
public:
    Server(McpState state, Endpoint endpoint, std::shared_ptr<CancelToken> token)
        : state_(std::move(state)),
          endpoint_(std::move(endpoint)),
          token_(std::move(token)),
          acceptor_(io_),
          admission_(connection_cap(endpoint_.limits.connections), base::SystemClock::instance(),
                     endpoint_.limits.grace),
          listener_(acceptor_, admission_, endpoint_.limits.request,
                    [this](std::uint64_t id, std::shared_ptr<tcp::socket> socket) {
                        asio::co_spawn(io_, serve(id, std::move(socket)), asio::detached);
                    }) {}

    asio::io_context& io() { return io_; }
    tcp::acceptor& acceptor() { return acceptor_; }
    Listener& listener() { return listener_; }

    void run() {
        // Held weakly because the server owns the token, and a strong reference in its callback
        // would form a cycle. If the token was cancelled before this line, the callback runs at
        // once and the posted stop() is handled as soon as io_.run() begins.
        token_->on_cancel([weak = weak_from_this()] {
            if (auto self = weak.lock()) asio::post(self->io_, [self] { self->stop(); });
        });
        asio::co_spawn(io_, accept(), asio::detached);
        // Returns when no work is left: the listener has ended, the connections are closed and the
        // page threads have dropped their work guards. An abort makes it return early.
        io_.run();
        page_calls_.detach_all();  // only an aborted run leaves calls whose answers never came back
        // Ending uncancelled (the listener failed), the server gives its token back so that a
        // later start runs again instead of reporting a server that no longer listens.
        state_.with([&](Inner& inner) {
            // After a suspend the state no longer holds this token, so whatever is there by then
            // is left alone.
            if (inner.server_token == token_) {
                inner.server_token.reset();
                inner.notify_session = nullptr;
                inner.end_sessions = nullptr;
                inner.end_sessions_of = nullptr;
            }
        });
    }

    void notify(const std::string& session, const json::Json& message) {
        // The message is turned into text on the caller's thread. By the time the handler runs the
        // session may have ended or may have no stream, and the message is then dropped, not
        // queued.
        asio::post(io_, [self = shared_from_this(), session, text = json::compact(message)] {
            const auto found = self->sessions_.find(session);
            if (found == self->sessions_.end() || !found->second.stream) return;
            found->second.stream->push(text);
        });
    }

    void end_all_sessions() {
        asio::post(io_, [self = shared_from_this()] {
            while (!self->sessions_.empty()) self->end_session(self->sessions_.begin()->first);
        });
    }

    void end_sessions_of(const std::string& connection_id) {
        asio::post(io_, [self = shared_from_this(), connection_id] {
            // Ids are collected first because end_session erases from the map that the loop walks.
            std::vector<std::string> ended;
            for (const auto& [id, session] : self->sessions_) {
                if (session.connection_id == connection_id) ended.push_back(id);
            }
            for (const auto& id : ended) self->end_session(id);
        });
    }

private:
    void stop() {
        if (stopping_) return;
        // Set before anything else, since accept() uses it to tell a requested stop from a failed
        // listener, and serve() to take no further request.
        stopping_ = true;
        listener_.stop();
        while (!sessions_.empty()) end_session(sessions_.begin()->first);
        admission_.close_unserved();
    }

    asio::awaitable<void> accept() {
        co_await listener_.run();
        // Cancelling the server's own token runs the callback registered in run(), so a listener
        // failure goes through the same stop() as a requested one.
        if (!stopping_) token_->cancel();  // the listener failed
    }

    // One connection: requests one after another until either side closes or takes too long.
    asio::awaitable<void> serve(std::uint64_t id, std::shared_ptr<tcp::socket> socket) {
        // The coroutine is spawned detached, so this reference keeps the server alive for as long
        // as the connection lasts.
        auto self = shared_from_this();
        Deadline deadline(io_.get_executor(), socket);
        deadline.arm(endpoint_.limits.request);  // a new connection owes its first request
        boost::beast::flat_buffer buffer;
        bool keep = true;
        bool first = true;
        while (keep && !stopping_ && socket->is_open()) {
            if (!first) admission_.enter(id, Phase::waiting);
            // The buffer may already hold the start of a request sent right behind the previous
            // one. Those bytes have left the socket, so waiting for it to become readable could
            // stall until the idle deadline.
            if (buffer.size() == 0) {
                if (!first) deadline.arm(endpoint_.limits.idle);
                // Waits without reading. The connection may have been closed or lost its place in
                // the meantime, so both are checked before going on.
                auto [ec] = co_await socket->async_wait(tcp::socket::wait_read, kAwait);
                if (ec || !socket->is_open() || !admission_.contains(id)) break;
            }
            // The idle allowance ends with the first byte; from here the request has its own,
            // separate time limit.
            if (!first) deadline.arm(endpoint_.limits.request);
            first = false;
            http::request_parser<http::string_body> parser;
            parser.body_limit(boost::none);  // the guard answers first; the limit comes after it
            const auto ec = co_await read_head(*socket, buffer, parser, admission_, id);
            if (ec == http::error::header_limit) {
                admission_.enter(id, Phase::refused);
                // The head was never completely parsed, so its version is unknown and the answer
                // goes out as HTTP/1.1.
                Response response = bare(431, 11);
                if (co_await write(*socket, std::move(response), false)) co_await discard_rest(*socket);
                break;
            }
            if (ec) break;
            const Outcome outcome = co_await answer(*socket, buffer, parser, deadline, id);
            keep = outcome == Outcome::keep;
            // Closing a socket with unread input can reset the connection and lose the answer just
            // written, so the remainder is drained first.
            if (outcome == Outcome::refused) co_await discard_rest(*socket);
        }
        deadline.disarm();
        admission_.forget(id);
        boost::system::error_code ignored;
        socket->shutdown(tcp::socket::shutdown_both, ignored);
        socket->close(ignored);
    }

    // `keep` goes round the loop for another request, `close` ends the connection at once, and
    // `refused` ends it after the unread rest has been dropped.
    enum class Outcome { keep, close, refused };

    // Answers one request whose head is read.
    asio::awaitable<Outcome> answer(tcp::socket& socket, boost::beast::flat_buffer& buffer,
                                    http::request_parser<http::string_body>& parser, Deadline& deadline,
                                    std::uint64_t id) {
        const auto& head = parser.get();
        const unsigned version = head.version();
        // Yields either the caller's connection or the status to refuse with. It comes before the
        // path, the method and the body are looked at, so a caller that is not admitted gets the
        // same refusal for any path.
        const auto admitted = admit(state_, *endpoint_.store, head.base());
        if (const auto* refusal = std::get_if<unsigned>(&admitted)) {
            Response response = bare(*refusal, version);
            if (*refusal == 401) response.set(http::field::www_authenticate, "Bearer");
            co_return co_await refuse(socket, std::move(response), id);
        }
        // A copy, so the caller stays the same across every later suspension even if the settings
        // change.
        const Connection caller = std::get<Connection>(admitted);
        const std::string_view target(head.target().data(), head.target().size());
        // Only the query is cut off: "/mcp?x=1" matches, "/mcp/" does not. Without a '?' find
        // returns npos and substr keeps the whole target.
        if (target.substr(0, target.find('?')) != "/mcp") co_return co_await refuse(socket, bare(404, version), id);
        const http::verb method = head.method();
        if (method != http::verb::get && method != http::verb::post && method != http::verb::delete_) {
            Response response = bare(405, version);
            response.set(http::field::allow, "GET, POST, DELETE");
            co_return co_await refuse(socket, std::move(response), id);
        }
        parser.body_limit(kMaxBodyBytes);
        // A declared length is refused before any of the body is read. A chunked body declares
        // none, so for that the parser's limit reports the excess during read_body. Exactly
        // kMaxBodyBytes is accepted.
        if (const auto length = parser.content_length(); length && *length > kMaxBodyBytes) {
            co_return co_await refuse(socket, bare(413, version), id);
        }
        // A request without a body, such as a plain GET, is complete once its head is parsed.
        if (!parser.is_done()) {
            admission_.enter(id, Phase::body);
            if (!co_await ask_for_body(socket, head)) co_return Outcome::close;
            const auto ec = co_await read_body(socket, buffer, parser, admission_, id);
            if (ec == http::error::body_limit) co_return co_await refuse(socket, bare(413, version), id);
            if (ec) co_return Outcome::close;
        }
        admission_.enter(id, Phase::serving);
        deadline.disarm();  // the answer may wait for the page as long as the bridge allows
        // Moves the message out of the parser, which `head` refers into; from here on only
        // `request` may be read.
        Request request = parser.release();
        const bool keep = request.keep_alive();
        if (request.method() == http::verb::get) {
            co_return co_await open_stream(socket, request, caller) ? Outcome::keep : Outcome::close;
        }
        Response response = co_await route(socket, request, caller);
        const bool written = co_await write(socket, std::move(response), keep);
        co_return keep && written ? Outcome::keep : Outcome::close;
    }

    // A refused request: its connection is the first to give up its place from now on, and closes
    // once the rest of the request is dropped.
    asio::awaitable<Outcome> refuse(tcp::socket& socket, Response response, std::uint64_t id) {
        admission_.enter(id, Phase::refused);
        const bool written = co_await write(socket, std::move(response), false);
        co_return written ? Outcome::refused : Outcome::close;
    }

    // Takes the response by value so that it lives in the coroutine's frame while the asynchronous
    // write refers to it.
    asio::awaitable<bool> write(tcp::socket& socket, Response response, bool keep) {
        response.keep_alive(keep);
        auto [ec, n] = co_await http::async_write(socket, response, kAwait);
        co_return !ec;
    }

    // The caller's session that a request names, marked as used: nullptr with the refusal when it
    // names none, an unknown one or another connection's.
    Session* session_of(const Request& request, const Connection& caller, std::optional<Response>& refusal) {
        // The returned pointer holds only until the next suspension, because the session can be
        // ended while a coroutine waits. Callers that go on after a co_await look the session up
        // again by its id.
        const std::string_view id = field(request, "mcp-session-id");
        if (id.empty()) {
            refusal = rpc_failure(400, request.version(), -32000, "Bad Request: Mcp-Session-Id header is required");
            return nullptr;
        }
        const auto found = sessions_.find(std::string(id));
        // Another connection's session gets the same answer as an unknown one, so the reply does
        // not tell that the id exists.
        if (found == sessions_.end() || found->second.connection_id != caller.id) {
            refusal = rpc_failure(404, request.version(), -32001, "Session not found");
            return nullptr;
        }
        const std::string_view revision = field(request, "mcp-protocol-version");
        // The header is optional, and only support for the named revision is checked, not whether
        // it equals the one agreed for this session.
        if (!revision.empty() && !supported_revision(revision)) {
            refusal = rpc_failure(400, request.version(), -32000,
                                  "Bad Request: Unsupported protocol version: " + std::string(revision));
            return nullptr;
        }
        // Reached only when every check has passed, so a refused request does not make the session
        // look recently used.
        found->second.last_use = next_use_++;
        return &found->second;
    }

    asio::awaitable<Response> route(tcp::socket& socket, const Request& request, const Connection& caller) {
        const unsigned version = request.version();
        // Handled before the header checks below, as a DELETE carries no JSON and expects none
        // back.
        if (request.method() == http::verb::delete_) {
            std::optional<Response> refusal;
            if (!session_of(request, caller, refusal)) co_return std::move(*refusal);
            end_session(std::string(field(request, "mcp-session-id")));
            co_return bare(200, version);
        }
        const std::string_view accept = field(request, "accept");
        // Either a wildcard or both types are needed; "application/json" alone gets 406.
        if (!contains_ci(accept, "*/*") &&
            !(contains_ci(accept, "application/json") && contains_ci(accept, "text/event-stream"))) {
            co_return rpc_failure(406, version, -32000,
                                  "Not Acceptable: Client must accept both application/json and text/event-stream");
        }
        if (!contains_ci(field(request, "content-type"), "application/json")) {
            co_return rpc_failure(415, version, -32000, "Unsupported Media Type: Content-Type must be application/json");
        }
        auto message = json::parse(request.body());
        if (!message) co_return rpc_failure(400, version, kParseError, "Parse error");
        // Must precede kind_of, which calls anything but an object invalid.
        if (message->is_array()) co_return co_await batch(socket, request, caller, std::move(*message));
        const MessageKind kind = kind_of(*message);
        if (kind == MessageKind::invalid) co_return rpc_failure(400, version, kInvalidRequest, "Invalid Request");
        // Comes before the session lookup, because this request is the one that creates the
        // session.
        if (kind == MessageKind::request && (*message)["method"] == "initialize") {
            co_return initialize(request, caller, *message);
        }
        std::optional<Response> refusal;
        Session* session = session_of(request, caller, refusal);
        if (!session) co_return std::move(*refusal);
        // Copied because `session` may dangle once take() has suspended.
        const std::string session_id(field(request, "mcp-session-id"));
        auto answer = co_await take(socket, caller, session_id, kind, std::move(*message));
        if (kind != MessageKind::request) co_return bare(202, version);
        // For a request, an empty result means that the agent withdrew it.
        if (!answer) co_return no_answer(version);
        co_return json_response(200, version, *answer);
    }

    Response initialize(const Request& request, const Connection& caller, const json::Json& message) {
        const unsigned version = request.version();
        if (!field(request, "mcp-session-id").empty()) {
            return rpc_failure(400, version, kInvalidRequest, "Invalid Request: Server already initialized");
        }
        const json::Json* params = json::member(message, "params");
        const json::Json* requested = params ? json::member(*params, "protocolVersion") : nullptr;
        if (!requested || !requested->is_string()) {
            // The request was valid HTTP and JSON-RPC, so the failure travels as an error object
            // in a 200 answer and no session is opened. A string naming an unknown revision does
            // not end here; agreed_revision replaces it with the latest.
            return json_response(200, version, error_message(message["id"], {kInvalidParams, kNoProtocolVersion}));
        }
        const std::string revision = agreed_revision(*params);
        const std::string session = open_session(caller, revision);
        const json::Json result = initialize_result(revision, config::app_config().version);
        Response response = json_response(200, version, result_message(message["id"], result));
        // The only place where the client learns its session id, which later requests must send
        // back in the same header.
        response.set("mcp-session-id", session);
        return response;
    }

    // A request the agent cancelled gets no answer: its event stream ends without a message.
    static Response no_answer(unsigned version) {
        Response response{http::status::ok, version};
        response.set(http::field::content_type, "text/event-stream");
        response.set(http::field::cache_control, "no-cache");
        response.content_length(0);
        return response;
    }

    // A JSON-RPC batch: taken in sessions of the revision that has batches, refused in later ones.
    asio::awaitable<Response> batch(tcp::socket& socket, const Request& request, const Connection& caller,
                                    json::Json messages) {
        const unsigned version = request.version();
        std::optional<Response> refusal;
        Session* session = session_of(request, caller, refusal);
        if (!session) co_return std::move(*refusal);
        // `session` is read here, before the first suspension. An empty array is invalid even in a
        // session that allows batches.
        if (session->revision != kBatchRevision || messages.empty()) {
            co_return rpc_failure(400, version, kInvalidRequest, "Invalid Request");
        }
        const std::string session_id(field(request, "mcp-session-id"));
        // Messages are taken one after another, so answers keep the batch's order. A ping, a
        // notification and the bare number 5 give two entries: the ping's result and an
        // invalid-request error with a null id.
        json::Json answers = json::Json::array();
        for (auto& message : messages) {
            const MessageKind kind = kind_of(message);
            if (kind == MessageKind::invalid) {
                answers.push_back(error_message(nullptr, {kInvalidRequest, "Invalid Request"}));
                continue;
            }
            if (kind == MessageKind::request && message["method"] == "initialize") {
                answers.push_back(error_message(message["id"], {kInvalidRequest, "Invalid Request"}));
                continue;
            }
            auto answer = co_await take(socket, caller, session_id, kind, std::move(message));
            if (answer) answers.push_back(std::move(*answer));
        }
        // A batch with nothing to answer, such as one of notifications only, is acknowledged
        // without a body.
        if (answers.empty()) co_return bare(202, version);
        co_return json_response(200, version, answers);
    }

    // One message of a session: a request's answer (none when the agent cancelled it), nothing
    // for a notification or a response.
    asio::awaitable<std::optional<json::Json>> take(tcp::socket& socket, const Connection& caller,
                                                    const std::string& session, MessageKind kind,
                                                    json::Json message) {
        if (kind == MessageKind::notification && message["method"] == "notifications/cancelled") {
            if (const auto found = sessions_.find(session); found != sessions_.end()) {
                // When "params" is absent the subscript inserts a null, which withdraw() ignores.
                withdraw(found->second, message["params"]);
            }
        }
        if (kind != MessageKind::request) co_return std::nullopt;
        co_return co_await answer_request(socket, caller, session, std::move(message));
    }

    static void withdraw(Session& session, const json::Json& params) {
        if (!params.is_object() || !params.contains("requestId")) return;
        // Compact text keeps the id's type: the number 1 is looked up as 1 and the string "1" with
        // its quotes, so they are different calls. An id that is not found belongs to no waiting
        // call and is ignored.
        const auto found = session.in_flight.find(json::compact(params["requestId"]));
        if (found == session.in_flight.end()) return;
        // Set before the cancel, which runs its callbacks immediately, so the mark is in place
        // whenever the call resumes.
        found->second->cancelled = true;
        found->second->abandon.cancel();
    }

    asio::awaitable<std::optional<json::Json>> answer_request(tcp::socket& socket, const Connection& caller,
                                                              const std::string& session, json::Json request) {
        const std::string method = request["method"];
        // Other methods are answered at once on the server's thread and get no in-flight entry, so
        // there is nothing to withdraw.
        if (method != "tools/list" && method != "tools/call") co_return default_answer(request);
        // The page may take its time (mcp/page_calls.h). The call is abandoned when the agent
        // cancels it, ends the session or goes away.
        auto flight = std::make_shared<InFlight>();
        // Points at the token inside the flight but shares ownership of the whole flight, so
        // whoever holds the token keeps both alive.
        std::shared_ptr<CancelToken> abandon(flight, &flight->abandon);
        // Taken now because `request` is moved into the page call below.
        const std::string key = json::compact(request["id"]);
        sessions_.at(session).in_flight[key] = flight;
        watch_for_hang_up(socket, abandon);
        // Named first: GCC 12 mishandles temporaries made inside a co_await expression.
        auto executor = co_await asio::this_coro::executor;
        PageCall call{state_, endpoint_.emit, caller, session, std::move(request), abandon};
        // Suspends this request only; other connections go on being served. Passing the server
        // itself as `keep` holds it alive until the page thread is done.
        json::Json answer = co_await page_calls_.answer(shared_from_this(), executor, std::move(call));
        // Looked up anew, since the session may have ended during the wait.
        if (const auto found = sessions_.find(session); found != sessions_.end()) {
            // A later request may reuse the id once this one is over; only this call's entry goes.
            const auto entry = found->second.in_flight.find(key);
            if (entry != found->second.in_flight.end() && entry->second == flight) found->second.in_flight.erase(entry);
        }
        abandon->cancel();  // ends the watch; the call is over
        // A call abandoned because its session ended or its client left still returns whatever
        // answer came back; only a withdrawn one returns none.
        if (flight->cancelled) co_return std::nullopt;
        co_return answer;
    }

    // GET: the session's one event stream, kept open with a comment every 15 seconds.
    asio::awaitable<bool> open_stream(tcp::socket& socket, const Request& request, const Connection& caller) {
        const unsigned version = request.version();
        if (!contains_ci(field(request, "accept"), "text/event-stream")) {
            co_await write(socket,
                           rpc_failure(406, version, -32000, "Not Acceptable: Client must accept text/event-stream"),
                           request.keep_alive());
            co_return request.keep_alive();
        }
        std::optional<Response> refusal;
        Session* session = session_of(request, caller, refusal);
        // No suspension lies between this check and storing the new stream, so two GETs for one
        // session cannot both pass it on the single server thread.
        if (session && session->stream) {
            refusal = rpc_failure(409, version, -32000, "Conflict: Only one SSE stream is allowed per session");
        }
        if (refusal) {
            co_await write(socket, std::move(*refusal), request.keep_alive());
            co_return request.keep_alive();
        }
        auto stream = std::make_shared<Stream>(io_.get_executor());
        session->stream = stream;
        // The count lives in the shared state under the lock because, unlike the session map, it
        // can be read from other threads.
        state_.with([&](Inner& inner) { ++inner.open_streams[caller.id]; });
        // The coroutine stays here for the life of the stream, so `session` must not be used
        // afterwards.
        co_await pump(socket, stream, version);
        state_.with([&](Inner& inner) {
            auto& count = inner.open_streams[caller.id];
            // A registration of another user empties this table while streams are still closing.
            // The subscript then creates a zero, and decrementing that unsigned count would wrap
            // to a huge number.
            if (count > 0) --count;
        });
        // Finds the session by its stream instead of the old pointer. Clearing the slot lets the
        // session open a new stream; if the session is already gone, nothing matches.
        for (auto& [id, other] : sessions_) {
            if (other.stream == stream) other.stream.reset();
        }
        co_return false;
    }

    // A connection at its limit of live sessions ends its own least recently used one for the
    // new one (one without a waiting call or an event stream first); other connections' sessions
    // are never touched. The guard's binding table is emptied when it is full: that forgets
    // bindings only, and the sessions go on (each still answers only its own connection).
    std::string open_session(const Connection& caller, const std::string& revision) {
        auto unused = sessions_.end();
        std::size_t own = 0;
        // Pairs compare the busy flag first and the age second. An idle session last used at 9
        // ranks (false, 9), below a busy one last used at 2 with (true, 2), so the idle one is
        // ended first.
        auto rank = [](const Session& session) {
            return std::pair(session.stream || !session.in_flight.empty(), session.last_use);
        };
        for (auto session = sessions_.begin(); session != sessions_.end(); ++session) {
            if (session->second.connection_id != caller.id) continue;
            ++own;
            if (unused == sessions_.end() || rank(session->second) < rank(unused->second)) unused = session;
        }
        if (own >= kMaxSessionsPerConnection) end_session(std::string(unused->first));
        std::string id = base::uuid_v4();
        // Taking the next counter value makes the new session the most recently used of all.
        sessions_[id] = Session{caller.id, revision, next_use_++, nullptr, {}};
        state_.with([&](Inner& inner) {
            if (inner.sessions.size() >= kMaxBindings) inner.sessions.clear();
            inner.sessions[id] = caller.id;
        });
        return id;
    }

    // Closes the stream, abandons the waiting calls and drops the session's entries in the shared
    // state. An unknown id does nothing. The waiting coroutines hold their own reference to their
    // flight, so they can still finish.
    void end_session(const std::string& id) {
        const auto found = sessions_.find(id);
        if (found == sessions_.end()) return;
        if (found->second.stream) found->second.stream->close();
        for (auto& [request, flight] : found->second.in_flight) flight->abandon.cancel();
        state_.with([&](Inner& inner) {
            inner.sessions.erase(id);
            inner.peers.erase(id);
        });
        // Must stay the last step: callers may pass a reference to this entry's own key, which is
        // destroyed here.
        sessions_.erase(found);
    }

    McpState state_;
    Endpoint endpoint_;
    std::shared_ptr<CancelToken> token_;
    // Declared ahead of the acceptor and the listener: members are built in this order and
    // destroyed in reverse, and those two depend on the context.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    bool stopping_ = false;
    std::map<std::string, Session> sessions_;
    Admission admission_;
    Listener listener_;
    PageCalls page_calls_;
    std::uint64_t next_use_ = 0;
};

// The server's thread. It counts as ended once it is joined: its last steps (dropping the
// server, the thread's own library state) are over before a waiter goes on, so nothing of it
// runs on while the program moves on or exits.
class ThreadTask final : public ServerTask {
public:
    ThreadTask(std::shared_future<void> done, std::weak_ptr<Server> server, std::thread thread)
        : done_(std::move(done)), server_(std::move(server)), thread_(std::move(thread)) {}
    ~ThreadTask() override {
        if (thread_.joinable()) thread_.detach();  // never waited for: it finishes alone
    }
    bool wait_for(std::chrono::milliseconds timeout) override {
        // Waits without the mutex, so one waiter's timeout does not hold up another. The future
        // becomes ready as the thread's last statement, which leaves the join little to wait for.
        if (done_.wait_for(timeout) != std::future_status::ready) return false;
        std::lock_guard lock(join_mutex_);
        // A second waiter finds the thread already joined and skips this.
        if (thread_.joinable()) thread_.join();
        return true;
    }
    void abort() override {
        // Makes run() return without finishing the remaining handlers. An expired pointer means
        // that the server is already gone.
        if (auto server = server_.lock()) server->io().stop();
    }

private:
    std::shared_future<void> done_;
    std::weak_ptr<Server> server_;
    std::mutex join_mutex_;
    std::thread thread_;
};

// Step 2's conditions: enabled, a user registered (of any age), nothing running.
bool may_start(const Inner& inner) {
    return !inner.server_token && inner.settings.enabled && inner.registered_user.has_value();
}

}  // namespace

// Brings up a server when the conditions hold and reports success when there is nothing to start.
// The port is bound before the state is touched, so a failed bind leaves the settings unchanged.
Result<void> start(const McpState& state, Endpoint endpoint) {
    // Held until the end, so two starts cannot both pass the check and compete for the port.
    std::lock_guard gate(state.start_gate());
    std::uint16_t port = 0;
    if (!state.with([&](const Inner& inner) {
            port = inner.settings.port;
            return may_start(inner);
        })) {
        return {};
    }
    // The task is taken out under the lock but waited for outside it: the old server's run() needs
    // that lock for its last step, so waiting inside would deadlock.
    if (auto previous = state.with([](Inner& inner) { return std::move(inner.server_task); })) {
        if (!previous->wait_for(kOldServerWait)) {
            previous->abort();
            previous->wait_for(std::chrono::hours(1));
        }
    }
    auto token = std::make_shared<CancelToken>();
    auto server = std::make_shared<Server>(state, std::move(endpoint), token);
    boost::system::error_code ec;
    auto& acceptor = server->acceptor();
    // Loopback only, so other machines cannot connect. Port 0 lets the system choose a free one.
    const tcp::endpoint address(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor.open(address.protocol(), ec);
    // Allows rebinding the same port while connections of the previous server still linger in the
    // system.
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(address, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // Any failure of the four steps above is reported as this one error.
    if (ec) return fail(kPortInUse);
    server->listener().defer_until_first_bytes();
    const auto local = acceptor.local_endpoint(ec);
    if (ec) return fail("MCP address is unavailable");

    TALVOY_CHECK(state.with([&](Inner& inner) -> Result<void> {
        // Checked again because the lock was free during the wait and the bind, and a suspend or a
        // change of settings may have come in between.
        if (!may_start(inner)) {
            port = 0;
            return {};
        }
        // Keeps the port really bound, so a first start with 0 saves the chosen number and later
        // starts ask for it again. If saving fails, no token is set and a later registration can
        // try once more.
        inner.settings.port = local.port();
        TALVOY_CHECK(state.persist(inner.settings));
        inner.server_token = token;
        inner.last_error.reset();
        // This and the two callbacks below hold the server weakly. The server owns a handle to
        // this same state, so strong references would keep both alive forever.
        inner.notify_session = [weak = std::weak_ptr<Server>(server)](const std::string& session,
                                                                       const json::Json& message) {
            if (auto live = weak.lock()) live->notify(session, message);
        };
        inner.end_sessions = [weak = std::weak_ptr<Server>(server)] {
            if (auto live = weak.lock()) live->end_all_sessions();
        };
        inner.end_sessions_of = [weak = std::weak_ptr<Server>(server)](const std::string& connection_id) {
            if (auto live = weak.lock()) live->end_sessions_of(connection_id);
        };
        return {};
    }));
    // Either the conditions no longer held or a suspend has already removed the token. The server
    // is then dropped without ever running, which closes its acceptor.
    if (state.with([&](const Inner& inner) { return inner.server_token != token; })) return {};

    std::promise<void> finished;
    auto done = finished.get_future().share();
    std::weak_ptr<Server> weak = server;
    // The thread takes over the starter's reference and drops it before setting the promise, so a
    // waiter does not go on while this thread still holds the server.
    std::thread thread([server = std::move(server), finished = std::move(finished)]() mutable {
        server->run();
        server.reset();
        finished.set_value();
    });
    auto task = std::make_shared<ThreadTask>(std::move(done), std::move(weak), std::move(thread));
    // Stored even if a suspend has meanwhile cancelled the token, so that the next start can wait
    // for this thread to end.
    state.with([&](Inner& inner) { inner.server_task = std::move(task); });
    return {};
}

void notify_session(const McpState& state, const std::string& session, const json::Json& message) {
    // Copied out so that the call runs without the lock. With no server running the callback is
    // empty and the message is dropped.
    auto notify = state.with([](const Inner& inner) { return inner.notify_session; });
    if (notify) notify(session, message);
}

}  // namespace talvoy::mcp
