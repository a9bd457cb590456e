// Project credential bindings and the ad operation journal.
#include "jobs/ad_operations.h"
#include "jobs/bindings.h"
#include "jobs/test_support.h"

namespace talvoy::jobs {
namespace {

using testing::StoreTest;

using BindingsTest = StoreTest;

// The clock moves 7 ms between the two binds, so the one expected row shows both that the second
// bind took the place of the first and that updated_at was written again. The query has no filter,
// so a leftover row for "asc:A" would fail it.
TEST_F(BindingsTest, RebindingReplacesTheCredential) {
    ASSERT_TRUE(bind_project(db_, "p", "asc:A").ok());
    clock_.advance(base::Millis(7));
    ASSERT_TRUE(bind_project(db_, "p", "asc:B").ok());
    EXPECT_EQ(rows("SELECT project_id, credential_id, updated_at FROM asc_project_bindings"),
              (std::vector<std::vector<std::string>>{{"p", "asc:B", std::to_string(testing::kStartMs + 7)}}));
    EXPECT_EQ(project_credential(db_, "p")->value_or(""), "asc:B");
    // A project without a binding is a successful look-up that holds an empty optional, not an
    // error.
    EXPECT_FALSE(project_credential(db_, "other")->has_value());
}

// A credential must start with its provider's name and a colon, compared with case. "apple_ads"
// fails for want of the colon, while "google_ads:" passes with nothing after it.
TEST_F(BindingsTest, CredentialPrefixesAreCheckedBeforeTheStore) {
    struct Case {
        std::string provider;
        std::string credential;
        bool accepted;
    };
    const Case cases[] = {
        {"apple_ads", "apple_ads:1", true},   {"apple_ads", "google_ads:1", false},
        {"apple_ads", "Apple_ads:1", false},  {"apple_ads", "apple_ads", false},
        {"google_ads", "google_ads:", true},  {"google_ads", "apple_ads:2", false},
    };
    for (const auto& c : cases) {
        // The project id is built from the credential, so the two accepted cases land on different
        // projects and cannot replace each other's row.
        auto bound = bind_ad_project(db_, c.provider, "p-" + c.credential, c.credential);
        EXPECT_EQ(bound.ok(), c.accepted) << c.credential;
        if (!c.accepted) {
            EXPECT_EQ(bound.error(), "Invalid ad network credential");
        }
    }
    ASSERT_TRUE(bind_play_project(db_, "p", "google_play:1").ok());
    EXPECT_EQ(bind_play_project(db_, "p", "google_play").error(), "Invalid Google Play credential");
    EXPECT_EQ(bind_play_project(db_, "p", "asc:1").error(), "Invalid Google Play credential");
    // The two refused binds before this must leave the accepted credential in place.
    EXPECT_EQ(play_project_credential(db_, "p")->value_or(""), "google_play:1");
    // Two of the six cases were accepted, so two rows prove that refused credentials wrote nothing
    // and that the Play binding is not kept in this table.
    EXPECT_EQ(value("SELECT count(*) FROM ad_project_bindings"), "2");
}

// Seeds overlapping data so that a delete that is too wide shows up: project "p" is bound at both
// providers, and "p" and "q" share the credential "apple_ads:1". The journal holds an operation
// for both of p's providers and one for "q", but none for "r".
class AdBindingsTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        ASSERT_TRUE(bind_ad_project(db_, kAppleAds, "p", "apple_ads:1").ok());
        ASSERT_TRUE(bind_ad_project(db_, kGoogleAds, "p", "google_ads:1").ok());
        ASSERT_TRUE(bind_ad_project(db_, kAppleAds, "q", "apple_ads:1").ok());
        ASSERT_TRUE(bind_ad_project(db_, kAppleAds, "r", "apple_ads:2").ok());
        ASSERT_TRUE(save_ad_operation(db_, kAppleAds, "op-a", "p", "create", "fa", "{}").ok());
        ASSERT_TRUE(save_ad_operation(db_, kGoogleAds, "op-g", "p", "create", "fg", "{}").ok());
        ASSERT_TRUE(save_ad_operation(db_, kAppleAds, "op-q", "q", "create", "fq", "{}").ok());
    }

    std::vector<std::vector<std::string>> bindings() {
        return rows("SELECT project_id, provider, credential_id FROM ad_project_bindings ORDER BY 1, 2");
    }
    std::vector<std::vector<std::string>> operations() {
        return rows("SELECT id FROM ad_provider_operations ORDER BY id");
    }
};

// Of p's rows, the Apple binding and "op-a" go, while the Google binding and "op-g" stay, and so
// does "op-q" of the same provider but another project.
TEST_F(AdBindingsTest, UnbindingRemovesOnlyThatProviderOfThatProject) {
    ASSERT_TRUE(unbind_ad_project(db_, kAppleAds, "p").ok());
    EXPECT_FALSE(ad_project_credential(db_, kAppleAds, "p")->has_value());
    EXPECT_EQ(ad_project_credential(db_, kGoogleAds, "p")->value_or(""), "google_ads:1");
    EXPECT_EQ(operations(), (std::vector<std::vector<std::string>>{{"op-g"}, {"op-q"}}));
    EXPECT_TRUE(unbind_ad_project(db_, kAppleAds, "nobody").ok());
}

