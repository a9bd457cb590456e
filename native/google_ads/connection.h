// Connecting a Google Ads account: OAuth for installed applications with PKCE and a loopback
// redirect (our own listener on 127.0.0.1), the code exchange, the stored secret proved by
// listing customers; and disconnecting: revocation, then the secret goes.
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <string_view>

#include "base/json.h"
#include "base/result.h"
#include "google_ads/client.h"
#include "models/credential_summary.h"
#include "plugins/opener.h"

namespace talvoy::google_ads {

struct GoogleAdsCredentialInput {
    std::string label;
    std::string developer_token;
    std::string oauth_client_json;
};
Result<GoogleAdsCredentialInput> read_google_ads_credential_input(const json::Json& value);

// The "installed" client of a Google Cloud client file; missing URLs take the defaults.
struct OAuthInstalledClient {
    std::string client_id;
    std::string client_secret;
    std::string auth_uri;
    std::string token_uri;
};
// Fails with "Choose a valid Google Desktop OAuth client JSON file".
Result<OAuthInstalledClient> read_oauth_client_file(std::string_view text, const Settings& settings);

std::string default_auth_uri(const Settings& settings = {});
std::string default_token_uri(const Settings& settings = {});

// Base64url without padding of the SHA-256 of the verifier.
std::string pkce_challenge(std::string_view verifier);

// The code of a callback's query, checked against the state this attempt made.
Result<std::string> oauth_callback_code(const std::map<std::string, std::string>& query,
                                        const std::string& expected_state);

// A TCP listener on 127.0.0.1 with a port the system chooses; closed when dropped.
class CallbackListener {
public:
    // Fails with "Could not start the local Google OAuth callback".
    static Result<CallbackListener> bind();
    CallbackListener(CallbackListener&& other) noexcept : fd_(other.fd_), port_(other.port_) { other.fd_ = -1; }
    CallbackListener& operator=(CallbackListener&&) = delete;
    ~CallbackListener();

    int fd() const { return fd_; }
    int port() const { return port_; }

private:
    CallbackListener(int fd, int port) : fd_(fd), port_(port) {}
    int fd_ = -1;
    int port_ = 0;
};

// Serves connections one after another until a request carries "state": 404 for others, the
// error page or the success page for it. Waits in real time, at most `timeout` for a request.
Result<std::string> wait_for_oauth_callback(const CallbackListener& listener, const std::string& expected_state,
                                            std::chrono::milliseconds timeout);

struct ConnectLimits {
    std::chrono::milliseconds callback = std::chrono::seconds(300);
    std::chrono::milliseconds exchange = kExchangeTimeout;
};

// The whole flow; the listener is closed on every outcome. A credential that fails its proof
// is deleted again.
Result<models::CredentialSummary> connect(const Environment& env, plugins::Opener& opener,
                                          const GoogleAdsCredentialInput& input, const ConnectLimits& limits = {});

// Revokes the refresh token (its outcome is ignored) and deletes the secret.
Result<void> disconnect(const Environment& env, const std::string& reference);

}  // namespace talvoy::google_ads
