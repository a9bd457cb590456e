/*
 * Tests the session cache, the pending item's lifetime and the JSON readers against an in-memory
 * secret store and a fake clock. The fixture's put and item go to the store directly, past the
 * SessionStore, so a test can plant text or see what was really written. The store's read counter
 * shows whether a load was served from the cache. The tests at the end need no fixture and check
 * the records alone.
 */
#include "oauth/session_store.h"

#include <gtest/gtest.h>

#include "platform/memory_secret_store.h"
#include "vault/vault.h"

namespace talvoy::oauth {
namespace {

const std::string kService(vault::kCredentialService);

struct SessionStoreTest : ::testing::Test {
    platform::MemorySecretStore secrets;
    // In milliseconds, so now_seconds starts at 1700000000.
    base::FakeClock clock{1'700'000'000'000};
    SessionStore store{secrets, clock};

    void put(std::string_view reference, std::string_view text) {
        ASSERT_EQ(secrets.set(kService, reference, text), platform::SecretStatus::ok);
    }
    std::optional<std::string> item(std::string_view reference) { return secrets.peek(kService, reference); }
};

// The expiry lies 900 seconds after the clock's start, but load_session never compares the two: it
// hands back a session whatever its expiry.
const StoredSession kSession{"access", "refresh", 1'700'000'900, AuthUser{"u1", "", "Ada", std::nullopt}};

TEST_F(SessionStoreTest, SessionIsWrittenWithItsKeysInOrderAndLoadedFromMemory) {
    ASSERT_TRUE(store.save_session(kSession).ok());
    // Compared as text, so a renamed or reordered key fails here even though a round trip through
    // the same code would still pass.
    EXPECT_EQ(item("auth:session"),
              R"({"access_token":"access","refresh_token":"refresh","expires_at":1700000900,)"
              R"("user":{"id":"u1","email":"","displayName":"Ada"}})");
    const auto reads = secrets.reads();
    auto loaded = store.load_session();
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(*loaded, kSession);
    EXPECT_EQ(secrets.reads(), reads);
}

TEST_F(SessionStoreTest, MissingSessionIsReadOnceUntilOneIsSaved) {
    // The first load marks the cache absent, which counts as an answer: the other two don't ask
    // the store again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(*store.load_session(), std::nullopt);
    EXPECT_EQ(secrets.reads(), 1u);
    put("auth:session", "{}");  // written behind the cache's back: not seen
    EXPECT_EQ(*store.load_session(), std::nullopt);
    ASSERT_TRUE(store.save_session(kSession).ok());
    EXPECT_EQ(*store.load_session(), kSession);
}

TEST_F(SessionStoreTest, DamagedSessionFailsEveryLoadUntilReplaced) {
    // In order: missing keys, text that isn't JSON, a negative expiry with an empty user, and a
    // repeated access_token key. The last shows that a duplicate key is refused, not settled in
    // favour of one value.
    for (const char* text : {"{}", "not json", R"({"access_token":"a","refresh_token":"r","expires_at":-1,"user":{}})",
                             R"({"access_token":"a","access_token":"a","refresh_token":"r","expires_at":1,)"
                             R"("user":{"id":"u","email":"","displayName":"d"}})"}) {
        // Hides the fixture's store: each text needs an unread cache, and a used SessionStore
        // never returns to that state.
        platform::MemorySecretStore secrets;
        SessionStore fresh(secrets, clock);
        ASSERT_EQ(secrets.set(kService, "auth:session", text), platform::SecretStatus::ok);
        EXPECT_EQ(fresh.load_session().error(), "Stored authentication session is invalid") << text;
        EXPECT_EQ(fresh.load_session().error(), "Stored authentication session is invalid") << text;
        // A failed load leaves the damaged item in the store.
        EXPECT_TRUE(secrets.peek(kService, "auth:session").has_value());
        ASSERT_TRUE(fresh.save_session(kSession).ok());
        EXPECT_TRUE(fresh.load_session().ok());
    }
}

TEST_F(SessionStoreTest, SessionReadsUserInEitherFormAndNullPicture) {
    // Keys in another order, an unknown key, the user as an array and null for the picture are all
    // accepted and give the same session.
    put("auth:session", R"({"user":["u1","","Ada",null],"expires_at":1700000900,"refresh_token":"refresh",)"
                        R"("access_token":"access","extra":true})");
    EXPECT_EQ(*store.load_session(), kSession);
}

TEST_F(SessionStoreTest, ForgetLeavesTheCacheAbsentEvenWhenTheDeleteFails) {
    ASSERT_TRUE(store.save_session(kSession).ok());
    secrets.set_unavailable(true);
    // The delete fails, yet the cache was cleared before it, so the next load finds no session.
    EXPECT_EQ(store.forget_session().error(), vault::kNoKeyringAnswered);
    EXPECT_EQ(*store.load_session(), std::nullopt);
    secrets.set_unavailable(false);
    EXPECT_TRUE(store.forget_session().ok());  // a missing item counts as deleted
    EXPECT_FALSE(item("auth:session"));
}

TEST_F(SessionStoreTest, FailedSaveKeepsThePreviousCache) {
    ASSERT_TRUE(store.save_session(kSession).ok());
    secrets.set_refused(true);
    StoredSession other = kSession;
    other.access_token = "other";
    EXPECT_EQ(store.save_session(other).error(), "Could not save credential");
    // The save returned before it touched the cache, so the token is still "access", not "other".
    EXPECT_EQ(*store.load_session(), kSession);
}

TEST_F(SessionStoreTest, PreloadReadsOnceAndLoadsServeFromMemory) {
    put("auth:session", "{}");
    store.preload_session();
    store.preload_session();
    EXPECT_EQ(secrets.reads(), 1u);
    // Preloading only caches the text; that "{}" isn't a session shows when a load parses it.
    EXPECT_FALSE(store.load_session().ok());
    EXPECT_EQ(secrets.reads(), 1u);
}

TEST_F(SessionStoreTest, PendingSignInIsUsedOnceAndExpiresAt600Seconds) {
    ASSERT_TRUE(store.save_pending({"v1", 1'700'000'000}).ok());
    EXPECT_EQ(item("auth:pending"), R"({"verifier":"v1","createdAt":1700000000})");
    // 599.999 seconds after creation is 599 in whole seconds, still under the limit of 600.
    clock.set_now_ms(1'700'000'599'999);
    EXPECT_EQ(store.take_pending(), (PendingAuth{"v1", 1'700'000'000}));
    EXPECT_FALSE(item("auth:pending"));
    EXPECT_EQ(store.take_pending(), std::nullopt);

    ASSERT_TRUE(store.save_pending({"v2", 1'700'000'000}).ok());
    clock.set_now_ms(1'700'000'600'000);
    EXPECT_EQ(store.take_pending(), std::nullopt);
    // An expired item is deleted as well, since the delete comes before the age check.
    EXPECT_FALSE(item("auth:pending"));

    ASSERT_TRUE(store.save_pending({"v3", UINT64_MAX}).ok());  // no wrap-around
    EXPECT_EQ(store.take_pending()->verifier, "v3");
}

TEST_F(SessionStoreTest, UnparsablePendingItemStaysInPlace) {
    // createdAt is missing, so take_pending returns before it reaches its delete.
    put("auth:pending", R"({"verifier":"v"})");
    EXPECT_EQ(store.take_pending(), std::nullopt);
    EXPECT_TRUE(item("auth:pending"));
}

TEST(Profile, BecomesTheUserByTheNamingRule) {
    const auto user = [](const char* text) {
        auto profile = read_convex_user(json::Json::parse(text));
        EXPECT_TRUE(profile.ok()) << text;
        return profile ? user_from_profile(*profile) : AuthUser{};
    };
    EXPECT_EQ(user(R"({"_id":"u"})"), (AuthUser{"u", "", "Talvoy user", std::nullopt}));
    // null counts as missing, so the e-mail becomes the display name; the empty name in the next
    // case is present and wins over the e-mail.
    EXPECT_EQ(user(R"({"_id":"u","email":"a@b.c","name":null})"), (AuthUser{"u", "a@b.c", "a@b.c", std::nullopt}));
    EXPECT_EQ(user(R"({"_id":"u","email":"a@b.c","name":"","image":"https://i"})"),
              (AuthUser{"u", "a@b.c", "", std::string("https://i")}));
    EXPECT_EQ(user(R"(["u",null,"N",null])"), (AuthUser{"u", "", "N", std::nullopt}));
    for (const char* bad : {R"({"_id":"u","name":7})", R"({"_id":null})", R"({"email":"a"})", R"("u")"})
        EXPECT_FALSE(read_convex_user(json::Json::parse(bad)).ok()) << bad;
}

TEST(Profile, UserWithoutPictureLeavesTheKeyOut) {
    EXPECT_EQ(json::compact(to_json(AuthUser{"u", "e", "d", std::nullopt})), R"({"id":"u","email":"e","displayName":"d"})");
    EXPECT_EQ(json::compact(to_json(AuthUser{"u", "e", "d", std::string("p")})),
              R"({"id":"u","email":"e","displayName":"d","avatarUrl":"p"})");
}

TEST(BackendAnswers, TokenAndBeginReadersAreStrict) {
    EXPECT_EQ(read_token_response(json::Json::parse(R"({"tokens":{"token":"t","refreshToken":"r"},"x":1})"))->token, "t");
    // Arrays on both levels: the outer one holds the tokens field, the inner one the pair.
    EXPECT_EQ(read_token_response(json::Json::parse(R"([["t","r"]])"))->refresh_token, "r");
    for (const char* bad : {R"({})", R"({"tokens":null})", R"({"tokens":{"token":"t"}})",
                            R"({"tokens":{"token":"t","refreshToken":5}})"})
        EXPECT_FALSE(read_token_response(json::Json::parse(bad)).ok()) << bad;
    EXPECT_EQ(read_begin_response(json::Json::parse(R"(["https://x","v"])"))->verifier, "v");
    EXPECT_FALSE(read_begin_response(json::Json::parse(R"({"redirect":"https://x"})")).ok());
}

}  // namespace
}  // namespace talvoy::oauth
