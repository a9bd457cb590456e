#include "vault/vault.h"

#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/json.h"
#include "config/app_config.h"
#include "platform/memory_secret_store.h"
#include "vault/test_keys.h"

namespace talvoy::vault {
namespace {

using platform::MemorySecretStore;

const std::string& p256_key() {
    static const std::string pem = test::ec_key_pem("P-256");
    return pem;
}

std::optional<std::string> stored(const MemorySecretStore& store, std::string_view reference) {
    return store.peek(kCredentialService, reference);
}

TEST(VaultReference, IsThePrefixAndAFreshLowerCaseVersion4Uuid) {
    const std::regex form("^asc:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        auto reference = new_reference(kAscPrefix);
        EXPECT_TRUE(std::regex_match(reference, form)) << reference;
        seen.insert(reference);
    }
    EXPECT_EQ(seen.size(), 50u);
}

TEST(VaultService, IsTheBundleIdentifierFollowedByCredentials) {
    EXPECT_EQ(kCredentialService, config::app_config().identifier + ".credentials");
}

TEST(VaultPrimitives, WriteReadAndDeleteAnItemUnderTheReference) {
    MemorySecretStore store;
    ASSERT_TRUE(set_secret(store, "auth:session", "first"));
    ASSERT_TRUE(set_secret(store, "auth:session", "{\"a\": 1}\n"));
    EXPECT_EQ(stored(store, "auth:session"), "{\"a\": 1}\n");
    EXPECT_EQ(get_secret(store, "auth:session").value(), "{\"a\": 1}\n");

    EXPECT_TRUE(delete_secret(store, "auth:session"));
    EXPECT_TRUE(delete_secret(store, "auth:session"));  // a missing item counts as deleted
    EXPECT_EQ(get_secret(store, "auth:session").error(), "Credential is unavailable");
}

TEST(VaultPrimitives, EveryFailureIsOneOfTheFixedSentences) {
    const char* kUnreachable =
        "Credential vault is unavailable. No system keyring answered: install gnome-keyring, keepassxc or "
        "kwalletmanager.";
    struct Case {
        const char* name;
        bool unavailable, refused;
        std::string reference;
        const char* read, *write, *erase;
    };
    const std::vector<Case> cases = {
        {"never written", false, false, "asc:missing", "Credential is unavailable", nullptr, nullptr},
        {"empty reference", false, false, "", "Credential vault is unavailable",
         "Credential vault is unavailable", "Credential vault is unavailable"},
        {"store unreachable", true, false, "auth:session", kUnreachable, kUnreachable, kUnreachable},
        {"access refused", false, true, "auth:session", "Credential is unavailable",
         "Could not save credential", "Could not delete credential"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore store;
        store.set_unavailable(c.unavailable);
        store.set_refused(c.refused);
        auto read = get_secret(store, c.reference);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.read);
        auto write = set_secret(store, c.reference, "secret-value");
        EXPECT_EQ(write ? std::string() : write.error(), c.write ? c.write : "");
        auto erase = delete_secret(store, c.reference);
        EXPECT_EQ(erase ? std::string() : erase.error(), c.erase ? c.erase : "");
    }
}

TEST(VaultPrimitives, ASecretThatIsNotUtf8CannotBeRead) {
    MemorySecretStore store;
    for (std::string bytes : {"\xff", "ok\xc3", "\xed\xa0\x80", "\xc0\xaf"}) {
        ASSERT_EQ(store.set(kCredentialService, "mcp:x", bytes), platform::SecretStatus::ok);
        EXPECT_EQ(get_secret(store, "mcp:x").error(), "Credential is unavailable");
    }
    ASSERT_EQ(store.set(kCredentialService, "mcp:x", "é – 😀"), platform::SecretStatus::ok);
    EXPECT_EQ(get_secret(store, "mcp:x").value(), "é – 😀");
}

TEST(VaultLoadSecret, RefusesAReferenceOfAnotherKindWithoutReadingTheStore) {
    MemorySecretStore store;
    ASSERT_TRUE(set_secret(store, "google_play:1", "key"));
    for (const char* reference : {"google_play:1", "ASC:1", "", "as"}) {
        auto loaded = load_secret(store, reference, kAscPrefix, "Invalid App Store Connect credential");
        EXPECT_EQ(loaded.error(), "Invalid App Store Connect credential") << reference;
    }
    EXPECT_EQ(store.reads(), 0u);
    EXPECT_EQ(load_secret(store, "google_play:1", kGooglePlayPrefix, "x").value(), "key");
    EXPECT_EQ(load_secret(store, "google_play:2", kGooglePlayPrefix, "x").error(),
              "Credential is unavailable");
}

AscCredentialInput asc_input(std::string key_type, std::optional<std::string> issuer,
                             std::string pem) {
    return {"My key", std::move(key_type), "ABC123DEF4", std::move(issuer), std::move(pem)};
}

TEST(VaultSaveAsc, RefusesWithTheFixedMessagesAndStoresNothing) {
    const std::string broken = "-----BEGIN PRIVATE KEY-----\nnot a key\n-----END PRIVATE KEY-----\n";
    struct Case {
        const char* name;
        AscCredentialInput input;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"team without issuer", asc_input("team", std::nullopt, p256_key()),
         "Issuer ID is required for a team key"},
        {"team with empty issuer", asc_input("team", "", p256_key()),
         "Issuer ID is required for a team key"},
        {"issuer checked before the key", asc_input("team", std::nullopt, "garbage"),
         "Issuer ID is required for a team key"},
        {"no key at all", asc_input("individual", std::nullopt, ""), "Invalid .p8 private key"},
        {"SEC1 key", asc_input("individual", std::nullopt, test::ec_key_pem("P-256", test::KeyForm::sec1)),
         "Invalid .p8 private key"},
        {"encrypted key",
         asc_input("individual", std::nullopt, test::ec_key_pem("P-256", test::KeyForm::encrypted_pkcs8)),
         "Invalid .p8 private key"},
        {"marker without a key", asc_input("individual", std::nullopt, broken), "Invalid .p8 private key"},
        {"other curve", asc_input("individual", std::nullopt, test::ec_key_pem("P-384")),
         "Invalid .p8 private key"},
    };
    MemorySecretStore store;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto saved = save_asc(store, c.input);
        ASSERT_FALSE(saved);
        EXPECT_EQ(saved.error(), c.message);
        EXPECT_EQ(saved.error().find("PRIVATE"), std::string::npos);
    }
    EXPECT_EQ(store.size(), 0u);
}

