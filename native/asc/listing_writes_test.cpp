/*
 * Runs the listing writes against a fake App Store Connect and compares the requests it recorded,
 * which fixes their order, number and exact bodies. Each test first seeds the fake with the
 * versions, App Infos or localizations it needs, then calls the operations through client().
 * Clearing the log between steps keeps the requests of one step out of the next comparison.
 * Refusals are checked by their message.
 */
#include "asc/listing_writes.h"

#include "asc/test_support.h"

namespace talvoy::asc {
namespace {

using json::Json;
using Fake = fakes::FakeAppStoreConnect;

// Subtitle and promotional text are filled so that they show up in the bodies. Marketing URL and
// notes stay empty to exercise the null and the left-out key.
ListingLocale listing(std::string locale) {
    return {std::move(locale), "Tide", "Tables", "A tide table app.", "Spring tides", "tide,sea",
            "https://tide.example/help", "", ""};
}

// Flattens the recorded requests into strings, so that a whole exchange can be compared with one
// vector.
class ListingWrites : public test::AscTest {
protected:
    // "METHOD path body" per request, bodies compact as sent.
    std::vector<std::string> log() {
        std::vector<std::string> out;
        for (const auto& r : fake_.server().requests())
            out.push_back(r.method + " " + r.path + (r.query.empty() ? "" : "?" + r.query) +
                          (r.body.empty() ? "" : " " + r.body));
        return out;
    }
};

TEST_F(ListingWrites, EditableVersionCheck) {
    struct Case {
        const char* app_store_state;
        const char* app_version_state;
        const char* error;
    };
    // The first case fills both states, and the refusal shows that appStoreState decides. The
    // lower-case "prepare_for_submission" is refused although the upper-case form passes, so
    // states are matched with their case.
    const Case cases[] = {
        {"READY_FOR_SALE", "PREPARE_FOR_SUBMISSION",
         "This version is ready for sale in App Store Connect, so Apple will not let its screenshots or texts "
         "change. Withdraw the submission, or add a new version, then publish again."},
        {"", "", ""},
        {"", "PREPARE_FOR_SUBMISSION", ""},
        {"", "WAITING_FOR_REVIEW",
         "This version is waiting for review in App Store Connect, so Apple will not let its screenshots or texts "
         "change. Withdraw the submission, or add a new version, then publish again."},
        {"prepare_for_submission", "", "This version is prepare for submission in App Store Connect, so Apple will "
                                       "not let its screenshots or texts change. Withdraw the submission, or add a "
                                       "new version, then publish again."},
        {"METADATA_REJECTED", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case has its own version, v0 to v5, so none can read a state set up by another.
        const std::string id = "v" + std::to_string(n++);
        Fake::Version version;
        version.id = id;
        version.app_id = "1";
        version.app_store_state = c.app_store_state;
        version.app_version_state = c.app_version_state;
        fake_.add_version(version);
        const auto checked = require_editable_version(client(), id);
        EXPECT_EQ(checked.ok() ? "" : checked.error(), c.error) << id;
    }
    // A slash would add a segment to the path, so the id is refused while the path is being built.
    EXPECT_EQ(require_editable_version(client(), "v/1").error(), "Invalid App Store Connect resource ID");
}

// Follows the order a new locale needs: create the version localization, store its id in the
// entry, then patch with no previous listing.
TEST_F(ListingWrites, NewLocaleCreatesBothLocalizationsWithExactBodies) {
    fake_.add_app_info({"ai-1", "1"});
    PublishLocaleInput entry{listing("de-DE"), std::nullopt, std::nullopt};
    const auto created = ensure_version_localization(client(), "v1", entry);
    ASSERT_TRUE(created.ok()) << created.error();
    // Without this the last step would fail for want of an id, after the app info localization had
    // already been created.
    entry.version_localization_id = *created;
    ASSERT_TRUE(patch_metadata(client(), "1", entry, std::nullopt).ok());

    const std::string id = *created;
    // The version texts go out twice, in the POST and again in the PATCH, because without a
    // previous listing each of them counts as changed. The strings also fix the key order, which
    // differs between the two: marketingUrl comes before promotionalText in the POST and after it
    // in the PATCH.
    EXPECT_EQ(log(), (std::vector<std::string>{
                         "GET /v1/appStoreVersions/v1/appStoreVersionLocalizations?limit=200",
                         R"(POST /v1/appStoreVersionLocalizations {"data":{"type":"appStoreVersionLocalizations",)"
                         R"("attributes":{"locale":"de-DE","description":"A tide table app.","keywords":"tide,sea",)"
                         R"("marketingUrl":null,"promotionalText":"Spring tides","supportUrl":"https://tide.example/help"},)"
                         R"("relationships":{"appStoreVersion":{"data":{"type":"appStoreVersions","id":"v1"}}}}})",
                         "GET /v1/apps/1/appInfos?limit=200",
                         "GET /v1/appInfos/ai-1/appInfoLocalizations?limit=200",
                         R"(POST /v1/appInfoLocalizations {"data":{"type":"appInfoLocalizations","attributes":)"
                         R"({"locale":"de-DE","name":"Tide","subtitle":"Tables"},"relationships":{"appInfo":)"
                         R"({"data":{"type":"appInfos","id":"ai-1"}}}}})",
                         "PATCH /v1/appStoreVersionLocalizations/" + id +
                             R"( {"data":{"type":"appStoreVersionLocalizations","id":")" + id +
                             R"(","attributes":{"description":"A tide table app.","keywords":"tide,sea",)"
                             R"("promotionalText":"Spring tides","marketingUrl":null,"supportUrl":"https://tide.example/help"}}})",
                     }));

    // Known now: the entry's id is used without a request.
    fake_.server().clear_log();
    EXPECT_EQ(*ensure_version_localization(client(), "v1", entry), id);
    EXPECT_EQ(fake_.server().request_count(), 0u);
    EXPECT_EQ(*find_version_localization(client(), "v1", "de-DE"), id);
    // Same letters in another case, so the answer is a success without a value.
    EXPECT_FALSE(find_version_localization(client(), "v1", "DE-de")->has_value());
}

TEST_F(ListingWrites, UnchangedListingOnlyLooksUpAndChangedNameGoesToTheLaterAppInfo) {
    fake_.add_app_info({"ai-1", "1"});
    fake_.add_app_info({"ai-2", "1"});
    // The localization hangs under the second App Info, so the search has to go past ai-1 to find
    // it.
    fake_.add_app_info_localization({"ail-de", "ai-2", {{"locale", "de-DE"}, {"name", "Tide"}}});
    const ListingLocale before = listing("de-DE");
    // The entry has no version localization id, yet the call succeeds: nothing changed, so the id
    // is never asked for.
    ASSERT_TRUE(patch_metadata(client(), "1", {before, std::nullopt, std::nullopt}, before).ok());
    EXPECT_EQ(log(), (std::vector<std::string>{"GET /v1/apps/1/appInfos?limit=200",
                                               "GET /v1/appInfos/ai-1/appInfoLocalizations?limit=200",
                                               "GET /v1/appInfos/ai-2/appInfoLocalizations?limit=200"}));
    // The pair must name ai-2, the App Info that holds the locale, and not the fallback ai-1.
    EXPECT_EQ(*find_app_info_localization(client(), "1", "de-DE"), (AppInfoLookup{"ai-2", "ail-de"}));

    fake_.server().clear_log();
    ListingLocale renamed = before;
    renamed.name = "Tide Pro";
    renamed.whats_new = "";
    // Serves as the previous listing below. Against it, `renamed` differs in the name and in the
    // cleared notes, one change for each of the two resources.
    ListingLocale with_notes = before;
    with_notes.whats_new = "Fixes";
    fake_.add_version_localization({"vl-9", "v1", {{"locale", "de-DE"}}});
    ASSERT_TRUE(patch_metadata(client(), "1", {renamed, std::nullopt, "vl-9"}, with_notes).ok());
    const auto sent = log();
    // Three look-ups come first, then one PATCH for each resource. The assertion stops the test
    // before sent[3] and sent[4] are read from a shorter log.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[3], R"(PATCH /v1/appInfoLocalizations/ail-de {"data":{"type":"appInfoLocalizations","id":"ail-de",)"
                       R"("attributes":{"name":"Tide Pro"}}})");
    // Notes that were there before are cleared with an empty string, not left out.
    EXPECT_EQ(sent[4], R"(PATCH /v1/appStoreVersionLocalizations/vl-9 {"data":{"type":"appStoreVersionLocalizations",)"
                       R"("id":"vl-9","attributes":{"whatsNew":""}}})");
}

TEST_F(ListingWrites, Failures) {
    struct Case {
        const char* what;
        std::function<Result<void>(const AscClient&)> run;
        const char* error;
    };
    // Each case is set up so that one cause can fail it. The first, for example, brings a version
    // localization id, so the missing App Info is what ends the call.
    const Case cases[] = {
        {"no app info", [](const AscClient& c) { return patch_metadata(c, "1", {listing("en-US"), std::nullopt, "vl-1"}, std::nullopt); },
         "App Store Connect did not return an editable App Info resource"},
        {"version texts without id",
         [](const AscClient& c) { return patch_version_metadata(c, {listing("en-US"), std::nullopt, std::nullopt}, std::nullopt); },
         "Missing App Store version localization ID"},
        {"unsafe version localization id",
         [](const AscClient& c) { return patch_version_metadata(c, {listing("en-US"), std::nullopt, "vl/../x"}, std::nullopt); },
         "Invalid App Store Connect resource ID"},
        {"unsafe app info localization id",
         [](const AscClient& c) {
             // The name must differ from the previous listing. Otherwise there would be nothing to
             // patch and the id "ail?x=1" would never reach the check.
             ListingLocale renamed = listing("en-US");
             renamed.name = "Other";
             return patch_metadata(c, "2", {renamed, "ail?x=1", "vl-1"}, listing("en-US"));
         },
         "Invalid App Store Connect resource ID"},
    };
    // Only app 2 gets an App Info. The first case relies on app 1 having none, and the last one
    // needs to get past that look-up.
    fake_.add_app_info({"ai-2", "2"});
    for (const auto& c : cases) {
        fake_.server().clear_log();
        const auto result = c.run(client());
        EXPECT_EQ(result.ok() ? "" : result.error(), c.error) << c.what;
    }
    // Nothing was written by the refused calls.
    for (const auto& r : fake_.server().requests()) EXPECT_EQ(r.method, "GET");

    // Scripts a creation that succeeds but returns data without an id. The fr-FR entry has no id
    // and the fake holds no such localization, so the call gets as far as the POST.
    fake_.server().script("POST", "/v1/appStoreVersionLocalizations", fakes::Answer::json(201, Json{{"data", Json::object()}}));
    EXPECT_EQ(ensure_version_localization(client(), "v1", {listing("fr-FR"), std::nullopt, std::nullopt}).error(),
              "App Store Connect did not return the new localization ID");
}

}  // namespace
}  // namespace talvoy::asc
