/*
 * Checks campaign drafts, campaign updates and keywords, and answers the first broken rule as a
 * sentence for the user. The two entry points for whole inputs share the common fields and the
 * keyword rules, then add what only a draft or only an update has. Money arrives as decimal text
 * and is compared as whole micros (millionths), so no floating point is involved. Nothing is
 * changed on the way: text is trimmed only to measure it.
 */
#include "apple_ads/validation.h"

#include <algorithm>

#include "base/utf8.h"

namespace talvoy::apple_ads {
namespace {

// True for an empty text, so callers that need at least one digit test for that themselves.
bool digits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}
bool ascii_letters(std::string_view text, bool upper_only) {
    return std::all_of(text.begin(), text.end(), [&](char c) {
        return (c >= 'A' && c <= 'Z') || (!upper_only && c >= 'a' && c <= 'z');
    });
}
// Counts code points, not bytes, and ignores surrounding white space: " 日本 " has length 2.
std::size_t trimmed_length(std::string_view text) {
    return base::code_point_count(base::trim_white_space(text));
}

// Micros of a money text, or none when it is not one.
std::optional<std::int64_t> micros(std::string_view amount) {
    auto read = money_to_micros(amount);
    if (!read) return std::nullopt;
    return *read;
}

// Both amounts are parsed before either is compared with zero, so an unreadable bid is reported
// ahead of a zero budget.
Result<void> check_budget_and_bid(const AppleAdsCampaignDraft& f) {
    const auto budget = micros(f.daily_budget_amount);
    if (!budget) return fail("Daily budget must be a positive amount");
    const auto bid = micros(f.default_bid_amount);
    if (!bid) return fail("Default bid must be a positive amount");
    // A minus sign never gets through parsing, so in practice this catches zero, such as "0.00".
    if (*budget <= 0) return fail("Daily budget must be a positive amount");
    if (*bid <= 0) return fail("Default bid must be a positive amount");
    // A bid equal to the budget is allowed.
    if (*budget < *bid) return fail("Default bid cannot exceed the daily budget");
    // The connection's limit is held between 1 micro and the global maximum. A limit of 0 or less
    // thus refuses every budget, as the smallest positive amount, 0.01, is already 10,000 micros.
    const std::int64_t ceiling = std::min(std::max<std::int64_t>(f.daily_budget_ceiling_micros, 1), kMaxDailyBudgetMicros);
    if (*budget > ceiling) return fail("Daily budget exceeds the connection's budget limit");
    return {};
}

Result<void> check_placement(const AppleAdsCampaignDraft& f) {
    const auto& countries = f.countries_or_regions;
    // The size test on each code is needed as well, because ascii_letters accepts a text of any
    // length, even an empty one.
    if (countries.empty() || countries.size() > 60 ||
        !std::all_of(countries.begin(), countries.end(),
                     [](const std::string& c) { return c.size() == 2 && ascii_letters(c, true); }))
        return fail("Choose 1–60 two-letter country codes");
    if (f.supply_sources.empty()) return fail("Choose at least one placement");
    if (f.ad_channel_type == "SEARCH") {
        // Compares the whole list, so a second source or a repeated entry is refused too.
        if (f.supply_sources != std::vector<std::string>{"APPSTORE_SEARCH_RESULTS"})
            return fail("Search campaigns can only use App Store search results");
        if (f.billing_event != "TAPS") return fail("Search campaigns are billed per tap");
    } else if (f.ad_channel_type == "DISPLAY") {
        if (std::find(f.supply_sources.begin(), f.supply_sources.end(), "APPSTORE_SEARCH_RESULTS") !=
            f.supply_sources.end())
            return fail("Display campaigns cannot use App Store search results");
        if (f.billing_event != "IMPRESSIONS") return fail("Display campaigns are billed per impression");
    } else {
        return fail("Invalid campaign channel");
    }
    return {};
}

Result<void> check_bidding(const AppleAdsCampaignDraft& f) {
    if (f.bidding_strategy == "MANUAL_CPT") {
        if (f.target_cpa_amount) return fail("Target cost per install requires automated bidding");
    } else if (f.bidding_strategy == "MAX_CONVERSIONS") {
        // A missing, unreadable or zero target all end in the same message.
        const auto target = f.target_cpa_amount ? micros(*f.target_cpa_amount) : std::nullopt;
        if (!target || *target <= 0) return fail("Automated bidding needs a target cost per install");
    } else {
        return fail("Invalid bidding strategy");
    }
    // Applies to either strategy, once the strategy itself has passed.
    if (f.custom_product_page_id) return fail("Custom product pages are not supported yet");
    return {};
}

Result<void> check_keyword(const AppleAdsKeywordInput& k) {
    const auto length = trimmed_length(k.text);
    if (length < 1 || length > 80) return fail("Keywords can contain at most 80 characters");
    if (k.match_type != "BROAD" && k.match_type != "EXACT") return fail("Invalid keyword match type");
    if (k.status != "ACTIVE" && k.status != "PAUSED") return fail("Invalid keyword status");
    // The bid is optional; when present it must be above zero.
    if (k.bid_amount) {
        const auto bid = micros(*k.bid_amount);
        if (!bid || *bid <= 0) return fail("Keyword bids must be positive amounts");
    }
    return {};
}

}  // namespace

