/*
 * Names the recovery files and undoes a screenshot publish with the help of the snapshot stored in
 * its plan. rollback first goes through the requested locales, deleting those the snapshot lacks
 * and rebuilding the touched sets from the backup files, and then has restore_metadata write the
 * texts back. What to restore comes from the stored plan; the store is read only to find what is
 * there now. The calls run one after another, so a failure leaves the earlier steps in place.
 */
#include "asc_publish/recovery_copy.h"

#include <set>

#include "asc/guards.h"
#include "asc/listing_writes.h"
#include "asc_pull/pull.h"
#include "asc/screenshot_upload.h"
#include "base/utf8.h"

namespace talvoy::asc {
namespace {

using json::Json;
using models::PulledLocalization;

// id_path can refuse the id, and then no request is sent.
Result<void> delete_resource(const AscClient& client, std::string_view collection, std::string_view id) {
    TALVOY_TRY(const auto path, id_path(collection, id));
    TALVOY_CHECK(client.json("DELETE", path));
    return {};
}

// The set of this display type that the localization holds now, by its id.
std::optional<std::string> current_set(const std::vector<Json>& sets, std::string_view display_type) {
    for (const Json& set : sets) {
        // An entry without an attributes object, or whose type is not a string, is passed over, so
        // it counts as no match instead of ending the rollback.
        const auto attributes = set.find("attributes");
        if (attributes == set.end() || !attributes->is_object()) continue;
        const auto type = attributes->find("screenshotDisplayType");
        if (type != attributes->end() && type->is_string() && type->get_ref<const std::string&>() == display_type)
            return text(set, "id");
    }
    return std::nullopt;
}

// Brings one set back to the recorded screenshots. With nothing recorded for the type, a set found
// now came with the publish and is deleted whole; with a recorded set that is gone, a new one is
// created; otherwise the set found is emptied and refilled.
Result<void> rebuild_set(const AscClient& client, const PlanRecords& plan, const PulledLocalization& before,
                         const std::vector<Json>& sets, const std::string& display_type,
                         const std::filesystem::path& folder) {
    std::vector<models::RemoteScreenshot> backups;
    for (const auto& shot : plan.remote.screenshots)
        if (shot.locale == before.listing.locale && shot.display_type == display_type) backups.push_back(shot);
    std::optional<std::string> set_id = current_set(sets, display_type);
    if (backups.empty()) {
        if (set_id) TALVOY_CHECK(delete_resource(client, "/v1/appScreenshotSets/", *set_id));
        return {};
    }
    if (!set_id) {
        TALVOY_TRY(auto made, create_screenshot_set(client, before.version_localization_id, display_type));
        set_id = std::move(made);
    }
    TALVOY_TRY(const auto list_path, id_path("/v1/appScreenshotSets/", *set_id, "/appScreenshots?limit=200"));
    TALVOY_TRY(const auto shots, client.all(list_path));
    // An interrupted publish can leave old and new screenshots side by side, so the set is emptied
    // before the recorded ones are uploaded. Otherwise those that survived would appear twice.
    for (const Json& shot : shots) TALVOY_CHECK(delete_resource(client, "/v1/appScreenshots/", text(shot, "id")));
    std::vector<std::string> uploaded;
    for (const auto& shot : backups) {
        // The file is looked up under the name it was backed up with, so backup_name must give the
        // same result in both places. The store gets the original file name.
        TALVOY_TRY(auto id, upload_screenshot(client, *set_id, folder / backup_name(shot), shot.file_name));
        uploaded.push_back(std::move(id));
    }
    // The uploads have new ids, so the order is set from the ids just returned, which follow the
    // recorded list.
    return reorder_set(client, *set_id, uploaded);
}

Result<void> restore_locale_sets(const AscClient& client, const PlanRecords& plan, const PublishLocaleInput& entry,
                                 const std::filesystem::path& folder) {
    const std::string& locale = entry.listing.locale;
    const PulledLocalization* before = localization_of(plan.remote.localizations, locale);
    TALVOY_TRY(const auto now, find_version_localization(client, plan.input.version_id, locale));
    // The snapshot lacks this locale, so its localizations were added since and are deleted. Each
    // deletion is skipped when nothing is found, so a publish that stopped before creating both
    // can still be undone.
    if (before == nullptr) {
        if (now) TALVOY_CHECK(delete_resource(client, "/v1/appStoreVersionLocalizations/", *now));
        TALVOY_TRY(const auto info, find_app_info_localization(client, plan.input.app_id, locale));
        if (info.localization_id)
            TALVOY_CHECK(delete_resource(client, "/v1/appInfoLocalizations/", *info.localization_id));
        return {};
    }
    TALVOY_TRY(const auto sets_path, id_path("/v1/appStoreVersionLocalizations/", before->version_localization_id,
                                             "/appScreenshotSets?limit=200"));
    TALVOY_TRY(const auto sets, client.all(sets_path));
    std::set<std::string> types;
    // The stored request no longer holds the artifacts of kept sets, so those sets are left alone.
    // Collecting into a std::set rebuilds a type once even when it has several artifacts.
    for (const auto& artifact : plan.input.artifacts)
        if (artifact.locale == locale) types.insert(artifact.display_type);
    for (const auto& type : types) TALVOY_CHECK(rebuild_set(client, plan, *before, sets, type, folder));
    return {};
}

}  // namespace

std::string safe_name(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
        out += plain ? static_cast<char>(c) : '_';
        // Moves on by a whole UTF-8 character, so a two-byte "é" gives one underscore, not two.
        // The minimum of 1 keeps the loop moving if the length comes back as 0.
        at += std::max<std::size_t>(1, base::utf8_sequence_length(text, at));
    }
    return out;
}

