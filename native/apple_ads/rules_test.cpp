// The pure rules of Apple Ads: money texts, validation limits, keyword identity and difference,
// the readers of Apple's rows, the bodies sent and the records kept in the journal.
#include <gtest/gtest.h>

#include "apple_ads/campaigns.h"
#include "apple_ads/keywords.h"
#include "apple_ads/validation.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;

// The starting point that the validation and body tests alter. Its budget of "20" is 20,000,000
// micros, exactly the ceiling, so the smallest step up already goes over it; its bid of "1" leaves
// room below the budget.
AppleAdsCampaignDraft valid_draft() {
    AppleAdsCampaignDraft d;
    d.operation_id = "6f1c2a4e-8a31-4c1e-9a57-0d3b1b7e2c11";
    d.project_id = "p";
    d.credential_id = "apple_ads:1";
    d.org_id = "1";
    d.adam_id = "6446000001";
    d.currency = "USD";
    d.name = "Tide";
    d.daily_budget_amount = "20";
    d.countries_or_regions = {"US"};
    d.ad_channel_type = "SEARCH";
    d.supply_sources = {"APPSTORE_SEARCH_RESULTS"};
    d.billing_event = "TAPS";
    d.bidding_strategy = "MANUAL_CPT";
    d.ad_group_name = "Default ad group";
    d.default_bid_amount = "1";
    d.daily_budget_ceiling_micros = 20'000'000;
    return d;
}

// The parameters are ordered by how often a case needs them, but the braces fill the record by
// position: text, match type, bid, status. Reordering the struct's members would mix these texts
// up without a compile error.
AppleAdsKeywordInput wanted(std::string text, std::string status = "ACTIVE", std::optional<std::string> bid = {},
                            std::string match = "EXACT") {
    return {std::move(text), std::move(match), std::move(bid), std::move(status)};
}
// The ad group is fixed at "9", since the expected create and change rows do not carry it. The
// braces again follow the member order of the struct.
AppleAdsKeywordRemote remote(std::string id, std::string text, std::string status = "ACTIVE",
                             std::optional<std::string> bid = {}, bool deleted = false, std::string match = "EXACT") {
    return {std::move(id), "9", std::move(text), std::move(match), std::move(bid), std::move(status), deleted};
}

