/*
 * Links a Google Ads account through OAuth for installed apps, with a redirect to a listener on
 * the loopback address, and unlinks it again. `connect` checks the input, binds the listener,
 * opens the consent page, waits for the browser to come back with a code, trades the code for
 * tokens, and saves the secret. Listing the customers then proves the secret, which is deleted if
 * that fails. The listener must exist before the consent URL is built, because its port is part of
 * the redirect URI. State, verifier and redirect URI are made once per attempt and tie the three
 * exchanges together.
 */
#include "google_ads/connection.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "base/encoding.h"
#include "base/hash.h"
#include "base/record.h"
#include "base/utf8.h"
#include "google_ads/customers.h"
#include "url/url.h"
#include "vault/vault.h"

namespace talvoy::google_ads {
namespace {

using Clock = std::chrono::steady_clock;

// Only the first line of the request is used, so it does not matter if later headers are cut off
// here.
constexpr std::size_t kReadLimit = 16384;
// Connections are served one at a time, so this also bounds how long a silent one can hold up the
// real callback.
constexpr int kReadWaitMs = 5000;

// There is no Content-Length, so the browser finds the end of the page by the connection closing.
// The text says "received" because the code has not been exchanged yet at this point.
constexpr std::string_view kSuccessPage =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
    "<!doctype html><title>Talvoy</title><p>Google authorization was received. You can close this window "
    "and return to Talvoy.</p>";
constexpr std::string_view kErrorPage =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
    "<!doctype html><title>Talvoy</title><p>Google authorization could not be verified. Return to Talvoy "
    "and try again.</p>";
constexpr std::string_view kNotFound = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";

// One accepted connection, closed when dropped.
class Connection {
public:
    // Takes over the descriptor; the caller must not close it.
    explicit Connection(int fd) : fd_(fd) {}
    // A copy would close the same descriptor twice, and by then the number may belong to another
    // socket or file.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { ::close(fd_); }

    // One read of at most kReadLimit bytes within five seconds; nullopt on an error or expiry.
    std::optional<std::string> read_once() const {
        pollfd ready{fd_, POLLIN, 0};
        int polled = 0;
        // A signal that interrupts the poll is not an expiry, so the wait starts again.
        do {
            polled = ::poll(&ready, 1, kReadWaitMs);
        } while (polled < 0 && errno == EINTR);
        if (polled <= 0) return std::nullopt;
        std::string buffer(kReadLimit, '\0');
        // A peer that closes without sending gives 0 bytes and so an empty string, which
        // `request_target` then turns down.
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got < 0) return std::nullopt;
        buffer.resize(static_cast<std::size_t>(got));
        return buffer;
    }

    // Failures while answering are of no use to anyone: ignored.
    void write(std::string_view bytes) const {
        while (!bytes.empty()) {
            // One send may take only part of the bytes, hence the loop. Without MSG_NOSIGNAL a
            // browser that has already gone would raise SIGPIPE, which by default ends the
            // process.
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        ::shutdown(fd_, SHUT_WR);
    }

private:
    int fd_;
};

// The request target of the first line, or nullopt when the line has fewer than two words.
std::optional<std::string> request_target(std::string_view text) {
    // Without a newline `find` returns npos and the whole text is taken as the line.
    std::string_view line = text.substr(0, text.find('\n'));
    if (line.ends_with('\r')) line.remove_suffix(1);
    // "GET /?state=s&code=c HTTP/1.1" splits into three words, and the second, "/?state=s&code=c",
    // is the target. The method and version are not looked at.
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        const std::size_t start = at;
        while (at < line.size() && !std::isspace(static_cast<unsigned char>(line[at]))) ++at;
        // White space at the end of the line leaves an empty last word, which must not be counted.
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    if (words.size() < 2) return std::nullopt;
    return std::string(words[1]);
}

// The ranges are spelled out so that only ASCII counts, whatever the locale says about letters.
bool valid_developer_token(std::string_view token) {
    return token.size() == 22 && std::all_of(token.begin(), token.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
           });
}

// https on exactly the host of `reference`.
Result<url::Url> allowed_google_url(std::string_view text, std::string_view reference, const char* invalid,
                                    const char* not_allowed) {
    // Text that cannot be parsed gives `invalid`; everything else that is refused gives
    // `not_allowed`, including a reference that cannot be parsed itself.
    auto parsed = url::parse_url(text);
    if (!parsed) return fail(invalid);
    const auto expected = url::parse_url(reference);
    if (parsed->scheme != "https" || !expected || parsed->host != expected->host) return fail(not_allowed);
    return std::move(*parsed);
}

// A UUID has 36 characters, four of them dashes, which leaves 32 hex digits.
std::string hex_uuid() {
    std::string id = base::uuid_v4();
    id.erase(std::remove(id.begin(), id.end(), '-'), id.end());
    return id;
}

}  // namespace

