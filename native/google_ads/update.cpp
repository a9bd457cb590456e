/*
 * Applies new settings to an existing campaign in a chain of remote steps and saves the progress
 * after each, so a repeated call with the same operation ID goes on where the last one ended.
 * update_campaign checks the input, loads the stored progress and either answers the finished
 * result or runs Update. The steps go budget, campaign, targeting and then, if wanted, a new ad
 * group and ad in place of the old group. They share the progress record and adopting_, which
 * tells whether an earlier run may have done the next step without recording it.
 */
#include "google_ads/update.h"

#include "base/record.h"
#include "google_ads/creation.h"
#include "google_ads/validation.h"
#include "jobs/ad_operations.h"

namespace talvoy::google_ads {
namespace {

using json::Json;

Json optional_text(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

// Serves one run. It keeps references to the environment, the database path and the input, so it
// must not outlive the call that made it.
class Update {
public:
    // The tag is the first eight characters of the operation ID, "1a2b3c4d" for
    // 1a2b3c4d-0000-4000-8000-000000000001. It depends on the operation alone, so a resumed run
    // arrives at the same names. The empty fallback for the customer ID does not come into play
    // from update_campaign, which has already normalized the same value.
    Update(const Environment& env, const std::filesystem::path& db, const models::GoogleAdsCampaignUpdateInput& input,
           std::string fingerprint)
        : env_(env), db_(db), in_(input), fingerprint_(std::move(fingerprint)), tag_(input.operation_id.substr(0, 8)),
          customer_id_(normalize_customer_id(input.customer_id).value_or("")) {}

    Result<GoogleAdsCampaignResult> run(GoogleAdsUpdateProgress progress, bool resumed) {
        TALVOY_TRY(auto client, GoogleAdsClient::load(env_, in_.credential_id));
        client_.emplace(std::move(client));
        // Comes before the first change, so an account that fails the check is left as it was.
        TALVOY_CHECK(client_->verify_test_customer(in_.customer_id, login()));
        p_ = std::move(progress);
        // A stored record without a mark for a step can mean that the step took effect and its
        // answer was lost. The flag stays set until this run reaches a step that proves the later
        // ones cannot have been started.
        adopting_ = resumed;
        const auto& c = in_.campaign;
        // Budget and campaign are set to fixed values, so repeating either change after a lost
        // answer ends in the same state and needs no lookup first.
        if (!p_.budget_complete) {
            // Google's JSON mapping carries 64-bit integers as strings, hence std::to_string.
            TALVOY_CHECK(change("campaignBudgets", {{"update", {{"resourceName", in_.budget_resource_name},
                                                                {"amountMicros", std::to_string(c.budget_micros)}}},
                                                    {"updateMask", "amount_micros"}}));
            p_.budget_complete = true;
            TALVOY_CHECK(save());
        }
        if (!p_.campaign_complete) {
            TALVOY_CHECK(change("campaigns",
                                {{"update", {{"resourceName", in_.campaign_resource_name},
                                             {"name", c.name},
                                             {"targetCpa", {{"targetCpaMicros", std::to_string(c.target_cpa_micros)}}}}},
                                 {"updateMask", "name,target_cpa.target_cpa_micros"}}));
            p_.campaign_complete = true;
            TALVOY_CHECK(save());
        }
        if (!p_.targeting_complete) {
            // Targeting was never recorded as done, so no earlier run got as far as the creative.
            // Nothing made there can be waiting to be found.
            adopting_ = false;
            TALVOY_CHECK(replace_targeting(*client_, in_.customer_id, login(), in_.campaign_resource_name,
                                           c.location_ids, c.language_ids));
            p_.targeting_complete = true;
            TALVOY_CHECK(save());
        }
        // Without a value the creative is replaced; it takes an explicit false to keep the current
        // ad group and ad.
        const bool swap = in_.replace_ad.value_or(true);
        if (swap) TALVOY_CHECK(swap_creative());
        // The result is saved as the last mark. A later call with the same operation then answers
        // from the store.
        p_.result = result(swap);
        TALVOY_CHECK(save());
        return *p_.result;
    }

private:
    const std::optional<std::string>& login() const { return in_.login_customer_id; }

    Result<void> save() { return save_update_progress(db_, in_.operation_id, in_.project_id, fingerprint_, p_); }

    // For updates and removals, where the resource names are known beforehand and the reply adds
    // nothing.
    Result<void> change(const char* service, Json operation) {
        TALVOY_CHECK(client_->mutate(in_.customer_id, service, {std::move(operation)}, login()));
        return {};
    }

    // Clears adopting_ before the call: once this run makes a resource itself, the steps after it
    // cannot have happened in an earlier run, and their lookups are skipped.
    Result<std::string> create(const char* service, Json operation) {
        adopting_ = false;
        TALVOY_TRY(const Json reply, client_->mutate(in_.customer_id, service, {std::move(operation)}, login()));
        return resource_name(reply);
    }

    // Builds the replacement completely before it removes the old ad group, so a failure midway
    // leaves the old one in place. Each new resource name is saved before the next step uses it.
    Result<void> swap_creative() {
        const auto& c = in_.campaign;
        // There is no lookup for images: if an upload was not recorded, all of them are sent
        // again. A list that is set but empty counts as done.
        if (!p_.image_assets) {
            adopting_ = false;
            TALVOY_TRY(auto assets, upload_images(*client_, in_.customer_id, login(), c.images));
            p_.image_assets = std::move(assets);
            TALVOY_CHECK(save());
        }
        if (!p_.new_ad_group_resource_name) {
            // For a campaign named "Demo" this gives "Demo assets TV-1a2b3c4d". The tag lets a
            // resumed run recognize the group as its own.
            const std::string name = c.name + " assets TV-" + tag_;
            if (adopting_) {
                TALVOY_TRY(p_.new_ad_group_resource_name,
                           find_made(*client_, in_.customer_id, login(), ad_group_lookup(in_.campaign_resource_name, tag_),
                                     "/adGroup/resourceName", "/adGroup/name", name));
            }
            // Reached with an empty value both in a first run and when the lookup found nothing;
            // in either case the group is made now.
            if (!p_.new_ad_group_resource_name) {
                TALVOY_TRY(p_.new_ad_group_resource_name,
                           create("adGroups", {{"create", {{"name", name},
                                                           {"status", "ENABLED"},
                                                           {"campaign", in_.campaign_resource_name}}}}));
            }
            TALVOY_CHECK(save());
        }
        if (!p_.new_ad_resource_name) {
            const std::string& group = *p_.new_ad_group_resource_name;
            // The name may come from stored progress, so it must have the form of an ad group of
            // this customer before it goes into a lookup. If it does not, the lookup is skipped
            // and an ad is created.
            if (adopting_ && is_resource_name(group, customer_id_, "adGroups")) {
                TALVOY_TRY(p_.new_ad_resource_name,
                           find_made(*client_, in_.customer_id, login(), ad_lookup(group), "/adGroupAd/resourceName"));
            }
            if (!p_.new_ad_resource_name) {
                TALVOY_TRY(p_.new_ad_resource_name,
                           create("adGroupAds", app_ad_create(group, c.headlines, c.descriptions, *p_.image_assets)));
            }
            TALVOY_CHECK(save());
        }
        if (!p_.old_ad_group_removed) {
            TALVOY_TRY(const bool gone, already_removed());
            // Asking first keeps a resumed run from sending a removal for a group that is already
            // gone.
            if (!gone) TALVOY_CHECK(change("adGroups", {{"remove", in_.ad_group_resource_name}}));
            p_.old_ad_group_removed = true;
            TALVOY_CHECK(save());
        }
        return {};
    }

    // A resumed call whose removal answer was lost finds the old ad group removed already.
    Result<bool> already_removed() {
        // False means "send the removal", not "the group exists". The form check comes first
        // because the name is placed between quotes in the query text below.
        if (!adopting_ || !is_resource_name(in_.ad_group_resource_name, customer_id_, "adGroups")) return false;
        TALVOY_TRY(const Json reply, client_->search(in_.customer_id,
                                                     "SELECT ad_group.resource_name, ad_group.status FROM ad_group "
                                                     "WHERE ad_group.resource_name = '" + in_.ad_group_resource_name + "'",
                                                     login()));
        // A reply that is not an object yields end(), so one comparison covers both that case and
        // a missing "results" key.
        const auto results = reply.is_object() ? reply.find("results") : reply.end();
        if (results == reply.end() || !results->is_array() || results->empty()) return false;
        const Json::json_pointer status("/adGroup/status");
        const Json& row = results->front();
        // contains guards at, which throws when the path is missing. A row without a status counts
        // as not removed.
        return row.contains(status) && row.at(status) == Json("REMOVED");
    }

    // With swap set, the new ad group, the new ad and the image list must all have values, which a
    // successful swap_creative guarantees. The rest is copied from the input and not read back
    // from Google.
    GoogleAdsCampaignResult result(bool swap) const {
        const auto& c = in_.campaign;
        GoogleAdsCampaignRemote r;
        r.id = resource_id(in_.campaign_resource_name);
        r.resource_name = in_.campaign_resource_name;
        r.budget_resource_name = in_.budget_resource_name;
        r.ad_group_resource_name = swap ? *p_.new_ad_group_resource_name : in_.ad_group_resource_name;
        r.ad_resource_name = swap ? *p_.new_ad_resource_name : in_.current_ad_resource_name;
        r.name = c.name;
        r.app_id = c.app_id;
        r.status = in_.status;
        r.budget_micros = c.budget_micros;
        r.target_cpa_micros = c.target_cpa_micros;
        r.managed = true;
        r.location_ids = c.location_ids;
        r.language_ids = c.language_ids;
        r.headlines = c.headlines;
        r.descriptions = c.descriptions;
        // Without a swap the list stays empty, as this run has uploaded no images.
        if (swap) r.image_assets = *p_.image_assets;
        return {std::move(r), {"budget", "campaign", "targeting", "creative"}};
    }

    const Environment& env_;
    const std::filesystem::path& db_;
    const models::GoogleAdsCampaignUpdateInput& in_;
    const std::string fingerprint_;
    const std::string tag_;
    const std::string customer_id_;
    std::optional<GoogleAdsClient> client_;
    GoogleAdsUpdateProgress p_;
    bool adopting_ = false;
};

}  // namespace

// Writes all eight keys at any stage; false or null marks a step that is not done.
Json to_json(const GoogleAdsUpdateProgress& p) {
    Json out = Json::object();
    out["budgetComplete"] = p.budget_complete;
    out["campaignComplete"] = p.campaign_complete;
    out["targetingComplete"] = p.targeting_complete;
    out["imageAssets"] = p.image_assets ? models::to_json(*p.image_assets) : Json(nullptr);
    out["newAdGroupResourceName"] = optional_text(p.new_ad_group_resource_name);
    out["newAdResourceName"] = optional_text(p.new_ad_resource_name);
    out["oldAdGroupRemoved"] = p.old_ad_group_removed;
    out["result"] = p.result ? to_json(*p.result) : Json(nullptr);
    return out;
}

Result<GoogleAdsUpdateProgress> read_update_progress(std::string_view text) {
    const auto read = [](const Json& value) -> Result<GoogleAdsUpdateProgress> {
        json::RecordReader r(value, "struct GoogleAdsUpdateProgress",
                             {"budgetComplete", "campaignComplete", "targetingComplete", "imageAssets",
                              "newAdGroupResourceName", "newAdResourceName", "oldAdGroupRemoved", "result"});
        GoogleAdsUpdateProgress out;
        // A missing flag reads as false, so the step is run again. Creation progress differs in
        // requiring its flag.
        r.defaulted("budgetComplete", out.budget_complete, false);
        r.defaulted("campaignComplete", out.campaign_complete, false);
        r.defaulted("targetingComplete", out.targeting_complete, false);
        r.optional("imageAssets", out.image_assets, models::read_google_ads_image_asset);
        r.optional("newAdGroupResourceName", out.new_ad_group_resource_name);
        r.optional("newAdResourceName", out.new_ad_resource_name);
        r.defaulted("oldAdGroupRemoved", out.old_ad_group_removed, false);
        r.optional("result", out.result, read_campaign_result);
        return r.finish(std::move(out));
    };
    auto progress = json::read_text(text, read);
    // No key is required, so an array could otherwise pass as fresh progress. The second parse is
    // reached only after the first has succeeded, which makes the dereference valid.
    if (!progress || !json::parse(text)->is_object()) return fail("Stored Google Ads operation progress is invalid");
    return progress;
}

Result<void> save_update_progress(const std::filesystem::path& db, const std::string& operation_id,
                                  const std::string& project_id, const std::string& fingerprint,
                                  const GoogleAdsUpdateProgress& progress) {
    // The kind "update" must match the one update_campaign loads with, or a resumed call would not
    // find its progress.
    return save_progress(db, "update", operation_id, project_id, fingerprint, to_json(progress));
}

Result<GoogleAdsCampaignResult> update_campaign(const Environment& env, const std::filesystem::path& db,
                                                const models::GoogleAdsCampaignUpdateInput& input) {
    // Comes first because Update later takes the first eight characters of this ID as its tag.
    if (!is_uuid(input.operation_id)) return fail("Google Ads operation ID must be a UUID");
    if (input.status != "PAUSED" && input.status != "ENABLED") return fail("Campaign status must be PAUSED or ENABLED");
    TALVOY_CHECK(validate_campaign_input(input.campaign));
    // The campaign's id is spliced into a query: only our own customer's campaign names pass.
    TALVOY_TRY(const std::string customer, normalize_customer_id(input.customer_id));
    if (!is_resource_name(input.campaign_resource_name, customer, "campaigns"))
        return fail("Google Ads campaign resource name is invalid");
    // Computed from the whole input, it goes along with the operation ID both when progress is
    // loaded here and when Update saves it.
    TALVOY_TRY(const std::string fingerprint, jobs::operation_fingerprint(models::to_json(input)));
    TALVOY_TRY(const auto stored, jobs::load_ad_operation(db, kProvider, input.operation_id, "update", fingerprint));
    GoogleAdsUpdateProgress progress;
    if (stored) {
        TALVOY_TRY(progress, read_update_progress(*stored));
        // A finished operation is answered here, before a client is loaded or a request is sent.
        if (progress.result) return *progress.result;
    }
    // A stored record counts as a resumed run even when none of its steps is marked done.
    return Update(env, db, input, fingerprint).run(std::move(progress), stored.has_value());
}

}  // namespace talvoy::google_ads
