/*
 * Creates an app campaign in Google Ads as a chain of remote steps and records the progress in the
 * local database after each, so that a repeated call continues instead of creating things twice.
 * create_campaign checks the draft, loads the progress stored for its operation and returns a
 * finished result at once; otherwise Creation runs the steps still open. The order is fixed,
 * because later steps need the resource names of earlier ones. On a resumed run, budget, campaign,
 * ad group and ad are first searched for, in case an earlier call made one without recording it;
 * the first remote change ends that searching.
 */
#include "google_ads/creation.h"

#include <algorithm>

#include "google_ads/validation.h"
#include "jobs/ad_operations.h"

namespace talvoy::google_ads {
namespace {

using json::Json;

// A negative char falls outside all three ranges, so no cast is needed as it would be with
// std::isxdigit.
bool hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Returns a pointer into the reply, valid only as long as the reply lives. A reply that is no
// object, or has no "results" array, gives null, which the callers treat as no rows rather than as
// an error.
const Json* rows_of(const Json& reply) {
    const auto results = reply.is_object() ? reply.find("results") : reply.end();
    return results != reply.end() && results->is_array() ? &*results : nullptr;
}

// The string at `pointer` of the first row whose `name_pointer` string equals `name` (any row
// when `name` is empty).
std::optional<std::string> first_match(const Json& reply, const char* pointer, const char* name_pointer = nullptr,
                                       const std::string& name = "") {
    const Json* rows = rows_of(reply);
    if (rows == nullptr) return std::nullopt;
    const Json::json_pointer value_at(pointer);
    for (const Json& row : *rows) {
        // The filter depends on the pointer, not on the name: without a pointer any row will do,
        // while a pointer with an empty name accepts only rows whose name is the empty string.
        if (name_pointer != nullptr) {
            const Json::json_pointer name_at(name_pointer);
            // Compares JSON with JSON, so a name that is not a string is simply no match instead
            // of a type error.
            if (!row.contains(name_at) || row.at(name_at) != Json(name)) continue;
        }
        // A matching row without a string at the pointer is passed over, and the search goes on
        // with the next.
        if (row.contains(value_at) && row.at(value_at).is_string()) return row.at(value_at).get<std::string>();
    }
    return std::nullopt;
}

// Carries out one run for one draft. It keeps references to the environment, the path and the
// draft, so it must not outlive them; create_campaign uses it as a temporary within a single call.
class Creation {
public:
    Creation(const Environment& env, const std::filesystem::path& db, const models::GoogleAdsCampaignDraft& draft,
             std::string fingerprint)
        : env_(env), db_(db), draft_(draft), fingerprint_(std::move(fingerprint)), tag_(draft.operation_id.substr(0, 8)) {}

