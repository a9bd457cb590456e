// The connection test: opens an edit only to read the app's details and listings, then
// deletes it. Nothing in Google Play changes.
#pragma once

#include "base/result.h"
#include "google_play/client.h"
#include "models/google_play.h"

namespace talvoy::google_play {

// Name and default language of the app; reading failures inside the edit fall back to the
// package name and "".
models::PlayAppSummary read_app_summary(const PlayClient& client, const std::string& package_name,
                                        const std::string& edit_id);

// Fails only when the package name is refused, the credential does not load or no edit opens.
Result<models::PlayAppSummary> test_connection(const Environment& env, const models::TestPlayConnectionInput& input);

}  // namespace talvoy::google_play
