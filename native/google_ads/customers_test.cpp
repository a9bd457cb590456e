/*
 * Runs list_customers against the fake Google Ads server and checks the order, the limit, the
 * defaults and the failures of the listing. The fixture stores a fresh credential for each test
 * and lists through its reference. Tests either add customers to the fake or script raw HTTP
 * answers, then compare the accounts returned and, in places, the requests the server logged. The
 * base fixture has already added customer 1234567890, "Sandbox", so it turns up where no test
 * expects it at first sight.
 */
#include "google_ads/customers.h"

#include <gtest/gtest.h>

#include "google_ads/test_support.h"

namespace talvoy::google_ads {
namespace {

using fakes::Answer;
using json::Json;

class CustomersTest : public test::GoogleAdsTest {
protected:
    CustomersTest() { reference_ = store(secret()); }

    Result<std::vector<GoogleAdsCustomer>> list() { return list_customers(env(), reference_); }
    // Counts by path suffix, so the call that lists accessible customers and the token refreshes
    // do not add to the number.
    std::size_t searches() {
        std::size_t n = 0;
        for (const auto& r : fake_.server().requests()) n += r.path.ends_with("googleAds:search") ? 1 : 0;
        return n;
    }

    std::string reference_;
};

// The order expected below is Beta, Sandbox, alpha, Aardvark: the three test accounts first, with
// capitals before small letters because names compare by byte, and the non-test account last
// despite its name.
TEST_F(CustomersTest, ManagersBringTheirClientsAndTestAccountsSortFirst) {
    auto manager = customer("2000000000", "Beta");
    manager.manager = true;
    manager.clients = {"3000000000", "4000000000"};
    fake_.add_customer(manager);
    auto client = customer("3000000000", "alpha");
    // Not directly accessible, so the manager is the one way to reach it and its row carries the
    // manager's ID as loginCustomerId.
    client.accessible = false;
    fake_.add_customer(client);
    // Reached both ways, it is listed once and without a loginCustomerId: direct access wins over
    // the manager's route.
    fake_.add_customer(customer("4000000000", "Aardvark", false));  // also reached directly, after the manager

    const auto listed = list();
    ASSERT_TRUE(listed.ok()) << listed.error();
    std::vector<Json> rows;
    for (const auto& c : *listed) rows.push_back(to_json(c));
    EXPECT_EQ(Json(rows), Json::parse(R"([
        {"id":"2000000000","descriptiveName":"Beta","currencyCode":"USD","timeZone":"Europe/Berlin","manager":true,
         "testAccount":true,"loginCustomerId":"2000000000"},
        {"id":"1234567890","descriptiveName":"Sandbox","currencyCode":"USD","timeZone":"Europe/Berlin",
         "manager":false,"testAccount":true},
        {"id":"3000000000","descriptiveName":"alpha","currencyCode":"USD","timeZone":"Europe/Berlin",
         "manager":false,"testAccount":true,"loginCustomerId":"2000000000"},
        {"id":"4000000000","descriptiveName":"Aardvark","currencyCode":"USD","timeZone":"Europe/Berlin",
         "manager":false,"testAccount":false}])"));

    const auto log = fake_.server().requests();
    // The query for a customer itself never contains "customer_client", so this finds the first
    // search for a manager's clients.
    const auto client_query = std::find_if(log.begin(), log.end(), [](auto& r) {
        return r.body.find("customer_client") != std::string::npos;
    });
    ASSERT_NE(client_query, log.end());
    EXPECT_EQ(client_query->path, "/v24/customers/2000000000/googleAds:search");
    EXPECT_EQ(client_query->header("login-customer-id"), "2000000000");
    EXPECT_EQ(client_query->json(), (Json{{"query", kClientQuery}}));
    // The comparison above uses the constant on both sides and cannot notice an edit to it; the
    // lengths catch an added or dropped character.
    EXPECT_EQ(std::string(kCustomerQuery).size(), 152u);
    EXPECT_EQ(std::string(kClientQuery).size(), 273u);
}

TEST_F(CustomersTest, OnlyTheFirstTwentyFiveCandidatesAreLookedAt) {
    // A number and a name with the wrong prefix come first. Of the 30 entries 25 are looked at:
    // these two, Sandbox and 22 of the 27 generated ones, which leaves 1 + 22 = 23 accounts.
    Json names = Json::array({7, "accounts/1", "customers/1234567890"});
    for (int i = 0; i < 27; ++i) names.push_back("customers/" + std::to_string(5000000000LL + i));
    fake_.server().script("GET", "/v24/customers:listAccessibleCustomers", Answer::json(200, {{"resourceNames", names}}));
    for (int i = 0; i < 27; ++i) fake_.add_customer(customer(std::to_string(5000000000LL + i), "n" + std::to_string(i)));
    const auto listed = list();
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(listed->size(), 23u);  // two skipped entries still used up their places
    EXPECT_EQ(searches(), 23u);
}

TEST_F(CustomersTest, RowsAreReadLenientlyAndEmptyRepliesListNothing) {
    const std::string search = "/v24/customers/1234567890/googleAds:search";
    // A numeric ID is turned into text, and keys the row lacks take the defaults of
    // GoogleAdsCustomer.
    fake_.server().script("POST", search, Answer::json(200, {{"results", {{{"customer", {{"id", 1234567890}}}}}}}));
    auto listed = list();
    ASSERT_TRUE(listed.ok()) << listed.error();
    ASSERT_EQ(listed->size(), 1u);
    EXPECT_EQ(to_json(listed->front()), Json::parse(R"({"id":"1234567890","descriptiveName":"Google Ads account",
        "currencyCode":"","timeZone":"","manager":false,"testAccount":false})"));

    // A name that is present but empty stays empty; the default name stands in for a missing key
    // alone.
    fake_.server().script("POST", search, Answer::json(200, {{"results", {{{"customer", {{"id", "1"}, {"descriptiveName", ""}}}}}}}));
    EXPECT_EQ(list()->front().descriptive_name, "");
    // A row without an ID is dropped and does not fail the listing.
    fake_.server().script("POST", search, Answer::json(200, {{"results", {{{"customer", {{"descriptiveName", "x"}}}}}}}));
    EXPECT_TRUE(list()->empty());
    fake_.server().script("POST", search, Answer::json(200, Json::object()));
    EXPECT_TRUE(list()->empty());
    fake_.server().script("GET", "/v24/customers:listAccessibleCustomers", Answer::json(200, Json::object()));
    EXPECT_TRUE(list()->empty());
}

// Sandbox could still be read, yet no partial list is returned: the error carries the server's
// message followed by the HTTP status.
TEST_F(CustomersTest, OneFailingSearchFailsTheWholeListing) {
    fake_.add_customer(customer("2000000000", "Second"));
    fake_.server().script("POST", "/v24/customers/2000000000/googleAds:search",
                          Answer::json(403, {{"error", {{"message", "The caller does not have permission"}}}}));
    EXPECT_EQ(list().error(), "The caller does not have permission (403 Forbidden)");
    EXPECT_EQ(list_customers(env(), "asc:x").error(), "Invalid Google Ads credential");
}

}  // namespace
}  // namespace talvoy::google_ads
