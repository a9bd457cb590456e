// The Apple Ads connection commands through the bridge of a running application, against the
// loopback fake of Apple's token endpoint and Search Ads API, with an in-memory keyring whose
// stored bytes the tests read.
#include "app/test_support.h"
#include "apple_ads/key_pair.h"
#include "apple_ads/test_support.h"
#include "vault/vault.h"

namespace talvoy::app {
namespace {

using namespace talvoy::app::testing;
using json::Json;
namespace test = apple_ads::test;

class AppleAdsCommandsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        clock_.set_auto_advance(true);
        StartupOptions o = options();
        o.secret_store = secrets_;
        o.network = [network = fake_.network()] { return network; };
        ASSERT_EQ(run(*shell_, o), 0);
    }

    std::optional<std::string> item(const std::string& reference) {
        return secrets_->peek(vault::kCredentialService, reference);
    }
    void register_key(const std::string& public_key_pem) {
        fake_.register_client({test::kClientId, test::kTeamId, test::kKeyId, public_key_pem});
    }
    Json input(Json changes = Json::object()) {
        Json out = {{"label", "Search Ads"}, {"clientId", test::kClientId}, {"teamId", test::kTeamId},
                    {"keyId", test::kKeyId}};
        for (auto& [key, value] : changes.items()) out[key] = value;
        return {{"input", out}};
    }

    std::shared_ptr<platform::MemorySecretStore> secrets_ = std::make_shared<platform::MemorySecretStore>();
    fakes::FakeAppleSearchAds fake_{test::authority()};
};

TEST_F(AppleAdsCommandsTest, GeneratedKeyConnectsListsOrganisationsAndDisconnects) {
    EXPECT_EQ(call("pending_apple_ads_key", Json::object()), "null");
    const Json generated = Json::parse(call("generate_apple_ads_key", Json::object()));
    ASSERT_EQ(generated["keyRef"], "apple_ads_pending");
    EXPECT_EQ(call("pending_apple_ads_key", Json::object()), json::compact(generated));
    register_key(generated["publicKeyPem"]);
    fake_.add_acl(test::acl(40669820, "Tide Labs"));
    Json parent = {{"orgId", "7"}, {"parentOrgId", 40669820}, {"paymentModel", ""},
                   {"roleNames", Json::array({"Read Only", 7})}};
    fake_.add_acl(parent);

    // Identifiers are stored trimmed, the label as typed; a blank key means the pending one.
    const std::string saved = call("save_apple_ads_credential",
                                   input({{"label", " "}, {"clientId", std::string(" ") + test::kClientId + "\n"},
                                          {"privateKeyPem", "  \n"}}));
    ASSERT_EQ(saved.front(), '{') << saved;
    const Json summary = Json::parse(saved);
    const std::string id = summary["id"];
    EXPECT_TRUE(id.starts_with("apple_ads:"));
    EXPECT_EQ(saved, R"({"id":")" + id + R"(","kind":"apple_ads","label":" ","configured":true})");

    const std::string token = fake_.issued_tokens().at(0);
    const Json stored = Json::parse(item(id).value());
    EXPECT_EQ(json::compact(stored),
              json::compact(Json{{"clientId", test::kClientId}, {"teamId", test::kTeamId}, {"keyId", test::kKeyId},
                                 {"privateKeyPem", stored["privateKeyPem"]}, {"accessToken", token},
                                 {"expiresAt", clock_.now_ms() / 1000 + 3600}}));
    EXPECT_TRUE(stored["privateKeyPem"].get<std::string>().starts_with("-----BEGIN PRIVATE KEY-----"));
    EXPECT_EQ(item("apple_ads_pending"), std::nullopt);
    EXPECT_EQ(call("pending_apple_ads_key", Json::object()), "null");
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[" + saved + "]");

    const Json credential = {{"input", {{"credentialId", id}}}};
    EXPECT_EQ(call("list_apple_ads_orgs", credential),
              R"([{"orgId":"40669820","orgName":"Tide Labs","currency":"USD","timeZone":"America/Los_Angeles",)"
              R"("paymentModel":"LOC","roleNames":["API Account Manager"]},)"
              R"({"orgId":"7","orgName":"","currency":"","timeZone":"","roleNames":["Read Only"],"parentOrgId":"40669820"}])");
    EXPECT_EQ(fake_.issued_tokens().size(), 1u);  // the stored token is reused

    // A token Apple no longer takes is renewed once and written back.
    fake_.revoke_tokens();
    ASSERT_EQ(call("list_apple_ads_orgs", credential).front(), '[');
    ASSERT_EQ(fake_.issued_tokens().size(), 2u);
    EXPECT_EQ(Json::parse(item(id).value())["accessToken"], fake_.issued_tokens().at(1));

    // A second connection is listed beside the first.
    const std::string second = call("save_apple_ads_credential", input({{"privateKeyPem", stored["privateKeyPem"]}}));
    ASSERT_EQ(second.front(), '{') << second;
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[" + saved + "," + second + "]");

    const Json project = {{"input", {{"projectId", "p1"}}}};
    EXPECT_EQ(call("get_apple_ads_project_credential", project), "null");
    EXPECT_EQ(call("bind_apple_ads_project", {{"input", {{"projectId", "p1"}, {"credentialId", id}}}}), "null");
    EXPECT_EQ(call("get_apple_ads_project_credential", project), "\"" + id + "\"");
    EXPECT_EQ(call("disconnect_apple_ads", credential), "null");
    EXPECT_EQ(item(id), std::nullopt);
    EXPECT_EQ(call("get_apple_ads_project_credential", project), "null");
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[" + second + "]");
    // A reference nothing uses: nothing changes, the list is written again.
    std::filesystem::remove(data_dir_ / "credentials.json");
    EXPECT_EQ(call("disconnect_apple_ads", {{"input", {{"credentialId", "apple_ads:unused"}}}}), "null");
    EXPECT_EQ(read(data_dir_ / "credentials.json"), "[" + second + "]");
}

