// The release commands of the Google Play side. Each change is made in one edit: read, write the
// track, validate, commit (optionally without sending the changes for review). A 4xx refusal
// answers released false with a classified issue; other failures fail the command. Every answer
// carries the status read again in an edit of its own.
#pragma once

#include <string>

#include "base/result.h"
#include "google_play/client.h"
#include "play_release/records.h"

namespace talvoy::play_release {

using google_play::Environment;
using google_play::PlayClient;

// Tracks and bundles read in an edit that is always deleted.
Result<PlayReleaseStatus> read_status(const PlayClient& client, const std::string& package_name);

Result<PlayReleaseStatus> status(const Environment& env, const PlayReleaseStatusInput& input);
Result<PlayReleaseOutcome> release(const Environment& env, const ReleasePlayBundleInput& input);
Result<PlayReleaseOutcome> update_rollout(const Environment& env, const UpdatePlayRolloutInput& input);

// :validate, then :commit ("?changesNotSentForReview=true" when saving without review).
Result<void> commit(const PlayClient& client, const std::string& package_name, const std::string& edit_id,
                    bool save_without_review);

}  // namespace talvoy::play_release
