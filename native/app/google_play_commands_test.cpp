// The Google Play commands through the bridge of a running application, against the loopback
// Google Play fake: a key saved by the credential command, the connection test, a publish
// carried out by the process's own "play_publish" executor, a release, and the page's argument
// failures.
#include <thread>

#include "app/native_state.h"
#include "app/test_support.h"
#include "google_play/test_support.h"
#include "jobs/native_jobs.h"
#include "jobs/schema.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using json::Json;

// Tests call start() first and then save_key() when they need a credential. The fake holds one app
// whose only bundle, version 3, is fully released to production.
class GooglePlayCommandsTest : public AppTest {
protected:
    void start() {
        // The jobs store keeps the system clock; plans expire by it.
        clock_.set_now_ms(base::SystemClock::instance().now_ms());
        clock_.set_auto_advance(true);
        fake_.trust_key(google_play::test::rsa_pem());
        fakes::FakeGooglePlay::App app;
        app.details = {{"defaultLanguage", "en-US"}};
        app.listings["en-US"] = {{"language", "en-US"}, {"title", "Example"}, {"shortDescription", "Short"},
                                 {"fullDescription", "A long description."}, {"video", ""}};
        // A completed release is not a staged one, which is what the refused "halt" at the end of
        // the publishing test relies on.
        app.tracks = {Json{{"track", "production"}, {"releases", {{{"versionCodes", {"3"}}, {"status", "completed"}}}}}};
        app.bundles = {Json{{"versionCode", 3}}};
        fake_.set_app(google_play::test::kPackage, app);
        StartupOptions o = options();
        // Keeps the saved key in memory, so the test neither reads nor changes the secret store of
        // the machine it runs on.
        o.secret_store = std::make_shared<platform::MemorySecretStore>();
        o.network = [network = fake_.network()] { return network; };
        o.job_executors.play_publish = nullptr;  // the application's own executor
        ASSERT_EQ(run(*shell_, o), 0);
    }
    // A good answer is a JSON object and a failure is text starting with "failure:", so the first
    // character tells them apart. It returns an empty id on failure, because the ASSERT macros
    // cannot be used in a function that returns a value.
    std::string save_key() {
        const Json input = {{"label", "Play"}, {"serviceAccountJson", google_play::test::key_file()}};
        const std::string saved = call("save_google_play_credential", {{"input", input}});
        EXPECT_EQ(saved.front(), '{') << saved;
        return saved.front() == '{' ? Json::parse(saved)["id"].get<std::string>() : "";
    }
    Json app_input(const std::string& credential) {
        return {{"credentialId", credential}, {"packageName", google_play::test::kPackage}};
    }

    fakes::FakeGooglePlay fake_{google_play::test::authority()};
};

