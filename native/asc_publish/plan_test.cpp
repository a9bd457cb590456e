/*
 * Checks how a publish request becomes a stored plan, with a fake App Store Connect server on one
 * side and the library database on the other. One test follows a valid request from the pulled
 * listing through the operations to the saved row, one feeds compare_with_remote hand-made
 * screenshots to isolate when a set is kept, and one walks through refusals and counts the API
 * requests made before each. Requests carry the fingerprint of a pull made beforehand, because
 * plan_publish pulls again and refuses a request whose fingerprint differs.
 */
#include "asc_publish/plan.h"

#include "asc/guards.h"
#include "asc/listing_rules.h"
#include "asc_publish/test_support.h"
#include "asc_pull/pull.h"
#include "asc/screenshot_files.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::asc {
namespace {

using json::Json;

// GoogleTest builds a new fixture object for each test, so seeding in the constructor puts the
// library in place before the test body runs.
class PlanTest : public test::PublishTest {
protected:
    PlanTest() { seed_library(); }
    // The pull made here lands in the server's request log too, so a test that counts requests has
    // to clear the log afterwards.
    std::string fingerprint() { return pull_with_client(client(), "1", "v1")->fingerprint; }
    // Both localization ids are absent, as for a locale the store does not have yet. The empty
    // texts matter too: only the four filled fields turn into metadata updates in the expected
    // plan.
    static PublishLocaleInput german() {
        return {{"de-DE", "Gezeiten", "", "Gezeitentabellen", "", "meer", "https://tide.example/de", "", ""}, std::nullopt, std::nullopt};
    }
};

TEST_F(PlanTest, PlansTextsAndSetsAgainstTheLibraryListing) {
    // The third argument is the checksum of the published file and the fourth the hash of the
    // source it came from. Artifacts carrying h0 and h1 at positions 0 and 1 can therefore be
    // matched to what the store holds, while h9 below has no record.
    ASSERT_TRUE(jobs::record_published_screenshot(db_, "p1", "img-en-p0", "h0"));
    ASSERT_TRUE(jobs::record_published_screenshot(db_, "p1", "img-en-p1", "h1"));
    const auto remote = *pull_with_client(client(), "1", "v1");
    const auto input = request({{test::english(), "ail-en", "vl-en"}, german()},
                               {artifact("en-US", "APP_IPHONE_67", 0, "kept0", 40, "h0"),
                                artifact("en-US", "APP_IPHONE_67", 1, "kept1", 41, "h1"),
                                artifact("en-US", "APP_IPAD_PRO_3GEN_129", 0, "pad", 42),
                                artifact("de-DE", "APP_IPHONE_67", 0, "de0", 43, "h9")},
                               remote.fingerprint);
    const auto plan = plan_publish(env(), db_, input);
    ASSERT_TRUE(plan.ok()) << plan.error();

    std::vector<std::string> ops;
    // One line per operation keeps a mismatch readable. An absent optional prints as a dash and a
    // present but empty one as nothing, so the double bar before pad.png means an empty before
    // value, not a missing one.
    for (const auto& op : plan->operations)
        ops.push_back(op.kind + "|" + op.locale + "|" + op.field.value_or("-") + "|" + op.before.value_or("-") + "|" +
                      op.after.value_or("-") + "|" + op.summary + (op.destructive ? "|!" : ""));
    // The order is part of the check: en-US comes first as in the request, and within de-DE the
    // texts precede the backup, which precedes the replacement. The unchanged English texts and
    // the kept phone set add no operation.
    EXPECT_EQ(ops, (std::vector<std::string>{
                       "screenshot_backup|en-US|-|-|-|Download the current screenshot recovery copy",
                       "screenshot_replace|en-US|screenshots||pad.png|Replace the APP_IPAD_PRO_3GEN_129 screenshot "
                       "set with 1 rendered screenshots|!",
                       "metadata_update|de-DE|name||Gezeiten|Update name",
                       "metadata_update|de-DE|description||Gezeitentabellen|Update description",
                       "metadata_update|de-DE|keywords||meer|Update keywords",
                       "metadata_update|de-DE|support URL||https://tide.example/de|Update support URL",
                       "screenshot_backup|de-DE|-|-|-|Download the current screenshot recovery copy",
                       "screenshot_replace|de-DE|screenshots||de0.png|Replace the APP_IPHONE_67 screenshot set "
                       "with 1 rendered screenshots|!"}));
    EXPECT_EQ(plan->kept_screenshot_sets, std::vector<std::string>{"en-US/APP_IPHONE_67"});
    EXPECT_EQ(plan->warnings, std::vector<std::string>{kPlanWarning});
    EXPECT_EQ(plan->remote_fingerprint, remote.fingerprint);
    // Expiry is a whole second given in milliseconds, about 15 minutes ahead. With now at
    // 1,000,500 the upper bound is 1,000,000 + 900,000 = 1,900,000 and the lower bound 1,840,500,
    // which leaves up to a minute between planning and this reading of the clock.
    const std::int64_t now = clock_.now_ms();
    EXPECT_EQ(plan->expires_at % 1000, 0);
    EXPECT_LE(plan->expires_at, now / 1000 * 1000 + 900'000);
    EXPECT_GT(plan->expires_at, now - 60'000 + 900'000);

    // The stored row: the plan, the request without the kept set's artifacts, the pull.
    const auto stored_rows = rows("SELECT id, payload, expires_at FROM asc_publish_plans");
    ASSERT_EQ(stored_rows.size(), 1u);
    EXPECT_EQ(stored_rows[0][0], plan->id);
    EXPECT_EQ(stored_rows[0][2], std::to_string(plan->expires_at));
    // The first two artifacts of the request are the kept phone set, so removing them by position
    // gives the input the plan should store. Reordering the request above would break this.
    PlanAscPublishInput reduced = input;
    reduced.artifacts.erase(reduced.artifacts.begin(), reduced.artifacts.begin() + 2);
    Json expected = Json::object();
    expected["plan"] = models::to_json(*plan);
    expected["input"] = to_json(reduced);
    expected["remote"] = models::to_json(remote);
    EXPECT_EQ(stored_rows[0][1], json::compact(expected));
}

TEST_F(PlanTest, ChecksumsKeepASetOnlyWhenEveryPositionMatches) {
    const std::string a = md5_hex("a"), b = md5_hex("b");
    auto shot = [](std::uint64_t order, std::optional<std::string> checksum) {
        models::RemoteScreenshot s;
        s.id = "s" + std::to_string(order);
        s.locale = "en-US";
        s.display_type = "APP_IPHONE_67";
        s.file_name = s.id + ".png";
        s.order = order;
        s.checksum = std::move(checksum);
        return s;
    };
    // The rendered side is fixed at a then b. Swapping shows that position matters, one fewer that
    // the counts must agree, and the last case that a screenshot without a checksum counts as
    // different.
    struct Case {
        const char* what;
        std::vector<models::RemoteScreenshot> remote;
        bool kept;
    } cases[] = {
        {"same images in order", {shot(0, a), shot(1, b)}, true},
        {"swapped", {shot(0, b), shot(1, a)}, false},
        {"one fewer", {shot(0, a)}, false},
        {"no checksum", {shot(0, a), shot(1, std::nullopt)}, false},
    };
    PlanAscPublishInput input{"p1", "c", "1", "v1", "fp", {{test::english(), std::nullopt, std::nullopt}}, {}};
    for (std::uint64_t order : {0, 1}) {
        PublishArtifactInput artifact;
        artifact.locale = "en-US";
        artifact.order = order;
        input.artifacts.push_back(artifact);
    }
    const RenderedChecksums rendered = {{{"en-US", "APP_IPHONE_67", 0}, a}, {{"en-US", "APP_IPHONE_67", 1}, b}};
    for (const auto& c : cases) {
        models::AscPullResult remote;
        // The listing is the same on both sides, so the operations counted below come from the
        // screenshots alone.
        remote.localizations = {{test::english(), "ail", "vl"}};
        remote.screenshots = c.remote;
        const auto outcome = compare_with_remote(input, remote, rendered, {});
        // A kept set costs no operation and its artifacts leave the stored input; otherwise both
        // artifacts stay and the two operations are the backup and the replacement.
        EXPECT_EQ(outcome.plan.kept_screenshot_sets.size(), c.kept ? 1u : 0u) << c.what;
        EXPECT_EQ(outcome.stored_input.artifacts.size(), c.kept ? 0u : 2u) << c.what;
        EXPECT_EQ(outcome.plan.operations.size(), c.kept ? 0u : 2u) << c.what;
    }
}

// Each case spoils one thing in a valid request, and the request count tells how far planning got:
// 0 for checks on the request and the local project link, 1 once the version has been read, 8
// after the full pull. A check moved to another step shows up as a wrong count even when its
// message is right.
TEST_F(PlanTest, RefusesInStepOrderAndStoresNothing) {
    const std::string fp = fingerprint();
    fake_.server().clear_log();
    auto base = [&] { return request({{test::english(), "ail-en", "vl-en"}}, {}, fp); };
    ListingLocale long_name = test::english();
    long_name.name = std::string(31, 'n');
    // Taking the message from the validator itself keeps this test independent of its wording.
    const std::string too_long = validate_listing(long_name).error();
    std::vector<PublishArtifactInput> eleven;
    // Positions 0 to 10, one more than a set may hold; the first ten are reused at the end as the
    // largest valid set.
    for (std::uint64_t i = 0; i < 11; ++i) eleven.push_back(artifact("en-US", "APP_IPHONE_67", i, "a" + std::to_string(i), 1));
    test::Fake::Version sold;
    sold.id = "v2";
    sold.app_id = "1";
    sold.app_store_state = "READY_FOR_SALE";
    fake_.add_version(sold);
    // The parts add up as 1 + 1 + 1 + 2 + 1 + 2 = 8. Artifact downloads are not in the count: the
    // missing artifact below gets as far as its download and still expects 8.
    const std::size_t pull_requests = 8;  // the version, then reference data, app infos, 2 localization lists, placements, 2 images

    struct Case {
        const char* what;
        std::function<void(PlanAscPublishInput&)> change;
        std::string error;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {"bad app id", [](PlanAscPublishInput& in) { in.app_id = "1/2"; }, "Invalid App Store Connect resource ID", 0},
        {"bad localization id", [](PlanAscPublishInput& in) { in.locales[0].version_localization_id = "../x"; },
         "Invalid App Store Connect resource ID", 0},
        {"no locale", [](PlanAscPublishInput& in) { in.locales.clear(); }, "Select at least one localization to publish", 0},
        {"text too long", [&](PlanAscPublishInput& in) { in.locales[0].listing = long_name; }, too_long, 0},
        {"unbound project", [](PlanAscPublishInput& in) { in.project_id = "p2"; },
         "Link this project to a local App Store Connect credential first", 0},
        {"other credential", [](PlanAscPublishInput& in) { in.credential_id = "asc:other"; },
         "Select the App Store Connect credential linked to this project", 0},
        {"unselected locale", [&](PlanAscPublishInput& in) { in.artifacts = {artifact("fr-FR", "APP_IPHONE_67", 0, "fr", 1)}; },
         "Screenshot locale fr-FR is not selected", 0},
        {"eleven in a set", [&](PlanAscPublishInput& in) { in.artifacts = eleven; }, "en-US has more than 10 APP_IPHONE_67 screenshots", 0},
        {"version not editable", [](PlanAscPublishInput& in) { in.version_id = "v2"; },
         "This version is ready for sale in App Store Connect, so Apple will not let its screenshots or texts "
         "change. Withdraw the submission, or add a new version, then publish again.",
         1},
        {"fingerprint in other case", [&](PlanAscPublishInput& in) { in.expected_remote_fingerprint = fp;
             // Raises the first letter from a to f to upper case, which keeps the hexadecimal
             // value but changes the text; the refusal shows that fingerprints are compared as
             // exact strings.
             for (char& c : in.expected_remote_fingerprint)
                 if (c >= 'a' && c <= 'f') {
                     c = static_cast<char>(c - 'a' + 'A');
                     break;
                 } },
         "REMOTE_CHANGED: Pull App Store Connect again before publishing", pull_requests},
        {"artifact over http", [&](PlanAscPublishInput& in) {
             in.artifacts = {artifact("en-US", "APP_IPHONE_67", 0, "plain", 1)};
             in.artifacts[0].url = "http://is1-ssl.mzstatic.com/render/plain.png";
         },
         safe_https_url("http://x.example/").error(), pull_requests},
        {"artifact missing", [&](PlanAscPublishInput& in) {
             in.artifacts = {artifact("en-US", "APP_IPHONE_67", 0, "gone", 1)};
             // The address uses https and the fake's own image host, so it passes the URL rule and
             // the 404 comes from the download.
             in.artifacts[0].url = std::string("https://") + fakes::kAscImageHost + "/render/none.png";
         },
         "Asset download failed with HTTP 404", pull_requests},
        {"artifact of the wrong size", [&](PlanAscPublishInput& in) {
             in.artifacts = {artifact("en-US", "APP_IPHONE_67", 0, "wide", 1)};
             in.artifacts[0].width = 13;
         },
         "Publish screenshots must be exactly 13 × 20", pull_requests},
    };
    for (const auto& c : cases) {
        auto in = base();
        c.change(in);
        // Drops the entries of the previous case, so the count covers this one plan.
        fake_.server().clear_log();
        const auto plan = plan_publish(env(), db_, in);
        ASSERT_FALSE(plan.ok()) << c.what;
        EXPECT_EQ(plan.error(), c.error) << c.what;
        EXPECT_EQ(api_log().size(), c.requests) << c.what;
    }
    EXPECT_TRUE(rows("SELECT id FROM asc_publish_plans").empty());

    // Ten artifacts pass, so the limit is inclusive. This also shows that the base request is
    // valid and that the refusals above come from the change each case made.
    auto ten = base();
    ten.artifacts.assign(eleven.begin(), eleven.end() - 1);
    EXPECT_TRUE(plan_publish(env(), db_, ten).ok());
}

}  // namespace
}  // namespace talvoy::asc