    // Only the first step a resumed call has to run can have been made without being recorded:
    // every step saves before the next one starts. Adoption ends with the first change.
    Result<GoogleAdsCampaignResult> run(GoogleAdsCreateProgress progress, bool resumed) {
        TALVOY_TRY(auto client, GoogleAdsClient::load(env_, draft_.credential_id));
        client_.emplace(std::move(client));
        // Comes before the first save, so on a first call a customer that fails here leaves
        // neither a row nor a remote resource.
        TALVOY_CHECK(client_->verify_test_customer(draft_.customer_id, login()));
        progress_ = std::move(progress);
        // The row exists before the first create, so a lost answer is found again on retry.
        if (!resumed) TALVOY_CHECK(save());
        // A first call has nothing to adopt and skips the searches. On a resumed call with only
        // the budget recorded, budget() returns at once and campaign() searches before it creates.
        adopting_ = resumed;
        TALVOY_CHECK(budget(adopting_));
        TALVOY_CHECK(campaign(adopting_));
        if (!progress_.targeting_complete) {
            // Targeting is replaced as a whole, so it can be repeated without a search. It is
            // about to change the campaign, which means that no later step can have been made yet.
            adopting_ = false;
            TALVOY_CHECK(replace_targeting(*client_, draft_.customer_id, login(), *progress_.campaign_resource_name,
                                           draft_.campaign.location_ids, draft_.campaign.language_ids));
            // Set only after the replacement succeeded; a failure part-way leaves it false and the
            // next call replaces everything again.
            progress_.targeting_complete = true;
            TALVOY_CHECK(save());
        }
        TALVOY_CHECK(ad_group(adopting_));
        if (!progress_.image_assets) {
            adopting_ = false;
            TALVOY_TRY(auto assets, upload_images(*client_, draft_.customer_id, login(), draft_.campaign.images));
            // The optional being set marks the step as done, even with an empty list, so a draft
            // without images does not come back here. ad() relies on it being set.
            progress_.image_assets = std::move(assets);
            TALVOY_CHECK(save());
        }
        TALVOY_CHECK(ad(adopting_));
        // Saved with the progress, so a later call with the same draft is answered from the
        // database without contacting Google.
        progress_.result = result();
        TALVOY_CHECK(save());
        return *progress_.result;
    }

private:
    const std::optional<std::string>& login() const { return draft_.login_customer_id; }
    const std::string& customer() const { return draft_.customer_id; }

    // Writes the whole progress each time. A failed save stops the run before the next remote
    // step, which keeps the number of unrecorded resources to one at most.
    Result<void> save() {
        return save_create_progress(db_, draft_.operation_id, draft_.project_id, fingerprint_, progress_);
    }

    Result<std::string> create(const char* service, Json operation) {
        // Switched off before the request: what depends on a resource made just now cannot exist
        // yet, so the following steps need no search.
        adopting_ = false;
        TALVOY_TRY(const Json reply, client_->mutate(customer(), service, {std::move(operation)}, login()));
        return resource_name(reply);
    }

    // A failed search ends the run. Treating it like an empty answer would let the step create a
    // second resource beside one that may already exist.
    Result<std::optional<std::string>> find(const std::string& query, const char* pointer,
                                            const char* name_pointer = nullptr, const std::string& name = "") {
        return find_made(*client_, customer(), login(), query, pointer, name_pointer, name);
    }

    // Takes adopting_ by value, as the other steps do, so create() can clear the member without
    // affecting the step under way.
    Result<void> budget(bool resumed) {
        if (progress_.budget_resource_name) return {};
        // With the name "Spring" and an operation ID starting 123e4567 this is "Spring budget
        // TV-123e4567". A retry builds the same name from the same draft, which is what makes the
        // budget recognisable.
        const std::string name = draft_.campaign.name + " budget TV-" + tag_;
        if (resumed) {
            // The query asks for the tag only, and the full name is compared afterwards in
            // first_match. The campaign name, which may contain quotes or percent signs, therefore
            // never enters the query.
            TALVOY_TRY(auto found, find("SELECT campaign_budget.resource_name, campaign_budget.name FROM campaign_budget "
                                        "WHERE campaign_budget.name LIKE '% budget TV-" + tag_ +
                                            "' AND campaign_budget.status != 'REMOVED'",
                                        "/campaignBudget/resourceName", "/campaignBudget/name", name));
            progress_.budget_resource_name = std::move(found);
        }
        if (!progress_.budget_resource_name) {
            // Amounts are in millionths of the currency unit and travel as strings: 12.50 is
            // "12500000". Not being shared ties the budget to one campaign, and campaign() relies
            // on that in its search.
            Json op = {{"create",
                        {{"name", name},
                         {"deliveryMethod", "STANDARD"},
                         {"amountMicros", std::to_string(draft_.campaign.budget_micros)},
                         {"explicitlyShared", false}}}};
            TALVOY_TRY(auto made, create("campaignBudgets", std::move(op)));
            progress_.budget_resource_name = std::move(made);
        }
        // Reached with an adopted name as well as with a new one; both have to be recorded before
        // the next step.
        return save();
    }

