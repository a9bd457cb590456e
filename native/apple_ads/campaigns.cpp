/*
 * Creates, updates, lists, switches and reports on campaigns through Apple's search ads API.
 * Creation and update validate their input, open a journal row tied to the operation ID and a
 * fingerprint of that input, and load the progress stored there. They then work through campaign,
 * ad group, keywords and a final read-back, saving as they go, so a repeated call skips recorded
 * steps or answers with the stored result. In creation the order is forced: the ad group needs the
 * campaign's ID, and the keywords need both IDs. Listing, the status switch and the report leave
 * the journal alone.
 */
#include "apple_ads/campaigns.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "apple_ads/keywords.h"
#include "apple_ads/search_ads.h"
#include "apple_ads/validation.h"
#include "base/record.h"
#include "base/utf8.h"
#include "jobs/ad_operations.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;

constexpr const char* kInvalidProgress = "Stored Apple Ads operation progress is invalid";

// These overloads let the to_json writers treat their optional members alike: an unset one becomes
// JSON null instead of a missing key.
Json optional_json(const std::optional<std::string>& text) { return json::or_null(text); }
Json optional_json(const std::optional<std::vector<std::string>>& list) { return json::or_null(list); }
Json optional_json(const std::optional<AppleAdsCampaignResult>& result) {
    return result ? to_json(*result) : Json(nullptr);
}

std::string trimmed(std::string_view text) { return std::string(base::trim_white_space(text)); }

std::vector<std::string> ids_of(const std::vector<AppleAdsKeywordRemote>& keywords) {
    std::vector<std::string> out;
    for (const auto& keyword : keywords) out.push_back(keyword.id);
    return out;
}

// A stored operation: its fingerprint and whether the journal already has a row for it.
struct Journal {
    // The members up to kind borrow from the caller, three by reference and one as a view, so a
    // Journal must not outlive the arguments of the call that opened it. The fingerprint and the
    // stored text are its own.
    const std::filesystem::path& db;
    const std::string& operation_id;
    const std::string& project_id;
    std::string_view kind;
    std::string fingerprint;
    // None when there was no row at opening. save does not refresh it, so later in the same call
    // it still tells whether an earlier call had begun this operation.
    std::optional<std::string> stored;

    Result<void> save(const Json& progress) const {
        return save_progress(db, operation_id, project_id, kind, fingerprint, progress);
    }
};

// Rejects a malformed ID before the store is touched. The fingerprint is taken over the whole
// input as JSON and accompanies the ID in both loading and saving, so a call meant to resume must
// pass the same input again.
Result<Journal> open_journal(const std::filesystem::path& db, const std::string& operation_id,
                             const std::string& project_id, std::string_view kind, const Json& input) {
    if (!is_uuid(operation_id)) return fail("Apple Ads operation ID must be a UUID");
    TALVOY_TRY(std::string fingerprint, jobs::operation_fingerprint(input));
    TALVOY_TRY(auto stored, jobs::load_ad_operation(db, kProvider, operation_id, kind, fingerprint));
    return Journal{db, operation_id, project_id, kind, std::move(fingerprint), std::move(stored)};
}

template <class Progress, class Reader>
Result<Progress> stored_progress(const Journal& journal, Reader reader) {
    // No row means a first attempt, which starts from a default progress with no step done.
    if (!journal.stored) return Progress{};
    auto read = json::read_text(*journal.stored, reader);
    // An unreadable row fails the call. Falling back to a default progress here would forget a
    // recorded campaign ID.
    if (!read) return fail(kInvalidProgress);
    return std::move(*read);
}

// The campaign as it now stands, with its first ad group when listing them works.
Result<AppleAdsCampaignRemote> read_back(AppleAdsAuth& auth, const std::string& org_id,
                                         const std::string& campaign_id) {
    TALVOY_TRY(const Json campaign, get_campaign(auth, org_id, campaign_id));
    const auto groups = list_ad_groups(auth, org_id, campaign_id);
    // A failed listing and an empty one both end as null: the changes have already been made by
    // now, so a missing ad group should not turn the operation into a failure. Failing to fetch
    // the campaign itself does end the call.
    const Json* first = groups && !groups->empty() ? &groups->front() : nullptr;
    return parse_campaign(campaign, first, true);
}

