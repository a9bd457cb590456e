/*
 * Decides whether a file named by its path may be imported, and remembers accepted files under
 * random handles. check_file resolves the path, tests its place, type, size and content, and
 * builds a record of facts; approve stores the resolved path and size in the shared table and
 * returns the record with the handle. The record carries the file name but not the path, so later
 * steps must come back through find, until release or a full table drops the handle.
 */
#include "media_import/approvals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

#include "base/encoding.h"
#include "base/hash.h"
#include "media_import/media_types.h"
#include "system/export_files.h"
#include "system/raster.h"

namespace talvoy::media_import {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStateUnavailable = "Import state unavailable";

// Resolves links and ".." and fails when the path does not exist. The caller's message takes the
// place of the system's error.
Result<fs::path> canonical(const fs::path& path, std::string_view message) {
    std::error_code error;
    fs::path resolved = fs::canonical(path, error);
    if (error) return fail(std::string(message));
    return resolved;
}

// The file's place below the home folder: inside it, no hidden or "Library" component.
Result<void> check_place(const fs::path& file, const fs::path& home) {
    // Compares whole components, so "/home/ada2/x" is not taken to be inside "/home/ada" as a
    // plain text prefix would allow. Both paths must already be resolved.
    auto below = file.begin();
    for (auto it = home.begin(); it != home.end(); ++it, ++below) {
        if (below == file.end() || *below != *it) return fail("Only files in your home folder can be imported");
    }
    // The path is the home folder itself, with nothing below it.
    if (below == file.end()) return fail("Only files in your home folder can be imported");
    for (; below != file.end(); ++below) {
        const std::string name = below->native();
        if (name.empty() || name == "." || name == ".." || name == "/") return fail("This path is not allowed");
        if (name.front() == '.' || name == "Library") {
            return fail("Files in hidden or Library folders cannot be imported");
        }
    }
    return {};
}

Result<std::string> first_bytes(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail("Cannot read the file");
    char buffer[16];
    ssize_t n;
    // A signal can interrupt the read before any byte arrives; that is no failure, so it is tried
    // again.
    do {
        n = ::read(fd, buffer, sizeof buffer);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0) return fail("Cannot read the file");
    // A file shorter than the buffer gives a shorter string, so the length comes from the read.
    return std::string(buffer, static_cast<std::size_t>(n));
}

Result<void> add_measures(json::Json& record, const MediaType& type, const fs::path& file, const Probe& probe) {
    if (type.media_class == MediaClass::picture) {
        const auto size = system::raster::header_size(file);
        if (!size) return fail("This image cannot be read");
        record["width"] = size->first;
        record["height"] = size->second;
        return {};
    }
    TALVOY_TRY(const json::Json facts, probe(file));
    if (facts.is_object()) {
        for (const char* key : {"width", "height", "duration"}) {
            // Absent and null facts are left out of the record, so a reader can take presence to
            // mean a known value.
            if (const auto it = facts.find(key); it != facts.end() && !it->is_null()) record[key] = *it;
        }
    }
    // Only video needs a width; sound passes without one.
    if (type.media_class == MediaClass::video && !record.contains("width")) return fail("This video has no picture");
    return {};
}

}  // namespace

Result<Checked> check_file(std::string_view text, const fs::path& home_folder, const Probe& probe) {
    const fs::path given{std::string(text)};
    if (!given.is_absolute()) return fail("Give the full path to the file");
    TALVOY_TRY(const fs::path home, canonical(home_folder, "Home folder is unavailable"));
    // Resolving comes before the place check, so a link inside the home folder that leads outside
    // is judged by its target.
    TALVOY_TRY(const fs::path file, canonical(given, "File not found"));
    TALVOY_CHECK(check_place(file, home));

    const auto extension = system::raster::extension_of(file);
    const auto type = extension ? type_of_extension(*extension) : std::nullopt;
    if (!type) return fail("Import MP4, MOV, M4V, MP3, M4A, WAV, AAC, PNG, JPEG or WebP");

    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return fail("File not found");
    if (!S_ISREG(info.st_mode)) return fail("This is not a file");
    const auto size = static_cast<std::uint64_t>(info.st_size);
    // Checked before the checksum, which has to read the whole file.
    if (size < 1 || size > kMaxMediaBytes) return fail("The file must be between 1 byte and 500 MB");

    TALVOY_TRY(const std::string head, first_bytes(file));
    if (!content_matches(type->mime_type, head)) return fail("The file content does not match its type");
    TALVOY_TRY(std::string checksum, base::file_sha256(file));

    json::Json record = json::Json::object();
    record["fileName"] = system::path_text(file.filename());
    record["size"] = size;
    record["mimeType"] = std::string(type->mime_type);
    record["checksum"] = std::move(checksum);
    TALVOY_CHECK(add_measures(record, *type, file, probe));
    return Checked{std::move(record), Approved{file, size}};
}

Result<json::Json> Approvals::approve(std::string_view path, const fs::path& home, const Probe& probe) {
    TALVOY_TRY(Checked checked, check_file(path, home, probe));
    const std::string handle = base::uuid_v4();
    TALVOY_CHECK(table_.with(std::string(kStateUnavailable), [&](auto& table) -> Result<void> {
        // A full table is emptied completely, not trimmed. All earlier handles then fail in find,
        // which asks for a new import.
        if (table.size() >= kMaxApprovals) table.clear();
        table.insert_or_assign(handle, std::move(checked.file));
        return {};
    }));
    // Added only after the table has accepted the entry, so no record leaves with a handle that
    // was never stored.
    checked.record["handle"] = handle;
    return std::move(checked.record);
}

// An unknown or already released handle does nothing, and a failure of the table is ignored, so
// callers may release twice.
void Approvals::release(std::string_view handle) {
    (void)table_.with(std::string(kStateUnavailable), [&](auto& table) -> Result<void> {
        if (const auto it = table.find(handle); it != table.end()) table.erase(it);
        return {};
    });
}

Result<Approved> Approvals::find(std::string_view handle) {
    return table_.with(std::string(kStateUnavailable), [&](auto& table) -> Result<Approved> {
        const auto it = table.find(handle);
        if (it == table.end()) return fail("Import the file again");
        // Returns a copy and keeps the entry, so the result outlives a release and the handle can
        // be looked up again.
        return it->second;
    });
}

}  // namespace talvoy::media_import
