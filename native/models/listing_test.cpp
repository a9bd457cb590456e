/*
 * Pins the exact JSON text of pulls and plans and the reasons their readers give for refusing
 * input. One sample pull feeds the golden texts, the round trips and, through its screenshot, part
 * of the table of altered inputs. That table wraps readers of different types in callables of one
 * type, so a single loop can run them and look for the expected fragment. The last test covers
 * absent optional members and input whose keys come in another order.
 */
#include "models/listing.h"

#include <gtest/gtest.h>

#include "base/record.h"

namespace talvoy::models {
namespace {

using json::Json;

// The values go in by position, so reordering the struct would shift them. The description mixes a
// line break, quotes, a slash and é: the first two must come out escaped, the last two as they
// are.
ListingLocale listing(std::string locale) {
    return {std::move(locale), "Tide", "", "Line\n\"q\"/é", "", "k", "https://s.example", "", ""};
}

// The screenshot has a checksum but no image identifier, so the text shows both a written and an
// omitted optional member. The negative time checks that pulledAt keeps its sign.
AscPullResult sample_pull() {
    AscPullResult pull{"1", "v", std::string(64, 'a'), -1000, {}, {}};
    pull.localizations.push_back({listing("en-US"), std::nullopt, "vl-1"});
    pull.screenshots.push_back(
        {"s1", "set-1", "en-US", "APP_IPHONE_67", "a.png", 1290, 2796, "c0ffee", std::nullopt, "https://cdn/x.png", 0});
    return pull;
}

TEST(ListingRecords, GoldenTexts) {
    // In a raw string \n stays a backslash and a letter, which is the escape the output must hold,
    // not a line break.
    const std::string listing_text =
        R"({"locale":"en-US","name":"Tide","subtitle":"","description":"Line\n\"q\"/é","promotionalText":"",)"
        R"("keywords":"k","supportUrl":"https://s.example","marketingUrl":"","whatsNew":""})";
    EXPECT_EQ(compact_text(sample_pull()),
              R"({"appId":"1","versionId":"v","fingerprint":")" + std::string(64, 'a') +
                  R"(","pulledAt":-1000,"localizations":[{"listing":)" + listing_text +
                  R"(,"versionLocalizationId":"vl-1"}],"screenshots":[{"id":"s1","setId":"set-1","locale":"en-US",)"
                  R"("displayType":"APP_IPHONE_67","fileName":"a.png","width":1290,"height":2796,"checksum":"c0ffee",)"
                  R"("downloadUrl":"https://cdn/x.png","order":0}]})");

    // Empty lists must print as [] and a zero time as 0, in both layouts.
    const AscPullResult empty{"1", "v", "f", 0, {}, {}};
    EXPECT_EQ(compact_text(empty), R"({"appId":"1","versionId":"v","fingerprint":"f","pulledAt":0,"localizations":[],"screenshots":[]})");
    EXPECT_EQ(pretty_text(empty),
              "{\n  \"appId\": \"1\",\n  \"versionId\": \"v\",\n  \"fingerprint\": \"f\",\n  \"pulledAt\": 0,\n"
              "  \"localizations\": [],\n  \"screenshots\": []\n}");

    // Only the start of the nesting is compared. Each level adds two spaces, so "locale" sits
    // eight deep.
    const auto pretty = pretty_text(sample_pull());
    EXPECT_NE(pretty.find("  \"localizations\": [\n    {\n      \"listing\": {\n        \"locale\": \"en-US\",\n"),
              std::string::npos)
        << pretty;

    // The empty kept sets must still appear in the text.
    AscPublishPlan plan{"p-1", {}, {"w"}, "f", 900000, {}};
    EXPECT_EQ(compact_text(plan),
              R"({"id":"p-1","operations":[],"warnings":["w"],"remoteFingerprint":"f","expiresAt":900000,"keptScreenshotSets":[]})");
}

TEST(ListingRecords, RoundTripsAndReaderFailures) {
    const auto pull = sample_pull();
    const auto back = json::read_text(compact_text(pull), read_asc_pull_result);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, pull);
    const auto from_pretty = json::read_text(pretty_text(pull), read_asc_pull_result);
    ASSERT_TRUE(from_pretty.ok());
    EXPECT_EQ(*from_pretty, pull);