// A campaign of this draft that an earlier call created before its reply was lost.
Result<std::optional<std::string>> created_earlier(AppleAdsAuth& auth, const AppleAdsCampaignDraft& draft) {
    TALVOY_TRY(const auto campaigns, apple_ads::list_campaigns(auth, draft.org_id));
    // campaign_create_body sends the trimmed name, so the comparison must trim too; a draft named
    // " Summer " is looked up as "Summer".
    const std::string name = trimmed(draft.name);
    for (const auto& campaign : campaigns) {
        const AppleAdsCampaignRemote seen = parse_campaign(campaign, nullptr, false);
        // The first campaign in the organisation with the same app and exact name counts as this
        // draft's. Removed ones are passed over, so they cannot be picked up again as the campaign
        // to continue.
        if (seen.status != "REMOVED" && seen.adam_id == draft.adam_id && seen.name == name) {
            // A match without an ID cannot be continued, and reporting "none found" instead would
            // make campaign_step post a second campaign.
            if (seen.id.empty()) return fail("Apple Ads did not return a campaign ID");
            return std::optional<std::string>(seen.id);
        }
    }
    return std::optional<std::string>();
}

// Yields the campaign's ID, either found again or newly created. It runs while progress has no
// campaign ID; the caller stores the ID afterwards.
Result<std::string> campaign_step(AppleAdsAuth& auth, const AppleAdsCampaignDraft& draft, const Journal& journal,
                                  const AppleAdsCreateProgress& progress) {
    if (journal.stored) {
        // A row without a campaign: the POST may have been applied with its reply lost.
        TALVOY_TRY(auto earlier, created_earlier(auth, draft));
        if (earlier) return std::move(*earlier);
    } else {
        // First attempt: a row with all members null is saved before the POST. If the reply is
        // then lost, the next call sees a stored row without a campaign ID and searches Apple's
        // list first. Without this save it would look like another first attempt and create a
        // duplicate.
        TALVOY_CHECK(journal.save(to_json(progress)));
    }
    TALVOY_TRY(const Json body, campaign_create_body(draft));
    TALVOY_TRY(const Json created, apple_ads::create_campaign(auth, draft.org_id, body));
    std::string id = id_field(created, "id");
    // An empty ID must not reach the journal, where it would mark the step as done.
    if (id.empty()) return fail("Apple Ads did not return a campaign ID");
    return id;
}

// Listing before creating makes this step repeatable without a marker of its own: a group created
// by a call whose reply was lost shows up in the list and is used.
Result<std::string> ad_group_step(AppleAdsAuth& auth, const AppleAdsCampaignDraft& draft,
                                  const std::string& campaign_id) {
    TALVOY_TRY(const auto groups, list_ad_groups(auth, draft.org_id, campaign_id));
    Json group;
    if (!groups.empty()) {
        // The first group is taken as it stands. The draft's group name and bid are applied just
        // when a group has to be created.
        group = groups.front();
    } else {
        Json body = Json::object();
        body["name"] = trimmed(draft.ad_group_name);
        body["defaultBidAmount"] = money(draft.default_bid_amount, draft.currency);
        body["automatedKeywordsOptIn"] = false;
        body["status"] = "ENABLED";
        TALVOY_TRY(group, create_ad_group(auth, draft.org_id, campaign_id, body));
    }
    std::string id = id_field(group, "id");
    if (id.empty()) return fail("Apple Ads did not return an ad group ID");
    return id;
}

