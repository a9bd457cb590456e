/*
 * Turns parsed JSON arguments into small structs of identifiers. The public readers choose a
 * record name and a key and leave the work to two shared helpers, one for a single string and one
 * for a project and credential pair. Text is taken as it comes: an empty or padded identifier is
 * not refused here.
 */
#include "models/inputs.h"

#include "base/record.h"

namespace talvoy::models {
namespace {

// The key is both the whole list of known members and the one that is required, so a job input
// without it fails with "missing field `jobId`".
Result<std::string> read_single(const json::Json& value, const char* record, const char* key) {
    json::RecordReader r(value, record, {key});
    std::string out;
    r.required(key, out);
    return r.finish(std::move(out));
}

// A failure waits in the reader until finish, so both required calls run whatever the first one
// found.
Result<BindProjectInput> read_bind(const json::Json& value, const char* record) {
    json::RecordReader r(value, record, {"projectId", "credentialId"});
    BindProjectInput out;
    r.required("projectId", out.project_id);
    r.required("credentialId", out.credential_id);
    return r.finish(std::move(out));
}

}  // namespace

Result<PublishInput> read_publish_input(const json::Json& value) {
    TALVOY_TRY(auto id, read_single(value, "PublishInput", "planId"));
    return PublishInput{std::move(id)};
}

Result<JobIdInput> read_job_id_input(const json::Json& value) {
    TALVOY_TRY(auto id, read_single(value, "JobIdInput", "jobId"));
    return JobIdInput{std::move(id)};
}

Result<CredentialInput> read_credential_input(const json::Json& value) {
    TALVOY_TRY(auto id, read_single(value, "CredentialInput", "credentialId"));
    return CredentialInput{std::move(id)};
}

Result<ProjectIdInput> read_project_id_input(const json::Json& value) {
    TALVOY_TRY(auto id, read_single(value, "ProjectIdInput", "projectId"));
    return ProjectIdInput{std::move(id)};
}

Result<BindProjectInput> read_bind_asc_project_input(const json::Json& value) {
    return read_bind(value, "BindAscProjectInput");
}
Result<BindProjectInput> read_bind_play_project_input(const json::Json& value) {
    return read_bind(value, "BindPlayProjectInput");
}
Result<BindProjectInput> read_bind_apple_ads_project_input(const json::Json& value) {
    return read_bind(value, "BindAppleAdsProjectInput");
}
Result<BindProjectInput> read_bind_google_ads_project_input(const json::Json& value) {
    return read_bind(value, "BindGoogleAdsProjectInput");
}

}  // namespace talvoy::models
