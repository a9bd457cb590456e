// The App Store Connect commands through the bridge of a running application, against the
// loopback fake of App Store Connect: keys saved by the credential command, the process's one
// secret store, and the argument failures of the page's calls.
#include <thread>

#include "app/native_state.h"
#include "app/test_support.h"
#include "asc/test_support.h"
#include "vault/vault.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using namespace std::chrono_literals;
using json::Json;

// Each test builds its own fake, key and application. start() has to come first: it makes the fake
// trust pem_ and runs the application that call() talks to, and save_key() then stores that same
// key through the running application.
class AscCommandsTest : public AppTest {
protected:
    // Runs the application with `secrets` (none: a process without a secret store) and sends
    // its App Store Connect requests to the fake.
    void start(std::shared_ptr<platform::MemorySecretStore> secrets) {
        clock_.set_auto_advance(true);
        // The id and PEM registered here are the ones save_key() sends, so requests signed with
        // the saved credential match a key the fake knows.
        fake_.trust_key(asc::test::kKeyId, pem_);
        StartupOptions o = options();
        o.secret_store = std::move(secrets);
        // The lambda holds its own copy of the fake's network and returns it each time it is
        // asked, so clients made at different moments reach the same fake.
        o.network = [network = fake_.network()] { return network; };
        ASSERT_EQ(run(*shell_, o), 0);
    }


    // Saves the trusted key with the credential command and answers its reference.
    std::string save_key() {
        // All five members belong to one `input` object. The key id and the PEM must agree with
        // what start() registered.
        const Json input = {{"label", "Team"},
                            {"keyType", "team"},
                            {"keyId", asc::test::kKeyId},
                            {"issuerId", asc::test::kIssuer},
                            {"privateKeyPem", pem_}};
        // If saving fails, the answer is a "failure: ..." text. That is not JSON, so parse throws
        // and the test ends here instead of going on with an empty reference.
        const Json summary = Json::parse(call("save_asc_credential", {{"input", input}}));
        return summary["id"].get<std::string>();
    }

    // A new key for each test object, so no test depends on a key that another one saved.
    std::string pem_ = asc::test::new_p8_key();
    fakes::FakeAppStoreConnect fake_{asc::test::authority()};
};

// One application runs through the whole test while the fake's contents grow, so the steps depend
// on their order: no apps, then two apps, then a version, then bundle identifiers.
TEST_F(AscCommandsTest, SavedKeyListsAppsAndVersionsCreatesAVersionAndFindsTheTeam) {
    start(std::make_shared<platform::MemorySecretStore>());
    const std::string id = save_key();
    const Json credential = {{"credentialId", id}};

    // With no apps the two commands differ on purpose: the connection test turns an empty list
    // into a failure, while the listing below answers it as a plain empty array.
    EXPECT_EQ(call("test_asc_connection", {{"input", credential}}),
              "failure: Connection works, but this key cannot access any apps");
    EXPECT_EQ(call("list_asc_apps", {{"input", credential}}), "[]");

    fake_.add_app({"6446000001", "Tide", "com.example.tide", "TIDE1", "en-US"});
    fake_.add_app({"6446000002", "Moon", "com.example.moon", "MOON1", "en-US"});
    // Two apps at one per page force a second page. A client that stopped after the first page
    // would answer Tide alone and fail the next check.
    fake_.set_page_size(1);
    // The comparison is of the whole text, so it also fixes the member order, the compact spacing
    // and the order of the apps.
    EXPECT_EQ(call("list_asc_apps", {{"input", credential}}),
              R"([{"id":"6446000001","name":"Tide","bundleId":"com.example.tide","platform":"IOS"},)"
              R"({"id":"6446000002","name":"Moon","bundleId":"com.example.moon","platform":"IOS"}])");
    // Two apps exist by now, yet the connection test answers a single object, the first app, and
    // not a list.
    EXPECT_EQ(call("test_asc_connection", {{"input", credential}}),
              R"({"id":"6446000001","name":"Tide","bundleId":"com.example.tide","platform":"IOS"})");

    fakes::FakeAppStoreConnect::Version live;
    live.id = "v1";
    live.app_id = "6446000001";
    live.version_string = "1.0";
    // This state must come back as not editable; the version created further down, in
    // PREPARE_FOR_SUBMISSION, is the editable counterpart.
    live.app_store_state = "READY_FOR_SALE";
    fake_.add_version(live);
    const Json app = {{"credentialId", id}, {"appId", "6446000001"}};
    EXPECT_EQ(call("list_asc_versions", {{"input", app}}),
              R"([{"id":"v1","versionString":"1.0","platform":"IOS","state":"READY_FOR_SALE","editable":false}])");

    Json create = app;
    // The surrounding spaces have to be trimmed before the version is created: " 1.1 " goes in and
    // "1.1" is expected back.
    create["versionString"] = " 1.1 ";
    create["copyright"] = "2026 Example";
    const std::string created = call("create_asc_version", {{"input", create}});
    // A failure text begins with 'f', not '{'. Stopping here shows that text, where parse would
    // only throw.
    ASSERT_EQ(created.front(), '{') << created;
    const Json version = Json::parse(created);
    EXPECT_EQ(version["versionString"], "1.1");
    EXPECT_EQ(version["state"], "PREPARE_FOR_SUBMISSION");
    EXPECT_EQ(version["editable"], true);
    ASSERT_EQ(fake_.versions().size(), 2u);
    EXPECT_EQ(fake_.versions().back().copyright, "2026 Example");
    // Searching for the new id in the raw answer checks that the version is listed without fixing
    // its position or its other members.
    EXPECT_NE(call("list_asc_versions", {{"input", app}}).find(version["id"].get<std::string>()), std::string::npos);

    // The widget's identifier starts with the app's identifier and is added first. A lookup by
    // prefix, or one that took the first entry, would answer WRONGSEED1; only an exact match gives
    // A1B2C3D4E5.
    fake_.add_bundle_id({"b1", "com.example.tide.widget", "WRONGSEED1", "Widget", "IOS"});
    fake_.add_bundle_id({"b2", "com.example.tide", "A1B2C3D4E5", "Tide", "IOS"});
    EXPECT_EQ(call("asc_team_id", {{"input", {{"credentialId", id}, {"bundleId", "com.example.tide"}}}}),
              R"("A1B2C3D4E5")");
    // An identifier that is not registered answers null rather than a failure.
    EXPECT_EQ(call("asc_team_id", {{"input", {{"credentialId", id}, {"bundleId", "com.example.none"}}}}), "null");
}