Json campaign_update_body(const AppleAdsCampaignUpdateInput& input) {
    Json changes = Json::object();
    changes["name"] = trimmed(input.name);
    changes["countriesOrRegions"] = input.countries_or_regions;
    changes["dailyBudgetAmount"] = money(input.daily_budget_amount, input.currency);
    changes["status"] = input.status;
    // The target cost is sent only along with this strategy; for other values both members stay
    // out of the body, even if the input has a target amount.
    if (input.bidding_strategy == "MAX_CONVERSIONS") {
        changes["biddingStrategy"] = "MAX_CONVERSIONS";
        if (input.target_cpa_amount) changes["targetCpa"] = money(*input.target_cpa_amount, input.currency);
    }
    // Apple's campaign update takes the changed members inside "campaign".
    return Json{{"campaign", std::move(changes)}};
}

// Tests the shape alone: ten characters, dashes at positions 4 and 7, digits elsewhere, as in
// "2024-05-31". The cast matters because isdigit is undefined for negative char values.
bool report_date(std::string_view date) {
    if (date.size() != 10) return false;
    for (std::size_t i = 0; i < date.size(); ++i) {
        const bool dash = i == 4 || i == 7;
        if (dash ? date[i] != '-' : !std::isdigit(static_cast<unsigned char>(date[i]))) return false;
    }
    return true;
}

// A missing or non-numeric member counts as 0, so a day without figures still gives a complete
// metric.
double number(const Json& entry, const char* key) {
    const auto found = entry.find(key);
    return found != entry.end() && found->is_number() ? found->get<double>() : 0.0;
}

// Needs an object whose "date" is a string, as at and get throw otherwise; report checks this
// before calling.
models::GoogleAdsMetric day_metric(const Json& entry) {
    models::GoogleAdsMetric metric;
    metric.date = entry.at("date").get<std::string>();
    metric.impressions = number(entry, "impressions");
    metric.clicks = number(entry, "taps");
    const Json::json_pointer spend("/localSpend/amount");
    // The amount is expected as text. If it is absent, of another type or not convertible,
    // cost_micros keeps its initial value.
    if (entry.contains(spend) && entry.at(spend).is_string()) {
        if (auto micros = money_to_micros(entry.at(spend).get<std::string>())) metric.cost_micros = static_cast<double>(*micros);
    }
    // The presence of "totalInstalls" decides which count is read; "installs" serves just for
    // entries without it.
    metric.conversions = number(entry, entry.contains("totalInstalls") ? "totalInstalls" : "installs");
    return metric;
}

}  // namespace

// These keys are the stored format and must match those in read_create_progress. Renaming one
// would also affect rows already in the journal.
Json to_json(const AppleAdsCreateProgress& p) {
    Json out = Json::object();
    out["campaignId"] = optional_json(p.campaign_id);
    out["adGroupId"] = optional_json(p.ad_group_id);
    out["keywordIds"] = optional_json(p.keyword_ids);
    out["negativeKeywordIds"] = optional_json(p.negative_keyword_ids);
    out["result"] = optional_json(p.result);
    return out;
}

Json to_json(const AppleAdsUpdateProgress& p) {
    Json out = Json::object();
    out["campaignUpdated"] = p.campaign_updated;
    out["adGroupUpdated"] = p.ad_group_updated;
    out["result"] = optional_json(p.result);
    return out;
}

Result<AppleAdsCreateProgress> read_create_progress(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsCreateProgress",
                         {"campaignId", "adGroupId", "keywordIds", "negativeKeywordIds", "result"});
    AppleAdsCreateProgress out;
    r.optional("campaignId", out.campaign_id);
    r.optional("adGroupId", out.ad_group_id);
    r.optional("keywordIds", out.keyword_ids);
    r.optional("negativeKeywordIds", out.negative_keyword_ids);
    r.optional("result", out.result, read_campaign_result);
    return r.finish(std::move(out));
}

// Both flags are required because to_json writes them even when false; the result stays optional,
// being null until the last step.
Result<AppleAdsUpdateProgress> read_update_progress(const Json& value) {
    json::RecordReader r(value, "struct AppleAdsUpdateProgress", {"campaignUpdated", "adGroupUpdated", "result"});
    AppleAdsUpdateProgress out;
    r.required("campaignUpdated", out.campaign_updated);
    r.required("adGroupUpdated", out.ad_group_updated);
    r.optional("result", out.result, read_campaign_result);
    return r.finish(std::move(out));
}

