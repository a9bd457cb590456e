// Planning a Google Play listing publish: checks that need no network first, a fresh read of
// the listing inside an edit that is deleted again, the drift guard, then every rendered image
// fetched, normalised and hashed, and the texts and image sets compared with the store. The
// plan is stored with its (reduced) request and the remote snapshot.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "base/result.h"
#include "google_play/client.h"
#include "models/google_play.h"

namespace talvoy::google_play {

inline constexpr std::size_t kMaxScreenshotsPerType = 8;
inline constexpr std::int64_t kPlanLifetimeMs = 15 * 60 * 1000;
inline constexpr std::string_view kPlanWarning =
    "Google Play edits are transactional: nothing goes live until the edit is committed, and a failed publish is "
    "abandoned without touching the store.";

// The checks before any request: package name, at least one locale, listing limits and
// language codes, artifact locales and types, and the count limits per locale.
Result<void> check_plan_input(const models::PlanPlayPublishInput& input);

// SHA-256 of each normalised artifact under (locale, imageType, order).
using RenderedChecksums = std::map<std::tuple<std::string, std::string, std::uint64_t>, std::string>;

struct PlanOutcome {
    models::PlayPublishPlan plan;
    models::PlanPlayPublishInput stored_input;  // without the artifacts of kept sets
};
// The operations, kept sets and reduced request from the request and what was read; pure.
PlanOutcome compare_with_remote(const models::PlanPlayPublishInput& input, const models::PlayPullResult& remote,
                                const RenderedChecksums& rendered,
                                const std::unordered_map<std::string, std::string>& published_sources);

Result<models::PlayPublishPlan> plan_publish(const Environment& env, const std::filesystem::path& jobs_db,
                                             const models::PlanPlayPublishInput& input);

}  // namespace talvoy::google_play
