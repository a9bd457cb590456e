/*
 * Keeps the link from a project to the credential it uses, in one table for App Store Connect, one
 * for Google Play and one shared by the ad providers. The two store tables are written through
 * upsert_binding(), while ad bindings have their own statement because their key also holds the
 * provider. All three lookups go through read_binding(). Removal exists for ad bindings, either by
 * project and provider or by credential.
 */
#include "jobs/bindings.h"

#include "jobs/clock.h"
#include "jobs/schema.h"

namespace talvoy::jobs {
namespace {

// One project binding table keyed by project id; the table names are constants.
Result<void> upsert_binding(const std::filesystem::path& db, std::string_view table, const std::string& project_id,
                            const std::string& credential_id, std::string_view failure) {
    TALVOY_TRY(auto connection, open_store(db));
    // SQL takes no parameter for a table name, so it is joined into the text while the values stay
    // bound. ON CONFLICT needs a unique key on project_id; binding a project a second time then
    // replaces its credential instead of adding a row.
    TALVOY_TRY(auto upsert,
               connection.prepare("INSERT INTO " + std::string(table) +
                                      " (project_id, credential_id, updated_at) VALUES (?1, ?2, ?3) "
                                      "ON CONFLICT (project_id) DO UPDATE SET credential_id = excluded.credential_id, "
                                      "updated_at = excluded.updated_at",
                                  failure));
    upsert.bind(1, project_id).bind(2, credential_id).bind(3, now_ms());
    return upsert.run(failure);
}

// The statement passed in must select the credential as its first column and take the project as
// ?1, and the provider, if given, as ?2.
Result<std::optional<std::string>> read_binding(const std::filesystem::path& db, std::string_view sql,
                                                const std::string& project_id,
                                                std::optional<std::string_view> provider,
                                                std::string_view failure) {
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto select, connection.prepare(sql, failure));
    select.bind(1, project_id);
    // The store queries have no ?2, so the provider is bound only for the ad query.
    if (provider) select.bind(2, *provider);
    TALVOY_TRY(bool row, select.step(failure));
    // No binding is a success with an empty optional; a row whose credential has no text fails
    // below instead.
    if (!row) return std::optional<std::string>();
    auto credential = select.text(0);
    if (!credential) return fail(std::string(failure));
    return std::optional<std::string>(std::move(*credential));
}

// substr() stops at the end of the text, so a text shorter than the prefix compares unequal rather
// than reading past its end.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

Result<void> bind_project(const std::filesystem::path& db, const std::string& project_id,
                          const std::string& credential_id) {
    return upsert_binding(db, "asc_project_bindings", project_id, credential_id,
                          "Could not save the App Store Connect project binding");
}

Result<void> bind_play_project(const std::filesystem::path& db, const std::string& project_id,
                               const std::string& credential_id) {
    // The check comes before the store is opened, so a refused ID never reaches the database.
    if (!starts_with(credential_id, "google_play:")) return fail("Invalid Google Play credential");
    return upsert_binding(db, "play_project_bindings", project_id, credential_id,
                          "Could not save the Google Play project binding");
}

Result<void> bind_ad_project(const std::filesystem::path& db, std::string_view provider,
                             const std::string& project_id, const std::string& credential_id) {
    // The colon is part of the prefix so that one provider's name cannot match a longer one: for
    // "apple_ads", the ID "apple_ads:7" passes and "apple_ads2:7" is refused.
    const std::string prefix = std::string(provider) + ":";
    if (!starts_with(credential_id, prefix)) return fail("Invalid ad network credential");
    constexpr std::string_view kFailure = "Could not save the ad project binding";
    TALVOY_TRY(auto connection, open_store(db));
    // The key is project and provider together, so a project holds at most one credential per
    // provider, and binding it for "google_ads" leaves its "apple_ads" row as it was.
    TALVOY_TRY(auto upsert,
               connection.prepare("INSERT INTO ad_project_bindings (project_id, provider, credential_id, updated_at) "
                                  "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (project_id, provider) DO UPDATE SET "
                                  "credential_id = excluded.credential_id, updated_at = excluded.updated_at",
                                  kFailure));
    upsert.bind(1, project_id).bind(2, provider).bind(3, credential_id).bind(4, now_ms());
    return upsert.run(kFailure);
}

Result<std::optional<std::string>> project_credential(const std::filesystem::path& db, const std::string& project_id) {
    return read_binding(db, "SELECT credential_id FROM asc_project_bindings WHERE project_id = ?1", project_id,
                        std::nullopt, "Could not read the App Store Connect project binding");
}

Result<std::optional<std::string>> play_project_credential(const std::filesystem::path& db,
                                                           const std::string& project_id) {
    return read_binding(db, "SELECT credential_id FROM play_project_bindings WHERE project_id = ?1", project_id,
                        std::nullopt, "Could not read the Google Play project binding");
}

Result<std::optional<std::string>> ad_project_credential(const std::filesystem::path& db, std::string_view provider,
                                                         const std::string& project_id) {
    // Both values are needed to pick one row, since a project may have a binding for each
    // provider.
    return read_binding(db,
                        "SELECT credential_id FROM ad_project_bindings WHERE project_id = ?1 AND provider = ?2",
                        project_id, provider, "Could not read the ad project binding");
}

Result<void> unbind_ad_project(const std::filesystem::path& db, std::string_view provider,
                               const std::string& project_id) {
    TALVOY_TRY(auto connection, open_store(db));
    // Both deletes must use this same connection to belong to the transaction. A failure in either
    // returns before the commit, so a binding is not removed while its operations remain.
    TALVOY_TRY(auto transaction, connection.begin("Could not start ad project cleanup"));

    constexpr std::string_view kBinding = "Could not remove the ad project binding";
    TALVOY_TRY(auto binding, connection.prepare(
                                 "DELETE FROM ad_project_bindings WHERE project_id = ?1 AND provider = ?2", kBinding));
    binding.bind(1, project_id).bind(2, provider);
    TALVOY_CHECK(binding.run(kBinding));

    constexpr std::string_view kOperations = "Could not remove ad project operations";
    // Once these rows are gone, load_ad_operation() finds nothing for their IDs and answers as for
    // new operations. The provider in the condition spares the project's operations with other
    // providers.
    TALVOY_TRY(auto operations,
               connection.prepare("DELETE FROM ad_provider_operations WHERE project_id = ?1 AND provider = ?2",
                                  kOperations));
    operations.bind(1, project_id).bind(2, provider);
    TALVOY_CHECK(operations.run(kOperations));

    return transaction.commit("Could not finish ad project cleanup");
}

Result<void> unbind_ad_credential(const std::filesystem::path& db, const std::string& credential_id) {
    constexpr std::string_view kFailure = "Could not remove ad project bindings";
    TALVOY_TRY(auto connection, open_store(db));
    // The credential alone selects the rows, so one bound to three projects loses three bindings.
    // A single statement takes effect as a whole, which is why no explicit transaction is opened
    // here.
    TALVOY_TRY(auto remove, connection.prepare("DELETE FROM ad_project_bindings WHERE credential_id = ?1", kFailure));
    remove.bind(1, credential_id);
    return remove.run(kFailure);
}

}  // namespace talvoy::jobs
