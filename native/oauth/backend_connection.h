// One deployment of the hosted backend, reached through its public HTTP function API: a POST to
// /api/query, /api/mutation or /api/action of the deployment with {"path", "args", "format":
// "json"} and the user's access token as a bearer token (the API of the official
// ConvexHttpClient). Opening checks that the deployment answers at all; every call has a
// deadline that covers the whole exchange.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "http/client.h"

namespace talvoy::oauth {

using Deadline = std::chrono::steady_clock::time_point;

struct BackendSettings {
    http::Network network;
    // Limit of every backend call: opening, one action (opening included), loading the user,
    // the backend sign-out.
    std::chrono::milliseconds call_limit{std::chrono::seconds(15)};
};

enum class FunctionKind { query, mutation, action };

struct FunctionOutcome {
    enum class Status {
        value,           // the function returned `value`
        function_error,  // the function reported an error (its text is not kept)
        undelivered,     // the call did not reach the function or its answer did not come back
        timed_out,       // the deadline passed first
    };
    Status status = Status::undelivered;
    json::Json value;
};

class BackendConnection {
public:
    // Fails when the deployment does not answer before the deadline.
    static Result<std::unique_ptr<BackendConnection>> open(std::string url, const BackendSettings& settings,
                                                           Deadline deadline);

    FunctionOutcome call(FunctionKind kind, std::string_view path, const json::Json& args,
                         Deadline deadline) const;

    // Later calls run as this user, or anonymously when cleared.
    void set_auth(std::optional<std::string> token) { token_ = std::move(token); }
    bool authenticated() const { return token_.has_value(); }
    const std::string& url() const { return url_; }

private:
    BackendConnection(std::string url, http::Network network)
        : url_(std::move(url)), network_(std::move(network)) {}
    http::Outcome send(http::Request request, Deadline deadline) const;

    std::string url_;
    http::Network network_;
    std::optional<std::string> token_;
};

}  // namespace talvoy::oauth
