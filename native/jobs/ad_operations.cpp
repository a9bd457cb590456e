/*
 * Stores and reads back the progress text of ad operations in the ad_provider_operations table. A
 * caller reduces its input to a fingerprint, which save_ad_operation() writes with the row and
 * load_ad_operation() compares before it returns the payload. Both open the store for themselves,
 * so the row is all that connects a save with a later load.
 */
#include "jobs/ad_operations.h"

#include "base/hash.h"
#include "jobs/clock.h"
#include "jobs/schema.h"

namespace talvoy::jobs {

Result<std::string> operation_fingerprint(const json::Json& input) {
    try {
        // A std::exception thrown while encoding or hashing becomes an ordinary failure, so
        // callers deal with a Result alone.
        return base::operation_fingerprint(input);
    } catch (const std::exception&) {
        return fail("Could not encode ad operation");
    }
}

Result<std::optional<std::string>> load_ad_operation(const std::filesystem::path& db, std::string_view provider,
                                                     const std::string& operation_id, std::string_view kind,
                                                     const std::string& fingerprint) {
    constexpr std::string_view kRead = "Could not read the ad operation";
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto select, connection.prepare(
                                "SELECT provider, kind, fingerprint, payload FROM ad_provider_operations WHERE id = ?1",
                                kRead));
    select.bind(1, operation_id);
    TALVOY_TRY(bool row, select.step(kRead));
    // A missing row is a success with an empty optional, which lets the caller tell a new
    // operation from a failed read.
    if (!row) return std::optional<std::string>();
    auto stored_provider = select.text(0), stored_kind = select.text(1), stored_fingerprint = select.text(2),
         payload = select.text(3);
    // A column without text is a read failure, not a missing row; otherwise a known ID would pass
    // for a new one.
    if (!stored_provider || !stored_kind || !stored_fingerprint || !payload) return fail(std::string(kRead));
    // An ID saved under "google_ads" and loaded with "apple_ads" fails here even if kind and
    // fingerprint agree.
    if (*stored_provider != provider || *stored_kind != kind || *stored_fingerprint != fingerprint) {
        return fail("The operation ID is already used by different input");
    }
    return std::optional<std::string>(std::move(*payload));
}

Result<void> save_ad_operation(const std::filesystem::path& db, std::string_view provider,
                               const std::string& operation_id, const std::string& project_id,
                               std::string_view kind, const std::string& fingerprint, const std::string& progress) {
    constexpr std::string_view kSave = "Could not save ad operation progress";
    TALVOY_TRY(auto connection, open_store(db));
    // An existing row keeps its first provider, project, kind and fingerprint, which is what lets
    // load_ad_operation() notice an ID used again for other input.
    TALVOY_TRY(auto upsert,
               connection.prepare("INSERT INTO ad_provider_operations "
                                  "(id, provider, project_id, kind, fingerprint, payload, updated_at) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT (id) DO UPDATE SET "
                                  "payload = excluded.payload, updated_at = excluded.updated_at",
                                  kSave));
    upsert.bind(1, operation_id)
        .bind(2, provider)
        .bind(3, project_id)
        .bind(4, kind)
        .bind(5, fingerprint)
        .bind(6, progress)
        .bind(7, now_ms());
    return upsert.run(kSave);
}

}  // namespace talvoy::jobs
