/*
 * Runs the app, version and team identifier commands against a fake App Store Connect server, with
 * keys held in a test secret store. A typical test fills the fake, stores a key to get a
 * reference, calls a command, then checks the result and often the request the fake recorded.
 * Comparing the store's read counter before and after a call shows which input is refused before
 * the credential is touched. Scripted answers replace the fake's own where a test needs a
 * particular reply.
 */
#include "asc/apps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "asc/test_support.h"
#include "base/encoding.h"
#include "vault/credential_commands.h"

namespace talvoy::asc {
namespace {

using fakes::Answer;
using test::AscTest;

class AppsTest : public AscTest {
protected:
    void add_app(std::string id, std::string name, std::string bundle) {
        fake_.add_app({std::move(id), std::move(name), std::move(bundle), "", "en-US"});
    }
    // The two state arguments mirror the two attributes read_version_item looks at, so a test can
    // leave either empty. The platform keeps the fake's default unless the test sets it
    // afterwards.
    fakes::FakeAppStoreConnect::Version version(std::string id, std::string app, std::string number,
                                                std::string store_state, std::string version_state = "") {
        fakes::FakeAppStoreConnect::Version v;
        v.id = std::move(id);
        v.app_id = std::move(app);
        v.version_string = std::move(number);
        v.app_store_state = std::move(store_state);
        v.app_version_state = std::move(version_state);
        return v;
    }
};

TEST_F(AppsTest, ListsEveryAppAcrossPagesAndTheConnectionTestAnswersTheFirst) {
    add_app("6446000001", "Tide", "com.example.tide");
    add_app("6446000002", "Moon", "com.example.moon");
    add_app("6446000003", "Star", "com.example.star");
    // Three apps at two per page need a second request, so a size of 3 below shows that the pages
    // were joined.
    fake_.set_page_size(2);
    const auto reference = store_team_key();

    const auto apps = list_apps(env(), reference);
    ASSERT_TRUE(apps.ok()) << apps.error();
    ASSERT_EQ(apps->size(), 3u);
    EXPECT_EQ(apps->front(), (AscAppSummary{"6446000001", "Tide", "com.example.tide", "IOS"}));
    EXPECT_EQ(json::compact(to_json(apps->back())),
              R"({"id":"6446000003","name":"Star","bundleId":"com.example.star","platform":"IOS"})");
    const auto first = fake_.server().requests().front();
    EXPECT_EQ(first.path, "/v1/apps");
    EXPECT_EQ(first.query, "limit=200&fields%5Bapps%5D=name,bundleId");

    const auto tested = test_connection(env(), reference);
    ASSERT_TRUE(tested.ok());
    EXPECT_EQ(tested->id, "6446000001");
}

TEST_F(AppsTest, ConnectionTestFailures) {
    // No app was added, so the listing succeeds with nothing in it and the failure comes from
    // test_connection itself.
    EXPECT_EQ(test_connection(env(), store_team_key()).error(),
              "Connection works, but this key cannot access any apps");
    EXPECT_EQ(test_connection(env(), "google_play:1").error(), "Invalid App Store Connect credential");

    // A key the fake does not trust gets Apple's 401.
    const json::Json stranger = {{"keyType", "team"}, {"keyId", "OTHERKEY"}, {"issuerId", "I"},
                                 {"privateKeyPem", test::new_p8_key()}};
    // The PEM is a newly made key, so the refusal comes from the server's answer and not from
    // reading the key.
    const auto refused = test_connection(env(), store(json::compact(stranger)));
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("App Store Connect 401: Provide a properly configured")) << refused.error();
}

TEST_F(AppsTest, SavedCredentialKeepsTheKeyOutOfTheListFile) {
    const auto folder = std::filesystem::temp_directory_path() / ("talvoy-asc-" + base::uuid_v4());
    std::filesystem::create_directories(folder);
    vault::CredentialList list(folder / "credentials.json");
    const auto input = vault::read_asc_credential_input(json::Json{
        {"label", "Main key"}, {"keyType", "team"}, {"keyId", test::kKeyId}, {"issuerId", test::kIssuer},
        {"privateKeyPem", pem_}});
    ASSERT_TRUE(input.ok()) << input.error();
    const auto summary = vault::save_asc_credential(secrets_, list, *input);
    ASSERT_TRUE(summary.ok()) << summary.error();

    EXPECT_TRUE(summary->id.starts_with("asc:"));
    // The prefix asc: has 4 characters and a UUID in text form has 36, which makes 40.
    EXPECT_EQ(summary->id.size(), 4u + 36u);
    EXPECT_EQ(summary->kind, "app_store_connect");
    EXPECT_EQ(secrets_.size(), 1u);
    const auto secret = secrets_.peek(vault::kCredentialService, summary->id);
    ASSERT_TRUE(secret.has_value());
    const auto record = vault::read_asc_credential_secret(*secret);
    ASSERT_TRUE(record.ok());
    EXPECT_EQ(record->private_key_pem, pem_);

    std::ifstream file(folder / "credentials.json");
    std::stringstream text;
    text << file.rdbuf();
    // Finding the id first shows that the file was written and read; without it the three absence
    // checks would also pass on an empty file.
    EXPECT_NE(text.str().find(summary->id), std::string::npos);
    EXPECT_EQ(text.str().find("PRIVATE KEY"), std::string::npos);
    EXPECT_EQ(text.str().find(test::kKeyId), std::string::npos);
    EXPECT_EQ(text.str().find(test::kIssuer), std::string::npos);

    // The saved key works against the fake.
    add_app("1", "One", "com.example.one");
    EXPECT_TRUE(test_connection(env(), summary->id).ok());
    std::filesystem::remove_all(folder);
}

TEST_F(AppsTest, VersionsKeepTheirOrderAndStateRules) {
    add_app("100", "Tide", "com.example.tide");
    // Added as 3.0, 1.0, 2.0 so that sorting by number in either direction would break the order
    // checks below.
    fake_.add_version(version("v3", "100", "3.0", "PREPARE_FOR_SUBMISSION"));
    fake_.add_version(version("v1", "100", "1.0", "", "READY_FOR_DISTRIBUTION"));
    fake_.add_version(version("v2", "100", "2.0", "READY_FOR_SALE"));
    // Belongs to the same app, so four versions exist and the expected 3 depends on the platform
    // filter in the query.
    auto mac = version("m1", "100", "1.0", "PREPARE_FOR_SUBMISSION");
    mac.platform = "MAC_OS";
    fake_.add_version(mac);

    const auto versions = list_versions(env(), {store_team_key(), "100"});
    ASSERT_TRUE(versions.ok()) << versions.error();
    ASSERT_EQ(versions->size(), 3u);
    EXPECT_EQ((*versions)[0], (AscVersionSummary{"v3", "3.0", "IOS", "PREPARE_FOR_SUBMISSION", true}));
    EXPECT_EQ((*versions)[1], (AscVersionSummary{"v1", "1.0", "IOS", "READY_FOR_DISTRIBUTION", false}));
    EXPECT_EQ((*versions)[2].state, "READY_FOR_SALE");
    EXPECT_EQ(fake_.server().requests().back().query, "limit=200&filter%5Bplatform%5D=IOS");

    const auto before = secrets_.reads();
    // Storing a key inside the call does not count as a read, so an unchanged counter means the
    // identifier was refused before the credential was loaded.
    EXPECT_EQ(list_versions(env(), {store_team_key(), "../100"}).error(), "Invalid App Store Connect resource ID");
    EXPECT_EQ(secrets_.reads(), before);
    EXPECT_TRUE(list_versions(env(), {store_team_key(), "999"}).error().starts_with("App Store Connect 404: "));
}

TEST_F(AppsTest, CreatesAVersionWithTrimmedInputs) {
    add_app("100", "Tide", "com.example.tide");
    const std::string copyright = "\u00a9 2026 Tide Apps";
    const auto created = create_version(env(), {store_team_key(), "100", "  1.2.0 ", "  " + copyright + "\t"});
    ASSERT_TRUE(created.ok()) << created.error();
    EXPECT_EQ(created->version_string, "1.2.0");
    EXPECT_EQ(created->state, "PREPARE_FOR_SUBMISSION");
    EXPECT_TRUE(created->editable);

    const auto sent = fake_.server().requests().back();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.path, "/v1/appStoreVersions");
    // Comparing the whole text pins the member order as well as the values, so reordering the
    // assignments in create_version breaks this test.
    EXPECT_EQ(sent.body, R"({"data":{"type":"appStoreVersions","attributes":{"platform":"IOS","versionString":"1.2.0",)"
                         R"("copyright":")" + copyright + R"(","releaseType":"MANUAL"},)"
                         R"("relationships":{"app":{"data":{"type":"apps","id":"100"}}}}})");
    ASSERT_EQ(fake_.versions().size(), 1u);

