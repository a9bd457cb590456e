/*
 * Moves a release issue between its struct and a JSON object with two keys, both required on
 * reading, so a renamed key must change in both functions.
 */
#include "models/release_issue.h"

#include "base/record.h"

namespace talvoy::models {

Result<ReleaseIssue> read_release_issue(const json::Json& value) {
    json::RecordReader r(value, "ReleaseIssue", {"kind", "detail"});
    ReleaseIssue out;
    r.required("kind", out.kind);
    r.required("detail", out.detail);
    return r.finish(std::move(out));
}

json::Json to_json(const ReleaseIssue& issue) {
    json::Json out = json::Json::object();
    out["kind"] = issue.kind;
    out["detail"] = issue.detail;
    return out;
}

}  // namespace talvoy::models
