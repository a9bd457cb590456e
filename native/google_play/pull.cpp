/*
 * Gathers one app's listings, release notes and images through an open edit into one sorted,
 * fingerprinted result, and fetches a single image on request. The listings and tracks replies are
 * read first; then each listing language triggers its own image requests, whose results collect in
 * the same pull. Sorting comes before hashing, because the fingerprint covers the order of the
 * entries. A request that fails ends the pull with its error, so no partial result is returned.
 */
#include "google_play/pull.h"

#include "base/encoding.h"
#include "google_play/images.h"
#include "google_play/listing.h"
#include "google_play/release_notes.h"
#include "google_play/rules.h"

namespace talvoy::google_play {
namespace {

// Gives "" both for a missing member and for one that is not a string, so callers only test for
// empty. They check is_object before calling.
std::string text_member(const json::Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

// The images of one language and type, each with its position in Google's list.
void add_images(const json::Json& reply, const std::string& language, std::string_view type,
                std::vector<models::PlayRemoteImage>& images) {
    const json::Json& list = array_member(reply, "images");
    for (std::size_t position = 0; position < list.size(); ++position) {
        const json::Json& element = list[position];
        if (!element.is_object()) continue;
        const std::string url = text_member(element, "url");
        if (url.empty()) continue;
        models::PlayRemoteImage image;
        image.id = text_member(element, "id");
        image.locale = language;
        image.image_type = std::string(type);
        const std::string sha256 = text_member(element, "sha256");
        // Stays unset rather than "" when the reply has no hash; the fingerprint document then
        // writes null.
        if (!sha256.empty()) image.sha256 = sha256;
        image.url = full_resolution_url(url);
        // Skipped elements count too: with three entries whose second has no url, the stored
        // orders are 0 and 2.
        image.order = position;
        images.push_back(std::move(image));
    }
}

}  // namespace

Result<models::PlayPullResult> pull_with_edit(const PlayClient& client, const std::string& package_name,
                                              const std::string& edit_id) {
    const std::string edit = edit_path(package_name, edit_id);
    TALVOY_TRY(const json::Json listings, client.json("GET", edit + "/listings"));
    TALVOY_TRY(const json::Json tracks, client.json("GET", edit + "/tracks"));
    const auto notes = pick_release_notes(tracks);

    models::PlayPullResult pull;
    pull.package_name = package_name;
    for (const auto& element : array_member(listings, "listings")) {
        if (!element.is_object()) continue;
        const std::string language = text_member(element, "language");
        if (language.empty()) continue;
        // The listings decide which languages appear: a note in a language without a listing is
        // dropped, and a listing without a note gets empty release notes.
        const auto note = notes.find(language);
        pull.localizations.push_back({models::PlayListingLocale{
            language, text_member(element, "title"), text_member(element, "shortDescription"),
            text_member(element, "fullDescription"), text_member(element, "video"),
            note == notes.end() ? "" : note->second}});
        for (const std::string_view type : kImageTypes) {
            TALVOY_TRY(const json::Json reply,
                       client.json("GET", edit + "/listings/" + path_segment(language) + "/" + std::string(type)));
            add_images(reply, language, type, pull.images);
        }
    }
    sort_pull(pull.localizations, pull.images);
    TALVOY_TRY(pull.fingerprint, fingerprint(fingerprint_document(pull.localizations, pull.images)));
    // Cut to whole seconds: 1234567 becomes 1234000.
    pull.pulled_at = client.clock().now_ms() / 1000 * 1000;
    return pull;
}

Result<models::PlayPullResult> pull_project(const Environment& env, const models::PullPlayProjectInput& input) {
    // Comes first, so a malformed name ends the call before an edit is opened.
    TALVOY_CHECK(require_package_name(input.package_name));
    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    TALVOY_TRY(const std::string edit_id, client.open_edit(input.package_name));
    // Kept as a Result instead of unwrapped with TALVOY_TRY, so a failed pull still reaches
    // delete_edit before its error is returned.
    auto pull = pull_with_edit(client, input.package_name, edit_id);
    client.delete_edit(input.package_name, edit_id);
    return pull;
}

Result<std::string> download_image(const Environment& env, const models::DownloadPlayImageInput& input) {
    // An invalid credential id fails here, before anything is downloaded.
    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    TALVOY_TRY(const std::string bytes, download_bytes(client.http(), input.url));
    return base::base64_encode(bytes);
}

}  // namespace talvoy::google_play
