/*
 * Turns the rows Apple sends into flat records, writes records as JSON under fixed member names,
 * and reads keyword, campaign and result JSON back in. The two ways in differ in strictness: the
 * parse functions put a fixed value where a member is missing or mistyped, while the read
 * functions answer an error when a required member is absent. A name written by a to_json overload
 * has to match the one its read function asks for, or stored results no longer load. The functions
 * share no state and work on their arguments alone.
 */
#include "apple_ads/records.h"

#include "base/record.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;
using json::member;

// The containment test comes first because at() throws on a path that does not resolve. The answer
// points into `value` and must not outlive it. A JSON null at the end of the path still counts as
// found, so callers check the type themselves.
const Json* at_pointer(const Json& value, const char* pointer) {
    const Json::json_pointer path(pointer);
    return value.contains(path) ? &value.at(path) : nullptr;
}

// Reaches the text inside a money object: "/bidAmount/amount" on {"bidAmount":{"amount":"1.5"}}
// gives "1.5". An amount held as a number gives nothing, while an empty string is kept as a
// present value.
std::optional<std::string> string_at(const Json& value, const char* pointer) {
    const Json* found = at_pointer(value, pointer);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// An empty result stands for a missing member, a mistyped one and a truly empty text alike. Where
// that difference matters, optional_text is the one to use.
std::string text_field(const Json& value, const char* key) {
    const Json* found = member(value, key);
    return found && found->is_string() ? found->get<std::string>() : std::string();
}

// Keeps an empty string as a value, so a value_or behind it applies only when the member is
// missing or is not a string.
std::optional<std::string> optional_text(const Json& value, const char* key) {
    const Json* found = member(value, key);
    if (!found || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// Items of another type are dropped silently: ["US", 5, "GB"] gives two entries, so positions need
// not match those in the row.
std::vector<std::string> strings_of(const Json& value, const char* key) {
    std::vector<std::string> out;
    const Json* found = member(value, key);
    if (!found || !found->is_array()) return out;
    for (const auto& item : *found)
        if (item.is_string()) out.push_back(item.get<std::string>());
    return out;
}

// Folds an empty text into absence, which makes the to_json overloads leave the member out instead
// of writing "".
std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// Picks the to_json overload by item type. Those overloads are declared in records.h, so this
// template can stand ahead of their definitions.
template <class T>
Json array_of(const std::vector<T>& items) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (const auto& item : items) out.push_back(to_json(item));
    return out;
}

}  // namespace

// A number goes through its JSON text, so 42 and "42" both give "42" and compare equal later.
// Null, booleans and nested values give an empty text.
std::string id_field(const Json& value, std::string_view key) {
    // A string_view need not end in a zero byte, so the key is copied; the temporary lives until
    // the call has returned.
    const Json* found = member(value, std::string(key).c_str());
    if (!found) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number()) return json::compact(*found);
    return {};
}

// An entry that is not an object still yields a record, with empty texts and no roles. Payment
// model and parent become absent when empty, the other texts stay empty.
AppleAdsOrg parse_org(const Json& entry) {
    AppleAdsOrg org;
    org.org_id = id_field(entry, "orgId");
    org.org_name = text_field(entry, "orgName");
    org.currency = text_field(entry, "currency");
    org.time_zone = text_field(entry, "timeZone");
    org.payment_model = non_empty(text_field(entry, "paymentModel"));
    org.role_names = strings_of(entry, "roleNames");
    org.parent_org_id = non_empty(id_field(entry, "parentOrgId"));
    return org;
}

AppleAdsKeywordRemote parse_keyword(const Json& row) {
    AppleAdsKeywordRemote keyword;
    keyword.id = id_field(row, "id");
    keyword.ad_group_id = id_field(row, "adGroupId");
    keyword.text = text_field(row, "text");
    keyword.match_type = text_field(row, "matchType");
    // No default here: without a bid the field stays absent, and an amount of "" is carried on as
    // "".
    keyword.bid_amount = string_at(row, "/bidAmount/amount");
    // A missing, mistyped or empty status counts as "ACTIVE"; other texts pass through unchecked.
    keyword.status = non_empty(text_field(row, "status")).value_or("ACTIVE");
    // Only a JSON true marks the keyword as deleted; a string such as "yes" leaves it false.
    const Json* deleted = member(row, "deleted");
    keyword.deleted = deleted && deleted->is_boolean() && deleted->get<bool>();
    return keyword;
}