// Unbinding deletes from two tables and must do both or neither. Triggers make one delete fail at
// a time, and the rows are compared with copies taken before the call.
TEST_F(AdBindingsTest, FailedSecondDeleteKeepsTheBinding) {
    // The trigger fires per deleted row, so it needs "op-a" in the journal to have an effect.
    sql("CREATE TRIGGER keep_journal BEFORE DELETE ON ad_provider_operations BEGIN SELECT RAISE(ABORT, 'no'); END");
    const auto before_bindings = bindings();
    const auto before_operations = operations();
    auto unbound = unbind_ad_project(db_, kAppleAds, "p");
    ASSERT_FALSE(unbound.ok());
    EXPECT_EQ(unbound.error(), "Could not remove ad project operations");
    EXPECT_EQ(bindings(), before_bindings);
    EXPECT_EQ(operations(), before_operations);

    // The first trigger has to go, or the journal delete could still be the one that fails.
    sql("DROP TRIGGER keep_journal");
    sql("CREATE TRIGGER keep_binding BEFORE DELETE ON ad_project_bindings BEGIN SELECT RAISE(ABORT, 'no'); END");
    EXPECT_EQ(unbind_ad_project(db_, kAppleAds, "p").error(), "Could not remove the ad project binding");
    EXPECT_EQ(bindings(), before_bindings);
}

TEST_F(AdBindingsTest, DisconnectingACredentialKeepsJournals) {
    // "apple_ads:1" is bound to both "p" and "q", so one call removes two bindings. Their
    // operations "op-a" and "op-q" stay, unlike when a project is unbound.
    ASSERT_TRUE(unbind_ad_credential(db_, "apple_ads:1").ok());
    EXPECT_EQ(bindings(), (std::vector<std::vector<std::string>>{{"p", "google_ads", "google_ads:1"},
                                                                 {"r", "apple_ads", "apple_ads:2"}}));
    EXPECT_EQ(operations().size(), 3u);
}

using AdJournalTest = StoreTest;

TEST_F(AdJournalTest, FingerprintIsUrlSafeAndCoversEveryMember) {
    auto draft = json::parse(R"({"operationId":"o","projectId":"p1","credentialId":"apple_ads:1","budget":5})");
    ASSERT_TRUE(draft.ok());
    auto fingerprint = operation_fingerprint(*draft);
    ASSERT_TRUE(fingerprint.ok());
    EXPECT_EQ(fingerprint->size(), 43u);
    EXPECT_EQ(fingerprint->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    // The copy differs in projectId alone, so a changed fingerprint shows that this member counts.
    // Hashing the untouched draft again must give the first value, since stored fingerprints are
    // compared later.
    auto other = *draft;
    other["projectId"] = "p2";
    EXPECT_NE(*operation_fingerprint(other), *fingerprint);
    EXPECT_EQ(*operation_fingerprint(*draft), *fingerprint);
}

TEST_F(AdJournalTest, ReusedIdentifierWithOtherInputIsRefused) {
    // An unused identifier gives an empty optional, which a caller can tell apart from the error
    // for a conflicting one.
    EXPECT_FALSE(load_ad_operation(db_, kAppleAds, "op", "create", "f1")->has_value());
    ASSERT_TRUE(save_ad_operation(db_, kAppleAds, "op", "p1", "create", "f1", R"({"campaignId":"1"})").ok());
    EXPECT_EQ(load_ad_operation(db_, kAppleAds, "op", "create", "f1")->value_or(""), R"({"campaignId":"1"})");

    struct Case {
        std::string_view provider;
        const char* kind;
        const char* fingerprint;
    };
    // Each case changes one of provider, kind and fingerprint and keeps the other two. The Google
    // case shows that an identifier is taken across providers, not per provider.
    for (const Case c : {Case{kAppleAds, "update", "f1"}, Case{kGoogleAds, "create", "f1"},
                         Case{kAppleAds, "create", "f2"}}) {
        EXPECT_EQ(load_ad_operation(db_, c.provider, "op", c.kind, c.fingerprint).error(),
                  "The operation ID is already used by different input");
    }

    clock_.advance(base::Millis(4));
    // Saving under a known identifier replaces the payload and updated_at, but project_id and
    // fingerprint keep their first values: "p1" and "f1" remain although "p2" and "f2" were
    // passed.
    ASSERT_TRUE(save_ad_operation(db_, kAppleAds, "op", "p2", "create", "f2", R"({"campaignId":"2"})").ok());
    EXPECT_EQ(rows("SELECT project_id, fingerprint, payload, updated_at FROM ad_provider_operations"),
              (std::vector<std::vector<std::string>>{
                  {"p1", "f1", R"({"campaignId":"2"})", std::to_string(testing::kStartMs + 4)}}));
}

}  // namespace
}  // namespace talvoy::jobs