    // A complete screenshot object. The cases copy it and change one member, so the outcome
    // depends on that member alone.
    const Json shot = to_json(pull.screenshots[0]);
    struct Case {
        const char* what;
        // The readers return different Result types; reducing each to success or failure lets one
        // signature hold them all.
        std::function<Result<bool>()> read;
        const char* fragment;  // empty: the read succeeds
    };
    // The edited copy is captured by value because v is gone by the time the loop calls the
    // returned function.
    auto screenshot_without = [&](const char* key) {
        Json v = shot;
        v.erase(key);
        return [v] {
            auto r = read_remote_screenshot(v);
            return r ? Result<bool>(true) : Result<bool>(r.failure());
        };
    };
    auto screenshot_with = [&](const char* key, Json value) {
        Json v = shot;
        v[key] = value;
        return [v] {
            auto r = read_remote_screenshot(v);
            return r ? Result<bool>(true) : Result<bool>(r.failure());
        };
    };
    // Starts from text because a repeated key can be shown only there: a Json object holds one
    // entry per key.
    auto text_read = [](std::string text, auto reader) {
        return [text, reader] {
            auto r = json::read_text(text, reader);
            return r ? Result<bool>(true) : Result<bool>(r.failure());
        };
    };
    // A null checksum and an unknown key pass, and so does a plan without kept sets. A null in
    // keptScreenshotSets fails, since a value that is present must be a list.
    const Case cases[] = {
        {"no downloadUrl", screenshot_without("downloadUrl"), "missing field `downloadUrl`"},
        {"no order", screenshot_without("order"), "missing field `order`"},
        {"width -1", screenshot_with("width", -1), "expected u64"},
        {"width 1.5", screenshot_with("width", 1.5), "expected u64"},
        {"checksum null", screenshot_with("checksum", nullptr), ""},
        {"unknown key", screenshot_with("extra", Json::array({1})), ""},
        {"number localization", text_read("1", read_pulled_localization), "expected struct PulledLocalization"},
        {"string pull", text_read("\"x\"", read_asc_pull_result), "expected struct AscPullResult"},
        {"string listing", text_read("7", read_listing_locale), "expected struct ListingLocale"},
        {"string shot", text_read("true", read_remote_screenshot), "expected struct RemoteScreenshot"},
        {"string plan", text_read("null", read_asc_publish_plan), "expected struct AscPublishPlan"},
        {"locale twice",
         text_read(R"({"locale":"a","locale":"b","name":"","subtitle":"","description":"","promotionalText":"",)"
                   R"("keywords":"","supportUrl":"","marketingUrl":"","whatsNew":""})",
                   read_listing_locale),
         "duplicate field `locale`"},
        {"appInfo null",
         text_read(R"({"listing":)" + json::compact(to_json(listing("de"))) +
                       R"(,"appInfoLocalizationId":null,"versionLocalizationId":"v"})",
                   read_pulled_localization),
         ""},
        {"plan without kept sets",
         text_read(R"({"id":"p","operations":[],"warnings":[],"remoteFingerprint":"f","expiresAt":1})", read_asc_publish_plan), ""},
        {"plan with null kept sets",
         text_read(R"({"id":"p","operations":[],"warnings":[],"remoteFingerprint":"f","expiresAt":1,"keptScreenshotSets":null})",
                   read_asc_publish_plan),
         "invalid type: null"},
        {"plan without warnings",
         text_read(R"({"id":"p","operations":[],"remoteFingerprint":"f","expiresAt":1})", read_asc_publish_plan),
         "missing field `warnings`"},
    };
    for (const auto& c : cases) {
        const auto result = c.read();
        if (std::string(c.fragment).empty()) {
            // The message is built only when the check fails, so error() is not called on a
            // successful result.
            EXPECT_TRUE(result.ok()) << c.what << ": " << result.error();
        } else {
            // Ends the test at the first case that wrongly succeeds, since it would have no error
            // to search.
            ASSERT_FALSE(result.ok()) << c.what;
            EXPECT_NE(result.error().find(c.fragment), std::string::npos) << c.what << ": " << result.error();
        }
    }
}

TEST(ListingRecords, OptionalIdentifiersAreLeftOutAndKeyOrderIsFixed) {
    const PulledLocalization bare{listing("en-US"), std::nullopt, "v"};
    const Json value = to_json(bare);
    // Two keys, not three: the absent identifier leaves no entry, not even a null one.
    ASSERT_EQ(value.size(), 2u);
    EXPECT_EQ(value.begin().key(), "listing");
    // Members read in any order are written in declaration order.
    const auto shuffled = json::read_text(
        R"({"order":1,"downloadUrl":"u","imageId":"i","height":2,"width":1,"fileName":"f","displayType":"d","locale":"l","setId":"s","id":"x"})",
        read_remote_screenshot);
    ASSERT_TRUE(shuffled.ok()) << shuffled.error();
    // Here the image identifier is set and the checksum is missing, the reverse of the sample
    // pull. "imageId" moves from third place in the input to eighth in the output.
    EXPECT_EQ(json::compact(to_json(*shuffled)),
              R"({"id":"x","setId":"s","locale":"l","displayType":"d","fileName":"f","width":1,"height":2,"imageId":"i","downloadUrl":"u","order":1})");
    EXPECT_EQ(default_display_type(), "APP_IPHONE_67");
}

}  // namespace
}  // namespace talvoy::models