    Result<void> campaign(bool resumed) {
        if (progress_.campaign_resource_name) return {};
        // Can be dereferenced because run() gets here only after budget() succeeded, which sets
        // the name.
        const std::string& budget = *progress_.budget_resource_name;
        // The recorded name is placed between quotes in the query, so its form is tested first; if
        // the test fails, no search is made.
        if (resumed && is_resource_name(budget, customer_id(), "campaignBudgets")) {
            // The campaign's name carries no tag, so it is found through its budget, which was
            // made for this operation alone.
            TALVOY_TRY(auto found, find("SELECT campaign.resource_name FROM campaign WHERE campaign.campaign_budget = '" +
                                            budget + "' AND campaign.status != 'REMOVED'",
                                        "/campaign/resourceName"));
            progress_.campaign_resource_name = std::move(found);
        }
        if (!progress_.campaign_resource_name) {
            const auto& c = draft_.campaign;
            // The campaign starts paused while its ad group and ad are created enabled. Its status
            // is thus the one switch that keeps the new ads from running and spending.
            Json op = {{"create",
                        {{"name", c.name},
                         {"campaignBudget", budget},
                         {"status", "PAUSED"},
                         {"advertisingChannelType", "MULTI_CHANNEL"},
                         {"advertisingChannelSubType", "APP_CAMPAIGN"},
                         {"targetCpa", {{"targetCpaMicros", std::to_string(c.target_cpa_micros)}}},
                         {"appCampaignSetting",
                          {{"appId", c.app_id},
                           {"appStore", "APPLE_APP_STORE"},
                           {"biddingStrategyGoalType", "OPTIMIZE_INSTALLS_TARGET_INSTALL_COST"}}},
                         {"containsEuPoliticalAdvertising", "DOES_NOT_CONTAIN_EU_POLITICAL_ADVERTISING"}}}};
            TALVOY_TRY(auto made, create("campaigns", std::move(op)));
            progress_.campaign_resource_name = std::move(made);
        }
        return save();
    }

    Result<void> ad_group(bool resumed) {
        if (progress_.ad_group_resource_name) return {};
        // Has the same tag as the budget but another middle part: "Spring assets TV-123e4567". The
        // pattern in ad_group_lookup has to end the same way, or a retry would no longer find the
        // group.
        const std::string name = draft_.campaign.name + " assets TV-" + tag_;
        const std::string& campaign = *progress_.campaign_resource_name;
        if (resumed && is_resource_name(campaign, customer_id(), "campaigns")) {
            TALVOY_TRY(auto found, find(ad_group_lookup(campaign, tag_), "/adGroup/resourceName", "/adGroup/name", name));
            progress_.ad_group_resource_name = std::move(found);
        }
        if (!progress_.ad_group_resource_name) {
            Json op = {{"create", {{"name", name}, {"status", "ENABLED"}, {"campaign", campaign}}}};
            TALVOY_TRY(auto made, create("adGroups", std::move(op)));
            progress_.ad_group_resource_name = std::move(made);
        }
        return save();
    }

    Result<void> ad(bool resumed) {
        if (progress_.ad_resource_name) return {};
        const std::string& group = *progress_.ad_group_resource_name;
        if (resumed && is_resource_name(group, customer_id(), "adGroups")) {
            // No name is needed to tell the ad apart: the group was made for this operation, so an
            // ad in it that is not removed is taken as the one from the earlier call.
            TALVOY_TRY(auto found, find(ad_lookup(group), "/adGroupAd/resourceName"));
            progress_.ad_resource_name = std::move(found);
        }
        if (!progress_.ad_resource_name) {
            // The image list is filled by run() before this step; an empty one is fine, an unset
            // one is not.
            TALVOY_TRY(auto made, create("adGroupAds", app_ad_create(group, draft_.campaign.headlines,
                                                                     draft_.campaign.descriptions, *progress_.image_assets)));
            progress_.ad_resource_name = std::move(made);
        }
        return save();
    }