TEST_F(AppleAdsCommandsTest, FailedSavesStoreNothingAndKeepThePendingKey) {
    const std::string pem = apple_ads::generate_key_pair()->private_key_pem;
    fake_.add_acl(test::acl(1, "Org"));
    struct Case {
        std::string name;
        std::optional<std::string> pending;  // the pending item's text, none for no item
        Json changes;
        std::string answer;
    };
    const Case cases[] = {
        {"no key anywhere", std::nullopt, {{"privateKeyPem", " "}},
         "failure: No generated key found. Click Generate key first."},
        {"pending not JSON", "not json", Json::object(), "failure: The generated key is unreadable"},
        {"pending key blank", R"({"privateKeyPem":"  ","publicKeyPem":"p"})", Json::object(),
         "failure: The generated key is unreadable"},
        {"blank identifiers", std::nullopt, {{"privateKeyPem", pem}, {"keyId", " "}},
         "failure: Fill in the Client ID, Team ID and Key ID"},
        {"not a key", std::nullopt, {{"privateKeyPem", "-----BEGIN PUBLIC KEY-----"}},
         "failure: Invalid Apple Ads private key"},
        {"unknown to Apple", std::nullopt, {{"privateKeyPem", pem}},
         "failure: Apple Ads rejected the credential. Check the Client ID, Team ID, Key ID and key."},
        {"missing label", std::nullopt, {{"label", nullptr}},
         "failure: invalid args `input` for command `save_apple_ads_credential`: invalid type: null, expected a string"},
    };
    for (const auto& c : cases) {
        if (c.pending) {
            ASSERT_TRUE(vault::set_secret(*secrets_, "apple_ads_pending", *c.pending).ok());
        } else {
            ASSERT_TRUE(vault::delete_secret(*secrets_, "apple_ads_pending").ok());
        }
        EXPECT_EQ(call("save_apple_ads_credential", input(c.changes)), c.answer) << c.name;
        EXPECT_EQ(secrets_->size(), c.pending ? 1u : 0u) << c.name;
    }
    EXPECT_EQ(call("pending_apple_ads_key", Json::object()), "null");  // the pending item is not JSON

    // An account without organisations is refused and the generated key stays pending.
    const Json generated = Json::parse(call("generate_apple_ads_key", Json::object()));
    register_key(generated["publicKeyPem"]);
    fake_.server().script("GET", "/api/v5/acls", fakes::Answer::json(200, {{"data", Json::array()}}));
    EXPECT_EQ(call("save_apple_ads_credential", input()), "failure: This Apple Ads credential has no organizations");
    fake_.server().script("GET", "/api/v5/acls", fakes::Answer::json(200, {{"data", Json::object()}}));
    EXPECT_EQ(call("save_apple_ads_credential", input()), "failure: This Apple Ads credential has no organizations");
    EXPECT_EQ(secrets_->size(), 1u);
    EXPECT_EQ(call("pending_apple_ads_key", Json::object()), json::compact(generated));
    EXPECT_FALSE(std::filesystem::exists(data_dir_ / "credentials.json"));
}

TEST_F(AppleAdsCommandsTest, OtherKindsOfReferenceAreRefusedBeforeAnyRequest) {
    EXPECT_EQ(call("disconnect_apple_ads", {{"input", {{"credentialId", "asc:1"}}}}),
              "failure: Invalid Apple Ads credential");
    EXPECT_EQ(call("list_apple_ads_orgs", {{"input", {{"credentialId", "google_ads:1"}}}}),
              "failure: Invalid Apple Ads credential");
    EXPECT_EQ(call("list_apple_ads_orgs", {{"input", {{"credentialId", "apple_ads:gone"}}}}),
              "failure: Credential is unavailable");
    EXPECT_EQ(fake_.server().request_count(), 0u);
}

}  // namespace
}  // namespace talvoy::app
