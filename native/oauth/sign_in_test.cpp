/*
 * Drives the sign-in commands from start to finish against a fake backend, an in-memory secret
 * store, a fake clock and a recording browser opener. The fixture wires them into one
 * SignInServices, whose with_client locks a mutex around the single AuthClient. Many tests begin
 * with sign_in(), then change the backend, the clock or the client's settings, and check the
 * answer, the stored items and the calls the backend recorded. Error texts are compared whole, so
 * they show which step refused.
 */
#include "oauth/sign_in.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fakes/convex_backend.h"
#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::oauth {
namespace {

using namespace std::chrono_literals;
using fakes::FakeConvexBackend;

const std::string kService(vault::kCredentialService);
// Unix seconds. The fake clock starts at the same moment in milliseconds, so kNow + 900 is 900
// seconds after that start.
constexpr std::uint64_t kNow = 1'700'000'000;
// Calls that must succeed run under the generous default limit; a short limit is set only for
// calls to a backend that never answers, so no outcome depends on how busy the machine is.
constexpr auto kShortLimit = 300ms;

// Remembers the addresses it was asked to open; can be told to fail.
class RecordingOpener final : public plugins::Opener {
public:
    // A failing opener returns before it records, so opened() lists only the addresses that were
    // accepted.
    Result<void> open(const std::string& url) override {
        std::lock_guard lock(mutex_);
        if (failing_) return fail("no browser");
        opened_.push_back(url);
        return {};
    }
    void set_failing(bool on) {
        std::lock_guard lock(mutex_);
        failing_ = on;
    }
    std::vector<std::string> opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

private:
    mutable std::mutex mutex_;
    bool failing_ = false;
    std::vector<std::string> opened_;
};

class SignInTest : public ::testing::Test {
protected:
    // The authority is made once and shared by the suite's tests, while each test builds its own
    // backend on it.
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    static void TearDownTestSuite() {
        delete authority_;
        authority_ = nullptr;
    }

    BackendSettings settings(std::chrono::milliseconds limit = 15s) {
        BackendSettings s{backend_.network(), limit};
        // A deployment where nothing listens.
        s.network.connect_to.push_back({"dead-end-789.convex.cloud", 443, "127.0.0.1", 1});
        return s;
    }

    // Runs a whole sign-in with a fresh code. Failures are reported with EXPECT and give an empty
    // user, because ASSERT can't be used in a function that returns a value.
    AuthUser sign_in() {
        EXPECT_TRUE(start_sign_in(services_, {"github", config_}).ok());
        auto user = handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_});
        EXPECT_TRUE(user.ok()) << (user ? "" : user.error());
        return user ? *user : AuthUser{};
    }
    std::optional<StoredSession> stored() {
        auto text = secrets_.peek(kService, "auth:session");
        if (!text) return std::nullopt;
        // Expects the item to hold a valid session; a test that plants a damaged one looks at it
        // through item instead.
        return *read_stored_session(json::Json::parse(*text));
    }
    std::optional<std::string> item(std::string_view reference) { return secrets_.peek(kService, reference); }
    std::size_t refreshes() {
        std::size_t n = 0;
        // Starting a sign-in calls auth:signIn too, so a refresh is told apart by its refreshToken
        // argument. contains gives a bool, which adds 0 or 1.
        for (const auto& call : backend_.calls_of("auth:signIn")) n += call.args.contains("refreshToken");
        return n;
    }

    static fakes::TestAuthority* authority_;
    // Members are built in the order written, and later ones need earlier ones: the client takes
    // its settings from backend_, sessions_ refers to secrets_ and clock_, and services_ refers to
    // sessions_ and opener_. Keep that order when adding or moving one.
    FakeConvexBackend backend_{*authority_};
    platform::MemorySecretStore secrets_;
    base::FakeClock clock_{static_cast<std::int64_t>(kNow) * 1000};
    SessionStore sessions_{secrets_, clock_};
    std::mutex client_mutex_;
    AuthClient client_{settings()};
    RecordingOpener opener_;
    // Plays the part of the process's client lock, so commands from two threads take turns. The
    // mutex isn't recursive: work running inside must not call with_client again.
    SignInServices services_{[this](const std::function<void(AuthClient&)>& use) {
                                 std::lock_guard lock(client_mutex_);
                                 use(client_);
                             },
                             sessions_, &opener_};
    AuthConfig config_{fakes::kConvexUrl};
};