// `ad_group` may be null for a campaign without one: its id is then absent, its name empty and the
// default bid "0". `managed` is the caller's knowledge and is not looked up in the row. The ad id
// and custom product page id are not filled here and stay absent.
AppleAdsCampaignRemote parse_campaign(const Json& campaign, const Json* ad_group, bool managed) {
    AppleAdsCampaignRemote out;
    out.id = id_field(campaign, "id");
    if (ad_group) out.ad_group_id = non_empty(id_field(*ad_group, "id"));
    out.org_id = id_field(campaign, "orgId");
    out.adam_id = id_field(campaign, "adamId");
    out.name = text_field(campaign, "name");
    out.daily_budget_amount = string_at(campaign, "/dailyBudgetAmount/amount").value_or("0");
    out.countries_or_regions = strings_of(campaign, "countriesOrRegions");
    out.ad_channel_type = text_field(campaign, "adChannelType");
    out.supply_sources = strings_of(campaign, "supplySources");
    out.billing_event = text_field(campaign, "billingEvent");
    // The default covers a missing or mistyped strategy only; an empty string from the row is
    // kept.
    out.bidding_strategy = optional_text(campaign, "biddingStrategy").value_or("MANUAL_CPT");
    out.target_cpa_amount = string_at(campaign, "/targetCpa/amount");
    out.ad_group_name = ad_group ? text_field(*ad_group, "name") : std::string();
    out.default_bid_amount = ad_group ? string_at(*ad_group, "/defaultBidAmount/amount").value_or("0") : "0";
    // Deletion outranks the status text: a row with "ENABLED" and deleted true becomes "REMOVED".
    // Without it, "PAUSED" and "ENABLED" pass and anything else, a missing status included,
    // becomes "UNKNOWN".
    const Json* deleted = member(campaign, "deleted");
    const std::string status = text_field(campaign, "status");
    if (deleted && deleted->is_boolean() && deleted->get<bool>()) {
        out.status = "REMOVED";
    } else {
        out.status = status == "PAUSED" || status == "ENABLED" ? status : "UNKNOWN";
    }
    out.display_status = optional_text(campaign, "displayStatus");
    out.serving_status = optional_text(campaign, "servingStatus");
    out.serving_state_reasons = strings_of(campaign, "servingStateReasons");
    // The campaign's currency is taken from the daily budget's money object, so a row without that
    // budget has an empty currency.
    out.currency = string_at(campaign, "/dailyBudgetAmount/currency").value_or("");
    out.managed = managed;
    return out;
}

// Absent optionals are left out rather than written as null, here and in the keyword and campaign
// overloads.
Json to_json(const AppleAdsOrg& org) {
    Json out = Json::object();
    out["orgId"] = org.org_id;
    out["orgName"] = org.org_name;
    out["currency"] = org.currency;
    out["timeZone"] = org.time_zone;
    json::set_optional(out, "paymentModel", org.payment_model);
    out["roleNames"] = org.role_names;
    json::set_optional(out, "parentOrgId", org.parent_org_id);
    return out;
}

Json to_json(const std::vector<AppleAdsOrg>& orgs) { return array_of(orgs); }

// The bid is written as a flat text, not as the money object that parse_keyword reads, so this
// JSON goes back through read_keyword_remote.
Json to_json(const AppleAdsKeywordRemote& keyword) {
    Json out = Json::object();
    out["id"] = keyword.id;
    out["adGroupId"] = keyword.ad_group_id;
    out["text"] = keyword.text;
    out["matchType"] = keyword.match_type;
    json::set_optional(out, "bidAmount", keyword.bid_amount);
    out["status"] = keyword.status;
    out["deleted"] = keyword.deleted;
    return out;
}

Json to_json(const std::vector<AppleAdsKeywordRemote>& keywords) { return array_of(keywords); }

// Carries all fields of the record, so that read_campaign_remote rebuilds an equal one. A field
// added to the struct needs a line here and one there.
Json to_json(const AppleAdsCampaignRemote& c) {
    Json out = Json::object();
    out["id"] = c.id;
    json::set_optional(out, "adGroupId", c.ad_group_id);
    json::set_optional(out, "adId", c.ad_id);
    out["orgId"] = c.org_id;
    out["adamId"] = c.adam_id;
    out["name"] = c.name;
    out["dailyBudgetAmount"] = c.daily_budget_amount;
    out["countriesOrRegions"] = c.countries_or_regions;
    out["adChannelType"] = c.ad_channel_type;
    out["supplySources"] = c.supply_sources;
    out["billingEvent"] = c.billing_event;
    out["biddingStrategy"] = c.bidding_strategy;
    json::set_optional(out, "targetCpaAmount", c.target_cpa_amount);
    out["adGroupName"] = c.ad_group_name;
    out["defaultBidAmount"] = c.default_bid_amount;
    json::set_optional(out, "customProductPageId", c.custom_product_page_id);
    out["status"] = c.status;
    json::set_optional(out, "displayStatus", c.display_status);
    json::set_optional(out, "servingStatus", c.serving_status);
    out["servingStateReasons"] = c.serving_state_reasons;
    out["currency"] = c.currency;
    out["managed"] = c.managed;
    return out;
}

