/*
 * Turns the publish journal into JSON text and back, and stores it so that an interruption leaves
 * a whole journal behind. Reading goes from the file through a strict parse into the record
 * readers, whose detailed errors are replaced by one message per stage. Saving writes and syncs a
 * temporary file, renames it over the journal and then syncs the folder; that order is what makes
 * the replacement hold after a crash.
 */
#include "asc_publish/library_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/files.h"
#include "base/record.h"

namespace talvoy::asc {
namespace {

using json::Json;

Result<LibraryGroup> read_group(const Json& value) {
    if (!value.is_object()) return fail("group");
    json::RecordReader r(value, "LibraryGroup", {"localization", "group", "original", "images", "started"});
    LibraryGroup out;
    // Kept apart from out so that a journal without the key can be told from one with it; absence
    // counts as not started.
    std::optional<bool> started;
    r.required("localization", out.localization);
    r.required("group", out.group);
    r.required("original", out.original);
    r.required("images", out.images);
    r.optional("started", started);
    auto read = r.finish(std::move(out));
    if (read) read->started = started.value_or(false);
    return read;
}

// An entry is an array of exactly four values, such as ["en-US","G67",0,"lib-1"]. The unsigned
// check rejects an order of -1 before it could be converted to a huge number.
Result<UploadedImage> read_uploaded(const Json& value) {
    if (!value.is_array() || value.size() != 4 || !value[0].is_string() || !value[1].is_string() ||
        !value[2].is_number_unsigned() || !value[3].is_string())
        return fail("uploaded");
    return UploadedImage{value[0].get<std::string>(), value[1].get<std::string>(), value[2].get<std::uint64_t>(),
                         value[3].get<std::string>()};
}

Result<LibraryPublish> read_journal(const Json& value) {
    if (!value.is_object()) return fail("journal");
    json::RecordReader r(value, "LibraryPublish", {"groups", "localizations", "uploaded"});
    LibraryPublish out;
    r.required("groups", out.groups, read_group);
    r.required("localizations", out.localizations);
    r.required("uploaded", out.uploaded, read_uploaded);
    return r.finish(std::move(out));
}

// Keys appear in the text in the order they are assigned here, and the tests compare that text
// exactly.
Json to_json(const LibraryGroup& group) {
    Json out = Json::object();
    out["localization"] = group.localization;
    out["group"] = group.group;
    out["original"] = group.original;
    out["images"] = group.images;
    out["started"] = group.started;
    return out;
}

bool write_all_to(const std::filesystem::path& path, std::string_view bytes) {
    // O_TRUNC clears what an interrupted save left behind, O_NOFOLLOW refuses a symbolic link in
    // the file's place, and 0600 limits a newly created file to its owner.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool written = base::write_all(fd, bytes) == 0 && ::fsync(fd) == 0;
    // close comes first in the condition so that the descriptor is released even when the write
    // failed.
    return ::close(fd) == 0 && written;
}

}  // namespace

std::string journal_text(const LibraryPublish& journal) {
    Json out = Json::object();
    Json groups = Json::array();
    for (const auto& group : journal.groups) groups.push_back(to_json(group));
    out["groups"] = std::move(groups);
    Json localizations = Json::object();
    for (const auto& [locale, id] : journal.localizations) localizations[locale] = id;
    out["localizations"] = std::move(localizations);
    Json uploaded = Json::array();
    for (const auto& entry : journal.uploaded)
        uploaded.push_back(Json::array({entry.locale, entry.group, entry.order, entry.image_id}));
    out["uploaded"] = std::move(uploaded);
    return json::compact(out);
}

Result<LibraryPublish> parse_library_publish(std::string_view text) {
    auto parsed = json::read_text(text, read_journal);
    if (!parsed) return fail("Invalid publish journal");
    return parsed;
}

Result<LibraryPublish> read_library_publish(const std::filesystem::path& folder) {
    auto text = base::read_file(folder / kLibraryJournal);
    if (!text) return fail("Cannot read publish journal");
    return parse_library_publish(*text);
}

Result<void> save_library_publish(const std::filesystem::path& folder, const LibraryPublish& journal) {
    std::error_code made;
    // An existing folder is not an error, so repeated saves pass through here.
    std::filesystem::create_directories(folder, made);
    if (made) return fail("Cannot create publish journal");
    const std::string text = journal_text(journal);
    if (!write_all_to(folder / kLibraryJournalTemp, text)) return fail("Cannot save publish journal");
    // Both names are in the same folder, so the rename replaces the old journal in one step.
    if (std::rename((folder / kLibraryJournalTemp).c_str(), (folder / kLibraryJournal).c_str()) != 0)
        return fail("Cannot commit publish journal");
    // The earlier fsync covers the file's contents; the renamed entry belongs to the folder and
    // needs its own sync.
    base::sync_folder(folder);
    return {};
}

}  // namespace talvoy::asc