    // A second version in progress is refused by App Store Connect, once (POST is not retried).
    const auto refused = create_version(env(), {store_team_key(), "100", "1.3", copyright});
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().starts_with("App Store Connect 409: ")) << refused.error();
    EXPECT_TRUE(clock_.sleeps().empty());
}

TEST_F(AppsTest, CreationInputChecksComeBeforeTheCredential) {
    const std::string ref = store_team_key();
    // 250 single-byte letters and 5 two-byte ones make 260 bytes, so a limit counted in bytes
    // would refuse this text.
    const std::string max_copyright = std::string(250, 'c') + "\u00e9\u00e9\u00e9\u00e9\u00e9";  // 255 characters
    struct Case {
        CreateAscVersionInput input;
        const char* failure;
    };
    // Each row breaks one rule and keeps the other fields valid, so the message shows which rule
    // was applied. The lengths 65 and 256 are one past their limits.
    const Case cases[] = {
        {{ref, "1_0", "1.0", "c"}, "Invalid App Store Connect resource ID"},
        {{ref, "100", "1.a", "c"}, "Enter a valid version number such as 1.1"},
        {{ref, "100", "   ", "c"}, "Enter a valid version number such as 1.1"},
        {{ref, "100", std::string(65, '1'), "c"}, "Enter a valid version number such as 1.1"},
        {{ref, "100", "1.0", "    "}, "Copyright is required and can contain at most 255 characters"},
        {{ref, "100", "1.0", std::string(256, 'c')}, "Copyright is required and can contain at most 255 characters"},
    };
    const auto before = secrets_.reads();
    for (const auto& c : cases) EXPECT_EQ(create_version(env(), c.input).error(), c.failure) << c.input.version_string;
    EXPECT_EQ(secrets_.reads(), before);
    EXPECT_EQ(fake_.server().request_count(), 0u);

    add_app("100", "Tide", "com.example.tide");
    // Both lengths sit exactly on their limits, 64 and 255, and must be accepted.
    EXPECT_TRUE(create_version(env(), {ref, "100", std::string(64, '1'), max_copyright}).ok());
}