bool is_uuid(std::string_view text) {
    if (text.starts_with("urn:uuid:")) text.remove_prefix(9);
    // The braces add two characters to the 36 of the hyphenated form. A braced text without
    // hyphens is 34 long and fails the length test below.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (text.size() == 32) return std::all_of(text.begin(), text.end(), hex);
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Dashes separate groups of 8, 4, 4, 4 and 12 digits: the first is at index 8, the next at
        // 8+1+4 = 13, then 18 and 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !hex(text[i])) return false;
    }
    return true;
}

Result<Json> campaign_create_body(const AppleAdsCampaignDraft& draft) {
    std::int64_t adam_id = 0;
    const auto& a = draft.adam_id;
    // The whole text must be one number that fits 64 bits. For "123abc" parsing stops after three
    // characters, so end falls short of the text's end and the draft is refused; a value too large
    // sets error.
    const auto [end, error] = std::from_chars(a.data(), a.data() + a.size(), adam_id);
    if (a.empty() || error != std::errc() || end != a.data() + a.size()) return fail("The App Store app ID must be numeric");
    Json body = Json::object();
    body["name"] = trimmed(draft.name);
    body["adamId"] = adam_id;
    body["adChannelType"] = draft.ad_channel_type;
    body["billingEvent"] = draft.billing_event;
    body["countriesOrRegions"] = draft.countries_or_regions;
    body["dailyBudgetAmount"] = money(draft.daily_budget_amount, draft.currency);
    body["supplySources"] = draft.supply_sources;
    body["status"] = "PAUSED";
    if (draft.bidding_strategy == "MAX_CONVERSIONS") {
        body["biddingStrategy"] = "MAX_CONVERSIONS";
        if (draft.target_cpa_amount) body["targetCpa"] = money(*draft.target_cpa_amount, draft.currency);
    }
    return body;
}

Result<void> save_progress(const std::filesystem::path& jobs_db, const std::string& operation_id,
                           const std::string& project_id, std::string_view kind, const std::string& fingerprint,
                           const Json& progress) {
    std::string text;
    // An exception from encoding becomes a failed Result here, before anything is written, so the
    // previously stored progress stays in place.
    try {
        text = json::compact(progress);
    } catch (const std::exception&) {
        return fail("Could not encode Apple Ads operation progress");
    }
    return jobs::save_ad_operation(jobs_db, kProvider, operation_id, project_id, kind, fingerprint, text);
}

