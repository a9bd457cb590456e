// Runs the Google Ads operations against the fake and writes what crossed the wire (our request
// bodies and the fake's answers) as samples for google_ads.test.mjs, which checks them against
// the v24 protos of Google's published client library.
#include <filesystem>
#include <fstream>
#include <iostream>

#include "google_ads/campaigns.h"
#include "google_ads/creation.h"
#include "google_ads/customers.h"
#include "google_ads/test_support.h"
#include "google_ads/update.h"

using namespace talvoy;
using json::Json;

namespace {

// Borrows the test fixture for its fake, database and credential, but main constructs it directly.
// TestBody is defined because the class could not be instantiated without it, and nothing here
// calls SetUp. run() must come before samples(), which reads the requests that run() left in the
// fake.
struct Samples : google_ads::test::CampaignTest {
    void TestBody() override {}

    bool run() {
        auto manager = customer("2000000000", "Manager");
        manager.manager = true;
        manager.clients = {google_ads::test::kCustomer};
        fake_.add_customer(manager);
        bool ok = google_ads::list_customers(env(), credential_).ok();
        // A failed creation ends the run at once, since the update, status change and report below
        // all need names or ids from made. Other failures just clear ok.
        const auto made = google_ads::create_campaign(env(), db_, draft(true));
        if (!made) return false;
        auto duplicate = draft(false);
        duplicate.operation_id = "2b3c4d5e-0000-4000-8000-000000000001";
        // Negated, so ok survives only if this creation fails. The call stands left of &&, here
        // and below, so that it runs even when ok is already false.
        ok = !google_ads::create_campaign(env(), db_, duplicate).ok() && ok;  // a second "Demo": refused

        models::GoogleAdsCampaignUpdateInput u;
        u.operation_id = "0f8e2c1a-0000-4000-8000-000000000002";
        u.project_id = "p1";
        u.credential_id = credential_;
        u.customer_id = google_ads::test::kCustomer;
        u.campaign_resource_name = made->campaign.resource_name;
        // The starred names are optionals, so the creation must have filled them in.
        u.budget_resource_name = *made->campaign.budget_resource_name;
        u.ad_group_resource_name = *made->campaign.ad_group_resource_name;
        u.current_ad_resource_name = *made->campaign.ad_resource_name;
        u.status = "PAUSED";
        u.campaign = draft(true).campaign;
        // The rest of the campaign is the draft unchanged, so the name and the paused status are
        // what differ from what was created.
        u.campaign.name = "Spring";
        ok = google_ads::update_campaign(env(), db_, u).ok() && ok;

        ok = google_ads::list_campaigns(env(), {credential_, google_ads::test::kCustomer, std::nullopt, "6446000001"}).ok() && ok;
        ok = google_ads::set_campaign_status(env(), {credential_, google_ads::test::kCustomer, std::nullopt,
                                                     made->campaign.resource_name, "ENABLED"})
                 .ok() && ok;
        // Added before the report is requested, and dated 2024-01-02 to fall inside its range of
        // 2024-01-01 to 2024-01-31. The counts are strings because the JSON form of protobuf
        // writes 64-bit integers that way, while conversions is a double and stays a number.
        fake_.add_campaign_metrics(google_ads::test::kCustomer, made->campaign.id,
                                   {{"segments", {{"date", "2024-01-02"}}},
                                    {"metrics", {{"impressions", "1200"}, {"clicks", "31"}, {"costMicros", "4500000"},
                                                 {"conversions", 3.5}}}});
        ok = google_ads::campaign_report(env(), {credential_, google_ads::test::kCustomer, std::nullopt,
                                                 made->campaign.id, "2024-01-01", "2024-01-31"})
                 .ok() && ok;
        return ok;
    }

    Json samples() {
        Json out = Json::array();
        for (const auto& r : fake_.server().requests()) {
            // The same server also records requests to other hosts, which are not Google Ads
            // samples.
            if (r.host != fakes::kGoogleAdsHost) continue;
            out.push_back({{"method", r.method},
                           {"path", r.path},
                           {"body", r.body.empty() ? Json() : r.json()},
                           {"status", r.answered_status},
                           {"answer", json::parse(r.answered_body).value_or(Json())}});
        }
        return out;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: google_ads_contract_samples <output file>\n";
        return 2;
    }
    Samples samples;
    // On failure the program returns before the output file is opened, so no partial set of
    // samples is written.
    if (!samples.run()) {
        std::cerr << "google_ads_contract_samples: an operation failed\n";
        return 1;
    }
    std::ofstream(argv[1], std::ios::binary) << json::pretty(samples.samples()) << '\n';
    return 0;
}
