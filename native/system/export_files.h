// The export folder of this run and the files written into it. The page chooses a folder (or
// asks for one under Downloads), then sends each file's bytes with its name and folder in
// base64 request headers; only folders chosen during this run are written into, and an existing
// file is never replaced: the new file gets the next free numbered name instead.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace talvoy::system {

// The folder chosen last and every folder chosen during this run. Kept in memory only: after a
// restart the user chooses again. Safe to share between threads.
class ExportFolders {
public:
    // Makes `folder` the remembered folder and approves it for later writes.
    void remember(const std::filesystem::path& folder);

    // The folder to write into. With `requested`: that folder when it was chosen during this
    // run, else "Choose the export folder again". Without: the folder chosen last, else
    // "No export folder has been chosen". Paths compare component by component.
    Result<std::filesystem::path> target(const std::optional<std::filesystem::path>& requested) const;

private:
    mutable std::mutex current_mutex_;
    std::optional<std::filesystem::path> current_;
    mutable std::mutex approved_mutex_;
    std::set<std::filesystem::path> approved_;
};

// The name with " (n)" after its stem: "archive.tar.gz" -> "archive.tar (2).gz", "notes" ->
// "notes (2)", ".png" -> ".png (2)" (a leading dot does not start an extension).
std::string numbered_name(std::string_view name, int n);

// A path in the same folder at which nothing exists yet (a dangling link counts as something):
// `path` itself, else the first numbered name from 2 to 999. Fails when all of them are taken.
// Only a hint: use write_new_file to write without a race.
Result<std::filesystem::path> free_path(const std::filesystem::path& path);

// Creates the file `name` in `folder` (or, when that exists, the first free numbered name from
// 2 to 999) with exclusive creation, so no existing file or link is ever replaced, and writes
// `bytes` into it. A failed write removes the partly written file. Answers the path written;
// fails with "Could not write <name>: <system error>".
Result<std::filesystem::path> write_new_file(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view bytes);

// What the headers of an export say: the file name and, when readable, the folder.
struct ExportRequest {
    std::string name;
    std::optional<std::filesystem::path> folder;
};

// Reads the "x-export-name" and "x-export-folder" header values (base64 of UTF-8 text).
// A missing or unreadable folder header means the remembered folder.
Result<ExportRequest> read_export_request(const std::optional<std::string>& name_header,
                                          const std::optional<std::string>& folder_header);

// Writes an export: resolves its folder through `folders` and writes the bytes under a free name.
Result<std::filesystem::path> write_export_file(const ExportFolders& folders, const ExportRequest& request,
                                                std::string_view bytes);

// Creates (with missing parents) the folder Downloads/Talvoy/<part>/<part>... and answers it.
// Each part is trimmed; an empty part, ".", "..", or one holding "/", "\" or NUL fails with
// "Export folder name is not allowed" before anything is created.
Result<std::filesystem::path> make_downloads_export_folder(const std::filesystem::path& downloads,
                                                           const std::vector<std::string>& parts);

// A path as text for the page; bytes that are not UTF-8 become U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace talvoy::system
