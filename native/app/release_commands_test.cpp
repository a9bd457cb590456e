/*
 * Runs the App Store release commands of a started application against a fake App Store Connect
 * server. SetUp() saves a credential through the real command, and its id goes into the inputs of
 * the tests. Server answers are scripted by method and path before a command is called, and the
 * request count shows whether bad input was stopped before the network.
 */
#include <gmock/gmock.h>

#include "app/test_support.h"
#include "asc/test_support.h"
#include "fakes/fake_app_store_connect.h"

namespace talvoy::app::testing {
namespace {

using json::Json;

class ReleaseCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        clock_.set_auto_advance(true);
        fake_.trust_key(asc::test::kKeyId, pem_);
        // The secret store and the network are replaced before run(), so the credential stays in
        // memory and requests go to fake_.
        StartupOptions o = options();
        o.secret_store = std::make_shared<platform::MemorySecretStore>();
        o.network = [network = fake_.network()] { return network; };
        ASSERT_EQ(run(*shell_, o), 0);
        const Json key = {{"label", "Team"}, {"keyType", "team"}, {"keyId", asc::test::kKeyId},
                          {"issuerId", asc::test::kIssuer}, {"privateKeyPem", pem_}};
        // Saving needs the running application, so this comes after run().
        credential_ = Json::parse(call("save_asc_credential", {{"input", key}}))["id"];
    }
    std::string status(const Json& input) { return call("get_apple_release_status", {{"input", input}}); }

    std::string pem_ = asc::test::new_p8_key();
    fakes::FakeAppStoreConnect fake_{asc::test::authority()};
    std::string credential_;
};

TEST_F(ReleaseCommandsTest, ReadsTheReleaseStatusOfAnApp) {
    fake_.add_app({"6446000001", "Tide", "com.example.tide", "TIDE1", "en-US"});
    fake_.add_version({"v1", "6446000001", "1.0", "IOS", "READY_FOR_SALE", "READY_FOR_DISTRIBUTION", "", "MANUAL"});
    fake_.server().script("GET", "/v1/reviewSubmissions", fakes::Answer::json(200, {{"data", Json::array()}}));
    // Both lists are scripted empty: the expected answer has an empty builds array and no member
    // for a submission.
    fake_.server().script("GET", "/v1/builds", fakes::Answer::json(200, {{"data", Json::array()}}));
    // The extra 999 ms show that fetchedAt is cut to whole seconds: 1800000000999 becomes
    // 1800000000000.
    clock_.set_now_ms(1'800'000'000'999);
    EXPECT_EQ(status({{"credentialId", credential_}, {"appId", "6446000001"}}),
              R"({"live":{"id":"v1","versionString":"1.0","state":"READY_FOR_DISTRIBUTION","phase":"live",)"
              R"("releaseType":"MANUAL","createdAt":"2026-01-05T10:00:00.000+00:00"},"builds":[],"fetchedAt":1800000000000})");
}

TEST_F(ReleaseCommandsTest, BadInputSendsNothing) {
    // Forgets requests made while SetUp() saved the credential, so the final count of zero covers
    // this test's calls.
    fake_.server().clear_log();
    EXPECT_EQ(status({{"credentialId", credential_}}),
              "failure: invalid args `input` for command `get_apple_release_status`: missing field `appId`");
    EXPECT_EQ(status({{"credentialId", credential_}, {"appId", "../x"}}), "failure: Invalid App Store Connect resource ID");
    // Input may also be an array in field order, here the credential and an empty app ID, which is
    // refused like "../x".
    EXPECT_EQ(status(Json::array({credential_, ""})), "failure: Invalid App Store Connect resource ID");
    EXPECT_EQ(status({{"credentialId", "google_play:1"}, {"appId", "1"}}), "failure: Invalid App Store Connect credential");
    const Json submit = {{"credentialId", credential_}, {"appId", "1"}, {"versionId", "v-1"}, {"releaseType", "MANUAL"}};
    EXPECT_EQ(call("submit_apple_review", {{"input", submit}}),
              "failure: invalid args `input` for command `submit_apple_review`: missing field `buildId`");
    // buildId is filled in so that the call gets past the missing field and fails on the release
    // type.
    Json release_type = submit;
    release_type["buildId"] = "b-1";
    release_type["releaseType"] = "AUTOMATIC";
    EXPECT_EQ(call("submit_apple_review", {{"input", release_type}}), "failure: Invalid release type");
    EXPECT_EQ(call("cancel_apple_review", {{"input", {{"credentialId", credential_}, {"appId", "1"}, {"submissionId", "a b"}}}}),
              "failure: Invalid App Store Connect resource ID");
    EXPECT_EQ(call("release_apple_version", {{"input", {{"credentialId", credential_}, {"appId", "1"}}}}),
              "failure: invalid args `input` for command `release_apple_version`: missing field `versionId`");
    EXPECT_EQ(call("asc_creative_request", {{"input", {{"resource", "apps"}}}}),
              "failure: invalid args `input` for command `asc_creative_request`: missing field `credentialId`");
    // The query value is a number, which is refused. rfind() with position 0 gives 0 only if the
    // text starts with this prefix; the reason after it is left open.
    EXPECT_EQ(call("asc_creative_request", {{"input", {{"credentialId", credential_}, {"resource", "apps"}, {"query", {{"a", 1}}}}}}).rfind(
                  "failure: invalid args `input` for command `asc_creative_request`: ", 0),
              0u);
    EXPECT_EQ(call("asc_creative_request", {{"input", {{"credentialId", credential_}, {"resource", "builds"}}}}),
              "failure: Unsupported Apple creative resource");
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

TEST_F(ReleaseCommandsTest, TheCreativesProxyAnswersApplesDocument) {
    // The path is built from the input as resource, id and relationship: apps, A and assetLibrary.
    // The scripted document must come back unchanged, with no wrapper around it.
    fake_.server().script("GET", "/v1/apps/A/assetLibrary", fakes::Answer::json(200, {{"data", {{"type", "appAssetLibraries"}, {"id", "L"}}}}));
    EXPECT_EQ(call("asc_creative_request",
                   {{"input", {{"credentialId", credential_}, {"resource", "apps"}, {"id", "A"}, {"relationship", "assetLibrary"}}}}),
              R"({"data":{"type":"appAssetLibraries","id":"L"}})");
}

}  // namespace
}  // namespace talvoy::app::testing