TEST_F(AppsTest, CreationAnswerFallbacks) {
    // The answer has an empty versionString and no platform or state, so each falls back: 2.0 from
    // the input, then IOS and PREPARE_FOR_SUBMISSION, which makes the version editable.
    fake_.server().script("POST", "/v1/appStoreVersions",
                          Answer::json(201, {{"data", {{"id", "new"}, {"attributes", {{"versionString", ""}}}}}}));
    const auto echoed = create_version(env(), {store_team_key(), "100", "2.0", "c"});
    ASSERT_TRUE(echoed.ok());
    EXPECT_EQ(*echoed, (AscVersionSummary{"new", "2.0", "IOS", "PREPARE_FOR_SUBMISSION", true}));

    // A 201 without data is still a failure, since there is no id to return.
    fake_.server().script("POST", "/v1/appStoreVersions", Answer::json(201, {{"links", json::Json::object()}}));
    EXPECT_EQ(create_version(env(), {store_team_key(), "100", "2.0", "c"}).error(),
              "App Store Connect did not return the new version");
}

TEST_F(AppsTest, TeamIdentifierOfTheExactBundleMatch) {
    // b1 extends the wanted identifier, b3 has a seed of 9 characters where 10 are needed, and b4
    // differs from its lookup below only in a capital letter.
    fake_.add_bundle_id({"b1", "com.example.tide.widget", "WIDGETSEED", "", "IOS"});
    fake_.add_bundle_id({"b2", "com.example.tide", "A1B2C3D4E5", "", "IOS"});
    fake_.add_bundle_id({"b3", "com.example.short", "123456789", "", "IOS"});
    fake_.add_bundle_id({"b4", "com.example.Case", "CASESEED01", "", "IOS"});
    const auto ref = store_team_key();

    EXPECT_EQ(*team_id(env(), {ref, "com.example.tide"}), std::optional<std::string>("A1B2C3D4E5"));
    EXPECT_EQ(fake_.server().requests().back().query,
              "filter%5Bidentifier%5D=com.example.tide&fields%5BbundleIds%5D=identifier,seedId&limit=20");
    EXPECT_EQ(*team_id(env(), {ref, "com.example.short"}), std::nullopt);
    EXPECT_EQ(*team_id(env(), {ref, "com.example.case"}), std::nullopt);

    const auto before = secrets_.reads();
    // The reference is not a usable one, so getting nullopt and no failure shows that the bundle
    // identifier is checked first.
    EXPECT_EQ(*team_id(env(), {"nonsense", ""}), std::nullopt);
    EXPECT_EQ(*team_id(env(), {"nonsense", "com.example tide"}), std::nullopt);
    EXPECT_EQ(secrets_.reads(), before);

    // The 401 ends as nullopt, while the unknown credential in the last check fails with its own
    // message.
    fake_.server().script("GET", "/v1/bundleIds", Answer::error(401, "nope"));
    EXPECT_EQ(*team_id(env(), {ref, "com.example.tide"}), std::nullopt);
    EXPECT_EQ(team_id(env(), {"asc:" + base::uuid_v4(), "com.example.tide"}).error(), "Credential is unavailable");
}

}  // namespace
}  // namespace talvoy::asc
