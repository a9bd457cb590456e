// Apps, App Store versions and the Apple team identifier of a bundle identifier; the bodies of
// the commands list_asc_apps, list_asc_versions, create_asc_version, asc_team_id and
// test_asc_connection. Only the iOS platform is handled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asc/client.h"
#include "asc/inputs.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc {

struct AscAppSummary {
    std::string id;
    std::string name;
    std::string bundle_id;
    std::string platform = "IOS";
    bool operator==(const AscAppSummary&) const = default;
};

struct AscVersionSummary {
    std::string id;
    std::string version_string;
    std::string platform;
    std::string state;
    bool editable = false;
    bool operator==(const AscVersionSummary&) const = default;
};

json::Json to_json(const AscAppSummary& app);
json::Json to_json(const AscVersionSummary& version);
json::Json to_json(const std::vector<AscAppSummary>& apps);
json::Json to_json(const std::vector<AscVersionSummary>& versions);

// The version states in which the listing may still change, compared exactly.
bool is_editable_state(std::string_view state);

// Item readers of a JSON:API "data" element; nullopt for an element without "attributes".
std::optional<AscAppSummary> read_app_item(const json::Json& element);
std::optional<AscVersionSummary> read_version_item(const json::Json& element);

// Every app the key can reach, in App Store Connect's order.
Result<std::vector<AscAppSummary>> list_apps(const Environment& env, std::string_view credential_id);
// The iOS App Store versions of an app, in App Store Connect's order.
Result<std::vector<AscVersionSummary>> list_versions(const Environment& env, const VersionsInput& input);
// Creates an iOS version (release type manual) and answers its summary.
Result<AscVersionSummary> create_version(const Environment& env, const CreateAscVersionInput& input);
// The 10-character seed identifier of the bundle identifier's exact match, or nullopt. Fails
// only when the credential cannot be loaded.
Result<std::optional<std::string>> team_id(const Environment& env, const TeamIdInput& input);
// The first app the key can reach; fails with "Connection works, but this key cannot access any
// apps" when there is none.
Result<AscAppSummary> test_connection(const Environment& env, std::string_view credential_id);

}  // namespace talvoy::asc