// "12.5" gives 12,000,000 for the whole part plus 500,000 for the fraction: 12,500,000 micros.
Result<std::int64_t> money_to_micros(std::string_view amount) {
    const auto point = amount.find('.');
    const std::string_view whole = amount.substr(0, point);
    const std::string_view fraction = point == std::string_view::npos ? std::string_view() : amount.substr(point + 1);
    // ".5" fails for want of a whole part, while "5." passes as 5. Ten whole digits at most keep
    // the product near 10^16, well within 64 bits, and checking digits first means stoll cannot
    // throw.
    if (whole.empty() || whole.size() > 10 || fraction.size() > 2 || !digits(whole) || !digits(fraction))
        return fail("Invalid amount");
    std::int64_t out = std::stoll(std::string(whole)) * 1'000'000;
    std::string padded(fraction);
    // Zeros go on the right to make six places: "5" becomes 500000, "05" becomes 050000, and an
    // empty fraction becomes zero.
    padded.resize(6, '0');
    return out + std::stoll(padded);
}

json::Json money(std::string_view amount, std::string_view currency) {
    json::Json out = json::Json::object();
    // The amount stays text, exactly as entered, and is not turned into a JSON number.
    out["amount"] = amount;
    out["currency"] = currency;
    return out;
}

Result<void> validate_common_fields(const AppleAdsCampaignDraft& f) {
    const auto name = trimmed_length(f.name);
    if (name < 2 || name > 200) return fail("Campaign name must contain 2–200 characters");
    // Lower case is accepted here, unlike in the country codes.
    if (f.currency.size() != 3 || !ascii_letters(f.currency, false)) return fail("Invalid campaign currency");
    TALVOY_CHECK(check_budget_and_bid(f));
    TALVOY_CHECK(check_placement(f));
    return check_bidding(f);
}

Result<void> validate_keywords(const std::vector<AppleAdsKeywordInput>& keywords,
                               const std::vector<AppleAdsKeywordInput>& negative_keywords) {
    // The limit holds for each list by itself, not for their sum.
    if (keywords.size() > kMaxKeywords || negative_keywords.size() > kMaxKeywords)
        return fail("A campaign can use at most 500 keywords");
    for (const auto* list : {&keywords, &negative_keywords})
        for (const auto& keyword : *list) TALVOY_CHECK(check_keyword(keyword));
    return {};
}

Result<void> validate_draft(const AppleAdsCampaignDraft& draft) {
    TALVOY_CHECK(validate_common_fields(draft));
    TALVOY_CHECK(validate_keywords(draft.keywords, draft.negative_keywords));
    // The empty test must stand beside digits, which accepts an empty text.
    if (draft.adam_id.empty() || !digits(draft.adam_id)) return fail("The App Store app ID must be numeric");
    const auto group = trimmed_length(draft.ad_group_name);
    if (group < 1 || group > 200) return fail("Ad group name must contain 1–200 characters");
    return {};
}

// The app ID and ad group name are not checked for an update. The campaign status uses "ENABLED",
// where keywords use "ACTIVE".
Result<void> validate_update(const AppleAdsCampaignUpdateInput& input) {
    TALVOY_CHECK(validate_common_fields(input));
    TALVOY_CHECK(validate_keywords(input.keywords, input.negative_keywords));
    if (input.status != "PAUSED" && input.status != "ENABLED") return fail("Invalid campaign status");
    return {};
}

}  // namespace talvoy::apple_ads
