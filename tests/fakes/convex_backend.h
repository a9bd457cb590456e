// A loopback fake of a hosted backend deployment (Convex) speaking its HTTP function API:
// GET /version, and POST /api/query, /api/mutation and /api/action with {"path", "args",
// "format"}. It plays the sign-in functions the desktop program calls: "auth:signIn" (start,
// code exchange, refresh), "auth:signOut" (an action), "users:me" and
// "users:ensurePersonalWorkspace", with access tokens that are unsigned JWTs naming the
// deployment's site host as issuer. Scripted answers of the underlying server win over the model.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "fakes/fake_server.h"

namespace talvoy::fakes {

inline constexpr const char* kConvexHost = "happy-otter-123.convex.cloud";
inline constexpr const char* kOtherConvexHost = "quiet-lynx-456.convex.cloud";
inline constexpr const char* kConvexUrl = "https://happy-otter-123.convex.cloud";

class FakeConvexBackend {
public:
    // The answer the model gives a refresh.
    enum class RefreshMode { accept, reject, null_tokens };

    struct Call {
        std::string kind;  // "query", "mutation" or "action"
        std::string path;  // function name
        json::Json args;
        std::string bearer;  // "" when the call was anonymous
        std::string host;
    };

    explicit FakeConvexBackend(const TestAuthority& authority,
                               std::vector<std::string> hosts = {kConvexHost, kOtherConvexHost});

    FakeServer& server() { return server_; }
    http::Network network() const { return server_.network(); }

    // What the browser would do: the provider sends the user back with a code bound to the
    // verifier of the last started sign-in.
    std::string issue_code();
    // The "exp" of access tokens issued from now on; none leaves the claim out.
    void set_token_expiry(std::optional<std::uint64_t> exp);
    // The issuer of access tokens issued from now on (default: the site host of the deployment).
    void set_issuer(std::optional<std::string> issuer);
    void set_refresh_mode(RefreshMode mode);
    void set_profile(json::Json profile);
    void set_workspace_fails(bool on);
    // Answers every request after this delay (0 for none).
    void set_delay(std::chrono::milliseconds delay);

    std::vector<Call> calls() const;
    std::vector<Call> calls_of(const std::string& path) const;
    std::size_t version_probes() const;
    // Access tokens whose session was ended by "auth:signOut".
    std::vector<std::string> signed_out() const;
    // A fresh access token as this deployment would issue it.
    std::string make_token(std::optional<std::uint64_t> exp, const std::string& issuer);

private:
    Answer handle(const std::string& kind, const RecordedRequest& request);
    Answer sign_in(const json::Json& args);
    json::Json issue_tokens();
    bool valid_bearer(const Call& call) const;

    FakeServer server_;
    mutable std::mutex mutex_;
    std::vector<Call> calls_;
    std::size_t probes_ = 0;
    std::chrono::milliseconds delay_{0};
    std::string last_verifier_;
    std::map<std::string, std::string> codes_;  // code -> verifier
    std::set<std::string> access_tokens_;
    std::set<std::string> refresh_tokens_;
    std::vector<std::string> signed_out_;
    std::optional<std::uint64_t> exp_ = 4'000'000'000;
    std::optional<std::string> issuer_;
    RefreshMode refresh_mode_ = RefreshMode::accept;
    json::Json profile_;
    bool workspace_fails_ = false;
    int counter_ = 0;
};

}  // namespace talvoy::fakes
