// Small command inputs that several domains take under the argument key "input".
// They are only read, never written.
#pragma once

#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::models {

struct PublishInput {
    std::string plan_id;
};
struct JobIdInput {
    std::string job_id;
};
struct CredentialInput {
    std::string credential_id;
};
struct ProjectIdInput {
    std::string project_id;
};

Result<PublishInput> read_publish_input(const json::Json& value);
Result<JobIdInput> read_job_id_input(const json::Json& value);
Result<CredentialInput> read_credential_input(const json::Json& value);
Result<ProjectIdInput> read_project_id_input(const json::Json& value);

// Binds a stored credential to a project. The four binding commands share this shape and
// reader; only the record name in a type failure differs.
struct BindProjectInput {
    std::string project_id;
    std::string credential_id;
};
using BindAscProjectInput = BindProjectInput;
using BindPlayProjectInput = BindProjectInput;
using BindAppleAdsProjectInput = BindProjectInput;
using BindGoogleAdsProjectInput = BindProjectInput;

Result<BindProjectInput> read_bind_asc_project_input(const json::Json& value);
Result<BindProjectInput> read_bind_play_project_input(const json::Json& value);
Result<BindProjectInput> read_bind_apple_ads_project_input(const json::Json& value);
Result<BindProjectInput> read_bind_google_ads_project_input(const json::Json& value);

}  // namespace talvoy::models
