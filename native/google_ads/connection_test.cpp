/*
 * Tests connecting and disconnecting a Google Ads account against a fake Google server, with
 * direct checks of the PKCE challenge, the callback query and the loopback wait. In most connect
 * tests the flow runs on a second thread, because it blocks until a callback arrives or its limit
 * passes. Meanwhile the test thread polls the file the opener writes, plays the browser with the
 * consent address found there and hands the redirect to the listener over a real socket. Failure
 * cases look at what is left behind as well as the message: stored secrets and, where it matters,
 * an opened page, a request or an open port.
 */
#include "google_ads/connection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "base/encoding.h"
#include "google_ads/test_support.h"
#include "url/url.h"

namespace talvoy::google_ads {
namespace {

namespace fs = std::filesystem;
using fakes::Answer;
using json::Json;
using namespace std::chrono_literals;

// Compared byte for byte with what the listener sends, as are the two pages below, so a change of
// header, header order or wording there has to be made here too.
constexpr std::string_view kNotFound = "HTTP/1.1 404 Not Found\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
constexpr std::string_view kSuccess =
    "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
    "<!doctype html><title>Talvoy</title><p>Google authorization was received. You can close this window and "
    "return to Talvoy.</p>";
// A wrong state and a refused consent get this same page; the exact reason reaches the caller only
// through the returned error.
constexpr std::string_view kError =
    "HTTP/1.1 400 Bad Request\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n"
    "<!doctype html><title>Talvoy</title><p>Google authorization could not be verified. Return to Talvoy and "
    "try again.</p>";

// Sends `request` to 127.0.0.1:`port` and reads until the peer closes; nullopt when nothing
// listens there.
std::optional<std::string> talk(int port, std::string_view request) {
    // A bare socket rather than an HTTP client, so that a malformed request can be sent and the
    // answer compared unparsed.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A refused connection is how the tests see that a listener is closed. It gives nullopt,
    // whereas an empty string means that the peer accepted and closed without answering.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    // Ends when recv returns 0 (the peer closed) or a negative value (an error). The listener has
    // to close each connection, or this loop would block.
    for (ssize_t got; (got = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return answer;
}

std::string get(const std::string& target) { return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"; }

// Puts the client under "installed", the key the flow reads; the rejected "web" file in the input
// checks is therefore built by hand.
std::string client_file(const Json& installed) { return json::compact(Json{{"installed", installed}}); }

// The challenge has 43 characters because the 32 bytes of a SHA-256 give 44 in base64, the last of
// them the "=" that is dropped. Its "-" also shows the URL alphabet.
TEST(Pkce, ChallengeMatchesTheRfcExample) {
    EXPECT_EQ(pkce_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"), "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
}

// A missing state counts as a wrong one. The third row carries both an error and a code, so it
// passes only if the error is looked at first.
TEST(CallbackCode, StateIsCheckedBeforeErrorAndCode) {
    using Query = std::map<std::string, std::string>;
    const std::vector<std::pair<Query, std::string>> cases = {
        {{{"code", "c"}}, "Google OAuth state did not match"},
        {{{"state", "other"}, {"code", "c"}}, "Google OAuth state did not match"},
        {{{"state", "S"}, {"error", "access_denied"}, {"code", "c"}}, "Google authorization was not completed: access_denied"},
        {{{"state", "S"}}, "Google authorization code is missing"},
    };
    for (const auto& [query, message] : cases) EXPECT_EQ(oauth_callback_code(query, "S").error(), message);
    // A code that is present but empty is returned as it is; only an absent one is reported as
    // missing.
    EXPECT_EQ(*oauth_callback_code({{"state", "S"}, {"code", ""}}, "S"), "");
}

// The presence of a state ends the wait, not a match: the second row has a wrong one and still
// gets the final answer. The first row shows the code being percent-decoded, from 4%2Fabc to
// 4/abc.
TEST(CallbackWait, AnswersByteForByteAndEndsAtTheFirstRequestWithAState) {
    const std::vector<std::tuple<std::string, std::string, std::string>> outcomes = {
        {"/?state=S&code=4%2Fabc", std::string(kSuccess), "4/abc"},
        {"/any/path?code=c&state=wrong", std::string(kError), "Google OAuth state did not match"},
        {"/?state=S&error=access_denied", std::string(kError), "Google authorization was not completed: access_denied"},
    };
    for (const auto& [target, page, outcome] : outcomes) {
        // A fresh listener for each row, since one wait ends with one outcome.
        auto listener = CallbackListener::bind();
        ASSERT_TRUE(listener.ok());
        const int port = listener->port();
        // The wait blocks, so it needs its own thread while this one sends requests. The lambda
        // borrows the listener, which stays alive because get() is called before the iteration
        // ends.
        auto waited = std::async(std::launch::async, [&] { return wait_for_oauth_callback(*listener, "S", 60s); });
        EXPECT_EQ(talk(port, get("/favicon.ico")), std::string(kNotFound));  // the wait goes on
        EXPECT_EQ(talk(port, "GARBAGE\r\n\r\n"), "");                        // one word: no answer
        // Sent as POST, and in the second row to another path, to show that neither method nor
        // path decides; the query alone does.
        EXPECT_EQ(talk(port, "POST " + target + " HTTP/1.1\r\n\r\n"), page);
        const auto result = waited.get();
        // The outcome column holds the code for a success and the message for a failure.
        if (result) {
            EXPECT_EQ(*result, outcome);
        } else {
            EXPECT_EQ(result.error(), outcome);
        }
    }
}

TEST(CallbackWait, TimesOutWithoutARequest) {
    auto listener = CallbackListener::bind();
    ASSERT_TRUE(listener.ok());
    // Nothing connects, so the wait can run on the test thread and returns once the 50 ms are
    // over.
    EXPECT_EQ(wait_for_oauth_callback(*listener, "S", 50ms).error(), "Google authorization timed out");
}

// Adds to the shared fixture an opener that records addresses in a file instead of starting a
// browser. The folder name contains a new UUID, so tests running side by side do not read each
// other's file.
class ConnectTest : public test::GoogleAdsTest {
protected:
    ConnectTest() : folder_(fs::temp_directory_path() / ("talvoy-google-ads-" + base::uuid_v4())), opener_(folder_ / "opened") {
        fs::create_directories(folder_);
    }
    ~ConnectTest() override {
        // The error_code overload keeps a failed clean-up from throwing out of the destructor,
        // which would end the whole test program.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // The default token is wrapped in spaces and a newline, so the tests that use it also depend
    // on the flow trimming it.
    GoogleAdsCredentialInput input(std::string token = std::string("  ") + test::kDeveloperToken + "\n") const {
        return {"Ads", std::move(token), client_file({{"client_id", test::kClientId}, {"client_secret", test::kClientSecret}})};
    }

    // The address the opener was asked to open, once it was.
    std::string opened() const {
        // The opener is called on the flow's thread at a moment the test can't know, hence the
        // polling. A file that is missing or still empty counts as not opened yet; after 20 s the
        // result is an empty string.
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(opener_path());
            std::string line;
            if (std::getline(in, line) && !line.empty()) return line;
            std::this_thread::sleep_for(5ms);
        }
        return "";
    }
    static int redirect_port(const std::string& consent) {
        for (const auto& [name, value] : url::parse_form(url::parse_url(consent)->query.value_or("")))
            if (name == "redirect_uri") return std::stoi(value.substr(std::string_view("http://127.0.0.1:").size()));
        return 0;
    }
    fs::path opener_path() const { return folder_ / "opened"; }

    std::future<Result<models::CredentialSummary>> start(GoogleAdsCredentialInput in, ConnectLimits limits = {}) {
        // The input is moved and the limits are copied into the lambda, so the thread does not
        // depend on the caller's variables. It does use the fixture through this, so the future
        // must be finished before the test ends.
        return std::async(std::launch::async, [this, in = std::move(in), limits] {
            return connect(env(), opener_, in, limits);
        });
    }

    // Plays the browser: the fake's consent page grants and redirects to the loopback address.
    std::string consent_and_redirect(const std::string& consent_url) {
        http::Settings settings;
        // Routes the request for accounts.google.com to the fake.
        settings.network = fake_.network();
        const auto reply = http::Client(settings).send({"GET", consent_url, {}, std::nullopt});
        // The redirect is read, not followed, as the next hop is a real loopback socket outside
        // the fake's network. Any other answer returns an empty string and sends no callback,
        // which leaves the flow waiting until its limit.
        if (!reply.ok() || reply.response().status != 302) return "";
        const std::string location = *reply.response().header("Location");
        const auto target = url::parse_url(location);
        return *talk(static_cast<int>(*target->port), get(target->pathname() + target->search()));
    }

    // Must stay declared before opener_, whose path is built from it during construction.
    fs::path folder_;
    plugins::RecordingOpener opener_;
};

TEST_F(ConnectTest, ConnectsThroughTheConsentPageAndStoresTheProvedSecret) {
    auto running = start(input());
    const std::string consent = opened();
    const auto parsed = url::parse_url(consent);
    ASSERT_TRUE(parsed.ok()) << consent;
    EXPECT_EQ(parsed->host, "accounts.google.com");
    EXPECT_EQ(parsed->pathname(), "/o/oauth2/v2/auth");
    const auto query = url::parse_form(parsed->query.value_or(""));
    std::vector<std::string> names;
    for (const auto& [name, value] : query) names.push_back(name);
    // Pins the order as well as the set of parameters, which is why the names are collected before
    // the pairs go into a sorted map.
    EXPECT_EQ(names, (std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "access_type",
                                               "prompt", "state", "code_challenge", "code_challenge_method"}));
    std::map<std::string, std::string> values(query.begin(), query.end());
    EXPECT_EQ(values["client_id"], test::kClientId);
    EXPECT_TRUE(values["redirect_uri"].starts_with("http://127.0.0.1:"));
    EXPECT_EQ(values["scope"], "https://www.googleapis.com/auth/adwords");
    EXPECT_EQ(values["access_type"], "offline");
    EXPECT_EQ(values["prompt"], "consent");
    // 36 is the length of a UUID with hyphens; 43 is that of an unpadded base64url SHA-256.
    EXPECT_EQ(values["state"].size(), 36u);
    EXPECT_EQ(values["code_challenge"].size(), 43u);
    EXPECT_EQ(values["code_challenge_method"], "S256");
    // Kept so that the port can be tried again after the flow has ended.
    const int port = redirect_port(consent);

    // The browser gets its page before the code is exchanged, so this page alone does not prove
    // that the connection succeeded.
    EXPECT_EQ(consent_and_redirect(consent), std::string(kSuccess));
    const auto summary = running.get();
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_TRUE(summary->id.starts_with("google_ads:"));
    EXPECT_EQ(summary->kind, "google_ads");
    EXPECT_EQ(summary->label, "Ads");
    EXPECT_TRUE(summary->configured);
    EXPECT_EQ(talk(port, get("/")), std::nullopt);  // the listener is closed

    const GoogleAdsSecret secret = stored(summary->id);
    EXPECT_EQ(secret.developer_token, test::kDeveloperToken);  // trimmed
    EXPECT_EQ(secret.token_uri, "https://oauth2.googleapis.com/token");
    EXPECT_TRUE(fake_.refresh_token_valid(secret.refresh_token));
    // The clock counts milliseconds and the secret seconds: at 1,000,000 ms the expected value is
    // 1000 + 3599 = 4599.
    EXPECT_EQ(secret.expires_at, clock_.now_ms() / 1000 + 3599);

    // The exchange carried the verifier of the challenge; the proof listed the customers.
    const auto log = fake_.server().requests();
    const auto token = std::find_if(log.begin(), log.end(), [](auto& r) { return r.path == "/token"; });
    ASSERT_NE(token, log.end());
    std::vector<std::string> fields;
    for (const auto& [name, value] : url::parse_form(token->body)) fields.push_back(name);
    EXPECT_EQ(fields, (std::vector<std::string>{"client_id", "client_secret", "code", "code_verifier", "redirect_uri",
                                                "grant_type"}));
    // The developer token belongs to the Google Ads calls and must not be sent to the token
    // endpoint.
    EXPECT_EQ(token->header("developer-token"), "");
    // The last request is a search on a customer, so the proof goes beyond the token exchange.
    EXPECT_EQ(log.back().path, "/v24/customers/1234567890/googleAds:search");
}

// connect runs on the test thread with the default limits, so an input that passed the checks by
// mistake would hold this test for the 300 s callback wait.
TEST_F(ConnectTest, InputChecksComeFirstAndOpenNothing) {
    const Json good = {{"client_id", test::kClientId}, {"client_secret", test::kClientSecret}};
    // Changes one key of a good client, so that such a row has a single reason to fail.
    const auto with = [&good](const char* key, Json value) {
        Json client = good;
        client[key] = std::move(value);
        return client_file(client);
    };
    const std::string token = test::kDeveloperToken;
    // The token rows have 21 characters, 23, and 22 with one that is neither letter nor number.
    // The "_" row also has an unreadable file and shows that the token is judged first. A repeated
    // key makes the file invalid instead of letting one value win, and a number as the secret is a
    // bad file while a blank ID is a missing value. The last row's host merely begins with
    // accounts.google.com, so the whole host has to be compared.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {token.substr(1), client_file(good), "Google Ads developer token must contain 22 letters and numbers"},
        {token + "A", client_file(good), "Google Ads developer token must contain 22 letters and numbers"},
        {token.substr(1) + "-", client_file(good), "Google Ads developer token must contain 22 letters and numbers"},
        {token.substr(1) + "_", "not json", "Google Ads developer token must contain 22 letters and numbers"},
        {token, json::compact(Json{{"web", good}}), "Choose a valid Google Desktop OAuth client JSON file"},
        {token, R"({"installed":{"client_id":"a","client_id":"b","client_secret":"s"}})",
         "Choose a valid Google Desktop OAuth client JSON file"},
        {token, with("client_secret", 7), "Choose a valid Google Desktop OAuth client JSON file"},
        {token, with("client_id", "   "), "Google OAuth client ID and secret are required"},
        {token, with("token_uri", "http://oauth2.googleapis.com/token"), "Google OAuth token URL is not allowed"},
        {token, with("token_uri", "https://evil.example/token"), "Google OAuth token URL is not allowed"},
        {token, with("token_uri", "::"), "Google OAuth token URL is invalid"},
        {token, with("auth_uri", "https://accounts.google.com.evil.example/auth"),
         "Google OAuth authorization URL is not allowed"},
    };
    for (const auto& [developer_token, file, message] : cases) {
        const auto result = connect(env(), opener_, {"Ads", developer_token, file});
        ASSERT_FALSE(result.ok()) << message;
        EXPECT_EQ(result.error(), message) << file;
    }
    // Checked once after all rows, since one opened page, request or stored secret from any of
    // them would show here.
    EXPECT_FALSE(fs::exists(opener_path()));
    EXPECT_EQ(fake_.server().request_count(), 0u);
    EXPECT_EQ(secrets_.size(), 0u);
}

TEST_F(ConnectTest, AnAuthorizationUrlKeepsItsQueryAndATokenUrlItsPort) {
    auto in = input();
    in.oauth_client_json = client_file({{"client_id", test::kClientId},
                                        {"client_secret", test::kClientSecret},
                                        {"auth_uri", "https://accounts.google.com/o/oauth2/v2/auth?hd=example.com"},
                                        {"token_uri", "https://oauth2.googleapis.com:443/token"}});
    // No browser is played, so the short limit ends the flow. The address can still be read
    // afterwards, because the file stays until the fixture is destroyed.
    auto running = start(in, {.callback = 50ms});
    EXPECT_TRUE(opened().starts_with("https://accounts.google.com/o/oauth2/v2/auth?hd=example.com&client_id="));
    EXPECT_EQ(running.get().error(), "Google authorization timed out");
    EXPECT_EQ(secrets_.size(), 0u);
}

TEST_F(ConnectTest, ExchangeFailuresLeaveNothing) {
    Answer silent = Answer::json(200, Json::object());
    // Never answers, so that the exchange limit has to end the request.
    silent.delay = Answer::never;
    struct Case {
        Answer answer;
        std::string message;
    };
    const std::vector<Case> cases = {
        {silent, "Could not exchange Google authorization"},
        {Answer::json(400, {{"error", "invalid_grant"}}), "Google rejected the OAuth authorization code"},
        {Answer::json(200, {{"access_token", "a"}}), "Google returned an invalid OAuth response"},
        {Answer::json(200, {{"access_token", "a"}, {"expires_in", 3599}}),
         "Google did not return an offline refresh token. Reconnect and grant access."},
    };
    for (const auto& c : cases) {
        // Removes the address of the previous round; otherwise opened() would return it at once,
        // with a port that is already closed. In the first round there is no file, which remove
        // accepts.
        fs::remove(opener_path());
        fake_.server().script("POST", "/token", c.answer);
        // Only the silent answer uses up the 500 ms; the other rows fail on what the answer says
        // or lacks.
        auto running = start(input(), {.exchange = 500ms});
        const std::string consent = opened();
        consent_and_redirect(consent);
        EXPECT_EQ(running.get().error(), c.message);
        EXPECT_EQ(talk(redirect_port(consent), get("/")), std::nullopt);  // closed on failure too
    }
    EXPECT_EQ(secrets_.size(), 0u);
}

TEST_F(ConnectTest, AFailedProofDeletesTheNewSecret) {
    // The fake now expects another developer token, so consent and exchange succeed and the flow
    // fails only at the proof.
    fake_.set_developer_token("ZZZZZZZZZZZZZZZZZZZZZZ");
    auto running = start(input());
    consent_and_redirect(opened());
    const auto result = running.get();
    ASSERT_FALSE(result.ok());
    // Compares the beginning only, leaving the rest of the request id open.
    EXPECT_TRUE(result.error().starts_with("The developer token is not valid. (401 Unauthorized, request fake-"))
        << result.error();
    EXPECT_EQ(secrets_.size(), 0u);
}

TEST_F(ConnectTest, DisconnectRevokesTheRefreshTokenAndDeletesTheSecretEvenWhenRevocationFails) {
    const std::string reference = store(secret());
    ASSERT_TRUE(disconnect(env(), reference).ok());
    EXPECT_EQ(fake_.revoked_tokens(), std::set<std::string>{test::kRefreshToken});
    const auto revoke = fake_.server().requests().back();
    EXPECT_EQ(revoke.path, "/revoke");
    // The body is form-encoded, so the two slashes of the token 1//stored-refresh-token appear as
    // %2F.
    EXPECT_EQ(revoke.body, "token=1%2F%2Fstored-refresh-token");
    EXPECT_EQ(secrets_.size(), 0u);

    const std::string second = store(secret());
    fake_.server().script("POST", "/revoke", Answer::json(503, Json::object()));
    EXPECT_TRUE(disconnect(env(), second).ok());
    EXPECT_EQ(secrets_.size(), 0u);

    // Disconnecting twice is an error, as the secret is already gone. A reference with another
    // provider's prefix gets a different message.
    EXPECT_EQ(disconnect(env(), second).error(), "Credential is unavailable");
    EXPECT_EQ(disconnect(env(), "apple_ads:" + base::uuid_v4()).error(), "Invalid Google Ads credential");
}

}  // namespace
}  // namespace talvoy::google_ads