fakes::TestAuthority* SignInTest::authority_ = nullptr;

TEST_F(SignInTest, StartOpensTheProvidersPageAndKeepsThePendingSignIn) {
    ASSERT_TRUE(start_sign_in(services_, {"google", config_}).ok());
    const auto opened = opener_.opened();
    ASSERT_EQ(opened.size(), 1u);
    // rfind from position 0 can match only at the start, so a result of 0 means the address begins
    // with this prefix.
    EXPECT_EQ(opened[0].rfind("https://accounts.example.com/", 0), 0u);
    const auto calls = backend_.calls_of("auth:signIn");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "action");
    EXPECT_EQ(json::compact(calls[0].args), R"({"provider":"google","params":{"redirectTo":"talvoy://auth/callback"}})");
    EXPECT_EQ(calls[0].bearer, "");
    const auto pending = item("auth:pending");
    ASSERT_TRUE(pending);
    // The verifier comes from the backend's answer, the time from the fake clock in whole seconds.
    EXPECT_EQ(*pending, R"({"verifier":"verifier-1","createdAt":1700000000})");
}

TEST_F(SignInTest, CallbackAnswersTheUserAndStoresTheSessionOnce) {
    ASSERT_TRUE(start_sign_in(services_, {"apple", config_}).ok());
    const std::string url = "talvoy://auth/callback?code=" + backend_.issue_code() + "&state=s";
    auto user = handle_callback(services_, {url, config_});
    ASSERT_TRUE(user.ok()) << user.error();
    EXPECT_EQ(*user, (AuthUser{"user_1", "ada@example.com", "Ada", std::string("https://img.example/ada.png")}));
    const auto session = stored();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->expires_at, 4'000'000'000u);  // the token's exp
    EXPECT_EQ(session->user, *user);
    EXPECT_FALSE(item("auth:pending"));
    ASSERT_EQ(backend_.calls_of("users:me").size(), 1u);
    // The profile is asked for with the new token, the same one that ends up stored.
    EXPECT_EQ(backend_.calls_of("users:me")[0].bearer, session->access_token);
    EXPECT_EQ(backend_.calls_of("users:ensurePersonalWorkspace").size(), 1u);

    // The same URL fails the second time without reaching the client, because the first callback
    // took the pending item.
    EXPECT_EQ(handle_callback(services_, {url, config_}).error(), "No authentication attempt is in progress");
    EXPECT_EQ(current_user(services_, config_)->value(), *user);
}

TEST_F(SignInTest, TokenWithoutExpiryLastsNineHundredSeconds) {
    backend_.set_token_expiry(std::nullopt);
    sign_in();
    // With no expiry in the token, the lifetime counts from the clock: 1700000000 + 900 =
    // 1700000900.
    EXPECT_EQ(stored()->expires_at, kNow + 900);
}

