/*
 * Keeps background jobs as rows of native_jobs and moves them from state to state with single SQL
 * statements. Creation first checks the plan or upload, then inserts a complete row whose payload
 * is only a reference to it; full rows are read back through decode_job, which refuses a row with
 * a bad value. Operations that take a path open their own connection with open_store, so the
 * database is the only state that calls share. cancel and retry read the job for a precise
 * failure, repeat the condition inside the UPDATE, and use changes() to learn whether it still
 * held.
 */
#include "jobs/native_jobs.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/encoding.h"
#include "jobs/build_uploads.h"
#include "jobs/clock.h"
#include "jobs/plans.h"
#include "jobs/schema.h"

namespace talvoy::jobs {
namespace {

// decode_job reads these columns by position, from id at 0 to recovery_available at 10, so the
// order here and there must change together. The text stops after the table name because get_on
// and list append their own clauses.
constexpr std::string_view kSelectJob =
    "SELECT id, type, status, phase, progress, retry_count, cancellable, created_at, updated_at, error, "
    "recovery_available FROM native_jobs";
// Build-upload jobs report this sentence too, since they share insert_on.
constexpr std::string_view kPersistJob = "Could not persist publish job";
constexpr std::string_view kReadJob = "Could not read job";
constexpr std::string_view kNotCancellable = "This job can no longer be cancelled";
constexpr std::string_view kOnlyFailed = "Only failed jobs can be retried";
// Used by new_job and retry, so a requeued job starts from the same progress as a new one.
constexpr double kInitialProgress = 0.02;

// A status outside these three, even an unknown one, counts as unfinished. cancel repeats the same
// three in its SQL condition, so a new final status has to be added in both places.
bool is_final(std::string_view status) {
    return status == "failed" || status == "completed" || status == "cancelled";
}

// Any non-zero integer reads as true, so 2 counts like 1. A NULL or a non-integer gives nullopt,
// which makes decode_job refuse the row.
std::optional<bool> boolean(const Statement& row, int column) {
    auto value = row.integer(column);
    if (!value) return std::nullopt;
    return *value != 0;
}

// Works on the caller's connection so that cancel and retry can use it both before and after their
// write. The select goes out of scope on return, so it is not still reading when they start to
// write. A missing row and a row that does not decode fail with different sentences.
Result<NativeJob> get_on(Connection& connection, const std::string& id) {
    TALVOY_TRY(auto select, connection.prepare(std::string(kSelectJob) + " WHERE id = ?1", kReadJob));
    select.bind(1, id);
    TALVOY_TRY(bool row, select.step(kReadJob));
    if (!row) return fail("Job not found");
    auto job = decode_job(select);
    if (!job) return fail(std::string(kReadJob));
    return std::move(*job);
}

NativeJob new_job(std::string_view type, std::string_view phase) {
    // One clock reading fills both timestamps, so created_at equals updated_at until the first
    // change.
    const std::int64_t now = now_ms();
    NativeJob job;
    job.id = base::uuid_v4();
    job.type = std::string(type);
    job.status = "queued";
    job.phase = std::string(phase);
    job.progress = kInitialProgress;
    job.retry_count = 0;
    job.cancellable = true;
    job.created_at = now;
    job.updated_at = now;
    job.recovery_available = false;
    return job;
}

// Build uploads are stored under the same "planId" key, because insert_on serves both kinds of
// job. plan_id_for_job looks up exactly this key.
std::string plan_reference(const std::string& plan_id) {
    json::Json payload = json::Json::object();
    payload["planId"] = plan_id;
    return json::compact(payload);
}

// Writes the whole row of a new job on an open connection.
Result<NativeJob> insert_on(Connection& connection, const std::string& plan_id, std::string_view type,
                            std::string_view phase) {
    // The caller gets this object back without a reread, so it has to hold the same values that
    // are bound below.
    NativeJob job = new_job(type, phase);
    TALVOY_TRY(auto insert,
               connection.prepare("INSERT INTO native_jobs (id, type, status, phase, progress, retry_count, "
                                  "cancellable, payload, error, recovery_available, created_at, updated_at) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
                                  kPersistJob));
    // Positions follow the INSERT list, not kSelectJob: payload is 8 here, and the timestamps come
    // last. The cast on retry_count selects the 64-bit overload; an unsigned 32-bit value would be
    // ambiguous between the integer, double and bool versions of bind.
    insert.bind(1, job.id)
        .bind(2, job.type)
        .bind(3, job.status)
        .bind(4, job.phase)
        .bind(5, job.progress)
        .bind(6, std::int64_t{job.retry_count})
        .bind(7, job.cancellable)
        .bind(8, plan_reference(plan_id))
        .bind(9, job.error)
        .bind(10, job.recovery_available)
        .bind(11, job.created_at)
        .bind(12, job.updated_at);
    TALVOY_CHECK(insert.run(kPersistJob));
    return job;
}

// The payload of a plan that has not expired yet. The statement is finished before the caller
// writes: a connection still reading holds a snapshot that could not become a write.
Result<std::string> read_unexpired_plan(Connection& connection, std::string_view table, const std::string& plan_id) {
    constexpr std::string_view kReadPlan = "Could not read publish plan";
    // A table name cannot be a bound parameter, so it is joined into the SQL text. The callers
    // pass only literals for it, while the plan id stays bound.
    TALVOY_TRY(auto select, connection.prepare("SELECT payload FROM " + std::string(table) +
                                                   " WHERE id = ?1 AND expires_at > ?2",
                                               kReadPlan));
    // The comparison is strict: with expires_at 1000 a plan is usable at 999 and expired at 1000.
    select.bind(1, plan_id).bind(2, now_ms());
    TALVOY_TRY(bool row, select.step(kReadPlan));
    // An unknown id and an expired plan both give no row, so they share this sentence.
    if (!row) return fail("Publish plan expired; refresh the remote diff");
    auto text = select.text(0);
    if (!text) return fail(std::string(kReadPlan));
    return std::move(*text);
}

// Creates a publishing job from a plan that has not expired yet.
Result<NativeJob> create_from_plan(const std::filesystem::path& db, std::string_view table, const std::string& plan_id,
                                   std::string_view type) {
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto text, read_unexpired_plan(connection, table, plan_id));
    // Parsed only as a check: a plan that does not parse fails here, before a job row can refer to
    // it.
    TALVOY_TRY(auto stored, parse_stored_plan(text));
    (void)stored;
    return insert_on(connection, plan_id, type, "validating");
}

}  // namespace