Result<GoogleAdsCredentialInput> read_google_ads_credential_input(const json::Json& value) {
    json::RecordReader r(value, "struct GoogleAdsCredentialInput", {"label", "developerToken", "oauthClientJson"});
    GoogleAdsCredentialInput out;
    r.required("label", out.label);
    r.required("developerToken", out.developer_token);
    r.required("oauthClientJson", out.oauth_client_json);
    return r.finish(std::move(out));
}

// These two serve twice: as the value when the client file names no URL, and in `connect` as the
// host that a named URL must match.
std::string default_auth_uri(const Settings& settings) { return settings.auth_uri; }
std::string default_token_uri(const Settings& settings) { return settings.token_uri; }

// Expects the URLs and client values inside an "installed" object. Whether a URL from the file is
// acceptable is not decided here; `connect` checks that.
Result<OAuthInstalledClient> read_oauth_client_file(std::string_view text, const Settings& settings) {
    const auto read = [&settings](const json::Json& file) -> Result<OAuthInstalledClient> {
        json::RecordReader outer(file, "struct OAuthClientFile", {"installed"});
        json::Json installed;
        outer.required("installed", installed);
        // The outer record is settled before the inner one is read, so a file without "installed"
        // ends here.
        TALVOY_TRY(installed, outer.finish(std::move(installed)));
        json::RecordReader r(installed, "struct OAuthInstalledClient",
                             {"client_id", "client_secret", "auth_uri", "token_uri"});
        OAuthInstalledClient out;
        // Optionals keep a missing URL apart from a given one; only a missing one takes the
        // default from the settings.
        std::optional<std::string> auth_uri, token_uri;
        r.required("client_id", out.client_id);
        r.required("client_secret", out.client_secret);
        r.optional("auth_uri", auth_uri);
        r.optional("token_uri", token_uri);
        out.auth_uri = auth_uri.value_or(default_auth_uri(settings));
        out.token_uri = token_uri.value_or(default_token_uri(settings));
        return r.finish(std::move(out));
    };
    auto client = json::read_text(text, read);
    // The reader's own error is dropped on purpose of one message that tells the user what to do.
    if (!client) return fail("Choose a valid Google Desktop OAuth client JSON file");
    return client;
}

// Google repeats this calculation on the verifier sent with the code, so the consent URL and the
// exchange must start from the same verifier text.
std::string pkce_challenge(std::string_view verifier) { return base::base64url_encode(base::sha256(verifier)); }

// The state is compared before anything else is read. A query with a wrong state and
// error=access_denied therefore fails on the state, and its error text is never shown.
Result<std::string> oauth_callback_code(const std::map<std::string, std::string>& query,
                                        const std::string& expected_state) {
    const auto state = query.find("state");
    if (state == query.end() || state->second != expected_state) return fail("Google OAuth state did not match");
    if (const auto error = query.find("error"); error != query.end())
        return fail("Google authorization was not completed: " + error->second);
    const auto code = query.find("code");
    if (code == query.end()) return fail("Google authorization code is missing");
    return code->second;
}

// Asks for port 0, so the kernel picks a free port and two attempts at once do not collide. Until
// the listener object is built nothing owns the descriptor, so each failure after the socket call
// closes it by hand.
Result<CallbackListener> CallbackListener::bind() {
    // Close-on-exec keeps a program started meanwhile, such as a browser, from inheriting the
    // socket and holding the port open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail("Could not start the local Google OAuth callback");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never a wildcard address
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return fail("Could not start the local Google OAuth callback");
    }
    socklen_t length = sizeof address;
    // Overwrites `address` with the port actually chosen, in network byte order, hence the ntohs
    // below.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return fail("Could not read the Google OAuth callback address");
    }
    return CallbackListener(fd, ntohs(address.sin_port));
}

