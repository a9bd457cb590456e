/*
 * Checks, compares and diffs the store texts of one locale, with no requests and no state of its
 * own. Validation takes the limits in a fixed order and stops at the first one broken, measuring
 * lengths and URLs on trimmed text. The comparisons and the attribute builder use the raw strings
 * instead, so a change of white space alone counts as a change.
 */
#include "asc/listing_rules.h"

#include <cstddef>
#include <string_view>

#include "base/utf8.h"
#include "url/url.h"

namespace talvoy::asc {

namespace {

std::size_t length(std::string_view text) { return base::code_point_count(base::trim_white_space(text)); }

// A text that does not parse is refused before its scheme is read, and an absent host is refused
// just like an empty one.
bool valid_web_url(std::string_view text) {
    auto parsed = url::parse_url(base::trim_white_space(text));
    return parsed && (parsed->scheme == "http" || parsed->scheme == "https") && parsed->host &&
           !parsed->host->empty();
}

// Returns the bare sentence, to which validate_listing adds the locale. The order of the checks
// decides which message a listing with several faults gets: a one-letter name with a blank
// description reports the name.
std::optional<std::string> first_broken_limit(const ListingLocale& l) {
    const std::size_t name = length(l.name), description = length(l.description), keywords = length(l.keywords);
    if (name < 2 || name > 30) return "App name must contain 2 to 30 characters";
    if (length(l.subtitle) > 30) return "Subtitle can contain at most 30 characters";
    if (description < 10 || description > 4000) return "Description must contain 10 to 4,000 characters";
    if (length(l.promotional_text) > 170) return "Promotional text can contain at most 170 characters";
    if (keywords == 0) return "Enter at least one keyword";
    if (keywords > 100) return "Keywords can contain at most 100 characters";
    if (!valid_web_url(l.support_url)) return "Enter a valid Support URL starting with http:// or https://";
    // Blanks alone have length 0 after trimming and count as no marketing URL. The support URL
    // above has no such exemption, so it is required.
    if (length(l.marketing_url) > 0 && !valid_web_url(l.marketing_url))
        return "Enter a valid Marketing URL starting with http:// or https://";
    if (length(l.whats_new) > 4000) return "What’s New can contain at most 4,000 characters";
    return std::nullopt;
}

}  // namespace

Result<void> validate_listing(const ListingLocale& listing) {
    const std::string_view locale = base::trim_white_space(listing.locale);
    if (locale.empty()) return fail("Locale is required");
    if (auto broken = first_broken_limit(listing)) return fail(std::string(locale) + ": " + *broken);
    return {};
}

bool same_listing(const ListingLocale& a, const ListingLocale& b) { return a == b; }

// The match is made text by text, not listing by listing. With names A and B and keywords x and y,
// a current listing of A and y passes, and so does one equal to either side in full.
bool listing_is_partial(const ListingLocale& first, const ListingLocale& second, const ListingLocale& current) {
    const json::Json a = models::to_json(first), b = models::to_json(second), c = models::to_json(current);
    for (auto it = c.begin(); it != c.end(); ++it)
        if (*it != a.at(it.key()) && *it != b.at(it.key())) return false;
    return true;
}

std::vector<ListingFieldDiff> listing_field_diffs(const std::optional<ListingLocale>& previous,
                                                  const ListingLocale& next) {
    const ListingLocale before = previous.value_or(ListingLocale{});
    // The order of this table is the order of the result. The locale is left out, so listings that
    // differ in nothing else give no rows.
    const std::pair<const char*, std::string ListingLocale::*> fields[] = {
        {"name", &ListingLocale::name},
        {"subtitle", &ListingLocale::subtitle},
        {"description", &ListingLocale::description},
        {"promotional text", &ListingLocale::promotional_text},
        {"keywords", &ListingLocale::keywords},
        {"support URL", &ListingLocale::support_url},
        {"marketing URL", &ListingLocale::marketing_url},
        {"What’s New", &ListingLocale::whats_new},
    };
    std::vector<ListingFieldDiff> out;
    for (const auto& [label, field] : fields)
        if (before.*field != next.*field) out.push_back({label, before.*field, next.*field});
    return out;
}

// Name and subtitle are not handled here, because patch_metadata sends them to the app info
// localization.
json::Json version_metadata_attributes(const std::optional<ListingLocale>& previous, const ListingLocale& next) {
    json::Json out = json::Json::object();
    auto changed = [&](std::string ListingLocale::*field) { return !previous || (*previous).*field != next.*field; };
    // Only the two URLs turn into null when cleared; a cleared description or keywords text is
    // sent as "".
    auto url_value = [](const std::string& text) { return text.empty() ? json::Json(nullptr) : json::Json(text); };
    if (changed(&ListingLocale::description)) out["description"] = next.description;
    if (changed(&ListingLocale::keywords)) out["keywords"] = next.keywords;
    if (changed(&ListingLocale::promotional_text)) out["promotionalText"] = next.promotional_text;
    if (changed(&ListingLocale::marketing_url)) out["marketingUrl"] = url_value(next.marketing_url);
    if (changed(&ListingLocale::support_url)) out["supportUrl"] = url_value(next.support_url);
    // Clearing "Fixes" sends "" so that the old notes go away, while a first listing with empty
    // notes sends no key.
    if (previous ? previous->whats_new != next.whats_new : !next.whats_new.empty()) out["whatsNew"] = next.whats_new;
    return out;
}

}  // namespace talvoy::asc