// Resumable creation. Any failure returns at once and leaves the journal at the last save, from
// which a call with the same draft continues.
Result<AppleAdsCampaignResult> create_campaign(const Environment& env, const std::filesystem::path& jobs_db,
                                               const AppleAdsCampaignDraft& draft) {
    TALVOY_CHECK(validate_draft(draft));
    TALVOY_TRY(const Journal journal,
               open_journal(jobs_db, draft.operation_id, draft.project_id, "create", to_json(draft)));
    TALVOY_TRY(auto progress, stored_progress<AppleAdsCreateProgress>(journal, read_create_progress));
    // A finished operation is answered from the journal, without loading credentials or contacting
    // Apple.
    if (progress.result) return *progress.result;

    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, draft.credential_id));
    AppleAdsCampaignResult result;
    if (!progress.campaign_id) {
        // progress is passed while its campaign ID is still none, which is what the row saved
        // before the POST records.
        TALVOY_TRY(progress.campaign_id, campaign_step(auth, draft, journal, progress));
        // Saved before the ad group is touched, so a failure there does not send the next call
        // back to searching for the campaign.
        TALVOY_CHECK(journal.save(to_json(progress)));
    }
    // Also added when an earlier call did the work: the list describes the whole operation, not
    // just this call.
    result.completed_steps.push_back("campaign");
    if (!progress.ad_group_id) {
        TALVOY_TRY(progress.ad_group_id, ad_group_step(auth, draft, *progress.campaign_id));
        TALVOY_CHECK(journal.save(to_json(progress)));
    }
    result.completed_steps.push_back("adGroup");

    // Both optionals are set by now, either from the journal or by the steps above.
    const AdGroupRef group{draft.org_id, *progress.campaign_id, *progress.ad_group_id};
    if (!draft.keywords.empty()) {
        // Runs again on a resumed call even if keyword IDs are already stored, since the result
        // carries full keyword records and the journal has just their IDs.
        TALVOY_TRY(result.keywords, sync_keyword_kind(auth, group, draft.currency, draft.keywords, false));
        progress.keyword_ids = ids_of(result.keywords);
        TALVOY_CHECK(journal.save(to_json(progress)));
        result.completed_steps.push_back("keywords");
    }
    // Negative keywords are a separate step, the flag true telling them apart. As with keywords,
    // an empty list skips the step and leaves it out of completed_steps.
    if (!draft.negative_keywords.empty()) {
        TALVOY_TRY(result.negative_keywords,
                   sync_keyword_kind(auth, group, draft.currency, draft.negative_keywords, true));
        progress.negative_keyword_ids = ids_of(result.negative_keywords);
        TALVOY_CHECK(journal.save(to_json(progress)));
        result.completed_steps.push_back("negativeKeywords");
    }
    // If this fails, the row has IDs but no result, so a repeated call syncs the keywords again
    // and retries the read.
    TALVOY_TRY(result.campaign, read_back(auth, draft.org_id, *progress.campaign_id));
    progress.result = result;
    TALVOY_CHECK(journal.save(to_json(progress)));
    return result;
}

// Follows the same scheme as create_campaign, but the IDs come from the input, so progress needs
// just a flag for each of the first two steps.
Result<AppleAdsCampaignResult> update_campaign(const Environment& env, const std::filesystem::path& jobs_db,
                                               const AppleAdsCampaignUpdateInput& input) {
    TALVOY_CHECK(validate_update(input));
    TALVOY_TRY(const Journal journal,
               open_journal(jobs_db, input.operation_id, input.project_id, "update", to_json(input)));
    TALVOY_TRY(auto progress, stored_progress<AppleAdsUpdateProgress>(journal, read_update_progress));
    if (progress.result) return *progress.result;

    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, input.credential_id));
    AppleAdsCampaignResult result;
    if (!progress.campaign_updated) {
        // The body holds target values, not increments. If the reply or the following save is
        // lost, the repeated call sends the same values again.
        TALVOY_CHECK(apple_ads::update_campaign(auth, input.org_id, input.campaign_id, campaign_update_body(input)));
        progress.campaign_updated = true;
        TALVOY_CHECK(journal.save(to_json(progress)));
    }
    result.completed_steps.push_back("campaign");
    if (!progress.ad_group_updated) {
        Json body = Json::object();
        body["name"] = trimmed(input.ad_group_name);
        body["defaultBidAmount"] = money(input.default_bid_amount, input.currency);
        TALVOY_CHECK(update_ad_group(auth, input.org_id, input.campaign_id, input.ad_group_id, body));
        progress.ad_group_updated = true;
        TALVOY_CHECK(journal.save(to_json(progress)));
    }
    result.completed_steps.push_back("adGroup");

    const AdGroupRef group{input.org_id, input.campaign_id, input.ad_group_id};
    // Both lists are passed on even when empty, unlike in creation, and no save follows them:
    // until the result is stored, a repeated call syncs both again.
    TALVOY_TRY(result.keywords, sync_keyword_kind(auth, group, input.currency, input.keywords, false));
    TALVOY_TRY(result.negative_keywords, sync_keyword_kind(auth, group, input.currency, input.negative_keywords, true));
    result.completed_steps.push_back("keywords");
    TALVOY_TRY(result.campaign, read_back(auth, input.org_id, input.campaign_id));
    progress.result = result;
    // Storing the result closes the operation; later calls with this ID and input return it near
    // the top.
    TALVOY_CHECK(journal.save(to_json(progress)));
    return result;
}

