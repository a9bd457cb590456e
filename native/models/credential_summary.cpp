/*
 * Converts credential summaries between JSON and structs, singly or as lists; the list functions
 * apply the single ones to each element.
 */
#include "models/credential_summary.h"

#include "base/record.h"

namespace talvoy::models {

Result<CredentialSummary> read_credential_summary(const json::Json& value) {
    json::RecordReader r(value, "CredentialSummary", {"id", "kind", "label", "configured"});
    CredentialSummary out;
    r.required("id", out.id);
    r.required("kind", out.kind);
    r.required("label", out.label);
    r.required("configured", out.configured);
    // The calls above return nothing that is checked here, so a missing or wrong field comes out
    // through this result.
    return r.finish(std::move(out));
}

json::Json to_json(const CredentialSummary& summary) {
    json::Json out = json::Json::object();
    out["id"] = summary.id;
    out["kind"] = summary.kind;
    out["label"] = summary.label;
    out["configured"] = summary.configured;
    return out;
}

Result<std::vector<CredentialSummary>> read_credential_summaries(const json::Json& value) {
    return json::read_sequence<CredentialSummary>(value, read_credential_summary);
}

json::Json to_json(const std::vector<CredentialSummary>& summaries) {
    // Starting from an array makes an empty list come out as [] and not null.
    json::Json out = json::Json::array();
    for (const auto& summary : summaries) out.push_back(to_json(summary));
    return out;
}

}  // namespace talvoy::models