    // The customer id as it appears in resource names.
    std::string customer_id() const { return normalize_customer_id(customer()).value_or(""); }

    // Put together from the draft and the recorded names, without asking Google again. It
    // dereferences the campaign name and the image list, so it may be called only after the steps
    // that set them.
    GoogleAdsCampaignResult result() const {
        const auto& c = draft_.campaign;
        GoogleAdsCampaignRemote remote;
        remote.id = resource_id(*progress_.campaign_resource_name);
        remote.resource_name = *progress_.campaign_resource_name;
        remote.budget_resource_name = progress_.budget_resource_name;
        remote.ad_group_resource_name = progress_.ad_group_resource_name;
        remote.ad_resource_name = progress_.ad_resource_name;
        remote.name = c.name;
        remote.app_id = c.app_id;
        // Repeats the status that campaign() sends; the two have to change together.
        remote.status = "PAUSED";
        remote.budget_micros = c.budget_micros;
        remote.target_cpa_micros = c.target_cpa_micros;
        remote.managed = true;
        remote.location_ids = c.location_ids;
        remote.language_ids = c.language_ids;
        remote.headlines = c.headlines;
        remote.descriptions = c.descriptions;
        remote.image_assets = *progress_.image_assets;
        // Listed in the order of execution. "images" appears only if there were any, so the list
        // has five or six entries.
        std::vector<std::string> steps = {"budget", "campaign", "targeting", "ad_group"};
        if (!remote.image_assets.empty()) steps.push_back("images");
        steps.push_back("ad");
        return {std::move(remote), std::move(steps)};
    }

    const Environment& env_;
    const std::filesystem::path& db_;
    const models::GoogleAdsCampaignDraft& draft_;
    const std::string fingerprint_;
    // The first eight characters of the operation ID, for example 123e4567. It must be the same on
    // every retry, as the searches recognise earlier resources by it.
    const std::string tag_;
    // Empty until run() has loaded the client, since loading can fail and a constructor could not
    // return that failure.
    std::optional<GoogleAdsClient> client_;
    GoogleAdsCreateProgress progress_;
    // True while a resource from an earlier call may still turn up unrecorded.
    bool adopting_ = false;
};

}  // namespace

Result<std::optional<std::string>> find_made(GoogleAdsClient& client, const std::string& customer_id,
                                             const std::optional<std::string>& login_customer_id,
                                             const std::string& query, const char* pointer, const char* name_pointer,
                                             const std::string& name) {
    // An empty optional means that the search worked and found nothing, which is different from a
    // failed Result. If several rows match, the first in the reply counts, as first_match stops
    // there.
    TALVOY_TRY(const Json reply, client.search(customer_id, query, login_customer_id));
    return first_match(reply, pointer, name_pointer, name);
}

// Both values go into the query as they are, so a caller has to check the campaign's resource name
// first, as ad_group() does. The pattern fixes only the end of the name; the caller compares the
// whole.
std::string ad_group_lookup(const std::string& campaign_resource_name, const std::string& tag) {
    return "SELECT ad_group.resource_name, ad_group.name FROM ad_group WHERE ad_group.campaign = '" +
           campaign_resource_name + "' AND ad_group.name LIKE '% assets TV-" + tag + "' AND ad_group.status != 'REMOVED'";
}

// The group name is inserted without escaping, so it needs the same check beforehand. Removed ads
// are left out, since adopting one would finish the operation with an ad that cannot run.
std::string ad_lookup(const std::string& ad_group_resource_name) {
    return "SELECT ad_group_ad.resource_name FROM ad_group_ad WHERE ad_group_ad.ad_group = '" + ad_group_resource_name +
           "' AND ad_group_ad.status != 'REMOVED'";
}

bool is_uuid(std::string_view text) {
    // The prefix has nine characters. The forms are peeled off in turn, so braces after the prefix
    // are accepted too.
    if (text.starts_with("urn:uuid:")) text.remove_prefix(9);
    // 38 is the hyphenated form of 36 plus two braces; 32 bare digits within braces do not pass.
    if (text.size() == 38 && text.front() == '{' && text.back() == '}') text = text.substr(1, 36);
    if (text.size() == 32) return std::all_of(text.begin(), text.end(), hex);
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The hyphens stand between groups of 8, 4, 4, 4 and 12 digits, as in
        // 123e4567-e89b-12d3-a456-426614174000. Version and variant digits are not looked at.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !hex(text[i])) return false;
    }
    return true;
}

