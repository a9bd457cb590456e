// The sign-in commands through the bridge of a running application, against the fake hosted
// backend: the process's one session store, the browser opener and the MCP suspension.
#include <cstdlib>
#include <thread>

#include "app/native_state.h"
#include "app/test_support.h"
#include "fakes/convex_backend.h"
#include "mcp/mcp_state.h"
#include "vault/vault.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using namespace std::chrono_literals;
using json::Json;

// SetUp() makes a new backend for each test, and start() then runs the application and connects it
// to that backend, so start() must come before any call(). The authority is shared by the suite,
// while sessions and pending sign-ins live in each test's own secret store.
class AuthCommandsTest : public AppTest {
protected:
    static void SetUpTestSuite() { authority_ = new fakes::TestAuthority(); }
    // This runs after the last test, when the fixtures and the backends built on the authority are
    // already gone.
    static void TearDownTestSuite() {
        delete authority_;
        authority_ = nullptr;
    }

    // Runs the application with `secrets` (none: a process without a secret store) and points
    // its sign-in client at the fake backend.
    void start(std::shared_ptr<platform::MemorySecretStore> secrets) {
        // The variable is set just for the length of run() and removed afterwards, so the
        // application has to pick up the opener's file during startup. Later calls write to the
        // file it found then.
        opened_file_ = root_ / "opened.txt";
        ::setenv("TALVOY_TEST_OPENER", opened_file_.c_str(), 1);
        StartupOptions o = options();
        // Copied here and moved on the next line, so the application and item() share one store.
        // Moving first would hand the application a null store.
        o.secret_store = secrets;
        secrets_ = std::move(secrets);
        ASSERT_EQ(run(*shell_, o), 0);
        ::unsetenv("TALVOY_TEST_OPENER");
        // The managed state exists once run() has set the application up, so the client is
        // redirected here, before the first command can send a request.
        shell_->states().get<NativeState>()->auth.with(
            [&](oauth::AuthClient& client) { client.set_settings({backend_->network(), 15s}); });
    }
    void SetUp() override {
        AppTest::SetUp();
        backend_ = std::make_unique<fakes::FakeConvexBackend>(*authority_);
    }

    Json config() const { return {{"deploymentUrl", fakes::kConvexUrl}}; }
    // Reads the store directly, past the commands, and gives nullopt for a missing entry. It needs
    // a start() with a real store, because secrets_ is null otherwise.
    std::optional<std::string> item(std::string_view reference) {
        return secrets_->peek(vault::kCredentialService, reference);
    }
    // A registration as the page makes it, so that sign-out has something to suspend.
    void register_mcp_user() {
        shell_->states().get<mcp::McpState>()->with([](mcp::Inner& inner) { inner.registered_user = "user_1"; });
    }
    // Suspended means that no user is registered, which is also true before register_mcp_user(). A
    // test must register first for this to say anything about sign-out.
    bool mcp_suspended() {
        return !shell_->states().get<mcp::McpState>()->with(
            [](const mcp::Inner& inner) { return inner.registered_user.has_value(); });
    }

    static fakes::TestAuthority* authority_;
    std::unique_ptr<fakes::FakeConvexBackend> backend_;
    std::shared_ptr<platform::MemorySecretStore> secrets_;
    fs::path opened_file_;
};

fakes::TestAuthority* AuthCommandsTest::authority_ = nullptr;

