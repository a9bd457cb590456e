// The publishing job of an approved plan ("play_publish"): every image downloaded and
// normalised first, then one edit holding the texts, the release notes and the image sets,
// validated and committed at the end; after a failure or a cancel the edit is deleted. The job
// reports only through its row in the jobs store.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

#include "base/json.h"
#include "base/result.h"
#include "google_play/client.h"
#include "models/google_play.h"

namespace talvoy::google_play {

inline constexpr std::string_view kAbandoned = "; the Google Play edit was abandoned and nothing was published";

// Runs the job to its end; every outcome is written to the job's row.
void execute_job(const Environment& env, const std::filesystem::path& jobs_db, const std::string& job_id);

// One POST of PNG bytes into an image set (no retries); the reply's "image" or null.
Result<json::Json> upload_image(const PlayClient& client, const std::string& package_name,
                                const std::string& edit_id, const std::string& locale,
                                const std::string& image_type, const std::string& png);

// Merges the plan's non-blank release notes into the release that receives them and writes its
// track when the release changed. No notes: no request.
Result<void> push_release_notes(const PlayClient& client, const std::string& edit,
                                const models::PlanPlayPublishInput& input);

}  // namespace talvoy::google_play
