/*
 * Remembers, per project, which source hash belongs to the checksum of a published image. One
 * function writes a single pair and the other reads all pairs of a project into a map; each opens
 * its own connection, and the asc_published_screenshots table is all they share.
 */
#include "jobs/published_screenshots.h"

#include "jobs/clock.h"
#include "jobs/schema.h"

namespace talvoy::jobs {

Result<void> record_published_screenshot(const std::filesystem::path& db, const std::string& project_id,
                                         const std::string& checksum, const std::string& source_hash) {
    constexpr std::string_view kSave = "Could not save the published screenshot";
    TALVOY_TRY(auto connection, open_store(db));
    // The table's key is project and checksum together, so recording the same image again updates
    // its row: "md5-a" saved with "design-1" and then "design-2" leaves one row with "design-2".
    // Another project with the same checksum keeps its own row.
    TALVOY_TRY(auto upsert,
               connection.prepare("INSERT INTO asc_published_screenshots (project_id, checksum, source_hash, updated_at) "
                                  "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (project_id, checksum) DO UPDATE SET "
                                  "source_hash = excluded.source_hash, updated_at = excluded.updated_at",
                                  kSave));
    upsert.bind(1, project_id).bind(2, checksum).bind(3, source_hash).bind(4, now_ms());
    return upsert.run(kSave);
}

Result<std::unordered_map<std::string, std::string>> published_screenshot_sources(const std::filesystem::path& db,
                                                                                  const std::string& project_id) {
    constexpr std::string_view kRead = "Could not read published screenshots";
    TALVOY_TRY(auto connection, open_store(db));
    TALVOY_TRY(auto select, connection.prepare(
                                "SELECT checksum, source_hash FROM asc_published_screenshots WHERE project_id = ?1", kRead));
    select.bind(1, project_id);
    std::unordered_map<std::string, std::string> sources;
    for (;;) {
        TALVOY_TRY(bool row, select.step(kRead));
        if (!row) break;
        auto checksum = select.text(0), source_hash = select.text(1);
        // One unreadable value fails the whole read, so a caller never gets a map with entries
        // silently left out.
        if (!checksum || !source_hash) return fail(std::string(kRead));
        sources.insert_or_assign(std::move(*checksum), std::move(*source_hash));
    }
    return sources;
}

}  // namespace talvoy::jobs
