// The public description of one stored credential. It never holds a secret: the secret lives in
// the secret store under the reference kept in `id`.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::models {

struct CredentialSummary {
    std::string id;     // credential reference "<kind>:<id>"
    std::string kind;   // "app_store_connect", "google_play", "google_ads" or "apple_ads"
    std::string label;
    bool configured = false;

    bool operator==(const CredentialSummary&) const = default;
};

Result<CredentialSummary> read_credential_summary(const json::Json& value);
json::Json to_json(const CredentialSummary& summary);

// The credential list as stored in "credentials.json" and answered to the interface.
Result<std::vector<CredentialSummary>> read_credential_summaries(const json::Json& value);
json::Json to_json(const std::vector<CredentialSummary>& summaries);

}  // namespace talvoy::models
