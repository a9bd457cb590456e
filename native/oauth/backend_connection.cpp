/*
 * Turns backend function calls into HTTP requests and sorts each result into one of four outcomes.
 * open builds a connection and probes it once before handing it out; call then posts a JSON body
 * and adds the bearer token if one is set. Both go through send, which converts the absolute
 * deadline into the time still left. The connection holds no open HTTP client between calls, only
 * the URL, network settings and token.
 */
#include "oauth/backend_connection.h"

#include <algorithm>

namespace talvoy::oauth {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The status the backend gives a function that failed; its body still tells the outcome.
constexpr long kFunctionFailedStatus = 560;
// The backend's answers are small records; anything near this is not one.
constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{16} << 20;

std::string_view endpoint(FunctionKind kind) {
    switch (kind) {
        case FunctionKind::query: return "/api/query";
        case FunctionKind::mutation: return "/api/mutation";
        case FunctionKind::action: return "/api/action";
    }
    // Reached only by a value outside the enumeration, since the switch returns for every named
    // kind.
    return "/api/action";
}

// The last 20 ms count as already passed: with 15 ms left no request is started, and a failure
// that close to the deadline is a time-out.
bool passed(Deadline deadline) { return Clock::now() + milliseconds(20) >= deadline; }

FunctionOutcome outcome_of(const http::Response& response) {
    FunctionOutcome out;
    // Any other status leaves the default outcome, undelivered, as do an unparsable body, a
    // missing status and a success without a value.
    if (response.status != 200 && response.status != kFunctionFailedStatus) return out;
    auto body = json::parse(response.body);
    if (!body || !body->is_object()) return out;
    const auto status = body->find("status");
    if (status == body->end() || !status->is_string()) return out;
    if (*status == "success" && body->contains("value")) {
        out.status = FunctionOutcome::Status::value;
        out.value = std::move((*body)["value"]);
    } else if (*status == "error") {
        out.status = FunctionOutcome::Status::function_error;
    }
    return out;
}

}  // namespace

http::Outcome BackendConnection::send(http::Request request, Deadline deadline) const {
    http::Settings settings;
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
    // A deadline already behind gives a zero or negative rest, which is raised to 1 ms so the
    // client gets a positive limit.
    settings.total_timeout = std::max(left, milliseconds(1));
    settings.connect_timeout = settings.total_timeout;
    settings.network = network_;
    settings.max_body_bytes = kMaxAnswerBytes;
    return http::Client(std::move(settings)).send(request);
}

Result<std::unique_ptr<BackendConnection>> BackendConnection::open(std::string url,
                                                                   const BackendSettings& settings,
                                                                   Deadline deadline) {
    std::unique_ptr<BackendConnection> connection(new BackendConnection(std::move(url), settings.network));
    http::Request probe;
    probe.url = connection->url_ + "/version";
    const auto outcome = connection->send(std::move(probe), deadline);
    // Any status from 200 to 299 will do; the body of the version answer is not looked at.
    if (!outcome.ok() || outcome.response().status < 200 || outcome.response().status > 299)
        return fail("Could not connect to Convex");
    return connection;
}

FunctionOutcome BackendConnection::call(FunctionKind kind, std::string_view path, const json::Json& args,
                                        Deadline deadline) const {
    if (passed(deadline)) return {FunctionOutcome::Status::timed_out, nullptr};
    json::Json body = json::Json::object();
    body["path"] = path;
    body["args"] = args;
    body["format"] = "json";
    http::Request request;
    request.method = "POST";
    request.url = url_ + std::string(endpoint(kind));
    request.headers.push_back({"Content-Type", "application/json"});
    if (token_) request.headers.push_back({"Authorization", "Bearer " + *token_});
    request.body = json::compact(body);
    const auto outcome = send(std::move(request), deadline);
    // The clock, not the kind of HTTP error, separates the two: a refused connection with seconds
    // left is undelivered, the same error at the deadline is a time-out.
    if (!outcome.ok())
        return {passed(deadline) ? FunctionOutcome::Status::timed_out : FunctionOutcome::Status::undelivered,
                nullptr};
    return outcome_of(outcome.response());
}

}  // namespace talvoy::oauth