// Reads by position in the order of kSelectJob. One value that does not convert refuses the whole
// row, so callers do not see a half-filled job.
std::optional<NativeJob> decode_job(const Statement& row) {
    NativeJob job;
    auto id = row.text(0), type = row.text(1), status = row.text(2), phase = row.text(3);
    auto progress = row.real(4);
    auto retry_count = row.integer(5);
    auto cancellable = boolean(row, 6);
    auto created_at = row.integer(7), updated_at = row.integer(8);
    // error is the one column that may be NULL, so an empty optional alone does not show a failed
    // conversion; this flag tells the two apart.
    bool error_ok = false;
    auto error = row.nullable_text(9, error_ok);
    auto recovery = boolean(row, 10);
    if (!id || !type || !status || !phase || !progress || !retry_count || !cancellable || !created_at ||
        !updated_at || !error_ok || !recovery) {
        return std::nullopt;
    }
    // SQLite integers have 64 bits and the field has 32. Without this check 4294967296 would be
    // cast to 0; 4294967295 is still accepted.
    if (*retry_count < 0 || *retry_count > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    job.id = std::move(*id);
    job.type = std::move(*type);
    job.status = std::move(*status);
    job.phase = std::move(*phase);
    job.progress = *progress;
    job.retry_count = static_cast<std::uint32_t>(*retry_count);
    job.cancellable = *cancellable;
    job.created_at = *created_at;
    job.updated_at = *updated_at;
    job.error = std::move(error);
    job.recovery_available = *recovery;
    return job;
}

// The id is looked up in this table only, so the id of a Google Play plan is reported here as
// expired.
Result<NativeJob> create(const std::filesystem::path& db, const std::string& plan_id) {
    return create_from_plan(db, "asc_publish_plans", plan_id, kAscPublish);
}

Result<NativeJob> create_play(const std::filesystem::path& db, const std::string& plan_id) {
    return create_from_plan(db, "play_publish_plans", plan_id, kPlayPublish);
}

Result<NativeJob> create_build_upload_job(const std::filesystem::path& db, const std::string& upload_id,
                                          std::string_view type) {
    TALVOY_TRY(auto connection, open_store(db));
    // The write lock is taken before the upload is read, so no other writer can remove the upload
    // between the check and the insert. An early return destroys the transaction and rolls it
    // back; it is declared after the connection and therefore destroyed before it.
    TALVOY_TRY(auto transaction, connection.begin(kPersistJob));
    TALVOY_TRY(const auto upload, load_build_upload(connection, upload_id));
    (void)upload;  // only its existence matters here
    TALVOY_TRY(auto job, insert_on(connection, upload_id, type, "uploading_build"));
    // The job is handed out only after the commit succeeds, so a caller does not get the id of a
    // job that was rolled back.
    TALVOY_CHECK(transaction.commit(kPersistJob));
    return job;
}

Result<StartedBuildUpload> start_build_upload(const std::filesystem::path& db, const json::Json& record,
                                              std::string_view type) {
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto transaction, connection.begin("Could not save the upload"));
    StartedBuildUpload started;
    // The upload goes first because the job's payload needs its new id. If the job insert then
    // fails, the rollback removes the upload as well.
    TALVOY_TRY(started.upload_id, insert_build_upload(connection, record));
    TALVOY_TRY(started.job, insert_on(connection, started.upload_id, type, "uploading_build"));
    TALVOY_CHECK(transaction.commit(kPersistJob));
    return started;
}

