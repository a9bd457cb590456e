// Writing the texts of one locale into App Store Connect: the editable-version check, the
// look-ups of the two localizations that hold a locale's texts, their creation, and the
// patches. Each operation sends its requests one after another; the first failure ends it and
// what was written before stays written (undoing it is the publishing job's recovery).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "asc/client.h"
#include "asc/inputs.h"
#include "base/result.h"

namespace talvoy::asc {

// Passes a version without a state or in an editable one; otherwise "This version is <state,
// spaced and lower-cased> in App Store Connect, so Apple will not let ...".
Result<void> require_editable_version(const AscClient& client, std::string_view version_id);

// The first version localization of exactly this locale ("" when it has no id), or nullopt.
Result<std::optional<std::string>> find_version_localization(const AscClient& client, std::string_view version_id,
                                                             std::string_view locale);

struct AppInfoLookup {
    std::string app_info_id;
    std::optional<std::string> localization_id;
    bool operator==(const AppInfoLookup&) const = default;
};
// The first App Info holding the locale and its localization; else the app's first App Info.
Result<AppInfoLookup> find_app_info_localization(const AscClient& client, std::string_view app_id,
                                                 std::string_view locale);

// The entry's version localization id, the one found for its locale, or a new one.
Result<std::string> ensure_version_localization(const AscClient& client, std::string_view version_id,
                                                const PublishLocaleInput& entry);

// Name and subtitle (creating the app info localization when the locale has none), then the
// version texts; only texts that differ from `previous` are sent.
Result<void> patch_metadata(const AscClient& client, std::string_view app_id, const PublishLocaleInput& entry,
                            const std::optional<ListingLocale>& previous);

Result<void> patch_version_metadata(const AscClient& client, const PublishLocaleInput& entry,
                                    const std::optional<ListingLocale>& previous);

}  // namespace talvoy::asc
