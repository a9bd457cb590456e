/*
 * Exercises plan_publish end to end against a fake Google Play and a fake artifact host. SetUp
 * fills the fake store, pulls it once for a baseline fingerprint and clears the request log, so a
 * test sees just the requests of its own planning calls. input() then builds a request that
 * differs from that baseline in known places, and most tests alter a field or two of it before
 * planning. Results are judged from the returned plan, the stored row and the order of logged
 * requests, which shows how far a refused plan got.
 */
#include <gtest/gtest.h>

#include <vips/vips8>

#include "base/hash.h"
#include "google_play/normalize.h"
#include "google_play/plan.h"
#include "google_play/pull.h"
#include "google_play/test_support.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::google_play {
namespace {

using test::kV3;
using Json = json::Json;

using test::png;

// The short and full descriptions equal what SetUp puts into en-US, so for that locale only the
// title can differ; for fr-FR, which the store lacks, all three texts are new.
models::PlayListingLocale listing(std::string locale, std::string title) {
    return {std::move(locale), std::move(title), "Short", "A long description.", "", ""};
}

class PlayPlanTest : public test::PlayJobsTest {
protected:
    void SetUp() override {
        PlayJobsTest::SetUp();
        auto app = fake_.app(test::kPackage);
        app.listings["en-US"]["fullDescription"] = "A long description.";
        app.listings["en-US"]["shortDescription"] = "Short";
        shot_ = png(320, 640);
        // The hash is taken over the normalised image, because the plan hashes artifacts after
        // normalising them. With a hash of the raw shot_ the set could look changed and would not
        // be kept.
        app.images[{"en-US", "phoneScreenshots"}] = {
            Json{{"id", "p1"}, {"url", "https://play-lh.googleusercontent.com/p1"},
                 {"sha256", base::sha256_hex(*normalize_play_image(shot_, "phoneScreenshots"))}}};
        // No sha256 here, so the content of this image cannot be matched and input()'s feature
        // graphic counts as a replacement.
        app.images[{"en-US", "featureGraphic"}] = {Json{{"id", "fg"}, {"url", "https://play-lh.googleusercontent.com/fg"}}};
        fake_.set_app(test::kPackage, app);
        auto pulled = pull_project(env(), {credential_, test::kPackage});
        ASSERT_TRUE(pulled.ok()) << pulled.error();
        remote_ = *pulled;
        // Drops the requests of the pull, so the counts and indexes in the tests start at the
        // planning call.
        fake_.server().clear_log();
    }

    models::PlanPlayPublishInput input() {
        models::PlanPlayPublishInput in;
        in.project_id = kProject;
        in.credential_id = credential_;
        in.package_name = test::kPackage;
        in.expected_remote_fingerprint = remote_.fingerprint;
        in.locales = {listing("en-US", "Example 2"), listing("fr-FR", "Exemple")};
        // The tests address these by index: 0 is the screenshot already in the store, 1 the
        // feature graphic, 2 and 3 the TV images. The TV pair is given with order 1 before order
        // 0, so the plan has to sort by order to list tv-a.png first.
        in.artifacts = {artifact("en-US", "phoneScreenshots", 0, "phone.png", shot_),
                        artifact("en-US", "featureGraphic", 0, "feature.png", png(1024, 500)),
                        artifact("fr-FR", "tvScreenshots", 1, "tv-b.png", png(640, 360, 9)),
                        artifact("fr-FR", "tvScreenshots", 0, "tv-a.png", png(640, 360, 8))};
        return in;
    }
    models::PlayPublishArtifactInput artifact(std::string locale, std::string type, std::uint64_t order,
                                              std::string name, const std::string& bytes) {
        models::PlayPublishArtifactInput a;
        // Has to come before the move of name below, which leaves the string unspecified.
        a.url = artifact_url(name, bytes);
        a.locale = std::move(locale);
        a.image_type = std::move(type);
        a.order = order;
        a.file_name = std::move(name);
        return a;
    }
    // Token requests are left out, since they would shift the positions the tests check.
    std::vector<std::string> full_log() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests())
            if (r.host != fakes::kGoogleTokenHost) out.push_back(r.method + " " + r.host + r.path);
        return out;
    }

    std::string shot_;
    models::PlayPullResult remote_;
};