Result<NativeJob> get(const std::filesystem::path& db, const std::string& id) {
    TALVOY_TRY(auto connection, open_store(db));
    return get_on(connection, id);
}

Result<std::vector<NativeJob>> list(const std::filesystem::path& db) {
    TALVOY_TRY(auto connection, open_store(db));
    constexpr std::string_view kDecode = "Could not decode jobs";
    // rowid settles the order of jobs created in the same millisecond, which created_at alone
    // would leave open.
    TALVOY_TRY(auto select, connection.prepare(std::string(kSelectJob) +
                                                   " ORDER BY created_at DESC, rowid DESC LIMIT 100",
                                               "Could not read jobs"));
    std::vector<NativeJob> jobs;
    for (;;) {
        TALVOY_TRY(bool row, select.step(kDecode));
        if (!row) break;
        auto job = decode_job(select);
        // One unreadable row fails the whole list instead of being left out, and the jobs
        // collected so far are dropped.
        if (!job) return fail(std::string(kDecode));
        jobs.push_back(std::move(*job));
    }
    return jobs;
}

namespace {

// Answers whether the row was written.
Result<bool> write_state(const std::filesystem::path& db, const std::string& id, std::string_view status,
                         std::string_view phase, double progress, bool cancellable,
                         const std::optional<std::string>& error, bool recovery_available, bool keep_cancelled) {
    constexpr std::string_view kFailure = "Could not update job";
    TALVOY_TRY(auto connection, open_store(db));
    // With keep_cancelled the test is part of the UPDATE, so no cancel can slip in between check
    // and write. The extra clause has no parameter, so the numbering is the same either way.
    TALVOY_TRY(auto statement,
               connection.prepare(std::string("UPDATE native_jobs SET status = ?2, phase = ?3, progress = ?4, "
                                              "cancellable = ?5, error = ?6, recovery_available = ?7, updated_at = ?8 "
                                              "WHERE id = ?1") +
                                      (keep_cancelled ? " AND status <> 'cancelled'" : ""),
                                  kFailure));
    // created_at, retry_count and payload are not in the statement and keep their values. Progress
    // outside the range is pulled to the nearest end: 1.7 is stored as 1.0.
    statement.bind(1, id)
        .bind(2, status)
        .bind(3, phase)
        .bind(4, std::clamp(progress, 0.0, 1.0))
        .bind(5, cancellable)
        .bind(6, error)
        .bind(7, recovery_available)
        .bind(8, now_ms());
    TALVOY_CHECK(statement.run(kFailure));
    // SQLite counts a matched row as changed even when its values stay the same, so false means
    // that no row matched.
    return connection.changes() > 0;
}

}  // namespace

Result<void> update(const std::filesystem::path& db, const std::string& id, std::string_view status,
                    std::string_view phase, double progress, bool cancellable,
                    const std::optional<std::string>& error, bool recovery_available) {
    // The answer whether a row was written is dropped, which is why an unknown id still succeeds.
    TALVOY_CHECK(write_state(db, id, status, phase, progress, cancellable, error, recovery_available, false));
    return {};
}

Result<bool> update_unless_cancelled(const std::filesystem::path& db, const std::string& id, std::string_view status,
                                     std::string_view phase, double progress, bool cancellable,
                                     const std::optional<std::string>& error, bool recovery_available) {
    return write_state(db, id, status, phase, progress, cancellable, error, recovery_available, true);
}

