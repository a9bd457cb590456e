// One problem that blocks a release, in the App Store and the Google Play flows alike: its kind
// (the interface picks label, advice and link by it) and the store's own words.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::models {

struct ReleaseIssue {
    std::string kind;    // "permission", "draft_app", "version_code", ... ; the interface picks advice by it
    std::string detail;  // the store's own words, possibly empty

    bool operator==(const ReleaseIssue&) const = default;
};

Result<ReleaseIssue> read_release_issue(const json::Json& value);
json::Json to_json(const ReleaseIssue& issue);

}  // namespace talvoy::models