TEST_F(SignInTest, StartFailuresSaveNothingOrKeepThePendingSignIn) {
    // Provider names are matched exactly: "Google" is refused though "google" works. The empty
    // call list shows that this happens before any request.
    EXPECT_EQ(start_sign_in(services_, {"Google", config_}).error(), "Unsupported authentication provider");
    EXPECT_TRUE(backend_.calls().empty());
    EXPECT_EQ(start_sign_in(services_, {"github", {"http://happy-otter-123.convex.cloud"}}).error(),
              "Convex deployment URL is not allowed");
    // A scripted answer serves one request, after which the backend answers normally again, so
    // each failure below plants its own.
    backend_.server().script("POST", "api/action",
                             fakes::Answer::json(200, {{"status", "success"}, {"value", {{"redirect", "http://x"}, {"verifier", "v"}}}}));
    EXPECT_EQ(start_sign_in(services_, {"github", config_}).error(), "Authorization URL must use HTTPS");
    backend_.server().script("POST", "api/action", fakes::Answer::json(200, {{"status", "success"}, {"value", "nope"}}));
    EXPECT_EQ(start_sign_in(services_, {"github", config_}).error(), "Convex returned an invalid authorization response");
    EXPECT_FALSE(item("auth:pending"));

    opener_.set_failing(true);
    EXPECT_EQ(start_sign_in(services_, {"github", config_}).error(), "Could not open the system browser");
    // The item is saved before the browser is asked to open, so it outlives this failure.
    EXPECT_TRUE(item("auth:pending"));
    // The browser was opened by other means: the callback still completes.
    EXPECT_TRUE(handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_}).ok());
}

TEST_F(SignInTest, CallbackFailuresKeepOrConsumeThePendingSignIn) {
    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    // This URL and the next are refused by validate_callback, before the pending item is taken, so
    // the attempt survives both.
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/callback?error=access_denied", config_}).error(),
              "Sign-in was not completed. Try again.");
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/elsewhere?code=x", config_}).error(),
              "Unexpected OAuth callback origin");
    EXPECT_TRUE(item("auth:pending"));
    // A code the backend refuses consumes the pending sign-in.
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/callback?code=bogus", config_}).error(),
              "Convex rejected the authentication request");
    // Even a good code is refused now, since the bogus one spent the pending item.
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_}).error(),
              "No authentication attempt is in progress");
    EXPECT_FALSE(stored());

    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    // An age of exactly 600 seconds is already too old, and the item is removed although it wasn't
    // used.
    clock_.advance(600s);
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_}).error(),
              "No authentication attempt is in progress");
    EXPECT_FALSE(item("auth:pending"));
}

TEST_F(SignInTest, UserLoadingFailuresStoreNoSession) {
    // Each try needs its own start, because a callback uses up the pending item even when it fails
    // later on.
    const auto attempt = [&] {
        EXPECT_TRUE(start_sign_in(services_, {"github", config_}).ok());
        auto r = handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_});
        return r ? std::string("ok") : r.error();
    };
    // This profile lacks _id, the one field that read_convex_user requires.
    backend_.set_profile({{"email", "a@b.c"}});
    EXPECT_EQ(attempt(), "Convex returned an invalid user profile");
    backend_.set_profile({{"_id", "u"}});
    // The profile is valid by now, so it is the workspace step that fails, and it too leaves no
    // session behind.
    backend_.set_workspace_fails(true);
    EXPECT_EQ(attempt(), "Convex rejected the authentication request");
    EXPECT_FALSE(stored());
    backend_.set_workspace_fails(false);
    // The exchange's own answer is checked before the user is loaded.
    EXPECT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    // Planted only after the start, which posts to the same path and would otherwise take this
    // answer itself.
    backend_.server().script("POST", "api/action", fakes::Answer::json(200, {{"status", "success"}, {"value", {{"tokens", nullptr}}}}));
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_}).error(),
              "Convex returned an invalid token response");
}

TEST_F(SignInTest, SlowUserLoadingTimesOutAndResetsTheClient) {
    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    fakes::Answer silent = fakes::Answer::json(200, {{"status", "success"}, {"value", {{"_id", "u"}}}});
    silent.delay = fakes::Answer::never;
    // Only the query path goes silent, so the code exchange still succeeds and the wait falls on
    // loading the user.
    backend_.server().script("POST", "api/query", silent);
    // The one limit covers the code exchange too, which the backend answers at once on the open
    // connection: a few seconds leave it ample room however busy the machine is.
    client_.set_settings(settings(3s));
    EXPECT_EQ(handle_callback(services_, {"talvoy://auth/callback?code=" + backend_.issue_code(), config_}).error(),
              "Convex sign-in request timed out");
    EXPECT_FALSE(client_.connected());
    EXPECT_FALSE(stored());
}