Json to_json(const std::vector<AppleAdsCampaignRemote>& campaigns) { return array_of(campaigns); }

Json to_json(const AppleAdsCampaignResult& result) {
    Json out = Json::object();
    out["campaign"] = to_json(result.campaign);
    out["keywords"] = to_json(result.keywords);
    out["negativeKeywords"] = to_json(result.negative_keywords);
    out["completedSteps"] = result.completed_steps;
    return out;
}

// Expects the flat form written by to_json. Of the members that are not optional, only `deleted`
// may be missing, and it then reads as false.
Result<AppleAdsKeywordRemote> read_keyword_remote(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsKeywordRemote",
                         {"id", "adGroupId", "text", "matchType", "bidAmount", "status", "deleted"});
    AppleAdsKeywordRemote out;
    r.required("id", out.id);
    r.required("adGroupId", out.ad_group_id);
    r.required("text", out.text);
    r.required("matchType", out.match_type);
    r.optional("bidAmount", out.bid_amount);
    r.required("status", out.status);
    r.defaulted("deleted", out.deleted, false);
    return r.finish(std::move(out));
}

// The optional reads mirror the set_optional calls of to_json: a member left out there comes back
// as an absent value here.
Result<AppleAdsCampaignRemote> read_campaign_remote(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsCampaignRemote",
                         {"id", "adGroupId", "adId", "orgId", "adamId", "name", "dailyBudgetAmount",
                          "countriesOrRegions", "adChannelType", "supplySources", "billingEvent", "biddingStrategy",
                          "targetCpaAmount", "adGroupName", "defaultBidAmount", "customProductPageId", "status",
                          "displayStatus", "servingStatus", "servingStateReasons", "currency", "managed"});
    AppleAdsCampaignRemote c;
    r.required("id", c.id);
    r.optional("adGroupId", c.ad_group_id);
    r.optional("adId", c.ad_id);
    r.required("orgId", c.org_id);
    r.required("adamId", c.adam_id);
    r.required("name", c.name);
    r.required("dailyBudgetAmount", c.daily_budget_amount);
    r.required("countriesOrRegions", c.countries_or_regions);
    r.required("adChannelType", c.ad_channel_type);
    r.required("supplySources", c.supply_sources);
    r.required("billingEvent", c.billing_event);
    r.required("biddingStrategy", c.bidding_strategy);
    r.optional("targetCpaAmount", c.target_cpa_amount);
    r.required("adGroupName", c.ad_group_name);
    r.required("defaultBidAmount", c.default_bid_amount);
    r.optional("customProductPageId", c.custom_product_page_id);
    r.required("status", c.status);
    r.optional("displayStatus", c.display_status);
    r.optional("servingStatus", c.serving_status);
    // The reasons may be missing and then read as an empty list, unlike the countries and supply
    // sources, which are required.
    r.defaulted("servingStateReasons", c.serving_state_reasons, std::vector<std::string>{});
    r.required("currency", c.currency);
    r.required("managed", c.managed);
    return r.finish(std::move(c));
}

Result<AppleAdsCampaignResult> read_campaign_result(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsCampaignResult",
                         {"campaign", "keywords", "negativeKeywords", "completedSteps"});
    AppleAdsCampaignResult out;
    r.required("campaign", out.campaign, read_campaign_remote);
    // The record holds plain vectors, so the lists are read into optionals first and a missing one
    // is turned into an empty list below. The campaign and the completed steps have no such
    // fallback.
    std::optional<std::vector<AppleAdsKeywordRemote>> keywords, negative;
    r.optional("keywords", keywords, read_keyword_remote);
    r.optional("negativeKeywords", negative, read_keyword_remote);
    r.required("completedSteps", out.completed_steps);
    out.keywords = keywords.value_or(std::vector<AppleAdsKeywordRemote>{});
    out.negative_keywords = negative.value_or(std::vector<AppleAdsKeywordRemote>{});
    return r.finish(std::move(out));
}

}  // namespace talvoy::apple_ads
