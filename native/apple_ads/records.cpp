#include "apple_ads/records.h"

#include "base/record.h"

namespace talvoy::apple_ads {
namespace {

std::string text_field(const json::Json& value, const char* key) {
    if (!value.is_object()) return {};
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<std::string> non_empty(std::string text) {
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::string id_field(const json::Json& value, std::string_view key) {
    if (!value.is_object()) return {};
    const auto found = value.find(std::string(key));
    if (found == value.end()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number_integer()) return found->dump();
    if (found->is_number()) return json::format_double(found->get<double>());
    return {};
}

AppleAdsOrg parse_org(const json::Json& entry) {
    AppleAdsOrg org;
    org.org_id = id_field(entry, "orgId");
    org.org_name = text_field(entry, "orgName");
    org.currency = text_field(entry, "currency");
    org.time_zone = text_field(entry, "timeZone");
    org.payment_model = non_empty(text_field(entry, "paymentModel"));
    if (entry.is_object() && entry.contains("roleNames") && entry.at("roleNames").is_array()) {
        for (const auto& role : entry.at("roleNames"))
            if (role.is_string()) org.role_names.push_back(role.get<std::string>());
    }
    org.parent_org_id = non_empty(id_field(entry, "parentOrgId"));
    return org;
}

json::Json to_json(const AppleAdsOrg& org) {
    json::Json out = json::Json::object();
    out["orgId"] = org.org_id;
    out["orgName"] = org.org_name;
    out["currency"] = org.currency;
    out["timeZone"] = org.time_zone;
    json::set_optional(out, "paymentModel", org.payment_model);
    out["roleNames"] = org.role_names;
    json::set_optional(out, "parentOrgId", org.parent_org_id);
    return out;
}

json::Json to_json(const std::vector<AppleAdsOrg>& orgs) {
    json::Json out = json::Json::array();
    for (const auto& org : orgs) out.push_back(to_json(org));
    return out;
}

}  // namespace talvoy::apple_ads
