/*
 * Turns Google Ads search rows into customer records and lists the accounts a stored credential
 * can reach. The listing starts from the directly accessible customers, looks each one up, and for
 * a manager account also reads its clients. Records are merged by customer ID and then sorted for
 * display. Rows that cannot be read are skipped, whereas a failed request ends the whole listing
 * with its error.
 */
#include "google_ads/customers.h"

#include <algorithm>
#include <map>

#include "base/record.h"

namespace talvoy::google_ads {
namespace {

// Only the object under `key` and its "id" are required. Other members that are missing or of the
// wrong type fall back to a default, so an account without a boolean "testAccount" counts as a
// non-test account.
std::optional<GoogleAdsCustomer> read_customer(const json::Json& row, const char* key) {
    const auto object = row.is_object() ? row.find(key) : row.end();
    if (object == row.end() || !object->is_object() || !object->contains("id")) return std::nullopt;
    const json::Json& value = *object;
    const auto text = [&value](const char* name, std::string fallback) {
        const auto member = value.find(name);
        return member != value.end() && member->is_string() ? member->get<std::string>() : fallback;
    };
    const auto flag = [&value](const char* name) {
        const auto member = value.find(name);
        return member != value.end() && member->is_boolean() && member->get<bool>();
    };
    GoogleAdsCustomer customer;
    customer.id = number_string(value.at("id"));
    customer.descriptive_name = text("descriptiveName", "Google Ads account");
    customer.currency_code = text("currencyCode", "");
    customer.time_zone = text("timeZone", "");
    customer.manager = flag("manager");
    customer.test_account = flag("testAccount");
    return customer;
}

// Null when there is no "results" array, which callers treat like an empty one. The pointer refers
// into `reply`, so the reply must outlive it.
const json::Json* results_of(const json::Json& reply) {
    const auto results = reply.is_object() ? reply.find("results") : reply.end();
    return results != reply.end() && results->is_array() ? &*results : nullptr;
}

}  // namespace

json::Json to_json(const GoogleAdsCustomer& customer) {
    json::Json out = {{"id", customer.id},
                      {"descriptiveName", customer.descriptive_name},
                      {"currencyCode", customer.currency_code},
                      {"timeZone", customer.time_zone},
                      {"manager", customer.manager},
                      {"testAccount", customer.test_account}};
    json::set_optional(out, "loginCustomerId", customer.login_customer_id);
    return out;
}

json::Json to_json(const std::vector<GoogleAdsCustomer>& customers) {
    json::Json out = json::Json::array();
    for (const auto& customer : customers) out.push_back(to_json(customer));
    return out;
}

std::optional<GoogleAdsCustomer> customer_from_row(const json::Json& row,
                                                   const std::optional<std::string>& login_customer_id) {
    auto customer = read_customer(row, "customer");
    if (customer) customer->login_customer_id = login_customer_id;
    return customer;
}

// Records the manager through which the client account was reached, as later requests for that
// client have to name it as login customer.
std::optional<GoogleAdsCustomer> customer_client_from_row(const json::Json& row, const std::string& login_customer_id) {
    auto customer = read_customer(row, "customerClient");
    if (customer) customer->login_customer_id = login_customer_id;
    return customer;
}

Result<std::vector<GoogleAdsCustomer>> list_customers(const Environment& env, const std::string& reference) {
    TALVOY_TRY(auto client, GoogleAdsClient::load(env, reference));
    TALVOY_TRY(const json::Json reply, client.request("GET", client.api_url("/customers:listAccessibleCustomers")));
    const auto names = reply.is_object() ? reply.find("resourceNames") : reply.end();
    std::map<std::string, GoogleAdsCustomer> found;
    if (names != reply.end() && names->is_array()) {
        std::size_t looked = 0;
        for (const json::Json& name : *names) {
            // Counts every name, including those skipped below, and stops once kMaxListedCustomers
            // have been looked at. Clients found under a manager do not count towards this limit.
            if (looked++ == kMaxListedCustomers) break;
            if (!name.is_string() || !name.get<std::string>().starts_with("customers/")) continue;
            // "customers/1234567890" becomes "1234567890".
            const std::string id = name.get<std::string>().substr(std::string_view("customers/").size());
            TALVOY_TRY(const json::Json customer_reply, client.search(id, kCustomerQuery));
            const json::Json* rows = results_of(customer_reply);
            if (rows == nullptr || rows->empty()) continue;
            auto customer = customer_from_row(rows->front(), std::nullopt);
            if (!customer) continue;
            // An ID met more than once keeps the record written last, whether that came from a
            // direct lookup or from a manager's client rows; this also decides its
            // login_customer_id.
            found[customer->id] = *customer;
            if (!customer->manager) continue;
            TALVOY_TRY(const json::Json client_reply, client.search(id, kClientQuery, id));
            if (const json::Json* clients = results_of(client_reply)) {
                for (const json::Json& row : *clients)
                    if (auto entry = customer_client_from_row(row, customer->id)) found[entry->id] = *entry;
            }
        }
    }
    std::vector<GoogleAdsCustomer> out;
    for (auto& [id, customer] : found) out.push_back(std::move(customer));
    // Test accounts come first whatever their name, then names in byte order, so upper case sorts
    // before lower case. The map yields records by ID and the sort is stable, so accounts with
    // equal names stay in ID order.
    std::stable_sort(out.begin(), out.end(), [](const GoogleAdsCustomer& a, const GoogleAdsCustomer& b) {
        if (a.test_account != b.test_account) return a.test_account;
        return a.descriptive_name < b.descriptive_name;
    });
    return out;
}

}  // namespace talvoy::google_ads
