#include "google_play/listing.h"

#include <algorithm>
#include <tuple>

#include "base/hash.h"
#include "base/utf8.h"
#include "url/url.h"

namespace talvoy::google_play {
namespace {

bool length_within(std::string_view text, std::size_t low, std::size_t high) {
    const std::size_t length = base::code_point_count(base::trim_white_space(text));
    return length >= low && length <= high;
}

bool valid_video(std::string_view text) {
    const std::string_view trimmed = base::trim_white_space(text);
    if (trimmed.empty()) return true;
    const auto url = url::parse_url(trimmed);
    return url && (url->scheme == "http" || url->scheme == "https") && url->host && !url->host->empty();
}

}  // namespace

Result<void> validate_play_listing(const models::PlayListingLocale& listing) {
    const std::string locale(base::trim_white_space(listing.locale));
    if (locale.empty()) return fail("Locale is required");
    if (!length_within(listing.title, 2, 30)) return fail(locale + ": Title must contain 2 to 30 characters");
    if (!length_within(listing.short_description, 1, 80))
        return fail(locale + ": Short description must contain 1 to 80 characters");
    if (!length_within(listing.full_description, 10, 4000))
        return fail(locale + ": Full description must contain 10 to 4,000 characters");
    if (!length_within(listing.release_notes, 0, 500))
        return fail(locale + ": Release notes can contain at most 500 characters");
    if (!valid_video(listing.video))
        return fail(locale + ": Enter a valid video URL starting with http:// or https://");
    return {};
}

std::vector<FieldDiff> play_field_diffs(const std::optional<models::PlayListingLocale>& remote,
                                        const models::PlayListingLocale& local) {
    const models::PlayListingLocale before = remote.value_or(models::PlayListingLocale{local.locale, "", "", "", "", ""});
    const std::pair<const char*, std::string models::PlayListingLocale::*> fields[] = {
        {"title", &models::PlayListingLocale::title},
        {"shortDescription", &models::PlayListingLocale::short_description},
        {"fullDescription", &models::PlayListingLocale::full_description},
        {"video", &models::PlayListingLocale::video},
        {"releaseNotes", &models::PlayListingLocale::release_notes},
    };
    std::vector<FieldDiff> diffs;
    for (const auto& [name, member] : fields)
        if (before.*member != local.*member) diffs.push_back({name, before.*member, local.*member});
    return diffs;
}

void sort_pull(std::vector<models::PlayPulledLocalization>& localizations,
               std::vector<models::PlayRemoteImage>& images) {
    std::stable_sort(localizations.begin(), localizations.end(),
                     [](const auto& a, const auto& b) { return a.listing.locale < b.listing.locale; });
    std::stable_sort(images.begin(), images.end(), [](const auto& a, const auto& b) {
        return std::tie(a.locale, a.image_type, a.order) < std::tie(b.locale, b.image_type, b.order);
    });
}

json::Json fingerprint_document(std::vector<models::PlayPulledLocalization> localizations,
                                std::vector<models::PlayRemoteImage> images) {
    sort_pull(localizations, images);
    json::Json document = json::Json::object();
    document["localizations"] = json::Json::array();
    for (const auto& localization : localizations) document["localizations"].push_back(to_json(localization));
    document["images"] = json::Json::array();
    for (const auto& image : images) {
        json::Json entry = json::Json::object();
        entry["id"] = image.id;
        entry["locale"] = image.locale;
        entry["imageType"] = image.image_type;
        entry["sha256"] = image.sha256 ? json::Json(*image.sha256) : json::Json();
        entry["order"] = image.order;
        document["images"].push_back(std::move(entry));
    }
    return document;
}

Result<std::string> fingerprint(const json::Json& document) {
    try {
        return base::sha256_hex(json::compact(document));
    } catch (const std::exception&) {
        return fail("Could not fingerprint Google Play data");
    }
}

}  // namespace talvoy::google_play