// Accepts one to ten whole digits, then optionally a point with at most two decimals, and scales
// by 1,000,000.
TEST(Money, TextsBecomeMicrosOrAreRefused) {
    // "12.5" and "12.05" show that decimals count by place: 5 tenths add 500,000 micros and 5
    // hundredths add 50,000. The last entry is the largest text that fits, ten digits and two
    // decimals.
    const std::pair<const char*, std::int64_t> valid[] = {
        {"12", 12'000'000}, {"12.", 12'000'000}, {"12.5", 12'500'000}, {"12.05", 12'050'000},
        {"0", 0},           {"0.00", 0},         {"9999999999.99", 9'999'999'999'990'000}};
    for (const auto& [text, micros] : valid) EXPECT_EQ(money_to_micros(text).value(), micros) << text;
    // Signs, spaces, a comma, exponents, a third decimal and an eleventh whole digit are refused.
    // The final entry is a full-width digit one, which Unicode calls a digit but the rule does not
    // accept.
    for (const char* text : {".5", "1,5", "12.345", "-1", "+1", " 12", "12 ", "12345678901", "", "1.2.3", "1e3", "１"})
        EXPECT_EQ(money_to_micros(text).error(), "Invalid amount") << text;
    // The money object keeps the amount as the text given, with no conversion to a number and no
    // padding to "12.50".
    EXPECT_EQ(json::compact(money("12.5", "USD")), R"({"amount":"12.5","currency":"USD"})");
}

// Each case alters a fresh valid draft and names the exact message expected. Where a draft breaks
// two rules, the message also pins which check runs first.
TEST(Validation, LimitsAtTheirEdges) {
    struct Case {
        std::string name;
        std::function<void(AppleAdsCampaignDraft&)> change;
        std::string outcome;  // "" passes
    };
    // Filled with a one-byte letter, so that bytes and characters agree at the upper limit. The
    // lambdas below capture it by reference, so it has to outlive the loop.
    const std::string c200(200, 'c');
    // Lengths are counted in characters after trimming: " é " is one character although it takes
    // two bytes, and would pass a byte count. The two keyword lists are limited separately, so 500
    // in both passes. The count is checked before the contents, which is why 501 empty keywords
    // report the count, and a bid of "x" is reported ahead of a budget of "0".
    const Case cases[] = {
        {"one character of two bytes", [](auto& d) { d.name = " é "; }, "Campaign name must contain 2–200 characters"},
        {"200 characters", [&](auto& d) { d.name = c200; }, ""},
        {"201 characters", [&](auto& d) { d.name = c200 + "é"; }, "Campaign name must contain 2–200 characters"},
        {"lower-case currency", [](auto& d) { d.currency = "usd"; }, ""},
        {"short currency", [](auto& d) { d.currency = "US"; }, "Invalid campaign currency"},
        {"long currency", [](auto& d) { d.currency = "USDX"; }, "Invalid campaign currency"},
        {"budget at the ceiling", [](auto& d) { d.daily_budget_amount = "20"; }, ""},
        {"budget above the ceiling", [](auto& d) { d.daily_budget_amount = "20.01"; },
         "Daily budget exceeds the connection's budget limit"},
        {"ceiling 0", [](auto& d) { d.daily_budget_ceiling_micros = 0; d.daily_budget_amount = "0.01";
                                    // The bid is lowered along with the budget; left at "1" it
                                    // would exceed 0.01 and break a second rule. A budget of
                                    // 10,000 micros against a ceiling of 0 is refused, so 0 is a
                                    // real limit and does not mean unlimited.
                                    d.default_bid_amount = "0.01"; },
         "Daily budget exceeds the connection's budget limit"},
        {"bid equal to the budget", [](auto& d) { d.daily_budget_amount = "5"; d.default_bid_amount = "5"; }, ""},
        {"bid above the budget", [](auto& d) { d.daily_budget_amount = "5"; d.default_bid_amount = "5.01"; },
         "Default bid cannot exceed the daily budget"},
        {"bad bid before bad budget", [](auto& d) { d.daily_budget_amount = "0"; d.default_bid_amount = "x"; },
         "Default bid must be a positive amount"},
        {"60 countries", [](auto& d) { d.countries_or_regions.assign(60, "US"); }, ""},
        {"61 countries", [](auto& d) { d.countries_or_regions.assign(61, "US"); }, "Choose 1–60 two-letter country codes"},
        {"display on the today tab", [](auto& d) { d.ad_channel_type = "DISPLAY";
                                                   // Channel, supply source and billing event have to
                                                   // change together, because the valid draft describes
                                                   // a search campaign billed per tap.
                                                   d.supply_sources = {"APPSTORE_TODAY_TAB"};
                                                   d.billing_event = "IMPRESSIONS"; }, ""},
        {"display billed per tap", [](auto& d) { d.ad_channel_type = "DISPLAY";
                                                 // The billing event is still "TAPS" from the valid
                                                 // draft, which leaves it as the only mismatch.
                                                 d.supply_sources = {"APPSTORE_TODAY_TAB"}; },
         "Display campaigns are billed per impression"},
        {"search billed per impression", [](auto& d) { d.billing_event = "IMPRESSIONS"; },
         "Search campaigns are billed per tap"},
        {"other channel", [](auto& d) { d.ad_channel_type = "search"; }, "Invalid campaign channel"},
        {"other strategy", [](auto& d) { d.bidding_strategy = "CPM"; }, "Invalid bidding strategy"},
        {"500 keywords each", [](auto& d) { d.keywords.assign(500, wanted("a")); d.negative_keywords.assign(500, wanted("b")); }, ""},
        {"501 before a bad keyword", [](auto& d) { d.negative_keywords.assign(501, wanted("")); },
         "A campaign can use at most 500 keywords"},
        {"80-character keyword", [](auto& d) { d.keywords = {wanted(std::string(80, 'k'))}; }, ""},
        {"81-character keyword", [](auto& d) { d.keywords = {wanted(std::string(81, 'k'))}; },
         "Keywords can contain at most 80 characters"},
        {"lower-case match type", [](auto& d) { d.keywords = {wanted("a", "ACTIVE", {}, "exact")}; },
         "Invalid keyword match type"},
        {"empty app ID after the rest", [](auto& d) { d.adam_id = ""; }, "The App Store app ID must be numeric"},
        {"blank ad group name", [](auto& d) { d.ad_group_name = "  "; }, "Ad group name must contain 1–200 characters"},
    };
    for (const auto& c : cases) {
        // A new draft for each case keeps one case's change from reaching the next.
        AppleAdsCampaignDraft draft = valid_draft();
        c.change(draft);
        const auto checked = validate_draft(draft);
        // A passing draft is mapped to the empty text, so both results go through one comparison,
        // and the case name tells which row failed.
        EXPECT_EQ(checked ? "" : checked.error(), c.outcome) << c.name;
    }
}

// The key decides whether a wanted keyword and one Apple holds are the same, so these equalities
// settle what is created and what is changed.
TEST(Keywords, KeyIgnoresCaseAndSurroundingSpaceButNotTheMatchType) {
    // U+3000 is the ideographic space, which trimming limited to ASCII would leave in the key.
    EXPECT_EQ(keyword_key(" Photo Editor\u3000", "EXACT"), keyword_key("photo editor", "EXACT"));
    EXPECT_NE(keyword_key("photo editor", "BROAD"), keyword_key("photo editor", "EXACT"));
    // Lower-casing has to reach beyond ASCII, or the same German or Greek keyword in capitals
    // would count as missing and be created again.
    EXPECT_EQ(keyword_key("ÄPFEL ΣΟΦΙΑ", "BROAD"), keyword_key("äpfel σοφια", "BROAD"));
    // The literal is split because a hexadecimal escape takes as many hex digits as follow: in
    // "\x1fexact" the e would become part of the escape. The lower-case match type is kept as
    // given.
    EXPECT_EQ(keyword_key("a", "exact"), std::string("a\x1f") + "exact");
}

// Covers the three outcomes for a wanted keyword: no live match gives a create row, a match that
// differs gives a change row, an equal match gives nothing.
TEST(Keywords, DifferenceCreatesWhatIsMissingAndChangesOnlyWhatDiffers) {
    struct Case {
        std::string name;
        std::vector<AppleAdsKeywordRemote> existing;
        std::vector<AppleAdsKeywordInput> wanted;
        bool negative;
        std::string creates, changes;
    };
    // Bids are compared as texts, so "1.5" against "1.50" yields a change although the amounts are
    // equal. A deleted keyword does not count as existing and is created anew. Wanted entries are
    // handled one by one, so "X" and "x " both give a row for id 5, while keyword 6, which is not
    // wanted, gives none. With `negative` set, the bid is neither compared nor sent. Ids are held
    // as text but go out as numbers.
    const Case cases[] = {
        {"same keyword in another case", {remote("1", "photo editor", "ACTIVE", "1.5")},
         {wanted(" Photo Editor ", "ACTIVE", "1.5")}, false, "[]", "[]"},
        {"other match type", {remote("1", "tide")}, {wanted("tide", "ACTIVE", {}, "BROAD")}, false,
         R"([{"text":"tide","matchType":"BROAD","status":"ACTIVE"}])", "[]"},
        {"deleted is never matched", {remote("1", "tide", "ACTIVE", {}, true)}, {wanted("tide")}, false,
         R"([{"text":"tide","matchType":"EXACT","status":"ACTIVE"}])", "[]"},
        {"bid texts compared as they are", {remote("7", "tide", "ACTIVE", "1.5")}, {wanted("tide", "ACTIVE", "1.50")},
         false, "[]", R"([{"id":7,"status":"ACTIVE","bidAmount":{"amount":"1.50","currency":"USD"}}])"},
        {"bid dropped", {remote("7", "tide", "ACTIVE", "1.5")}, {wanted("tide")}, false, "[]",
         R"([{"id":7,"status":"ACTIVE"}])"},
        {"negative bid never matters", {remote("7", "free")}, {wanted("free", "ACTIVE", "2")}, true, "[]", "[]"},
        {"negative create has no bid", {}, {wanted(" free ", "PAUSED", "2")}, true,
         R"([{"text":"free","matchType":"EXACT","status":"PAUSED"}])", "[]"},
        {"status change, others untouched", {remote("5", "x"), remote("6", "y", "PAUSED", "9")},
         {wanted("x", "PAUSED")}, false, "[]", R"([{"id":5,"status":"PAUSED"}])"},
        {"two entries of one key are not merged", {remote("5", "x")}, {wanted("X", "PAUSED"), wanted("x ", "PAUSED")},
         false, "[]", R"([{"id":5,"status":"PAUSED"},{"id":5,"status":"PAUSED"}])"},
        {"signed id", {remote("+12", "x")}, {wanted("x", "PAUSED")}, false, "[]", R"([{"id":12,"status":"PAUSED"}])"},
        {"unparsable id becomes 0", {remote("+-12", "x")}, {wanted("x", "PAUSED")}, false, "[]",
         R"([{"id":0,"status":"PAUSED"}])"},
    };
    for (const auto& c : cases) {
        const auto difference = keyword_difference(c.existing, c.wanted, "USD", c.negative);
        // Comparing the compact text also checks the order of the members and that no bid or other
        // member slipped in.
        EXPECT_EQ(json::compact(difference.creates), c.creates) << c.name;
        EXPECT_EQ(json::compact(difference.changes), c.changes) << c.name;
    }
}

// Feeds the readers incomplete and mistyped rows and compares the whole written record, so that a
// changed default shows up at once.
TEST(Rows, ApplesRowsAreReadWithTheirFixedDefaults) {
    EXPECT_EQ(parse_org({{"orgId", 42}}).org_id, "42");
    EXPECT_EQ(parse_org({{"orgId", "42"}}).org_id, "42");
    EXPECT_EQ(parse_org({{"orgId", nullptr}}).org_id, "");
    // An array in place of an object is read as if all members were missing; the payment model and
    // parent are absent and therefore not written.
    EXPECT_EQ(json::compact(to_json(parse_org(Json::array()))),
              R"({"orgId":"","orgName":"","currency":"","timeZone":"","roleNames":[]})");

    // Three near misses in one row: the empty status falls back to "ACTIVE", the string "yes" is
    // no boolean and leaves `deleted` false, and the empty amount is kept as a bid of "".
    const auto keyword = parse_keyword({{"id", 5}, {"status", ""}, {"deleted", "yes"}, {"bidAmount", {{"amount", ""}}}});
    EXPECT_EQ(json::compact(to_json(keyword)),
              R"({"id":"5","adGroupId":"","text":"","matchType":"","bidAmount":"","status":"ACTIVE","deleted":false})");

    // The row is enabled and deleted at once, and deletion must win. With a null ad group, its
    // name is empty and the default bid is "0".
    const Json campaign = {{"id", 1}, {"status", "ENABLED"}, {"deleted", true}};
    const auto bare = parse_campaign(campaign, nullptr, false);
    EXPECT_EQ(bare.status, "REMOVED");
    EXPECT_EQ(json::compact(to_json(bare)),
              R"({"id":"1","orgId":"","adamId":"","name":"","dailyBudgetAmount":"0","countriesOrRegions":[],)"
              R"("adChannelType":"","supplySources":[],"billingEvent":"","biddingStrategy":"MANUAL_CPT",)"
              R"("adGroupName":"","defaultBidAmount":"0","status":"REMOVED","servingStateReasons":[],)"
              R"("currency":"","managed":false})");
    EXPECT_EQ(parse_campaign({{"status", "RUNNING"}}, nullptr, true).status, "UNKNOWN");
    // Absent optionals were left out of the JSON, so equality here proves that they come back as
    // absent and not as empty texts.
    EXPECT_EQ(read_campaign_remote(to_json(bare)).value(), bare);

    // Both keyword lists are missing on purpose and must read as empty. The inner braces around
    // the single step make a JSON array, since only a list of key and value pairs becomes an
    // object.
    const Json stored = {{"campaign", to_json(bare)}, {"completedSteps", {"campaign"}}};
    EXPECT_TRUE(read_campaign_result(stored).value().keywords.empty());
    EXPECT_EQ(read_campaign_result({{"campaign", to_json(bare)}}).error(), "missing field `completedSteps`");
    // `managed` has no default when read back, even though the struct initialises it to false.
    Json unmanaged = to_json(bare);
    unmanaged.erase("managed");
    EXPECT_EQ(read_campaign_remote(unmanaged).error(), "missing field `managed`");
}

// Compares bodies as text, so a reordered member fails the test as surely as a wrong value.
TEST(Bodies, CampaignBodyAndStoredProgressKeepTheirMembersInOrder) {
    AppleAdsCampaignDraft draft = valid_draft();
    // The spaces must be gone from the body. The app id turns from text into a number there, and
    // the campaign is created paused.
    draft.name = "  Tide  ";
    draft.daily_budget_amount = "12.5";
    EXPECT_EQ(json::compact(campaign_create_body(draft).value()),
              R"({"name":"Tide","adamId":6446000001,"adChannelType":"SEARCH","billingEvent":"TAPS",)"
              R"("countriesOrRegions":["US"],"dailyBudgetAmount":{"amount":"12.5","currency":"USD"},)"
              R"("supplySources":["APPSTORE_SEARCH_RESULTS"],"status":"PAUSED"})");
    // The manual body above has eight members; the automated one has ten, the target CPA among
    // them.
    draft.bidding_strategy = "MAX_CONVERSIONS";
    draft.target_cpa_amount = "2";
    const Json automated = campaign_create_body(draft).value();
    EXPECT_EQ(automated.size(), 10u);
    EXPECT_EQ(json::compact(automated["targetCpa"]), R"({"amount":"2","currency":"USD"})");
    // One more than the largest signed 64-bit integer, 9223372036854775807: all digits, yet
    // refused, because the body carries the id as a number.
    draft.adam_id = "9223372036854775808";
    EXPECT_EQ(campaign_create_body(draft).error(), "The App Store app ID must be numeric");

    // Progress writes its unset members as null, whereas the keyword and campaign records leave
    // theirs out.
    AppleAdsCreateProgress progress;
    progress.campaign_id = "5";
    EXPECT_EQ(json::compact(to_json(progress)),
              R"({"campaignId":"5","adGroupId":null,"keywordIds":null,"negativeKeywordIds":null,"result":null})");
    // A value that is no object is an error, while an empty object is valid progress with nothing
    // done yet. Update progress is stricter: `campaignUpdated` alone is not enough.
    EXPECT_FALSE(read_create_progress(Json(7)).ok());
    EXPECT_EQ(read_create_progress(Json::object()).value().campaign_id, std::nullopt);
    EXPECT_FALSE(read_update_progress({{"campaignUpdated", true}}).ok());
}

// Two inputs that mean the same must lead to one written text, whether an optional is null or
// missing.
TEST(Inputs, DraftsWithNullOrMissingOptionalsWriteTheSameText) {
    Json object = to_json(valid_draft());
    // Written by hand because to_json would leave the bid out, and the test needs an explicit
    // null.
    object["keywords"] = Json::array({{{"text", "a"}, {"matchType", "EXACT"}, {"bidAmount", nullptr}, {"status", "ACTIVE"}}});
    Json without = object;
    without.erase("targetCpaAmount");
    without.erase("customProductPageId");
    without["keywords"][0].erase("bidAmount");
    // A member the reader does not know is ignored and does not reach the written text.
    without["extra"] = Json::array();
    const std::string text = json::compact(to_json(read_campaign_draft(object).value()));
    EXPECT_EQ(json::compact(to_json(read_campaign_draft(without).value())), text);
    // The draft writes an absent target CPA as null, but a keyword inside it drops an absent bid
    // altogether.
    EXPECT_NE(text.find(R"("targetCpaAmount":null)"), std::string::npos);
    EXPECT_NE(text.find(R"({"text":"a","matchType":"EXACT","status":"ACTIVE"})"), std::string::npos);
    // Member names are matched by exact case, so "OrgId" does not stand in for "orgId".
    Json renamed = object;
    renamed["OrgId"] = renamed["orgId"];
    renamed.erase("orgId");
    EXPECT_EQ(read_campaign_draft(renamed).error(), "missing field `orgId`");
    EXPECT_EQ(read_campaign_draft(Json(1)).error(), "invalid type: integer `1`, expected struct AppleAdsCampaignDraft");

    AppleAdsCampaignUpdateInput update;
    // The update input derives from the draft; assigning through the base reference fills the
    // shared members and leaves the update's own ones to be set below.
    static_cast<AppleAdsCampaignDraft&>(update) = valid_draft();
    update.campaign_id = "5";
    update.status = "PAUSED";
    std::vector<std::string> keys;
    // Kept in a local because items() only refers to the value; looping over the items of a
    // temporary could read a destroyed object.
    const Json written = to_json(update);
    for (const auto& [key, value] : written.items()) keys.push_back(key);
    // The update's own members stand among the draft's, not behind them: the campaign and ad group
    // ids follow the app id, and the status comes before the keywords.
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "operationId", "projectId", "credentialId", "orgId", "adamId", "campaignId", "adGroupId",
                        "currency", "name", "dailyBudgetAmount", "countriesOrRegions", "adChannelType",
                        "supplySources", "billingEvent", "biddingStrategy", "targetCpaAmount", "adGroupName",
                        "defaultBidAmount", "customProductPageId", "status", "keywords", "negativeKeywords",
                        "dailyBudgetCeilingMicros"}));
    EXPECT_EQ(json::compact(to_json(read_campaign_update_input(to_json(update)).value())),
              json::compact(to_json(update)));

    // Upper case, no hyphens, braces and the urn:uuid: prefix are all accepted spellings.
    for (const char* id : {"6F1C2A4E-8A31-4C1E-9A57-0D3B1B7E2C11", "6f1c2a4e8a314c1e9a570d3b1b7e2c11",
                           "{6f1c2a4e-8a31-4c1e-9a57-0d3b1b7e2c11}", "urn:uuid:6f1c2a4e-8a31-4c1e-9a57-0d3b1b7e2c11"})
        EXPECT_TRUE(is_uuid(id)) << id;
    // The refused ones are empty, one digit short in the last group, joined by an underscore where
    // a hyphen belongs, and not hexadecimal.
    for (const char* id : {"", "6f1c2a4e-8a31-4c1e-9a57-0d3b1b7e2c1", "6f1c2a4e-8a31-4c1e-9a57_0d3b1b7e2c11", "g"})
        EXPECT_FALSE(is_uuid(id)) << id;
}

}  // namespace
}  // namespace talvoy::apple_ads