TEST(VaultSaveAsc, StoresTheKeyDocumentInItsKeyOrder) {
    MemorySecretStore store;
    auto saved = save_asc(store, asc_input("team", "69a6de70-03db-47e3-e053-5b8c7c11a4d1", p256_key()));
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(saved->id.starts_with("asc:"));
    EXPECT_EQ(saved->kind, "app_store_connect");
    EXPECT_EQ(saved->label, "My key");
    EXPECT_TRUE(saved->configured);

    std::string escaped_pem = p256_key();
    for (std::size_t at = 0; (at = escaped_pem.find('\n', at)) != std::string::npos; at += 2) {
        escaped_pem.replace(at, 1, "\\n");
    }
    EXPECT_EQ(stored(store, saved->id),
              "{\"keyType\":\"team\",\"keyId\":\"ABC123DEF4\","
              "\"issuerId\":\"69a6de70-03db-47e3-e053-5b8c7c11a4d1\",\"privateKeyPem\":\"" +
                  escaped_pem + "\"}");
}

TEST(VaultSaveAsc, OnlyTheExactKeyTypeTeamNeedsAnIssuer) {
    MemorySecretStore store;
    const std::string with_text_around = "Key file\n" + p256_key() + "\n";
    struct Case {
        const char* key_type;
        std::optional<std::string> issuer;
        const char* stored_issuer;
    };
    for (const Case& c : {Case{"individual", std::nullopt, "null"}, Case{"Team", std::nullopt, "null"},
                          Case{"individual", "", "\"\""}, Case{"", "x", "\"x\""}}) {
        auto saved = save_asc(store, asc_input(c.key_type, c.issuer, with_text_around));
        ASSERT_TRUE(saved) << c.key_type << ": " << saved.error();
        auto doc = json::parse(*stored(store, saved->id));
        ASSERT_TRUE(doc);
        EXPECT_EQ(json::compact((*doc)["issuerId"]), c.stored_issuer);
        EXPECT_EQ((*doc)["keyType"], c.key_type);
    }
}

