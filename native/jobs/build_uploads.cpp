/*
 * Keeps upload records as compact JSON text in the build_uploads table, keyed by a generated id.
 * The path overloads open a connection for one call, and save and load then hand over to the
 * overloads that take a connection, so the SQL for those exists once. Failures of the store come
 * back as fixed sentences, not as SQLite's own text.
 */
#include "jobs/build_uploads.h"

#include "base/encoding.h"
#include "jobs/clock.h"
#include "jobs/schema.h"

namespace talvoy::jobs {
namespace {

constexpr std::string_view kSaveFailure = "Could not save the upload";

// json::compact may throw, and this turns the exception into a failed Result so that none leaves
// the functions below.
Result<std::string> encode(const json::Json& record) {
    try {
        return json::compact(record);
    } catch (const std::exception&) {
        return fail(std::string(kSaveFailure));
    }
}

}  // namespace

Result<std::string> insert_build_upload(Connection& connection, const json::Json& record) {
    TALVOY_TRY(auto text, encode(record));
    std::string id = base::uuid_v4();
    TALVOY_TRY(auto insert, connection.prepare(
                                "INSERT INTO build_uploads (id, payload, created_at) VALUES (?1, ?2, ?3)", kSaveFailure));
    insert.bind(1, id).bind(2, text).bind(3, now_ms());
    TALVOY_CHECK(insert.run(kSaveFailure));
    return id;
}

// A missing row, a failed query and a payload that is not text share one message. Text that does
// not parse gets its own, since the row does exist.
Result<json::Json> load_build_upload(Connection& connection, const std::string& upload_id) {
    constexpr std::string_view kNotFound = "The upload was not found";
    TALVOY_TRY(auto select, connection.prepare("SELECT payload FROM build_uploads WHERE id = ?1", kNotFound));
    select.bind(1, upload_id);
    TALVOY_TRY(bool row, select.step(kNotFound));
    if (!row) return fail(std::string(kNotFound));
    auto text = select.text(0);
    if (!text) return fail(std::string(kNotFound));
    auto value = json::parse(*text);
    if (!value) return fail("The stored upload is invalid");
    return value;
}

Result<std::string> save_build_upload(const std::filesystem::path& db, const json::Json& record) {
    TALVOY_TRY(auto connection, open_store(db));
    return insert_build_upload(connection, record);
}

Result<json::Json> load_build_upload(const std::filesystem::path& db, const std::string& upload_id) {
    TALVOY_TRY(auto connection, open_store(db));
    return load_build_upload(connection, upload_id);
}

Result<void> update_build_upload(const std::filesystem::path& db, const std::string& upload_id,
                                 const json::Json& record) {
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto text, encode(record));
    // Just the payload is replaced; created_at keeps the time of the insert.
    TALVOY_TRY(auto update,
               connection.prepare("UPDATE build_uploads SET payload = ?2 WHERE id = ?1", kSaveFailure));
    update.bind(1, upload_id).bind(2, text);
    return update.run(kSaveFailure);
}

}  // namespace talvoy::jobs
