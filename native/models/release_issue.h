// One problem that blocks a release, in the App Store and the Google Play flows alike: its kind
// (the interface picks label, advice and link by it) and the store's own words.
#pragma once

#include <string>

#include "base/json.h"

namespace talvoy::models {

struct ReleaseIssue {
    std::string kind;
    std::string detail;

    bool operator==(const ReleaseIssue&) const = default;
};

// {"kind", "detail"}, both always present.
inline json::Json to_json(const ReleaseIssue& issue) {
    json::Json out = json::Json::object();
    out["kind"] = issue.kind;
    out["detail"] = issue.detail;
    return out;
}

}  // namespace talvoy::models