TEST_F(AscCommandsTest, ArgumentsAndInputChecksAnswerTheirMessagesWithoutARequest) {
    start(std::make_shared<platform::MemorySecretStore>());
    // Saving a key must not contact the store either, since the zero count at the end of the test
    // covers this call too.
    const std::string id = save_key();
    struct Case {
        std::string command;
        // `input` is usually an object, but an array is read by position, here [credentialId,
        // url]. One or three elements fail on length, while two elements decode and get as far as
        // the URL check, which refuses the http address.
        Json payload;
        std::string answer;  // exact, or the beginning when it ends in "..."
    };
    // The rows also fix which check answers first. For the pull, "google_play:1" with version
    // "v/x" reports the resource ID, and the same credential with version "v" reports the
    // credential, so IDs are checked before the credential. A malformed bundle identifier is no
    // failure: the team lookup answers null.
    const std::vector<Case> cases = {
        {"test_asc_connection", {{"input", {{"credentialId", 7}}}},
         "failure: invalid args `input` for command `test_asc_connection`: ..."},
        {"list_asc_versions", {{"input", {{"credentialId", id}}}},
         "failure: invalid args `input` for command `list_asc_versions`: missing field `appId`"},
        {"create_asc_version", {{"input", {{"credentialId", id}, {"appId", "1"}, {"versionString", "1.1"}}}},
         "failure: invalid args `input` for command `create_asc_version`: missing field `copyright`"},
        {"asc_team_id", {{"input", {{"bundleId", "com.example.tide"}}}},
         "failure: invalid args `input` for command `asc_team_id`: missing field `credentialId`"},
        {"create_asc_version",
         {{"input", {{"credentialId", id}, {"appId", "1"}, {"versionString", "1.a"}, {"copyright", "c"}}}},
         "failure: Enter a valid version number such as 1.1"},
        {"list_asc_versions", {{"input", {{"credentialId", id}, {"appId", "../apps"}}}},
         "failure: Invalid App Store Connect resource ID"},
        {"test_asc_connection", {{"input", {{"credentialId", "google_play:1"}}}},
         "failure: Invalid App Store Connect credential"},
        {"asc_team_id", {{"input", {{"credentialId", id}, {"bundleId", "com example"}}}}, "null"},
        {"pull_asc_project", {{"input", {{"credentialId", id}, {"appId", "1"}, {"projectId", "p"}}}},
         "failure: invalid args `input` for command `pull_asc_project`: missing field `versionId`"},
        {"pull_asc_project", {{"input", {{"credentialId", id}, {"appId", std::string(256, '1')}, {"versionId", "v"}}}},
         "failure: Invalid App Store Connect resource ID"},
        {"pull_asc_project", {{"input", {{"credentialId", "google_play:1"}, {"appId", "1"}, {"versionId", "v/x"}}}},
         "failure: Invalid App Store Connect resource ID"},
        {"pull_asc_project", {{"input", {{"credentialId", "google_play:1"}, {"appId", "1"}, {"versionId", "v"}}}},
         "failure: Invalid App Store Connect credential"},
        {"download_asc_screenshot", {{"input", {{"credentialId", id}}}},
         "failure: invalid args `input` for command `download_asc_screenshot`: missing field `url`"},
        {"download_asc_screenshot", {{"input", Json::array({id})}},
         "failure: invalid args `input` for command `download_asc_screenshot`: invalid length 1, expected struct "
         "DownloadAscScreenshotInput with 2 elements"},
        {"download_asc_screenshot", {{"input", Json::array({id, "https://a.example/x.png", "extra"})}},
         "failure: invalid args `input` for command `download_asc_screenshot`: invalid length 3, expected struct "
         "DownloadAscScreenshotInput with 2 elements"},
        {"download_asc_screenshot", {{"input", {{"credentialId", "asc"}, {"url", "https://a.example/x.png"}}}},
         "failure: Invalid App Store Connect credential"},
        {"download_asc_screenshot", {{"input", Json::array({id, "http://a.example/x.png"})}},
         "failure: Untrusted asset URL"},
    };
    for (const auto& c : cases) {
        const std::string answer = call(c.command, c.payload);
        if (c.answer.ends_with("...")) {
            // Dropping the three dots leaves the prefix to compare. For the credentialId of 7 that
            // prefix ends after the command name and "`: ", so the decoder's own wording stays
            // free to change.
            EXPECT_TRUE(answer.starts_with(c.answer.substr(0, c.answer.size() - 3))) << c.command << ": " << answer;
        } else {
            EXPECT_EQ(answer, c.answer) << c.command;
        }
    }
    // Checked after the loop, so it covers all the rows: each answer was decided before anything
    // was sent.
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

// The records form a chain by id: version v1 owns localization vl-1, which owns placement p1,
// which shows image img-1. Breaking one link would leave the pull without the description or the
// screenshot checked below.
TEST_F(AscCommandsTest, PullsAListingAndDownloadsItsScreenshot) {
    start(std::make_shared<platform::MemorySecretStore>());
    const std::string id = save_key();
    // The group list is empty, so the placement's group "G" has no entry in it; the screenshot is
    // still expected in the pull.
    fake_.set_reference_data(Json{{"placementProfileGroups", Json::array()}});
    fake_.add_version_localization({"vl-1", "v1", {{"locale", "en-US"}, {"description", "Tides"}}});
    fake_.add_placement({"p1", "vl-1", {{"placementType", "APP_SCREENSHOT"}, {"placementGroup", "G"}}, "img-1"});
    // The download address comes from the template: {w}=2, {h}=3 and {f}=png turn "/a/{w}x{h}.{f}"
    // into "/a/2x3.png", the path served below.
    fake_.add_library_image(
        {"img-1", {{"fileName", "a.png"},
                   {"imageAsset", {{"width", 2}, {"height", 3}, {"templateUrl", "https://is1-ssl.mzstatic.com/a/{w}x{h}.{f}"}}}}});
    fake_.serve_image("/a/2x3.png", "PNG");

    const Json pull = Json::parse(call("pull_asc_project", {{"input", {{"credentialId", id}, {"appId", "1"}, {"versionId", "v1"}}}}));
    EXPECT_EQ(pull["localizations"][0]["listing"]["description"], "Tides");
    const std::string url = pull["screenshots"][0]["downloadUrl"].get<std::string>();
    EXPECT_EQ(url, "https://is1-ssl.mzstatic.com/a/2x3.png");
    // The answer is the image in base64 as a JSON string: the three bytes "PNG" encode to the four
    // characters UE5H, with no padding, inside quotes.
    EXPECT_EQ(call("download_asc_screenshot", {{"input", {{"credentialId", id}, {"url", url}}}}), "\"UE5H\"");
}

TEST_F(AscCommandsTest, WithoutASecretStoreKeysAreUnavailableButInputChecksStillAnswer) {
    start(nullptr);
    // Nothing can be saved without a store, so the reference is made up. It has the form of a real
    // one, so the calls get past the credential check and reach the missing store.
    const std::string id = "asc:4f9c2f7e-3b1d-4e55-9a36-0c2f1f7b8d10";
    const std::string no_keyring = "failure: " + std::string(vault::kNoKeyringAnswered);
    EXPECT_EQ(call("list_asc_apps", {{"input", {{"credentialId", id}}}}), no_keyring);
    // An empty bundle identifier is settled before the key is looked up, hence null. The next line
    // sends the same credential with a usable identifier and runs into the missing store.
    EXPECT_EQ(call("asc_team_id", {{"input", {{"credentialId", id}, {"bundleId", ""}}}}), "null");
    EXPECT_EQ(call("asc_team_id", {{"input", {{"credentialId", id}, {"bundleId", "com.example.tide"}}}}), no_keyring);
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::app