TEST_F(SignInTest, ForcedRefreshAnswersANewTokenForTheSameUser) {
    const AuthUser user = sign_in();
    const std::string first = stored()->access_token;
    // The token's expiry is far ahead of the clock, so the stored token is answered without a
    // refresh.
    EXPECT_EQ(access_token(services_, config_, false)->value(), first);
    EXPECT_EQ(refreshes(), 0u);
    auto renewed = access_token(services_, config_, true);
    ASSERT_TRUE(renewed.ok()) << renewed.error();
    ASSERT_TRUE(renewed->has_value());
    // The answer is a Result around an optional: the first star opens one, the second the other,
    // after both were checked.
    EXPECT_NE(**renewed, first);
    EXPECT_EQ(stored()->access_token, **renewed);
    EXPECT_EQ(refreshes(), 1u);
    EXPECT_EQ(current_user(services_, config_)->value(), user);
}

TEST_F(SignInTest, RefreshesWithinSixtySecondsOfExpiry) {
    // A token is due with 60 seconds or less to run: 61 left is not refreshed, 60 and 0 are. The
    // count is taken anew in each round because the backend's call list keeps growing.
    for (const auto& [left, refreshed] : std::vector<std::pair<std::uint64_t, bool>>{{61, false}, {60, true}, {0, true}}) {
        backend_.set_token_expiry(kNow + left);
        sign_in();
        const std::size_t before = refreshes();
        ASSERT_TRUE(access_token(services_, config_, false).ok());
        EXPECT_EQ(refreshes() - before, refreshed ? 1u : 0u) << "seconds left: " << left;
    }
}

TEST_F(SignInTest, TwoDueTokenRequestsRefreshOnce) {
    // With 30 seconds left the first token is due. The next setting gives the renewed token an
    // hour, so whichever thread gets the client second finds a fresh session and doesn't refresh
    // again.
    backend_.set_token_expiry(kNow + 30);
    sign_in();
    backend_.set_token_expiry(kNow + 3600);
    std::thread other([&] { EXPECT_TRUE(access_token(services_, config_, false).ok()); });
    EXPECT_TRUE(access_token(services_, config_, false).ok());
    other.join();
    EXPECT_EQ(refreshes(), 1u);
}

TEST_F(SignInTest, RejectedRefreshSignsOut) {
    // Under both modes a refused refresh removes the stored session and answers an empty value,
    // not an error.
    for (auto mode : {FakeConvexBackend::RefreshMode::reject, FakeConvexBackend::RefreshMode::null_tokens}) {
        sign_in();
        backend_.set_refresh_mode(mode);
        auto token = access_token(services_, config_, true);
        ASSERT_TRUE(token.ok()) << token.error();
        EXPECT_EQ(*token, std::nullopt);
        EXPECT_FALSE(item("auth:session"));
        EXPECT_EQ(current_user(services_, config_)->has_value(), false);
        backend_.set_refresh_mode(FakeConvexBackend::RefreshMode::accept);
    }
}

TEST_F(SignInTest, RefreshFailuresOtherThanRejectionKeepTheSession) {
    backend_.set_issuer("https://auth.example.com");  // names no deployment: valid for any
    sign_in();
    const auto before = stored();
    // An empty object, a 502 and an unreachable host are errors, not rejections, so the stored
    // session stays unchanged through all three.
    backend_.server().script("POST", "api/action", fakes::Answer::json(200, {{"status", "success"}, {"value", json::Json::object()}}));
    EXPECT_EQ(access_token(services_, config_, true).error(), "Convex returned an invalid refresh response");
    backend_.server().script("POST", "api/action", fakes::Answer::empty(502));
    EXPECT_EQ(access_token(services_, config_, true).error(), "Convex authentication request failed");
    EXPECT_EQ(access_token(services_, {"https://dead-end-789.convex.cloud"}, true).error(), "Could not connect to Convex");
    EXPECT_EQ(stored(), before);
}

