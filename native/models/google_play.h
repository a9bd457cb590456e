// The Google Play listing records: command inputs, pull results, artifacts and plans. One
// compact JSON form serves the commands, the stored plan and the interface; keys are written in
// declaration order and absent optional texts are left out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/publish_operation.h"

namespace talvoy::models {

// The store-listing texts of one language, with the "What's new" text that travels with it.
struct PlayListingLocale {
    std::string locale;
    std::string title;
    std::string short_description;
    std::string full_description;
    std::string video;
    std::string release_notes;  // defaulted to ""

    bool operator==(const PlayListingLocale&) const = default;
};

struct PlayRemoteImage {
    std::string id;
    std::string locale;
    std::string image_type;
    std::optional<std::string> sha256;
    std::string url;  // full-resolution form
    std::uint64_t order = 0;

    bool operator==(const PlayRemoteImage&) const = default;
};

struct PlayPulledLocalization {
    PlayListingLocale listing;
    bool operator==(const PlayPulledLocalization&) const = default;
};

struct PlayPullResult {
    std::string package_name;
    std::string fingerprint;
    std::int64_t pulled_at = 0;  // ms since the epoch
    std::vector<PlayPulledLocalization> localizations;
    std::vector<PlayRemoteImage> images;

    bool operator==(const PlayPullResult&) const = default;
};

struct PlayPublishArtifactInput {
    std::string locale;
    std::string url;
    std::string file_name;
    std::string checksum;
    std::uint64_t order = 0;
    std::string image_type;
    std::optional<std::string> source_hash;

    bool operator==(const PlayPublishArtifactInput&) const = default;
};

struct PlanPlayPublishInput {
    std::string project_id;
    std::string credential_id;
    std::string package_name;
    std::string expected_remote_fingerprint;
    std::vector<PlayListingLocale> locales;
    std::vector<PlayPublishArtifactInput> artifacts;

    bool operator==(const PlanPlayPublishInput&) const = default;
};

struct PlayPublishPlan {
    std::string id;
    std::vector<PublishOperation> operations;
    std::vector<std::string> warnings;
    std::string remote_fingerprint;
    std::int64_t expires_at = 0;
    std::vector<std::string> kept_image_sets;  // "<locale>/<imageType>"

    bool operator==(const PlayPublishPlan&) const = default;
};

struct PlayAppSummary {
    std::string package_name;
    std::string name;
    std::string default_language;
};

// Command inputs: {credentialId, packageName} and {credentialId, url}.
struct PlayAppInput {
    std::string credential_id;
    std::string package_name;
};
using TestPlayConnectionInput = PlayAppInput;
using PullPlayProjectInput = PlayAppInput;
struct DownloadPlayImageInput {
    std::string credential_id;
    std::string url;
};

Result<PlayListingLocale> read_play_listing_locale(const json::Json& value);
Result<PlayRemoteImage> read_play_remote_image(const json::Json& value);
Result<PlayPulledLocalization> read_play_pulled_localization(const json::Json& value);
Result<PlayPullResult> read_play_pull_result(const json::Json& value);
Result<PlayPublishArtifactInput> read_play_publish_artifact_input(const json::Json& value);
Result<PlanPlayPublishInput> read_plan_play_publish_input(const json::Json& value);
Result<PlayPublishPlan> read_play_publish_plan(const json::Json& value);
Result<PlayAppInput> read_test_play_connection_input(const json::Json& value);
Result<PlayAppInput> read_pull_play_project_input(const json::Json& value);
Result<DownloadPlayImageInput> read_download_play_image_input(const json::Json& value);

json::Json to_json(const PlayListingLocale& listing);
json::Json to_json(const PlayRemoteImage& image);
json::Json to_json(const PlayPulledLocalization& localization);
json::Json to_json(const PlayPullResult& pull);
json::Json to_json(const PlayPublishArtifactInput& artifact);
json::Json to_json(const PlanPlayPublishInput& input);
json::Json to_json(const PlayPublishPlan& plan);
json::Json to_json(const PlayAppSummary& summary);

// The (locale, notes) pairs a publish sends: listings in their order whose notes are not blank
// after trimming white space, the notes kept exactly as written.
std::vector<std::pair<std::string, std::string>> release_note_pairs(const PlanPlayPublishInput& input);

// The artifacts of one image set in upload order: ascending order, ties kept as listed.
std::vector<PlayPublishArtifactInput> artifacts_of_set(const PlanPlayPublishInput& input,
                                                       const std::string& locale,
                                                       const std::string& image_type);

}  // namespace talvoy::models