Result<std::vector<AppleAdsCampaignRemote>> list_campaigns(const Environment& env, const AppleAdsListInput& input) {
    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, input.credential_id));
    TALVOY_TRY(const auto campaigns, apple_ads::list_campaigns(auth, input.org_id));
    std::vector<AppleAdsCampaignRemote> out;
    for (const auto& campaign : campaigns) {
        // The limit counts matches, not campaigns looked at. With 60 campaigns of which 30 belong
        // to the app, the first 25 matches are returned, in the order Apple listed them.
        if (out.size() == kMaxListedCampaigns) break;
        if (id_field(campaign, "adamId") != input.adam_id) continue;
        // One further request per match, made after the app filter so that other apps' campaigns
        // cost nothing. If it fails, the campaign is listed without an ad group.
        const auto groups = list_ad_groups(auth, input.org_id, id_field(campaign, "id"));
        const Json* first = groups && !groups->empty() ? &groups->front() : nullptr;
        out.push_back(parse_campaign(campaign, first, false));
    }
    return out;
}

Result<void> set_campaign_status(const Environment& env, const AppleAdsStatusInput& input) {
    // Checked before the credential is loaded, so other states are refused without any request.
    if (input.status != "PAUSED" && input.status != "ENABLED") return fail("Invalid campaign status");
    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, input.credential_id));
    const Json body = {{"campaign", {{"status", input.status}}}};
    TALVOY_CHECK(apple_ads::update_campaign(auth, input.org_id, input.campaign_id, body));
    return {};
}

Result<std::vector<models::GoogleAdsMetric>> report(const Environment& env, const AppleAdsReportInput& input) {
    if (!report_date(input.start_date) || !report_date(input.end_date)) return fail("Invalid report dates");
    TALVOY_TRY(auto auth, AppleAdsAuth::load(env, input.credential_id));
    // Both IDs must pass the numeric check before they go into the request.
    TALVOY_TRY(const std::string org_id, numeric_id(input.org_id, "organization ID"));
    TALVOY_TRY(const std::string campaign_id, numeric_id(input.campaign_id, "campaign ID"));
    Json selector = Json::object();
    selector["conditions"] = Json::array({{{"field", "campaignId"}, {"operator", "IN"}, {"values", {campaign_id}}}});
    selector["orderBy"] = Json::array({{{"field", "campaignId"}, {"sortOrder", "ASCENDING"}}});
    selector["pagination"] = {{"offset", 0}, {"limit", 1000}};
    Json body = Json::object();
    body["startTime"] = input.start_date;
    body["endTime"] = input.end_date;
    body["granularity"] = "DAILY";
    body["timeZone"] = "UTC";
    // Asks for days without activity too, so that they can appear in the series.
    body["returnRecordsWithNoMetrics"] = true;
    body["returnRowTotals"] = false;
    body["returnGrandTotals"] = false;
    body["selector"] = std::move(selector);
    TALVOY_TRY(const Json reply, campaign_report(auth, org_id, body));

    std::vector<models::GoogleAdsMetric> out;
    const Json::json_pointer rows_at("/data/reportingDataResponse/row");
    // A reply without rows gives an empty list, not an error.
    if (!reply.contains(rows_at) || !reply.at(rows_at).is_array()) return out;
    for (const auto& row : reply.at(rows_at)) {
        if (!row.is_object() || !row.contains("granularity") || !row.at("granularity").is_array()) continue;
        for (const auto& entry : row.at("granularity")) {
            // An entry without a usable date is dropped, as it could not be placed in a daily
            // series; this also meets day_metric's precondition.
            if (!entry.is_object() || !entry.contains("date") || !entry.at("date").is_string() ||
                entry.at("date").get<std::string>().empty())
                continue;
            out.push_back(day_metric(entry));
        }
    }
    return out;
}

}  // namespace talvoy::apple_ads
