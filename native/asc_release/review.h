// Sending a version to App Review, cancelling a review and releasing an approved version.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "asc/client.h"
#include "asc_release/issues.h"
#include "asc_release/status.h"
#include "base/json.h"
#include "base/result.h"

namespace talvoy::asc_release {

struct SubmitAppleReviewInput {
    std::string credential_id;
    std::string app_id;
    std::string version_id;
    std::string build_id;
    std::string release_type;  // "MANUAL" or "AFTER_APPROVAL"
    std::optional<bool> uses_non_exempt_encryption;
};
Result<SubmitAppleReviewInput> read_submit_apple_review_input(const json::Json& value);

struct AppleSubmitOutcome {
    bool submitted = false;
    std::vector<ReleaseIssue> issues;
    std::optional<AppleReleaseStatus> status;
};
json::Json to_json(const AppleSubmitOutcome& outcome);

// The issues that stopped the submission (none: submitted), or the refusal of a call.
using StepsResult = std::variant<std::vector<ReleaseIssue>, asc::AscFailure>;
StepsResult submit_steps(const asc::AscClient& client, const SubmitAppleReviewInput& input);

// The command's body after its input was read; loads the key from `env`.
Result<AppleSubmitOutcome> submit(const asc::Environment& env, const SubmitAppleReviewInput& input);

struct CancelAppleReviewInput {
    std::string credential_id;
    std::string app_id;
    std::string submission_id;
};
Result<CancelAppleReviewInput> read_cancel_apple_review_input(const json::Json& value);
Result<AppleReleaseStatus> cancel(const asc::Environment& env, const CancelAppleReviewInput& input);

struct ReleaseAppleVersionInput {
    std::string credential_id;
    std::string app_id;
    std::string version_id;
};
Result<ReleaseAppleVersionInput> read_release_apple_version_input(const json::Json& value);
Result<AppleReleaseStatus> release(const asc::Environment& env, const ReleaseAppleVersionInput& input);

}  // namespace talvoy::asc_release
