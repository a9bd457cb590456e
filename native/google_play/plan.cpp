/*
 * Turns a publish request into a saved plan of what would change in the store. Checks on the
 * request and its linked credential come first, then a pull through a temporary edit, then the
 * download and normalising of the artifacts so that their checksums can be compared.
 * compare_with_remote works from these values without network or database and leaves the plan's id
 * and expiry to plan_publish. Image sets found unchanged get no operation, are named in the plan
 * as kept and are dropped from the stored input.
 */
#include "google_play/plan.h"

#include <algorithm>

#include "base/encoding.h"
#include "base/hash.h"
#include "google_play/images.h"
#include "google_play/listing.h"
#include "google_play/normalize.h"
#include "google_play/pull.h"
#include "google_play/rules.h"
#include "jobs/bindings.h"
#include "jobs/plans.h"
#include "jobs/published_screenshots.h"

namespace talvoy::google_play {
namespace {

using models::PlanPlayPublishInput;
using models::PlayPublishArtifactInput;
using models::PlayRemoteImage;

Result<void> check_artifacts(const PlanPlayPublishInput& input) {
    for (const auto& artifact : input.artifacts) {
        const bool selected = std::any_of(input.locales.begin(), input.locales.end(),
                                          [&](const auto& l) { return l.locale == artifact.locale; });
        if (!selected) return fail("Image locale " + artifact.locale + " is not selected");
        if (!is_screenshot_type(artifact.image_type) && artifact.image_type != kFeatureGraphic)
            return fail("Unsupported image type " + artifact.image_type);
    }
    for (const auto& listing : input.locales) {
        auto count = [&](std::string_view type) {
            return std::count_if(input.artifacts.begin(), input.artifacts.end(), [&](const auto& a) {
                return a.locale == listing.locale && a.image_type == type;
            });
        };
        for (const std::string_view type : kImageTypes) {
            if (type == kFeatureGraphic) continue;
            if (static_cast<std::size_t>(count(type)) > kMaxScreenshotsPerType)
                return fail(listing.locale + " has more than 8 " + std::string(type));
        }
        if (count(kFeatureGraphic) > 1) return fail(listing.locale + " has more than one feature graphic");
    }
    return {};
}

// Sorted by order, so that compare_with_remote can pair images with artifacts by position; images
// with equal order keep their sequence from the pull.
std::vector<PlayRemoteImage> remote_set(const models::PlayPullResult& remote, const std::string& locale,
                                        std::string_view type) {
    std::vector<PlayRemoteImage> out;
    for (const auto& image : remote.images)
        if (image.locale == locale && image.image_type == type) out.push_back(image);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
    return out;
}

// An image counts as the same in two ways: its checksum equals that of the newly rendered PNG, or
// the source recorded for it is the artifact's source. The second way still matches when the same
// source yields different bytes, or when the pull has no checksum.
bool pair_matches(const PlayRemoteImage& r, const PlayPublishArtifactInput& a, const RenderedChecksums& rendered,
                  const std::unordered_map<std::string, std::string>& sources) {
    const auto checksum = rendered.find({a.locale, a.image_type, a.order});
    if (r.sha256 && checksum != rendered.end() && *r.sha256 == checksum->second) return true;
    auto entry = sources.end();
    if (r.sha256) entry = sources.find(*r.sha256);
    // The id is tried only when the checksum is absent or unrecorded; a recorded checksum with
    // another source settles it as different.
    if (entry == sources.end()) entry = sources.find(r.id);
    return entry != sources.end() && a.source_hash && *a.source_hash == entry->second;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// Values are passed by position, so their order must follow the struct. The kind is not set here;
// callers fill it in.
models::PublishOperation operation(std::string locale, std::string summary, std::string field, std::string before,
                                   std::string after) {
    return models::PublishOperation{base::uuid_v4(), "", std::move(locale), false, std::move(summary),
                                    std::move(field), std::move(before), std::move(after)};
}

}  // namespace

Result<void> check_plan_input(const PlanPlayPublishInput& input) {
    TALVOY_CHECK(require_package_name(input.package_name));
    if (input.locales.empty()) return fail("Select at least one localization to publish");
    for (const auto& listing : input.locales) {
        TALVOY_CHECK(validate_play_listing(listing));
        TALVOY_CHECK(require_language_code(listing.locale));
    }
    return {};
}

PlanOutcome compare_with_remote(const PlanPlayPublishInput& input, const models::PlayPullResult& remote,
                                const RenderedChecksums& rendered,
                                const std::unordered_map<std::string, std::string>& sources) {
    PlanOutcome out;
    std::vector<std::pair<std::string, std::string>> kept;
    for (const auto& listing : input.locales) {
        // Stays empty when the locale is not in the pull, so each non-empty text becomes an
        // operation.
        std::optional<models::PlayListingLocale> remote_listing;
        for (const auto& localization : remote.localizations)
            if (localization.listing.locale == listing.locale) {
                remote_listing = localization.listing;
                break;
            }
        for (auto& diff : play_field_diffs(remote_listing, listing)) {
            auto op = operation(listing.locale, "Update " + diff.field, diff.field, diff.before, diff.after);
            op.kind = "metadata_update";
            out.plan.operations.push_back(std::move(op));
        }
        for (const std::string_view type : kImageTypes) {
            const auto artifacts = models::artifacts_of_set(input, listing.locale, std::string(type));
            // No artifacts means the set is left alone: it gets no operation and is not listed as
            // kept, so sending no images does not ask for a removal.
            if (artifacts.empty()) continue;
            const auto images = remote_set(remote, listing.locale, type);
            // Sets are compared as wholes and by position. Of five screenshots with one changed,
            // or with two different ones swapped, the result is a single operation replacing all
            // five.
            bool unchanged = images.size() == artifacts.size();
            for (std::size_t i = 0; unchanged && i < images.size(); ++i)
                unchanged = pair_matches(images[i], artifacts[i], rendered, sources);
            if (unchanged) {
                kept.emplace_back(listing.locale, std::string(type));
                continue;
            }
            std::vector<std::string> ids, names;
            for (const auto& image : images) ids.push_back(image.id);
            for (const auto& artifact : artifacts) names.push_back(artifact.file_name);
            const std::string summary = type == kFeatureGraphic
                                            ? "Replace the feature graphic"
                                            : "Replace " + std::string(type) + " with " +
                                                  std::to_string(artifacts.size()) + " rendered images";
            auto op = operation(listing.locale, summary, std::string(type), joined(ids), joined(names));
            op.kind = "image_replace";
            out.plan.operations.push_back(std::move(op));
        }
    }
    out.stored_input = input;
    // Only the copy is trimmed: artifacts of unchanged sets go, while the texts of every locale
    // stay.
    std::erase_if(out.stored_input.artifacts, [&](const auto& a) {
        return std::find(kept.begin(), kept.end(), std::pair(a.locale, a.image_type)) != kept.end();
    });
    // Entries read like "en-US/phoneScreenshots"; sorting makes their order independent of how the
    // locales were selected.
    for (const auto& [locale, type] : kept) out.plan.kept_image_sets.push_back(locale + "/" + type);
    std::sort(out.plan.kept_image_sets.begin(), out.plan.kept_image_sets.end());
    out.plan.warnings = {std::string(kPlanWarning)};
    out.plan.remote_fingerprint = remote.fingerprint;
    return out;
}

Result<models::PlayPublishPlan> plan_publish(const Environment& env, const std::filesystem::path& jobs_db,
                                             const PlanPlayPublishInput& input) {
    TALVOY_CHECK(check_plan_input(input));
    TALVOY_TRY(const auto bound, jobs::play_project_credential(jobs_db, input.project_id));
    if (!bound) return fail("Link this project to a local Google Play credential first");
    if (*bound != input.credential_id) return fail("Select the Google Play credential linked to this project");
    TALVOY_CHECK(check_artifacts(input));

    TALVOY_TRY(const PlayClient client, PlayClient::load(env, input.credential_id));
    TALVOY_TRY(const std::string edit_id, client.open_edit(input.package_name));
    // The result is held unopened until the edit is deleted, because returning early on a failed
    // pull would leave the edit behind in the store.
    auto remote = pull_with_edit(client, input.package_name, edit_id);
    client.delete_edit(input.package_name, edit_id);
    if (!remote) return remote.failure();
    // Checked before the downloads, so a plan is not built against a store that moved since the
    // caller's pull.
    if (remote->fingerprint != input.expected_remote_fingerprint)
        return fail("REMOTE_CHANGED: Pull Google Play again before publishing");

    RenderedChecksums rendered;
    for (const auto& artifact : input.artifacts) {
        TALVOY_TRY(const std::string bytes, download_bytes(client.http(), artifact.url));
        TALVOY_TRY(const std::string png, normalize_play_image(bytes, artifact.image_type));
        // The hash is of the normalised PNG, not of the downloaded bytes, as pair_matches compares
        // it with the checksum of the remote image.
        rendered[{artifact.locale, artifact.image_type, artifact.order}] = base::sha256_hex(png);
    }
    TALVOY_TRY(const auto sources, jobs::published_screenshot_sources(jobs_db, input.project_id));

    PlanOutcome outcome = compare_with_remote(input, *remote, rendered, sources);
    outcome.plan.id = base::uuid_v4();
    // The division drops the milliseconds: 12,345 becomes 12,000 before the lifetime is added.
    outcome.plan.expires_at = env.clock.now_ms() / 1000 * 1000 + kPlanLifetimeMs;
    jobs::StoredPlayPublishPlan stored;
    stored.plan = to_json(outcome.plan);
    // Stores the trimmed input, so the saved plan carries no artifacts for kept sets.
    stored.input = to_json(outcome.stored_input);
    stored.remote = to_json(*remote);
    TALVOY_CHECK(jobs::save_play_plan(jobs_db, stored));
    // A member of a local is not moved by a plain return, hence the explicit move.
    return std::move(outcome.plan);
}

}  // namespace talvoy::google_play