// A negative descriptor means there is nothing to close.
CallbackListener::~CallbackListener() {
    if (fd_ >= 0) ::close(fd_);
}

// Serves connections one after another until one carries a state or the time is up. Unreadable or
// unrelated requests do not end the wait, but a callback with the wrong state does, as a failure.
Result<std::string> wait_for_oauth_callback(const CallbackListener& listener, const std::string& expected_state,
                                            std::chrono::milliseconds timeout) {
    // A steady clock, so changing the system time neither shortens nor lengthens the wait.
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        // Rounded up: with 0.4 ms left this gives 1, where truncation would give 0 and report a
        // time-out too early.
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return fail("Google authorization timed out");
        pollfd ready{listener.fd(), POLLIN, 0};
        // The cap of 1073741824 ms keeps the cast within int. A longer wait simply goes round the
        // loop again.
        const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(remaining.count(), 1 << 30)));
        // The remaining time is worked out afresh on each round, so signals cannot stretch the
        // deadline.
        if (polled < 0 && errno == EINTR) continue;
        if (polled < 0) return fail("Could not receive the Google OAuth callback");
        if (polled == 0) continue;  // the deadline check above ends the wait
        const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // The peer may give up between poll and accept; that costs one connection, not the
            // whole wait.
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN) continue;
            return fail("Could not receive the Google OAuth callback");
        }
        // The browser gets its page at once, not after its own delayed acknowledgement.
        const int on = 1;
        (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // From here on the descriptor is closed on every way out of this round, `continue`
        // included.
        const Connection connection(fd);
        const auto bytes = connection.read_once();
        if (!bytes) continue;
        // The converted text is a temporary that dies with this statement, which is why
        // `request_target` returns its own string and not a view.
        const auto target = request_target(base::utf8_lossy(*bytes));
        if (!target) continue;
        // The target is only a path and query, so the listener's origin is put in front to make a
        // complete URL for the parser.
        const auto parsed = url::parse_url("http://127.0.0.1:" + std::to_string(listener.port()) + *target);
        if (!parsed) continue;
        std::map<std::string, std::string> query;
        // If a name occurs twice, the last value wins.
        for (auto& [name, value] : url::parse_form(parsed->query.value_or(""))) query[name] = value;
        // Browsers also ask for things like /favicon.ico on their own. Those get a 404 and the
        // wait goes on.
        if (!query.count("state")) {
            connection.write(kNotFound);
            continue;
        }
        // The page is sent before returning, for failures too, so the browser is not left hanging
        // while the exchange runs.
        auto code = oauth_callback_code(query, expected_state);
        connection.write(code ? kSuccessPage : kErrorPage);
        return code;
    }
}

namespace {

// `redirect_uri` must be the very text sent in the consent URL and `verifier` the one behind its
// challenge, or Google refuses the code.
Result<OAuthTokenResponse> exchange_code(const Environment& env, const OAuthInstalledClient& client,
                                         const std::string& code, const std::string& verifier,
                                         const std::string& redirect_uri, std::chrono::milliseconds limit) {
    auto http = make_http_client(env.network, limit);
    if (!http) return fail("Could not exchange Google authorization");
    const auto outcome = post_form(**http, client.token_uri,
                                   {{"client_id", client.client_id},
                                    {"client_secret", client.client_secret},
                                    {"code", code},
                                    {"code_verifier", verifier},
                                    {"redirect_uri", redirect_uri},
                                    {"grant_type", "authorization_code"}});
    // An unreadable body means that Google did answer, so it is reported as a bad response and not
    // as a failed exchange.
    if (!outcome.ok()) {
        return fail(outcome.error().kind == http::TransportError::Kind::body_unreadable
                        ? "Google returned an invalid OAuth response"
                        : "Could not exchange Google authorization");
    }
    const long status = outcome.response().status;
    if (status < 200 || status > 299) return fail("Google rejected the OAuth authorization code");
    return read_token_response(outcome.response().body);
}

}  // namespace

