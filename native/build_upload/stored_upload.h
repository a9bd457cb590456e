// The input of a build upload and the record that keeps it across restarts (stored as JSON in
// the jobs store's build_uploads table).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::build_upload {

struct StartBuildUploadInput {
    std::string credential_id;
    std::string store;  // "apple" or "google_play"
    std::string app;    // App Store Connect app id or Android package name
    std::optional<std::string> expected_id;
    std::optional<std::string> expected_sha256;
    std::string path;
    std::optional<std::string> track;
};

Result<StartBuildUploadInput> read_start_build_upload_input(const json::Json& value);

struct StoredBuildUpload {
    std::string store;
    std::string credential_id;
    std::string app;
    std::optional<std::string> expected_id;
    std::optional<std::string> expected_sha256;
    std::string path;  // as given, not canonical
    std::uint64_t size = 0;
    std::optional<std::string> track;
    std::optional<std::string> remote_id;  // the App Store build upload, once it exists
};

// Every key in field order, an empty optional as null.
json::Json to_json(const StoredBuildUpload& upload);
// Fails with "The stored upload is invalid".
Result<StoredBuildUpload> read_stored_build_upload(const json::Json& value);

}  // namespace talvoy::build_upload