TEST_F(SignInTest, TokenOfAnotherDeploymentGivesNoSessionAndKeepsTheItem) {
    // The token's issuer names a deployment other than the one in config_. Such a session counts
    // as none for this deployment, even when a refresh is forced, but no refresh is sent and the
    // item is kept.
    backend_.set_issuer("https://quiet-lynx-456.convex.site");
    sign_in();
    EXPECT_EQ(*access_token(services_, config_, true), std::nullopt);
    EXPECT_EQ(*current_user(services_, config_), std::nullopt);
    EXPECT_TRUE(item("auth:session"));
    EXPECT_EQ(refreshes(), 0u);
}

TEST_F(SignInTest, NoStoredSessionAnswersNullWithoutTheNetwork) {
    EXPECT_EQ(*current_user(services_, config_), std::nullopt);
    EXPECT_EQ(*access_token(services_, config_, true), std::nullopt);
    EXPECT_TRUE(backend_.calls().empty());
    // Connecting makes a version probe, so a count of 0 shows that the client didn't even connect,
    // though a refresh was forced.
    EXPECT_EQ(backend_.version_probes(), 0u);
}

TEST_F(SignInTest, SignOutSuspendsMcpFirstEndsTheBackendSessionAndForgets) {
    sign_in();
    const std::string token = stored()->access_token;
    // A second start while signed in leaves a pending item beside the session, so the sign-out has
    // both to remove.
    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    std::size_t calls_at_suspend = 0;
    bool suspended = false;
    ASSERT_TRUE(sign_out(services_, config_, [&] {
                    suspended = true;
                    // Counts the backend sign-outs at the moment of suspension; the 0 checked
                    // below proves that suspending came first.
                    calls_at_suspend = backend_.calls_of("auth:signOut").size();
                }).ok());
    EXPECT_TRUE(suspended);
    EXPECT_EQ(calls_at_suspend, 0u);
    const auto calls = backend_.calls_of("auth:signOut");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].kind, "action");
    EXPECT_EQ(calls[0].bearer, token);
    EXPECT_EQ(backend_.signed_out(), std::vector<std::string>{token});
    EXPECT_FALSE(item("auth:session"));
    EXPECT_FALSE(item("auth:pending"));
    EXPECT_EQ(*current_user(services_, config_), std::nullopt);
}

TEST_F(SignInTest, SignOutWithoutSessionOrWithABadAddressStillSucceeds) {
    ASSERT_TRUE(sign_out(services_, config_, {}).ok());
    EXPECT_TRUE(backend_.calls().empty());
    sign_in();
    // No usable deployment is named here, yet the stored session is still removed and the sign-out
    // succeeds.
    ASSERT_TRUE(sign_out(services_, {"http://nowhere"}, {}).ok());
    EXPECT_FALSE(item("auth:session"));
}

TEST_F(SignInTest, SignOutWithADamagedSessionFailsAfterSuspending) {
    // Planted before anything is loaded, so the preload inside sign_out is the first read and
    // caches the damaged text.
    ASSERT_EQ(secrets_.set(kService, "auth:session", "{}"), platform::SecretStatus::ok);
    ASSERT_EQ(secrets_.set(kService, "auth:pending", R"({"verifier":"v","createdAt":1})"), platform::SecretStatus::ok);
    bool suspended = false;
    // Suspending and deleting the pending item come before the session is looked at, so both have
    // taken effect despite the error. The damaged session item stays.
    EXPECT_EQ(sign_out(services_, config_, [&] { suspended = true; }).error(), "Stored authentication session is invalid");
    EXPECT_TRUE(suspended);
    EXPECT_FALSE(item("auth:pending"));
    EXPECT_TRUE(item("auth:session"));
}

