// What may be published and whether the store moved: the listing limits, the field differences
// against a pull, and the fingerprint of a pull.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "models/google_play.h"

namespace talvoy::google_play {

// The first limit the trimmed texts break, e.g. "en-US: Title must contain 2 to 30 characters".
Result<void> validate_play_listing(const models::PlayListingLocale& listing);

struct FieldDiff {
    std::string field;  // "title", "shortDescription", "fullDescription", "video", "releaseNotes"
    std::string before;
    std::string after;
    bool operator==(const FieldDiff&) const = default;
};
// The differing fields in that order, compared byte for byte; no remote counts as empty texts.
std::vector<FieldDiff> play_field_diffs(const std::optional<models::PlayListingLocale>& remote,
                                        const models::PlayListingLocale& local);

// The canonical document of a pull: sorted localizations and images, image URLs left out,
// an absent sha256 as null.
json::Json fingerprint_document(std::vector<models::PlayPulledLocalization> localizations,
                                std::vector<models::PlayRemoteImage> images);
// Lower-case hex SHA-256 of the document's compact text; "Could not fingerprint Google Play
// data" when it cannot be written.
Result<std::string> fingerprint(const json::Json& document);

// Pull order: localizations by locale, images by locale, type, order (stable, byte-wise).
void sort_pull(std::vector<models::PlayPulledLocalization>& localizations,
               std::vector<models::PlayRemoteImage>& images);

}  // namespace talvoy::google_play
