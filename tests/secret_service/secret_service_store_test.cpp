// Runs inside tests/secret_service/run.sh: a private session bus with an unlocked keyring.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/secret_service/secret_service_store.h"

namespace talvoy::platform {
namespace {

// Names of the test's own: even a run outside run.sh never touches the program's items.
constexpr std::string_view kService = "com.brenvaltiko.talvoy.test-credentials";
constexpr std::string_view kOtherService = "com.brenvaltiko.talvoy.test-other";

// GTEST_SKIP returns from SetUp and keeps the test body from running, so a skipped test makes no
// call on the store. The skip reason is looked at first and wins even when the private keyring is
// announced; for that second variable only its presence counts, not its value.
class SecretServiceStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("TALVOY_SECRET_SERVICE_SKIP")) {
            GTEST_SKIP() << "Secret Service test skipped: " << reason;
        }
        if (std::getenv("TALVOY_SECRET_SERVICE_PRIVATE") == nullptr) {
            GTEST_SKIP() << "runs only inside tests/secret_service/run.sh, on a keyring of its own";
        }
    }
    SecretServiceStore store;
};

TEST_F(SecretServiceStoreTest, SetsReadsReplacesAndDeletesAnItem) {
    const std::string account = "asc:2d7f5c1e-3b0a-4f59-9c8e-7a1b2c3d4e5f";
    // Quotes, a line break, a literal backslash escape, a non-ASCII dash and a trailing newline:
    // trimming, re-encoding or unescaping on the way would change the text.
    const std::string secret = "{\"keyType\":\"team\",\n  \"privateKeyPem\":\"–\\u00e9 \"}\n";

    ASSERT_EQ(store.set(kService, account, secret), SecretStatus::ok);
    auto read = store.get(kService, account);
    ASSERT_EQ(read.status, SecretStatus::ok);
    EXPECT_EQ(read.secret, secret);  // byte for byte, white space included

    // Setting the same service and account again must overwrite; the shorter value would also
    // reveal a leftover tail of the first.
    ASSERT_EQ(store.set(kService, account, "second"), SecretStatus::ok);
    EXPECT_EQ(store.get(kService, account).secret, "second");

    EXPECT_EQ(store.erase(kService, account), SecretStatus::ok);
    EXPECT_EQ(store.get(kService, account).status, SecretStatus::missing);
    // Erasing what is already gone reports missing, not ok, so callers can tell the two apart.
    EXPECT_EQ(store.erase(kService, account), SecretStatus::missing);
}

// The three items differ from the first in one part only, either the account or the service, so a
// lookup that ignored one of them would return the wrong text.
TEST_F(SecretServiceStoreTest, ItemsAreKeptApartByServiceAndAccount) {
    ASSERT_EQ(store.set(kService, "auth:session", "session"), SecretStatus::ok);
    ASSERT_EQ(store.set(kService, "auth:pending", "pending"), SecretStatus::ok);
    ASSERT_EQ(store.set(kOtherService, "auth:session", "other"), SecretStatus::ok);

    EXPECT_EQ(store.get(kService, "auth:session").secret, "session");
    EXPECT_EQ(store.get(kService, "auth:pending").secret, "pending");
    EXPECT_EQ(store.get(kOtherService, "auth:session").secret, "other");

    // Erasing one item must leave both of its neighbours readable; they are erased afterwards so
    // the keyring ends without them.
    EXPECT_EQ(store.erase(kService, "auth:session"), SecretStatus::ok);
    EXPECT_EQ(store.get(kService, "auth:pending").secret, "pending");
    EXPECT_EQ(store.get(kOtherService, "auth:session").secret, "other");
    EXPECT_EQ(store.erase(kService, "auth:pending"), SecretStatus::ok);
    EXPECT_EQ(store.erase(kOtherService, "auth:session"), SecretStatus::ok);
}

// The status is checked as well as the text, because it is what tells a stored empty secret from a
// missing item.
TEST_F(SecretServiceStoreTest, AnEmptySecretIsStoredAsEmpty) {
    ASSERT_EQ(store.set(kService, "mcp:empty", ""), SecretStatus::ok);
    auto read = store.get(kService, "mcp:empty");
    EXPECT_EQ(read.status, SecretStatus::ok);
    EXPECT_EQ(read.secret, "");
    EXPECT_EQ(store.erase(kService, "mcp:empty"), SecretStatus::ok);
}

}  // namespace
}  // namespace talvoy::platform