// The developer token, client file and token URL are checked before a port is opened or a browser
// started, and nothing is stored until a refresh token has arrived.
Result<models::CredentialSummary> connect(const Environment& env, plugins::Opener& opener,
                                          const GoogleAdsCredentialInput& input, const ConnectLimits& limits) {
    const std::string developer_token(base::trim_white_space(input.developer_token));
    if (!valid_developer_token(developer_token))
        return fail("Google Ads developer token must contain 22 letters and numbers");
    TALVOY_TRY(const auto client, read_oauth_client_file(input.oauth_client_json, env.settings));
    if (base::trim_white_space(client.client_id).empty() || base::trim_white_space(client.client_secret).empty())
        return fail("Google OAuth client ID and secret are required");
    // The client secret, the code and later the refresh token are posted to this URL, so a client
    // file may not send them to another host.
    TALVOY_CHECK(allowed_google_url(client.token_uri, default_token_uri(env.settings), "Google OAuth token URL is invalid",
                                    "Google OAuth token URL is not allowed"));

    TALVOY_TRY(const auto listener, CallbackListener::bind());
    const std::string redirect_uri = "http://127.0.0.1:" + std::to_string(listener.port());
    const std::string state = base::uuid_v4();
    // Two times 32 digits make 64 characters, within the 43 to 128 that PKCE allows.
    const std::string verifier = hex_uuid() + hex_uuid();
    const std::string challenge = pkce_challenge(verifier);

    TALVOY_TRY(url::Url consent,
               allowed_google_url(client.auth_uri, default_auth_uri(env.settings),
                                  "Google OAuth authorization URL is invalid", "Google OAuth authorization URL is not allowed"));
    // "offline" asks for a refresh token, and "consent" shows the prompt again even if access was
    // granted before; otherwise Google may leave the refresh token out and the check further down
    // fails.
    const std::string parameters = url::form_encode({{"client_id", client.client_id},
                                                     {"redirect_uri", redirect_uri},
                                                     {"response_type", "code"},
                                                     {"scope", env.settings.scope},
                                                     {"access_type", "offline"},
                                                     {"prompt", "consent"},
                                                     {"state", state},
                                                     {"code_challenge", challenge},
                                                     {"code_challenge_method", "S256"}});
    // Parameters already in the client file's URL are kept: "a=1" becomes "a=1&client_id=...".
    const std::string existing = consent.query.value_or("");
    consent.query = existing.empty() ? parameters : existing + "&" + parameters;
    if (!opener.open(consent.href())) return fail("Could not open Google authorization in the browser");

    TALVOY_TRY(const std::string code, wait_for_oauth_callback(listener, state, limits.callback));
    TALVOY_TRY(const auto token, exchange_code(env, client, code, verifier, redirect_uri, limits.exchange));
    // An access token alone would stop working at its expiry with no means of renewing it, so
    // nothing is saved.
    if (token.refresh_token.empty())
        return fail("Google did not return an offline refresh token. Reconnect and grant access.");

    // The reply gives a lifetime, the secret a point in time: 3599 seconds received at 1000 are
    // stored as 4599.
    const GoogleAdsSecret secret{developer_token,     client.client_id,   client.client_secret,
                                 client.token_uri,    token.refresh_token, token.access_token,
                                 now_seconds(env.clock) + token.expires_in};
    std::string text;
    // Failures leave this function as results, so an exception from serialising is turned into one
    // here.
    try {
        text = json::compact(vault::to_json(secret));
    } catch (const std::exception&) {
        return fail("Could not store Google Ads authorization");
    }
    // Saved before it is proven, because `list_customers` takes the new ID as its credential
    // reference.
    TALVOY_TRY(auto summary, vault::save_google_ads(env.secrets, input.label, text));
    if (auto proof = list_customers(env, summary.id); !proof) {
        (void)vault::delete_secret(env.secrets, summary.id);
        // The caller gets the listing's own error; whether the clean-up delete worked does not
        // change it.
        return proof.failure();
    }
    return summary;
}

// A reference that cannot be loaded ends with the error from `load`, before anything is revoked or
// deleted. After that only the deletion decides the result.
Result<void> disconnect(const Environment& env, const std::string& reference) {
    TALVOY_TRY(const auto client, GoogleAdsClient::load(env, reference));
    // Revocation is a courtesy: the secret goes either way.
    (void)post_form(client.http(), env.settings.revoke_uri, {{"token", client.secret().refresh_token}});
    return vault::delete_secret(env.secrets, reference);
}

}  // namespace talvoy::google_ads