TEST_F(SignInTest, SignOutAgainstASilentBackendEndsWithinTheLimitAndReconnectsAfter) {
    sign_in();
    // The short limit and the silence are set only after sign_in, which needs a backend that
    // answers.
    client_.set_settings(settings(kShortLimit));
    backend_.set_delay(fakes::Answer::never);
    // The backend never answers: returning at all shows the limit ended the backend sign-out.
    ASSERT_TRUE(sign_out(services_, config_, {}).ok());
    EXPECT_FALSE(client_.connected());
    EXPECT_FALSE(item("auth:session"));

    backend_.set_delay(0ms);
    client_.set_settings(settings());
    // A new connection makes one version probe, so exactly one more shows that the next start
    // connected afresh.
    const std::size_t probes = backend_.version_probes();
    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    EXPECT_EQ(backend_.version_probes(), probes + 1);
}

TEST_F(SignInTest, SlowActionTimesOutAndTheNextCallConnectsAfresh) {
    // Opens the connection first, so the short limit covers only the silent action and there is a
    // connection to lose.
    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    client_.set_settings(settings(kShortLimit));
    fakes::Answer silent = fakes::Answer::json(200, {{"status", "success"}, {"value", nullptr}});
    silent.delay = fakes::Answer::never;
    backend_.server().script("POST", "api/action", silent);
    EXPECT_EQ(start_sign_in(services_, {"github", config_}).error(), "Convex authentication request timed out");
    EXPECT_FALSE(client_.connected());
    // The normal limit is back for a call that must succeed; the silent answer was used up by the
    // one before.
    client_.set_settings(settings());
    const std::size_t probes = backend_.version_probes();
    ASSERT_TRUE(start_sign_in(services_, {"github", config_}).ok());
    EXPECT_EQ(backend_.version_probes(), probes + 1);
}

TEST_F(SignInTest, OneConnectionPerDeployment) {
    const Deadline later = std::chrono::steady_clock::now() + 10s;
    ASSERT_TRUE(client_.connect(config_, later).ok());
    // A trailing slash still names the same deployment, so the open connection is kept and the
    // probe count stays at 1.
    ASSERT_TRUE(client_.connect({std::string(fakes::kConvexUrl) + "/"}, later).ok());
    EXPECT_EQ(backend_.version_probes(), 1u);
    EXPECT_EQ(client_.connect({"https://dead-end-789.convex.cloud"}, later).error(), "Could not connect to Convex");
    // A failed connect leaves the client on the deployment it had before.
    EXPECT_EQ(client_.deployment_url(), fakes::kConvexUrl);
    ASSERT_TRUE(client_.connect({"https://quiet-lynx-456.convex.cloud"}, later).ok());
    EXPECT_EQ(client_.deployment_url(), "https://quiet-lynx-456.convex.cloud");
    EXPECT_EQ(backend_.version_probes(), 2u);
}

TEST(SignInInputs, ReadersNameTheirRecords) {
    // Arrays on both levels, by position: the provider, then the config, whose first value is the
    // deployment URL.
    EXPECT_EQ(read_start_auth_input(json::Json::parse(R"(["github",["u"]])"))->config.deployment_url, "u");
    EXPECT_EQ(read_auth_callback_input(json::Json::parse(R"({"url":"x","config":{"deploymentUrl":"u"}})"))->url, "x");
    const auto bad = read_start_auth_input(json::Json::parse("7"));
    ASSERT_FALSE(bad.ok());
    // The message carries the record name given to the RecordReader, including the word struct;
    // the rest of its wording is left open here.
    EXPECT_NE(bad.error().find("struct StartAuthInput"), std::string::npos) << bad.error();
}

}  // namespace
}  // namespace talvoy::oauth
