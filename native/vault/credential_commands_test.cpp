#include "vault/credential_commands.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "base/encoding.h"
#include "platform/memory_secret_store.h"
#include "vault/test_keys.h"

namespace talvoy::vault {
namespace {

namespace fs = std::filesystem;
using models::CredentialSummary;

class CredentialCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        data = fs::temp_directory_path() / ("talvoy-data-" + base::uuid_v4());
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(data); }

    // Every byte of every file in the data folder.
    std::string folder_bytes() const {
        std::string all;
        for (const auto& entry : fs::recursive_directory_iterator(data)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            all += text.str();
        }
        return all;
    }

    fs::path data;
    platform::MemorySecretStore store;
};

std::string json_escaped(std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
    return text;
}

TEST_F(CredentialCommandsTest, SavedKeysAreListedInOrderAndNoSecretReachesTheDataFolder) {
    CredentialList list = CredentialList::load(data / kCredentialsFileName);
    EXPECT_TRUE(list_credentials(list)->empty());

    const std::string p8 = test::ec_key_pem("P-256");
    const std::string play_key = test::ec_key_pem("P-256");  // any PKCS #8 key passes the check
    auto asc_saved = save_asc_credential(store, list, {"Team key", "team", "KEY123", "issuer-1", p8});
    ASSERT_TRUE(asc_saved) << asc_saved.error();
    const std::string key_text = R"({"client_email":"up@p.iam.gserviceaccount.com","token_uri":"t","private_key":")" +
                                 json_escaped(play_key) + "\"}";
    auto play_saved = save_google_play_credential(store, list, {"Play", key_text});
    ASSERT_TRUE(play_saved) << play_saved.error();

    const std::vector<CredentialSummary> expected = {*asc_saved, *play_saved};
    EXPECT_EQ(*list_credentials(list), expected);
    EXPECT_EQ(*list_credentials(CredentialList::load(data / kCredentialsFileName)), expected);
    EXPECT_EQ(store.size(), 2u);

    const std::string files = folder_bytes();
    for (const std::string& secret : {p8.substr(28, 40), play_key.substr(28, 40), std::string("PRIVATE KEY"),
                                      std::string("issuer-1"), std::string("up@p.iam")}) {
        EXPECT_EQ(files.find(secret), std::string::npos) << secret;
    }
}

TEST_F(CredentialCommandsTest, ARefusedKeyAddsNothing) {
    CredentialList list(data / kCredentialsFileName);
    auto saved = save_asc_credential(store, list, {"Key", "team", "KEY", std::nullopt, "x"});
    EXPECT_EQ(saved.error(), "Issuer ID is required for a team key");
    auto play = save_google_play_credential(store, list, {"Play", "[]"});
    EXPECT_EQ(play.error(), "Service account key is missing client_email or token_uri");
    EXPECT_TRUE(list.list()->empty());
    EXPECT_FALSE(fs::exists(data / kCredentialsFileName));
    EXPECT_EQ(store.size(), 0u);
}

TEST_F(CredentialCommandsTest, WhenTheListFailsTheStoredKeyStays) {
    const std::string p8 = test::ec_key_pem("P-256");
    CredentialList broken(data / kCredentialsFileName);
    (void)broken.update([](auto&) { throw std::runtime_error("fault"); });
    EXPECT_EQ(save_asc_credential(store, broken, {"Key", "individual", "KEY", std::nullopt, p8}).error(),
              "Credential state is unavailable");
    EXPECT_EQ(list_credentials(broken).error(), "Credential state is unavailable");
    EXPECT_EQ(store.size(), 1u);

    CredentialList unwritable(data / "no-such-folder" / kCredentialsFileName);
    EXPECT_EQ(save_asc_credential(store, unwritable, {"Key", "individual", "KEY", std::nullopt, p8}).error(),
              "Could not persist credential metadata");
    EXPECT_EQ(unwritable.list()->size(), 1u);  // usable until the application ends
    EXPECT_EQ(store.size(), 2u);
}

TEST_F(CredentialCommandsTest, RemovingACredentialRewritesTheFile) {
    CredentialList list(data / kCredentialsFileName);
    ASSERT_TRUE(add_credential(list, {"apple_ads:1", "apple_ads", "Ads", true}));
    ASSERT_TRUE(remove_credential(list, "apple_ads:2"));
    EXPECT_EQ(list.list()->size(), 1u);
    ASSERT_TRUE(remove_credential(list, "apple_ads:1"));
    std::ifstream in(data / kCredentialsFileName);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[]");
}

TEST(CredentialInputs, ReadTheFormsOfTheSettingsView) {
    auto asc = read_asc_credential_input(json::parse(
        R"({"label":"L","keyType":"team","keyId":"K","issuerId":"I","privateKeyPem":"P"})").value());
    ASSERT_TRUE(asc) << asc.error();
    EXPECT_EQ(*asc, (AscCredentialInput{"L", "team", "K", "I", "P"}));

    for (const char* text : {R"({"label":"L","keyType":"individual","keyId":"K","privateKeyPem":"P"})",
                             R"({"label":"L","keyType":"individual","keyId":"K","issuerId":null,"privateKeyPem":"P"})"}) {
        auto read = read_asc_credential_input(json::parse(text).value());
        ASSERT_TRUE(read) << read.error();
        EXPECT_FALSE(read->issuer_id.has_value());
    }
    EXPECT_EQ(read_asc_credential_input(json::parse(R"({"label":"L","keyType":"team","privateKeyPem":"P"})").value())
                  .error(),
              "missing field `keyId`");

    auto play = read_google_play_credential_input(json::parse(R"({"label":"","serviceAccountJson":"{}"})").value());
    ASSERT_TRUE(play) << play.error();
    EXPECT_EQ(*play, (GooglePlayCredentialInput{"", "{}"}));
    EXPECT_FALSE(read_google_play_credential_input(json::parse(R"({"label":"L"})").value()));
}

}  // namespace
}  // namespace talvoy::vault