// Follows one session from start to end. Each step uses what the one before left in the store,
// first the pending attempt and then the session, so the calls cannot be reordered.
TEST_F(AuthCommandsTest, SignInThroughTheBrowserAnswersTheUserAndTokensUntilSignOut) {
    start(std::make_shared<platform::MemorySecretStore>());
    register_mcp_user();
    EXPECT_EQ(call("auth_get_current_user", {{"config", config()}}), "null");
    EXPECT_EQ(call("auth_get_access_token", {{"config", config()}}), "null");

    EXPECT_EQ(call("auth_start", {{"input", {{"provider", "github"}, {"config", config()}}}}), "null");
    // rfind with position 0 can match at the start only, so this is a prefix test; the rest of the
    // address is left open.
    EXPECT_EQ(read(opened_file_).rfind("https://accounts.example.com/", 0), 0u) << read(opened_file_);
    EXPECT_TRUE(item("auth:pending"));

    // The backend issues the code and the test builds the callback address itself, standing in for
    // the browser's return to the application.
    const std::string url = "talvoy://auth/callback?code=" + backend_->issue_code();
    const std::string user =
        R"({"id":"user_1","email":"ada@example.com","displayName":"Ada","avatarUrl":"https://img.example/ada.png"})";
    EXPECT_EQ(call("auth_handle_callback", {{"input", {{"url", url}, {"config", config()}}}}), user);
    // The first callback used up the pending attempt, so the same address fails the second time
    // and cannot sign in twice.
    EXPECT_EQ(call("auth_handle_callback", {{"input", {{"url", url}, {"config", config()}}}}),
              "failure: No authentication attempt is in progress");
    EXPECT_EQ(call("auth_get_current_user", {{"config", config()}}), user);

    // A null forceRefreshToken counts as not given, so the stored token is answered without a
    // renewal.
    const std::string token = call("auth_get_access_token", {{"config", config()}, {"forceRefreshToken", nullptr}});
    ASSERT_EQ(token.front(), '"') << token;
    // compact() puts the stored token back into JSON quotes, the form in which the raw answer
    // carries it.
    EXPECT_EQ(token, json::compact(Json::parse(*item("auth:session"))["access_token"]));
    const std::string renewed = call("auth_get_access_token", {{"config", config()}, {"forceRefreshToken", true}});
    ASSERT_EQ(renewed.front(), '"') << renewed;
    // Forcing a refresh must give a different token, and the user read afterwards must be
    // unchanged.
    EXPECT_NE(renewed, token);
    EXPECT_EQ(call("auth_get_current_user", {{"config", config()}}), user);

    // Checked just before signing out, so that the change seen after it can be put down to the
    // sign-out and not to an earlier step.
    EXPECT_FALSE(mcp_suspended());
    EXPECT_EQ(call("auth_sign_out", {{"config", config()}}), "null");
    EXPECT_TRUE(mcp_suspended());
    EXPECT_EQ(backend_->calls_of("auth:signOut").size(), 1u);
    EXPECT_FALSE(item("auth:session"));
    EXPECT_EQ(call("auth_get_current_user", {{"config", config()}}), "null");
}

TEST_F(AuthCommandsTest, ArgumentsAndFailuresAnswerTheirMessages) {
    start(std::make_shared<platform::MemorySecretStore>());
    register_mcp_user();
    struct Case {
        std::string command;
        Json payload;
        std::string starts;  // the answer's beginning
        // An empty string is found at position 0 of any text, so rows that leave this empty are
        // checked by their beginning alone.
        std::string holds;   // a part of the answer
    };
    const std::vector<Case> cases = {
        {"auth_start", {{"input", 7}}, "failure: invalid args `input` for command `auth_start`: ",
         "struct StartAuthInput"},
        {"auth_handle_callback", {{"input", "x"}}, "failure: invalid args `input` for command `auth_handle_callback`: ",
         "struct AuthCallbackInput"},
        {"auth_get_current_user", {{"config", 1}}, "failure: invalid args `config` for command `auth_get_current_user`: ",
         "struct AuthConfig"},
        {"auth_sign_out", Json::object(), "failure: invalid args `config` for command `auth_sign_out`: ", "config"},
        {"auth_get_access_token", {{"config", config()}, {"forceRefreshToken", "yes"}},
         "failure: invalid args `forceRefreshToken` for command `auth_get_access_token`: ", ""},
        {"auth_start", {{"input", {{"provider", "Google"}, {"config", config()}}}},
         "failure: Unsupported authentication provider", ""},
        {"auth_handle_callback",
         {{"input", {{"url", "talvoy://auth/callback?code=c"}, {"config", config()}}}},
         "failure: No authentication attempt is in progress", ""},
        {"auth_get_current_user", {{"config", {{"deploymentUrl", "http://happy-otter-123.convex.cloud"}}}},
         "null", ""},  // nobody is signed in: the address is not even looked at
    };
    for (const auto& c : cases) {
        const std::string answer = call(c.command, c.payload);
        EXPECT_EQ(answer.rfind(c.starts, 0), 0u) << c.command << ": " << answer;
        EXPECT_NE(answer.find(c.holds), std::string::npos) << c.command << ": " << answer;
    }
    // Neither the argument failures nor the refused sign-ins may reach the backend.
    EXPECT_TRUE(backend_->calls().empty());
    // One row is a sign-out without its config. It fails while the arguments are read, so the
    // registration must survive it.
    EXPECT_FALSE(mcp_suspended());
}

TEST_F(AuthCommandsTest, WithoutASecretStoreSignOutStillSuspendsTheMcpServer) {
    start(nullptr);
    register_mcp_user();
    EXPECT_EQ(call("auth_get_current_user", {{"config", config()}}), "failure: Credential vault is unavailable");
    // Here the arguments are good and the failure comes from the missing store. The call reports
    // it and still suspends the server, unlike a sign-out that fails on its arguments.
    EXPECT_EQ(call("auth_sign_out", {{"config", config()}}), "failure: Credential vault is unavailable");
    EXPECT_TRUE(mcp_suspended());
}

}  // namespace
}  // namespace talvoy::app
