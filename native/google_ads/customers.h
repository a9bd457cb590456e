// The customer accounts a Google Ads credential reaches: the accessible customers and, under
// each manager among them, its direct clients (at most 25 accounts are looked at).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "google_ads/client.h"

namespace talvoy::google_ads {

struct GoogleAdsCustomer {
    std::string id;
    std::string descriptive_name = "Google Ads account";
    std::string currency_code;
    std::string time_zone;
    bool manager = false;
    bool test_account = false;
    std::optional<std::string> login_customer_id;  // the manager it was found through

    bool operator==(const GoogleAdsCustomer&) const = default;
};

json::Json to_json(const GoogleAdsCustomer& customer);
json::Json to_json(const std::vector<GoogleAdsCustomer>& customers);

inline constexpr const char* kCustomerQuery =
    "SELECT customer.id, customer.descriptive_name, customer.currency_code, customer.time_zone, "
    "customer.manager, customer.test_account FROM customer LIMIT 1";
inline constexpr const char* kClientQuery =
    "SELECT customer_client.id, customer_client.descriptive_name, customer_client.currency_code, "
    "customer_client.time_zone, customer_client.manager, customer_client.test_account, "
    "customer_client.status, customer_client.level FROM customer_client WHERE customer_client.level <= 1";
inline constexpr std::size_t kMaxListedCustomers = 25;

// Lenient row readers: none when the row has no object or no "id".
std::optional<GoogleAdsCustomer> customer_from_row(const json::Json& row,
                                                   const std::optional<std::string>& login_customer_id);
std::optional<GoogleAdsCustomer> customer_client_from_row(const json::Json& row, const std::string& login_customer_id);

// Test accounts first, then by name (byte order). Any failure ends the listing with its message.
Result<std::vector<GoogleAdsCustomer>> list_customers(const Environment& env, const std::string& reference);

}  // namespace talvoy::google_ads
