// Reading what Google Play holds for one app: listings, "What's new" per language, and the
// images of every language and type, ending with the fingerprint of what was read.
#pragma once

#include <string>

#include "base/result.h"
#include "google_play/client.h"
#include "models/google_play.h"

namespace talvoy::google_play {

// Reads inside the caller's open edit, one request at a time: listings, tracks, then per
// language the six image types. Never commits or deletes the edit.
Result<models::PlayPullResult> pull_with_edit(const PlayClient& client, const std::string& package_name,
                                              const std::string& edit_id);

// Checks the package name, opens an edit, pulls and deletes the edit.
Result<models::PlayPullResult> pull_project(const Environment& env, const models::PullPlayProjectInput& input);

// One image of a pull as padded standard base64.
Result<std::string> download_image(const Environment& env, const models::DownloadPlayImageInput& input);

}  // namespace talvoy::google_play