// For example, order 0 of the en-US APP_IPHONE_67 set gives "backup-en-US-APP_IPHONE_67-0.png".
// The prefix keeps it apart from the artifact staged for the same place in the same folder.
std::string backup_name(const models::RemoteScreenshot& screenshot) {
    return "backup-" + safe_name(screenshot.locale) + "-" + safe_name(screenshot.display_type) + "-" +
           std::to_string(screenshot.order) + ".png";
}

std::string artifact_name(const PublishArtifactInput& artifact) {
    return "artifact-" + safe_name(artifact.locale) + "-" + safe_name(artifact.display_type) + "-" +
           std::to_string(artifact.order) + ".png";
}

// The pointer leads into the list passed in, so it must not be used after that list is changed or
// destroyed.
const PulledLocalization* localization_of(const std::vector<PulledLocalization>& list, std::string_view locale) {
    for (const auto& entry : list)
        if (entry.listing.locale == locale) return &entry;
    return nullptr;
}

void remove_quietly(const std::filesystem::path& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::filesystem::path recovery_folder(const std::filesystem::path& recovery_root, const std::string& job_id) {
    return recovery_root / job_id;
}

Result<PlanRecords> read_plan_records(const jobs::StoredPublishPlan& stored) {
    auto invalid = [] { return fail("Stored publish plan is invalid"); };
    auto input = read_plan_asc_publish_input(stored.input);
    if (!input) return invalid();
    auto remote = models::read_asc_pull_result(stored.remote);
    if (!remote) return invalid();
    // This fingerprint is read from the plan, not from the snapshot, which carries its own; the
    // publish compares the two before it accepts a listing whose ids changed.
    const auto fingerprint = stored.plan.find("remoteFingerprint");
    if (fingerprint == stored.plan.end() || !fingerprint->is_string()) return invalid();
    return PlanRecords{std::move(*input), std::move(*remote), fingerprint->get<std::string>()};
}

Result<void> rollback(const AscClient& client, const jobs::StoredPublishPlan& stored,
                      const std::filesystem::path& folder) {
    TALVOY_TRY(const PlanRecords plan, read_plan_records(stored));
    // Sets go before texts. Locales added by the publish are gone after this loop, and
    // restore_metadata does not bring them back because it walks the snapshot only.
    for (const auto& entry : plan.input.locales) TALVOY_CHECK(restore_locale_sets(client, plan, entry, folder));
    return restore_metadata(client, stored);
}

Result<void> restore_metadata(const AscClient& client, const jobs::StoredPublishPlan& stored) {
    TALVOY_TRY(const PlanRecords plan, read_plan_records(stored));
    // A fresh pull, so that the patches below are given the texts the store holds now and not
    // those of the snapshot.
    TALVOY_TRY(const auto current, pull_legacy_with_client(client, plan.input.app_id, plan.input.version_id));
    for (const auto& before : plan.remote.localizations) {
        const PulledLocalization* now = localization_of(current.localizations, before.listing.locale);
        const std::optional<models::ListingLocale> previous =
            now ? std::optional(now->listing) : std::nullopt;
        const PublishLocaleInput entry{before.listing, before.app_info_localization_id, before.version_localization_id};
        // A recorded app info localization means both halves of the texts existed and are written
        // back together. Without one, an app info localization found now is deleted and only the
        // version texts are restored.
        if (before.app_info_localization_id) {
            TALVOY_CHECK(patch_metadata(client, plan.input.app_id, entry, previous));
            continue;
        }
        TALVOY_TRY(const auto info, find_app_info_localization(client, plan.input.app_id, before.listing.locale));
        if (info.localization_id)
            TALVOY_CHECK(delete_resource(client, "/v1/appInfoLocalizations/", *info.localization_id));
        TALVOY_CHECK(patch_version_metadata(client, entry, previous));
    }
    return {};
}

}  // namespace talvoy::asc