bool is_numeric_app_id(std::string_view text) {
    // Also true for an empty text, as all_of is on an empty range, so create_campaign tests for
    // that separately.
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Result<void> save_create_progress(const std::filesystem::path& db, const std::string& operation_id,
                                  const std::string& project_id, const std::string& fingerprint,
                                  const GoogleAdsCreateProgress& progress) {
    // The kind "create" has to be the one create_campaign loads with, or a retry would not find
    // its own progress.
    return save_progress(db, "create", operation_id, project_id, fingerprint, to_json(progress));
}

Result<void> save_progress(const std::filesystem::path& db, std::string_view kind, const std::string& operation_id,
                           const std::string& project_id, const std::string& fingerprint, const json::Json& progress) {
    std::string text;
    // An exception from encoding becomes a failed Result, so that it stops the run the same way as
    // any other failure.
    try {
        text = json::compact(progress);
    } catch (const std::exception&) {
        return fail("Could not encode Google Ads operation progress");
    }
    return jobs::save_ad_operation(db, kProvider, operation_id, project_id, kind, fingerprint, text);
}

Result<GoogleAdsCampaignResult> create_campaign(const Environment& env, const std::filesystem::path& db,
                                                const models::GoogleAdsCampaignDraft& draft) {
    // The checks of the draft come before the database and the network, so a rejected draft leaves
    // no trace in either.
    TALVOY_CHECK(validate_campaign_input(draft.campaign));
    // An empty id could never get a campaign, and its budget would be left behind.
    if (draft.campaign.app_id.empty() || !is_numeric_app_id(draft.campaign.app_id))
        return fail("The App Store app ID must be numeric");
    // Besides the form this guarantees at least 32 characters, so the tag cut from the front
    // always has its full eight.
    if (!is_uuid(draft.operation_id)) return fail("Google Ads operation ID must be a UUID");
    // Computed from the whole draft, not just its ID, so that stored progress is tied to the input
    // it was made for.
    TALVOY_TRY(const std::string fingerprint, jobs::operation_fingerprint(models::to_json(draft)));
    TALVOY_TRY(const auto stored, jobs::load_ad_operation(db, kProvider, draft.operation_id, "create", fingerprint));
    GoogleAdsCreateProgress progress;
    if (stored) {
        TALVOY_TRY(progress, read_create_progress(*stored));
        // The operation is already complete; a repeated call must not touch Google again.
        if (progress.result) return *progress.result;
    }
    // Any stored row counts as resumed, even one without a single resource name. That is the state
    // after a first call lost the answer to its budget request, and the reason why the next call
    // searches for that budget.
    return Creation(env, db, draft, fingerprint).run(std::move(progress), stored.has_value());
}

Result<void> replace_targeting(GoogleAdsClient& client, const std::string& customer_id,
                               const std::optional<std::string>& login_customer_id,
                               const std::string& campaign_resource_name, const std::vector<std::string>& location_ids,
                               const std::vector<std::string>& language_ids) {
    const std::string campaign_id = resource_id(campaign_resource_name);
    // Limited to positive locations and languages, so exclusions and other kinds of criteria
    // survive the replacement.
    TALVOY_TRY(const Json reply,
               client.search(customer_id,
                             "SELECT campaign_criterion.resource_name, campaign_criterion.type FROM campaign_criterion "
                             "WHERE campaign.id = " + campaign_id +
                                 " AND campaign_criterion.negative = FALSE AND campaign_criterion.type IN "
                                 "('LOCATION','LANGUAGE') LIMIT 100",
                             login_customer_id));
    std::vector<Json> removals;
    // A campaign without criteria leaves the list of removals empty, and the request to remove
    // them is skipped.
    if (const Json* rows = rows_of(reply)) {
        const Json::json_pointer at("/campaignCriterion/resourceName");
        for (const Json& row : *rows)
            if (row.contains(at) && row.at(at).is_string()) removals.push_back(Json{{"remove", row.at(at)}});
    }
    // Removal and creation are two requests. If the second fails, the campaign is left without the
    // removed criteria; running the function again then finds those gone and goes on to create the
    // new ones.
    if (!removals.empty()) TALVOY_CHECK(client.mutate(customer_id, "campaignCriteria", removals, login_customer_id));
    // Locations and languages share one request. An ID such as 2840 becomes
    // geoTargetConstants/2840, and language IDs get their own prefix in the same way.
    std::vector<Json> creates;
    for (const auto& id : location_ids)
        creates.push_back({{"create", {{"campaign", campaign_resource_name},
                                       {"location", {{"geoTargetConstant", "geoTargetConstants/" + id}}}}}});
    for (const auto& id : language_ids)
        creates.push_back({{"create", {{"campaign", campaign_resource_name},
                                       {"language", {{"languageConstant", "languageConstants/" + id}}}}}});
    TALVOY_CHECK(client.mutate(customer_id, "campaignCriteria", creates, login_customer_id));
    return {};
}

Result<std::vector<models::GoogleAdsImageAsset>> upload_images(GoogleAdsClient& client, const std::string& customer_id,
                                                               const std::optional<std::string>& login_customer_id,
                                                               const std::vector<models::GoogleAdsImageInput>& images) {
    std::vector<models::GoogleAdsImageAsset> assets;
    // One request for each image, so the single name in a reply surely belongs to the image just
    // sent. The result keeps the order of the input, and no images means no request. A failure
    // returns only the error, without the names obtained so far.
    for (const auto& image : images) {
        Json op = {{"create", {{"name", image.name}, {"imageAsset", {{"data", image.data_base64}}}}}};
        TALVOY_TRY(const Json reply, client.mutate(customer_id, "assets", {std::move(op)}, login_customer_id));
        TALVOY_TRY(std::string name, resource_name(reply));
        // Joins the caller's own asset ID with the name Google assigned, so that the image can be
        // matched to its source later.
        assets.push_back({image.asset_id, std::move(name), image.name, image.width, image.height});
    }
    return assets;
}

Json app_ad_create(const std::string& ad_group_resource_name, const std::vector<std::string>& headlines,
                   const std::vector<std::string>& descriptions, const std::vector<models::GoogleAdsImageAsset>& assets) {
    const auto texts = [](const std::vector<std::string>& values) {
        // Starts as an array, because a default Json is null and would be sent as null if there
        // were no values. The texts "A" and "B" become [{"text":"A"},{"text":"B"}].
        Json out = Json::array();
        for (const auto& value : values) out.push_back({{"text", value}});
        return out;
    };
    Json images = Json::array();
    // The ad refers to images by resource name only, which is why the upload has to come before
    // it.
    for (const auto& asset : assets) images.push_back({{"asset", asset.resource_name}});
    return {{"create",
             {{"adGroup", ad_group_resource_name},
              {"status", "ENABLED"},
              {"ad", {{"appAd", {{"headlines", texts(headlines)}, {"descriptions", texts(descriptions)}, {"images", images}}}}}}}};
}

}  // namespace talvoy::google_ads
