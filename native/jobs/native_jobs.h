// Background jobs: one row of `native_jobs` per job, advanced by its executor while the
// interface polls it. Every operation opens its own connection on the jobs file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"
#include "jobs/database.h"
#include "models/native_job.h"

namespace talvoy::jobs {

using models::NativeJob;

// Job types.
inline constexpr std::string_view kAscPublish = "asc_publish";
inline constexpr std::string_view kPlayPublish = "play_publish";
inline constexpr std::string_view kAscBuildUpload = "asc_build_upload";
inline constexpr std::string_view kPlayBundleUpload = "play_bundle_upload";

// Creates an App Store publishing job from an approved, unexpired plan.
Result<NativeJob> create(const std::filesystem::path& db, const std::string& plan_id);
// Creates a Google Play publishing job from an approved, unexpired plan.
Result<NativeJob> create_play(const std::filesystem::path& db, const std::string& plan_id);
// Creates a build-upload job (phase "uploading_build") for a stored upload. The job row is
// written whole in one transaction, so a failure leaves no job behind.
Result<NativeJob> create_build_upload_job(const std::filesystem::path& db, const std::string& upload_id,
                                          std::string_view type);

// Stores a new build-upload record and creates its job in one transaction: either both rows
// exist afterwards or neither does.
struct StartedBuildUpload {
    std::string upload_id;
    NativeJob job;
};
Result<StartedBuildUpload> start_build_upload(const std::filesystem::path& db, const json::Json& record,
                                              std::string_view type);

Result<NativeJob> get(const std::filesystem::path& db, const std::string& id);
// The 100 newest jobs, newest first.
Result<std::vector<NativeJob>> list(const std::filesystem::path& db);

// The executors' progress channel. Progress is clamped into 0..1. An unknown id changes nothing.
Result<void> update(const std::filesystem::path& db, const std::string& id, std::string_view status,
                    std::string_view phase, double progress, bool cancellable,
                    const std::optional<std::string>& error, bool recovery_available);

// The same for a running executor's own writes: a job that was cancelled meanwhile stays
// "cancelled" and unchanged. Answers whether the row was written (false: the cancel won, or no
// such job).
Result<bool> update_unless_cancelled(const std::filesystem::path& db, const std::string& id, std::string_view status,
                                     std::string_view phase, double progress, bool cancellable,
                                     const std::optional<std::string>& error, bool recovery_available = false);
// Marks a cancellable, unfinished job "cancelled". The row changes only while it is still
// cancellable, so an executor finishing at the same moment is never overwritten.
Result<NativeJob> cancel(const std::filesystem::path& db, const std::string& id);
// Requeues a failed job; the row changes only while it is still "failed".
Result<NativeJob> retry(const std::filesystem::path& db, const std::string& id);
// True exactly when the job can be read and is "cancelled"; a read failure answers false.
bool is_cancelled(const std::filesystem::path& db, const std::string& id);
// Ids of the "queued", "running" and "waiting" jobs, oldest first.
Result<std::vector<std::string>> resumable_ids(const std::filesystem::path& db);
// The "planId" of a job's payload: the plan id of a publishing job, the upload id of a
// build-upload job.
Result<std::string> plan_id_for_job(const std::filesystem::path& db, const std::string& id);

// Reads one row of the columns id, type, status, phase, progress, retry_count, cancellable,
// created_at, updated_at, error, recovery_available; none when a value does not convert.
std::optional<NativeJob> decode_job(const Statement& row);

}  // namespace talvoy::jobs