TEST(VaultSaveAsc, AFailedWriteIsTheResult) {
    MemorySecretStore store;
    store.set_refused(true);
    EXPECT_EQ(save_asc(store, asc_input("team", "issuer", p256_key())).error(),
              "Could not save credential");
    store.set_refused(false);
    store.set_unavailable(true);
    EXPECT_EQ(save_asc(store, asc_input("team", "issuer", p256_key())).error(), kNoKeyringAnswered);
}

TEST(VaultSaveGooglePlay, RefusesWithTheFixedMessages) {
    const std::string pem = "-----BEGIN PRIVATE KEY-----\\nMIIE\\n-----END PRIVATE KEY-----\\n";
    struct Case {
        std::string text;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"", "Service account key is not valid JSON"},
        {"{\"client_email\": \"a@b\",", "Service account key is not valid JSON"},
        {"[]", "Service account key is missing client_email or token_uri"},
        {"\"text\"", "Service account key is missing client_email or token_uri"},
        {"{\"client_email\":7,\"token_uri\":\"https://oauth2.googleapis.com/token\",\"private_key\":\"" + pem + "\"}",
         "Service account key is missing client_email or token_uri"},
        {"{\"client_email\":\"a@b\",\"token_uri\":\"\",\"private_key\":\"" + pem + "\"}",
         "Service account key is missing client_email or token_uri"},
        {"{\"client_email\":\"a@b\",\"token_uri\":\"t\"}", "Service account key is missing its private key"},
        {"{\"client_email\":\"a@b\",\"token_uri\":\"t\",\"private_key\":5}",
         "Service account key is missing its private key"},
        {"{\"client_email\":\"a@b\",\"token_uri\":\"t\",\"private_key\":\"-----BEGIN EC PRIVATE KEY-----\"}",
         "Service account key is missing its private key"},
    };
    MemorySecretStore store;
    for (const auto& c : cases) {
        auto saved = save_google_play(store, "Play", c.text);
        ASSERT_FALSE(saved) << c.text;
        EXPECT_EQ(saved.error(), c.message) << c.text;
    }
    EXPECT_EQ(store.size(), 0u);
}

TEST(VaultSaveGooglePlay, StoresTheKeyTextByteForByte) {
    std::string pem = test::rsa_key_pem();
    for (std::size_t at = 0; (at = pem.find('\n', at)) != std::string::npos; at += 2) pem.replace(at, 1, "\\n");
    const std::string key_text = "{\n  \"type\": \"service_account\",\n  \"private_key\": \"" + pem +
                                 "\",\n  \"token_uri\": \"https://oauth2.googleapis.com/token\",\n"
                                 "  \"client_email\": \"uploader@project.iam.gserviceaccount.com\"\n}\n";
    MemorySecretStore store;
    auto saved = save_google_play(store, "  Play console ", key_text);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_TRUE(saved->id.starts_with("google_play:"));
    EXPECT_EQ(saved->kind, "google_play");
    EXPECT_EQ(saved->label, "  Play console ");
    EXPECT_TRUE(saved->configured);
    EXPECT_EQ(get_secret(store, saved->id).value(), key_text);
}

TEST(VaultSaveAdNetworks, StoreTheCallersDocumentUnderAFreshReferenceEachTime) {
    MemorySecretStore store;
    const std::string ads = R"({"developerToken":"d","clientId":"c","clientSecret":"s","tokenUri":"u","refreshToken":"r","accessToken":"a","expiresAt":1})";
    auto first = save_google_ads(store, "Ads", ads);
    auto second = save_google_ads(store, "Ads", ads);
    auto apple = save_apple_ads(store, "", "{}");
    ASSERT_TRUE(first && second && apple);
    EXPECT_NE(first->id, second->id);
    EXPECT_TRUE(first->id.starts_with("google_ads:"));
    EXPECT_EQ(first->kind, "google_ads");
    EXPECT_TRUE(apple->id.starts_with("apple_ads:"));
    EXPECT_EQ(apple->kind, "apple_ads");
    EXPECT_EQ(apple->label, "");
    EXPECT_TRUE(apple->configured);
    EXPECT_EQ(stored(store, first->id), ads);
    EXPECT_EQ(stored(store, second->id), ads);
    EXPECT_EQ(store.size(), 3u);

    store.set_refused(true);
    EXPECT_EQ(save_apple_ads(store, "x", "{}").error(), "Could not save credential");
}

}  // namespace
}  // namespace talvoy::vault