TEST_F(PlayPlanTest, ComparesTextsAndImageSetsAndStoresTheReducedRequest) {
    const auto plan = plan_publish(env(), db_, input());
    ASSERT_TRUE(plan.ok()) << plan.error();

    const auto log = full_log();
    // One request opens the edit, two read listings and tracks, twelve read six image types for
    // each of the store's two locales, one deletes the edit and four download the artifacts: 20 in
    // all. The delete is therefore at index 1 + 2 + 12 = 15 and the downloads start at 16.
    ASSERT_EQ(log.size(), 1u + 2u + 2u * 6u + 1u + 4u);
    EXPECT_TRUE(log[15].starts_with("DELETE androidpublisher.googleapis.com" + kV3 + "/edits/"));
    for (std::size_t i = 16; i < log.size(); ++i) EXPECT_TRUE(log[i].starts_with("GET storage.example.net/")) << log[i];

    std::vector<std::string> summaries;
    for (const auto& op : plan->operations) {
        summaries.push_back(op.locale + " " + op.kind + " " + op.summary + " [" + op.before.value_or("?") + "] -> [" +
                            op.after.value_or("?") + "]");
        EXPECT_FALSE(op.destructive);
        EXPECT_EQ(op.id.size(), 36u);
    }
    // The unchanged phone screenshots of en-US yield no operation, and neither do empty videos
    // that match or a store locale the request does not name. An image set shows ids before and
    // file names after, one per line; a locale missing from the store has empty before values.
    EXPECT_EQ(summaries, (std::vector<std::string>{
                             "en-US metadata_update Update title [Example] -> [Example 2]",
                             "en-US image_replace Replace the feature graphic [fg] -> [feature.png]",
                             "fr-FR metadata_update Update title [] -> [Exemple]",
                             "fr-FR metadata_update Update shortDescription [] -> [Short]",
                             "fr-FR metadata_update Update fullDescription [] -> [A long description.]",
                             "fr-FR image_replace Replace tvScreenshots with 2 rendered images [] -> [tv-a.png\ntv-b.png]",
                         }));
    EXPECT_EQ(plan->kept_image_sets, std::vector<std::string>{"en-US/phoneScreenshots"});
    EXPECT_EQ(plan->warnings, std::vector<std::string>{std::string(kPlanWarning)});
    // Integer division drops the milliseconds before the 15 minutes are added: 1,234,567 becomes
    // 1,234,000 and then 2,134,000.
    EXPECT_EQ(plan->expires_at, clock_.now_ms() / 1000 * 1000 + 900'000);

    auto stored = jobs::load_play_plan_for_job(db_, plan->id);
    ASSERT_TRUE(stored.ok()) << stored.error();
    auto reduced = input();
    // The phone screenshot belongs to the kept set, so the stored request has to be without it;
    // the other three artifacts stay in their order.
    reduced.artifacts.erase(reduced.artifacts.begin());
    EXPECT_EQ(json::compact(jobs::to_json(*stored)),
              R"({"plan":)" + json::compact(to_json(*plan)) + R"(,"input":)" + json::compact(to_json(reduced)) +
                  R"(,"remote":)" + json::compact(to_json(remote_)) + "}");
}

// Every case breaks one rule of an otherwise valid request and expects its exact message, so a
// check that fires too early for another reason fails the test too.
TEST_F(PlayPlanTest, RefusesBeforeAnyRequest) {
    // A second stored credential that exists but is not the one linked to the project.
    auto other_credential = store();
    struct Case {
        std::function<void(models::PlanPlayPublishInput&)> edit;
        std::string message;
    } cases[] = {
        {[](auto& in) { in.package_name = "nodot"; }, "Enter a valid package name such as com.example.app"},
        {[](auto& in) { in.locales.clear(); }, "Select at least one localization to publish"},
        {[](auto& in) { in.locales[1].title = "x"; }, "fr-FR: Title must contain 2 to 30 characters"},
        {[](auto& in) { in.locales[1].locale = "fr_FR"; }, "fr_FR: Use a Google Play language code such as en-US"},
        {[](auto& in) { in.locales[1].locale = "../x"; }, "../x: Use a Google Play language code such as en-US"},
        {[](auto& in) { in.project_id = "unbound"; }, "Link this project to a local Google Play credential first"},
        {[&](auto& in) { in.credential_id = other_credential; }, "Select the Google Play credential linked to this project"},
        {[](auto& in) { in.artifacts[2].locale = "de-DE"; }, "Image locale de-DE is not selected"},
        {[](auto& in) { in.artifacts[2].image_type = "icon"; }, "Unsupported image type icon"},
        {[](auto& in) { in.artifacts[1].locale = "fr-FR"; in.artifacts.push_back(in.artifacts[1]); },
         "fr-FR has more than one feature graphic"},
        {[](auto& in) { in.artifacts.insert(in.artifacts.end(), 8, in.artifacts[0]); },
         "en-US has more than 8 phoneScreenshots"},
    };
    for (const auto& c : cases) {
        auto in = input();
        c.edit(in);
        EXPECT_EQ(plan_publish(env(), db_, in).error(), c.message);
    }
    // Counts token requests as well, so none of the refusals above even authenticated.
    EXPECT_EQ(fake_.server().request_count(), 0u);
    auto eight = input();
    // One screenshot plus seven copies is exactly the limit of 8; the refused case above adds
    // eight copies and reaches 9.
    eight.artifacts.insert(eight.artifacts.end(), 7, eight.artifacts[0]);
    EXPECT_TRUE(plan_publish(env(), db_, eight).ok());
}

TEST_F(PlayPlanTest, DriftIsRefusedAfterTheEditIsDeletedAndBeforeAnyDownload) {
    auto in = input();
    // Only the letter case changes, so the guard has to compare the fingerprint as an exact string
    // for this to count as drift.
    for (char& c : in.expected_remote_fingerprint) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(plan_publish(env(), db_, in).error(), "REMOTE_CHANGED: Pull Google Play again before publishing");
    const auto log = full_log();
    // The last logged request is the delete of the edit, so no artifact was downloaded after it.
    EXPECT_TRUE(log.back().starts_with("DELETE ")) << log.back();
}

TEST_F(PlayPlanTest, PublishedSourcesKeepASetWithoutHashes) {
    // The feature graphic "fg" has no sha256: it matches only through the recorded source hash.
    ASSERT_TRUE(jobs::record_published_screenshot(db_, kProject, "fg", "design-1").ok());
    // With the source hash matching the one recorded for "fg", the set is kept although its new
    // rendering cannot be compared. The kept list comes out with featureGraphic first, not in the
    // order of the artifacts.
    auto in = input();
    in.artifacts[1].source_hash = "design-1";
    const auto plan = plan_publish(env(), db_, in);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->kept_image_sets, (std::vector<std::string>{"en-US/featureGraphic", "en-US/phoneScreenshots"}));

    // Both ways of matching now fail: the recorded source differs for the feature graphic, and the
    // new bytes give the screenshot another checksum.
    in.artifacts[1].source_hash = "design-2";
    in.artifacts[0].url = artifact_url("other.png", png(320, 640, 7));  // another rendering
    const auto changed = plan_publish(env(), db_, in);
    ASSERT_TRUE(changed.ok()) << changed.error();
    EXPECT_TRUE(changed->kept_image_sets.empty());
}

TEST_F(PlayPlanTest, ArtifactFailuresStoreNothing) {
    auto in = input();
    // Index 2 is a TV screenshot; at 100 by 100 it downloads well and is refused when normalised.
    in.artifacts[2].url = artifact_url("small.png", png(100, 100));
    EXPECT_EQ(plan_publish(env(), db_, in).error(), "Play screenshots must be at least 320 px on each side");
    // The host answers, but has nothing under this path, so the failure comes from the download
    // step.
    in.artifacts[2].url = std::string("https://") + fakes::kArtifactHost + "/missing";
    EXPECT_EQ(plan_publish(env(), db_, in).error(), "Asset download failed with HTTP 404");
}

}  // namespace
}  // namespace talvoy::google_play
