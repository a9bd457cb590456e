/*
 * Decides what a publish would change and stores that decision for the job to carry out. A request
 * passes the local checks first, then the version check and a fresh pull whose fingerprint must
 * equal the caller's. The rendered screenshots are then downloaded and hashed, and the comparison
 * turns differences into operations and leaves out screenshot sets that already match. The plan,
 * the reduced input and the pulled snapshot are saved together before the plan is returned.
 */
#include "asc_publish/plan.h"

#include <algorithm>
#include <set>

#include "asc/download.h"
#include "asc/guards.h"
#include "asc/listing_rules.h"
#include "asc/listing_writes.h"
#include "asc_pull/pull.h"
#include "asc/screenshot_files.h"
#include "base/encoding.h"
#include "jobs/bindings.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::asc {
namespace {

using models::PublishOperation;
using models::RemoteScreenshot;

// The first pass makes sure each artifact belongs to a selected locale, so that error wins over a
// set that is too large. The second counts per locale and display type: 10 pass, 11 fail.
Result<void> check_artifacts(const PlanAscPublishInput& input) {
    std::map<std::pair<std::string, std::string>, std::size_t> counts;
    for (const auto& artifact : input.artifacts) {
        const bool selected = std::any_of(input.locales.begin(), input.locales.end(),
                                          [&](const auto& l) { return l.listing.locale == artifact.locale; });
        if (!selected) return fail("Screenshot locale " + artifact.locale + " is not selected");
    }
    for (const auto& artifact : input.artifacts) ++counts[{artifact.locale, artifact.display_type}];
    for (const auto& [set, count] : counts)
        if (count > kMaxScreenshotsPerSet)
            return fail(set.first + " has more than 10 " + set.second + " screenshots");
    return {};
}

// Two independent proofs that a remote screenshot already shows this artifact: the same checksum
// as the rendered PNG, or a record that an earlier publish made it from the same source. The
// second matters when the bytes differ or the remote side gives no checksum.
bool pair_matches(const RemoteScreenshot& r, const PublishArtifactInput& a, const RenderedChecksums& rendered,
                  const std::unordered_map<std::string, std::string>& sources) {
    if (r.checksum) {
        const auto found = rendered.find({a.locale, a.display_type, a.order});
        if (found != rendered.end() && found->second == *r.checksum) return true;
    }
    // The image id takes precedence over the checksum as the key into sources. With sources
    // holding lib-1 -> h0, a remote image lib-1 matches an artifact whose source hash is h0; an
    // artifact without a hash cannot match this way.
    const std::optional<std::string> key = r.image_id ? r.image_id : r.checksum;
    if (!key || !a.source_hash) return false;
    const auto entry = sources.find(*key);
    return entry != sources.end() && entry->second == *a.source_hash;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// The three trailing fields (field, before, after) start empty; the caller fills them in where the
// operation has them.
PublishOperation operation(std::string kind, std::string locale, bool destructive, std::string summary) {
    return PublishOperation{base::uuid_v4(), std::move(kind), std::move(locale), destructive, std::move(summary),
                            std::nullopt, std::nullopt, std::nullopt};
}

std::optional<models::ListingLocale> remote_listing(const models::AscPullResult& remote, const std::string& locale) {
    for (const auto& localization : remote.localizations)
        if (localization.listing.locale == locale) return localization.listing;
    return std::nullopt;
}

}  // namespace

// The ids are checked before anything else uses them, and the project's bound credential must be
// the one in the request, so a plan cannot be made with a different account's key.
Result<void> check_plan_request(const std::filesystem::path& jobs_db, const PlanAscPublishInput& input) {
    TALVOY_CHECK(require_id(input.app_id));
    TALVOY_CHECK(require_id(input.version_id));
    // The localization ids reach request paths of the publishing job.
    for (const auto& locale : input.locales) {
        if (locale.app_info_localization_id) TALVOY_CHECK(require_id(*locale.app_info_localization_id));
        if (locale.version_localization_id) TALVOY_CHECK(require_id(*locale.version_localization_id));
    }
    if (input.locales.empty()) return fail("Select at least one localization to publish");
    for (const auto& locale : input.locales) TALVOY_CHECK(validate_listing(locale.listing));
    TALVOY_TRY(const auto bound, jobs::project_credential(jobs_db, input.project_id));
    if (!bound) return fail("Link this project to a local App Store Connect credential first");
    if (*bound != input.credential_id) return fail("Select the App Store Connect credential linked to this project");
    return check_artifacts(input);
}

AscPlanOutcome compare_with_remote(const PlanAscPublishInput& input, const models::AscPullResult& remote,
                                   const RenderedChecksums& rendered,
                                   const std::unordered_map<std::string, std::string>& sources) {
    AscPlanOutcome out;
    std::set<std::pair<std::string, std::string>> kept;
    for (const auto& entry : input.locales) {
        const std::string& locale = entry.listing.locale;
        const auto before = remote_listing(remote, locale);
        for (const auto& diff : listing_field_diffs(before, entry.listing)) {
            auto op = operation("metadata_update", locale, false, "Update " + diff.label);
            op.field = diff.label;
            // A locale that is not yet in the remote listing has no earlier value, so the text
            // before is empty.
            op.before = before ? diff.before : "";
            op.after = diff.after;
            out.plan.operations.push_back(std::move(op));
        }
        // Types come from the artifacts only. A display type that has remote screenshots but no
        // artifact gets no operation and stays as it is. The set also visits each type once, in a
        // fixed order.
        std::set<std::string> types;
        for (const auto& artifact : input.artifacts)
            if (artifact.locale == locale) types.insert(artifact.display_type);
        for (const auto& type : types) {
            const auto shots = set_items(remote.screenshots, locale, type);
            const auto artifacts = set_items(input.artifacts, locale, type);
            // Comparing the sizes first keeps artifacts[i] within bounds below. Both lists are
            // sorted by order and compared by position, so the same images in another sequence
            // count as a change.
            bool unchanged = shots.size() == artifacts.size();
            for (std::size_t i = 0; unchanged && i < shots.size(); ++i)
                unchanged = pair_matches(shots[i], artifacts[i], rendered, sources);
            if (unchanged) {
                kept.emplace(locale, type);
                continue;
            }
            // The backup is listed ahead of the destructive replacement it protects against.
            out.plan.operations.push_back(
                operation("screenshot_backup", locale, false, "Download the current screenshot recovery copy"));
            auto replace = operation("screenshot_replace", locale, true,
                                     "Replace the " + type + " screenshot set with " +
                                         std::to_string(artifacts.size()) + " rendered screenshots");
            std::vector<std::string> before_names, after_names;
            for (const auto& shot : shots) before_names.push_back(shot.file_name);
            for (const auto& artifact : artifacts) after_names.push_back(artifact.file_name);
            replace.field = "screenshots";
            replace.before = joined(before_names);
            replace.after = joined(after_names);
            out.plan.operations.push_back(std::move(replace));
        }
    }
    out.stored_input = input;
    // Kept sets lose their artifacts in the stored request, so it names only screenshots that need
    // publishing.
    std::erase_if(out.stored_input.artifacts,
                  [&](const auto& a) { return kept.contains({a.locale, a.display_type}); });
    for (const auto& [locale, type] : kept) out.plan.kept_screenshot_sets.push_back(locale + "/" + type);
    // Sorting again matters because the set orders by locale first, while the joined text compares
    // "/" with "-": en comes before en-US as a locale, but "en-US/X" sorts before "en/X".
    std::sort(out.plan.kept_screenshot_sets.begin(), out.plan.kept_screenshot_sets.end());
    out.plan.warnings = {kPlanWarning};
    out.plan.remote_fingerprint = remote.fingerprint;
    return out;
}

Result<models::AscPublishPlan> plan_publish(const Environment& env, const std::filesystem::path& jobs_db,
                                            const PlanAscPublishInput& input) {
    TALVOY_CHECK(check_plan_request(jobs_db, input));
    TALVOY_TRY(const AscClient client, AscClient::load(env, input.credential_id));
    TALVOY_CHECK(require_editable_version(client, input.version_id));
    TALVOY_TRY(const auto remote, pull_with_client(client, input.app_id, input.version_id));
    // Someone changed the remote side after the user's last pull, so the differences the user saw
    // may no longer hold.
    if (remote.fingerprint != input.expected_remote_fingerprint)
        return fail("REMOTE_CHANGED: Pull App Store Connect again before publishing");

    RenderedChecksums rendered;
    for (const auto& artifact : input.artifacts) {
        TALVOY_TRY(const std::string bytes, download_bytes(client.http(), artifact.url));
        TALVOY_TRY(const std::string png, normalize_png(bytes, artifact.width, artifact.height));
        // The hash is taken after normalisation to the declared size, under the same key that
        // pair_matches looks up.
        rendered[{artifact.locale, artifact.display_type, artifact.order}] = md5_hex(png);
    }
    TALVOY_TRY(const auto sources, jobs::published_screenshot_sources(jobs_db, input.project_id));

    AscPlanOutcome outcome = compare_with_remote(input, remote, rendered, sources);
    outcome.plan.id = base::uuid_v4();
    // The division drops the milliseconds before the 15 minutes are added: 1234567 becomes 1234000
    // and the expiry 2134000. A plan can therefore expire up to 999 ms earlier than the full
    // lifetime.
    outcome.plan.expires_at = env.clock.now_ms() / 1000 * 1000 + kPlanLifetimeMs;
    jobs::StoredPublishPlan stored;
    stored.plan = models::to_json(outcome.plan);
    stored.input = to_json(outcome.stored_input);
    stored.remote = models::to_json(remote);
    // Saved before returning, so a caller never receives the id of a plan that could not be
    // stored.
    TALVOY_CHECK(jobs::save_plan(jobs_db, stored));
    // The explicit move is needed because a member of a local object is not moved automatically on
    // return.
    return std::move(outcome.plan);
}

}  // namespace talvoy::asc
