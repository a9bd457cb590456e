// One planned change of a publish plan, shared by the App Store and the Google Play plans.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/record.h"
#include "base/result.h"

namespace talvoy::models {

struct PublishOperation {
    std::string id;
    std::string kind;  // "metadata_update", "screenshot_backup", "screenshot_replace", "image_replace", ...
    std::string locale;
    bool destructive = false;
    std::string summary;
    std::optional<std::string> field;
    std::optional<std::string> before;
    std::optional<std::string> after;

    bool operator==(const PublishOperation&) const = default;
};

Result<PublishOperation> read_publish_operation(const json::Json& value);
// Optional members are left out when absent, never written as null.
json::Json to_json(const PublishOperation& operation);

// A plan's "operations" member: the operations in plan order.
json::Json to_json(const std::vector<PublishOperation>& operations);

// The members every store's publish plan shares, read and written in this order before the
// store's own kept sets.
template <class Plan>
void read_plan_members(json::RecordReader& r, Plan& out) {
    r.required("id", out.id);
    r.required("operations", out.operations, read_publish_operation);
    r.required("warnings", out.warnings);
    r.required("remoteFingerprint", out.remote_fingerprint);
    r.required("expiresAt", out.expires_at);
}

template <class Plan>
json::Json plan_members_json(const Plan& plan) {
    json::Json out = json::Json::object();
    out["id"] = plan.id;
    out["operations"] = to_json(plan.operations);
    out["warnings"] = plan.warnings;
    out["remoteFingerprint"] = plan.remote_fingerprint;
    out["expiresAt"] = plan.expires_at;
    return out;
}

}  // namespace talvoy::models
