#include <gtest/gtest.h>

#include "google_play/connection.h"
#include "google_play/test_support.h"

namespace talvoy::google_play {
namespace {

using test::kV3;
using Json = json::Json;

class PlayConnectionTest : public test::PlayTest {
protected:
    Result<models::PlayAppSummary> run(const std::string& package = test::kPackage) {
        return test_connection(env(), models::TestPlayConnectionInput{store(), package});
    }
};

TEST_F(PlayConnectionTest, ReadsDetailsAndListingsInsideADeletedEdit) {
    const auto summary = run();
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(json::compact(to_json(*summary)),
              R"({"packageName":"com.example.app","name":"Example","defaultLanguage":"en-US"})");
    const auto log = api_log();
    ASSERT_EQ(log.size(), 4u);
    const std::string edit = log[1].substr(log[1].find("/edits/") + 7, log[1].find("/details") - log[1].find("/edits/") - 7);
    EXPECT_EQ(log, (std::vector<std::string>{"POST " + kV3 + "/edits", "GET " + kV3 + "/edits/" + edit + "/details",
                                             "GET " + kV3 + "/edits/" + edit + "/listings",
                                             "DELETE " + kV3 + "/edits/" + edit}));
    EXPECT_EQ(token_requests(), 1u);
    EXPECT_EQ(fake_.commits(), 0);
}

TEST_F(PlayConnectionTest, NameFallsBackThroughTheListings) {
    auto listing = [](const char* language, Json title) {
        return Json{{"language", language}, {"title", std::move(title)}};
    };
    struct Case {
        Json details;
        std::vector<Json> listings;
        std::string name, language;
    } cases[] = {
        {{{"defaultLanguage", "en-US"}}, {listing("de-DE", "DE"), listing("en-US", "US")}, "US", "en-US"},
        {{{"defaultLanguage", "fr-FR"}}, {listing("de-DE", "DE"), listing("en-US", "US")}, "DE", "fr-FR"},
        {{{"defaultLanguage", "en-us"}}, {listing("de-DE", "DE"), listing("en-US", "US")}, "DE", "en-us"},
        {{{"defaultLanguage", "en-US"}}, {}, test::kPackage, "en-US"},
        {{{"defaultLanguage", "en-US"}}, {listing("de-DE", "DE"), listing("en-US", "")}, test::kPackage, "en-US"},
        {{{"defaultLanguage", "en-US"}}, {listing("en-US", "  ")}, "  ", "en-US"},
        {{{"defaultLanguage", 5}}, {listing("de-DE", 7), listing("en-US", "US")}, test::kPackage, ""},
    };
    for (const auto& c : cases) {
        fakes::FakeGooglePlay::App app;
        app.details = c.details;
        // The fake lists by language; scripted answers keep the order of the case.
        fake_.set_app(test::kPackage, app);
        fake_.server().script("GET", kV3 + "/edits/*/listings",
                              fakes::Answer::json(200, Json{{"listings", Json(c.listings)}}));
        const auto summary = run();
        ASSERT_TRUE(summary.ok()) << summary.error();
        EXPECT_EQ(summary->name, c.name) << json::compact(c.details);
        EXPECT_EQ(summary->default_language, c.language);
    }
}

TEST_F(PlayConnectionTest, FailedReadsStillAnswerAndTheEditIsDeleted) {
    for (int i = 0; i < 4; ++i)
        fake_.server().script("GET", kV3 + "/edits/*/details", fakes::google_error_answer(500, "x", "INTERNAL", ""));
    const auto summary = run();
    ASSERT_TRUE(summary.ok()) << summary.error();
    EXPECT_EQ(summary->default_language, "");
    EXPECT_EQ(summary->name, "Beispiel");  // the first listing
    EXPECT_EQ(clock_.sleeps().size(), 3u);
    EXPECT_TRUE(api_log().back().starts_with("DELETE " + kV3 + "/edits/"));
}

TEST_F(PlayConnectionTest, RefusalsBeforeAnEditExist) {
    EXPECT_EQ(run("com example").error(), "Enter a valid package name such as com.example.app");
    EXPECT_EQ(fake_.server().request_count(), 0u);
    EXPECT_EQ(test_connection(env(), {"google_play:missing", "com.example.app"}).ok(), false);
    EXPECT_EQ(fake_.server().request_count(), 0u);

    EXPECT_TRUE(run("com.unknown.app").error().starts_with("Google Play 404: app not found."));
    fake_.server().script("POST", kV3 + "/edits",
                          fakes::google_error_answer(403, "The caller does not have permission", "PERMISSION_DENIED",
                                                     "permissionDenied"));
    EXPECT_EQ(run().error(), "Google Play 403: grant this service account access in Play Console \u2192 Users and "
                             "permissions (The caller does not have permission)");
    for (const auto& line : api_log()) EXPECT_FALSE(line.starts_with("DELETE")) << line;
}

}  // namespace
}  // namespace talvoy::google_play