Result<NativeJob> cancel(const std::filesystem::path& db, const std::string& id) {
    TALVOY_TRY(auto connection, open_store(db));
    // This read separates "Job not found" from a refusal; the UPDATE alone would report zero rows
    // for both.
    TALVOY_TRY(auto job, get_on(connection, id));
    if (!job.cancellable || is_final(job.status)) return fail(std::string(kNotCancellable));
    // The condition repeats the check, so a job that an executor finished or made
    // non-cancellable since the read keeps what the executor wrote.
    TALVOY_TRY(auto statement,
               connection.prepare("UPDATE native_jobs SET status = 'cancelled', cancellable = 0, error = NULL, "
                                  "updated_at = ?2 WHERE id = ?1 AND cancellable <> 0 "
                                  "AND status NOT IN ('failed', 'completed', 'cancelled')",
                                  "Could not update job"));
    statement.bind(1, id).bind(2, now_ms());
    TALVOY_CHECK(statement.run("Could not update job"));
    // Zero rows here means that the job changed after the read, so the answer is the same as for
    // the early refusal.
    if (connection.changes() == 0) return fail(std::string(kNotCancellable));
    // Read again so that the caller sees the stored row, including the phase and progress that a
    // cancel leaves alone.
    return get_on(connection, id);
}

Result<NativeJob> retry(const std::filesystem::path& db, const std::string& id) {
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto job, get_on(connection, id));
    if (job.status != "failed") return fail(std::string(kOnlyFailed));
    constexpr std::string_view kFailure = "Could not retry job";
    // The count is raised from the row's current value, not from the earlier read. If two retries
    // meet, the first makes the job "queued" and the second matches nothing, so the count rises
    // once. created_at stays, and with it the job's place in list and resumable_ids.
    TALVOY_TRY(auto statement,
               connection.prepare("UPDATE native_jobs SET status = 'queued', phase = 'validating', progress = ?3, "
                                  "retry_count = retry_count + 1, cancellable = 1, error = NULL, updated_at = ?2 "
                                  "WHERE id = ?1 AND status = 'failed'",
                                  kFailure));
    statement.bind(1, id).bind(2, now_ms()).bind(3, kInitialProgress);
    TALVOY_CHECK(statement.run(kFailure));
    if (connection.changes() == 0) return fail(std::string(kOnlyFailed));
    return get_on(connection, id);
}

bool is_cancelled(const std::filesystem::path& db, const std::string& id) {
    auto job = get(db, id);
    // ok() comes first because a failed read has no job to look at.
    return job.ok() && job->status == "cancelled";
}

Result<std::vector<std::string>> resumable_ids(const std::filesystem::path& db) {
    TALVOY_TRY(auto connection, open_store(db));
    constexpr std::string_view kDecode = "Could not decode resumable jobs";
    // Only the id is selected, so a job that decode_job would refuse is still found. Unlike list,
    // this has no limit.
    TALVOY_TRY(auto select,
               connection.prepare("SELECT id FROM native_jobs WHERE status IN ('queued', 'running', 'waiting') "
                                  "ORDER BY created_at ASC, rowid ASC",
                                  "Could not read resumable jobs"));
    std::vector<std::string> ids;
    for (;;) {
        TALVOY_TRY(bool row, select.step(kDecode));
        if (!row) break;
        auto id = select.text(0);
        if (!id) return fail(std::string(kDecode));
        ids.push_back(std::move(*id));
    }
    return ids;
}

Result<std::string> plan_id_for_job(const std::filesystem::path& db, const std::string& id) {
    TALVOY_TRY(auto connection, open_store(db));
    constexpr std::string_view kRead = "Could not read job payload";
    TALVOY_TRY(auto select, connection.prepare("SELECT payload FROM native_jobs WHERE id = ?1", kRead));
    select.bind(1, id);
    TALVOY_TRY(bool row, select.step(kRead));
    // An unknown job gets the general read failure here, not the "Job not found" that get gives.
    if (!row) return fail(std::string(kRead));
    auto text = select.text(0);
    if (!text) return fail(std::string(kRead));
    auto payload = json::parse(*text);
    if (!payload || !payload->is_object()) return fail("Job payload is invalid");
    const auto plan_id = payload->find("planId");
    // The type is checked before the value is taken as a string, so a payload such as
    // {"planId":42} ends in a failure result.
    if (plan_id == payload->end() || !plan_id->is_string()) return fail("Job payload is invalid");
    return plan_id->get<std::string>();
}

}  // namespace talvoy::jobs