// Each step feeds the next: the pull gives the listing and fingerprint for the plan, the plan
// gives the id to execute, and the executed plan gives the job to wait for.
TEST_F(GooglePlayCommandsTest, ConnectionPublishAndRelease) {
    start();
    const std::string id = save_key();
    EXPECT_EQ(call("test_play_connection", {{"input", app_input(id)}}),
              R"({"packageName":"com.example.app","name":"Example","defaultLanguage":"en-US"})");
    ASSERT_EQ(call("bind_play_project", {{"input", {{"projectId", "p1"}, {"credentialId", id}}}}), "null");

    const std::string pulled = call("pull_play_project", {{"input", app_input(id)}});
    ASSERT_EQ(pulled.front(), '{') << pulled;
    const Json pull = Json::parse(pulled);
    // Starts from the pulled listing and changes only the title, so the other texts stay as the
    // fake has them.
    Json listing = pull["localizations"][0]["listing"];
    listing["title"] = "Example 2";
    // The fingerprint ties the plan to the remote state that was just pulled.
    const Json plan_input = {{"projectId", "p1"}, {"credentialId", id}, {"packageName", google_play::test::kPackage},
                             {"expectedRemoteFingerprint", pull["fingerprint"]}, {"locales", {listing}},
                             {"artifacts", Json::array()}};
    const std::string planned = call("plan_play_publish", {{"input", plan_input}});
    ASSERT_EQ(planned.front(), '{') << planned;
    const std::string executed = call("execute_play_publish", {{"input", {{"planId", Json::parse(planned)["id"]}}}});
    ASSERT_EQ(executed.front(), '{') << executed;
    const Json job = Json::parse(executed);
    // The command answers while the job is still queued; the publishing itself happens later on
    // the executor.
    ASSERT_EQ(job["status"], "queued") << job;

    // The executor runs the job on its own; wait for its end with a generous deadline.
    const auto db = data_dir_ / std::string(jobs::kDatabaseFileName);
    // Measured with the real steady clock, because the fixture's clock_ advances by itself and
    // would not bound the actual waiting time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string status;
    while (std::chrono::steady_clock::now() < deadline) {
        status = jobs::get(db, job["id"].get<std::string>())->status;
        // Any status other than these two ends the wait, so a failed job is reported at once by
        // the check below instead of after 60 seconds.
        if (status != "queued" && status != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // a poll, not a spinning core
    }
    EXPECT_EQ(status, "completed");
    // The job's status alone would not prove the change arrived, so the title is also read from
    // the fake.
    EXPECT_EQ(fake_.app(google_play::test::kPackage).listings.at("en-US").at("title"), "Example 2");

    const Json release = {{"credentialId", id}, {"packageName", google_play::test::kPackage}, {"track", "beta"},
                          {"versionCode", 3}, {"asDraft", false}, {"saveWithoutReview", false},
                          {"releaseNotes", Json::array()}};
    const std::string released = call("release_play_bundle", {{"input", release}});
    ASSERT_EQ(released.front(), '{') << released;
    const Json outcome = Json::parse(released);
    EXPECT_EQ(outcome["released"], true) << outcome;
    // Releasing version 3 to beta adds a track and leaves production in place, so the bundle is
    // now on both.
    EXPECT_EQ(outcome["status"]["bundles"][0]["tracks"], Json({"production", "beta"})) << outcome;
    // Production was seeded as completed and beta was released without any staged share, so there
    // is nothing to halt.
    const Json rollout = {{"credentialId", id}, {"packageName", google_play::test::kPackage}, {"action", "halt"},
                          {"saveWithoutReview", false}};
    EXPECT_EQ(call("update_play_rollout", {{"input", rollout}}), "failure: There is no staged rollout to change");
}

TEST_F(GooglePlayCommandsTest, ArgumentFailuresNameTheirRecords) {
    start();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"test_play_connection", "struct TestPlayConnectionInput"},
        {"pull_play_project", "struct PullPlayProjectInput"},
        {"download_play_image", "struct DownloadPlayImageInput"},
        {"plan_play_publish", "struct PlanPlayPublishInput"},
        {"get_play_release_status", "struct PlayReleaseStatusInput"},
        {"release_play_bundle", "struct ReleasePlayBundleInput"},
        {"update_play_rollout", "struct UpdatePlayRolloutInput"},
    };
    // The number 7 fits none of these records. The command's name is checked as a prefix, and the
    // record's name is searched for separately because it stands later in the message.
    for (const auto& [command, record] : cases) {
        const std::string answer = call(command, {{"input", 7}});
        EXPECT_TRUE(answer.starts_with("failure: invalid args `input` for command `" + command + "`")) << answer;
        EXPECT_NE(answer.find(record), std::string::npos) << answer;
    }
    // A plan id that never existed gets the same message as an expired one, so the page has one
    // case to handle: refresh and plan again.
    EXPECT_EQ(call("execute_play_publish", {{"input", {{"planId", "missing"}}}}),
              "failure: Publish plan expired; refresh the remote diff");
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::app
