#include "google_play/connection.h"

#include "google_play/rules.h"

namespace talvoy::google_play {
namespace {

const json::Json* choose_listing(const json::Json& listings, const std::string& default_language) {
    if (!listings.is_object() || !listings.contains("listings") || !listings["listings"].is_array() ||
        listings["listings"].empty())
        return nullptr;
    const json::Json& list = listings["listings"];
    if (!default_language.empty()) {
        for (const auto& listing : list)
            if (listing.is_object() && listing.contains("language") && listing["language"] == default_language)
                return &listing;
    }
    return &list[0];
}

}  // namespace

models::PlayAppSummary read_app_summary(const PlayClient& client, const std::string& package_name,
                                        const std::string& edit_id) {
    const std::string edit = edit_path(package_name, edit_id);
    const auto details = client.json("GET", edit + "/details");
    std::string default_language;
    if (details && details->is_object() && details->contains("defaultLanguage") &&
        (*details)["defaultLanguage"].is_string())
        default_language = (*details)["defaultLanguage"].get<std::string>();

    const auto listings = client.json("GET", edit + "/listings");
    std::string name = package_name;
    if (listings) {
        const json::Json* chosen = choose_listing(*listings, default_language);
        if (chosen && chosen->is_object() && chosen->contains("title") && (*chosen)["title"].is_string() &&
            !(*chosen)["title"].get<std::string>().empty())
            name = (*chosen)["title"].get<std::string>();
    }
    return models::PlayAppSummary{package_name, std::move(name), std::move(default_language)};
}

Result<models::PlayAppSummary> test_connection(const Environment& env, const models::TestPlayConnectionInput& input) {
    TALVOY_CHECK(require_package_name(input.package_name));
    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    TALVOY_TRY(const std::string edit_id, client.open_edit(input.package_name));
    models::PlayAppSummary summary = read_app_summary(client, input.package_name, edit_id);
    client.delete_edit(input.package_name, edit_id);
    return summary;
}

}  // namespace talvoy::google_play
