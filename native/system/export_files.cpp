/*
 * Decides which folder an export may go to and creates the file there under a name that is still
 * free. read_export_request turns two base64 headers into a name and an optional folder,
 * write_export_file resolves that folder through ExportFolders, and write_new_file does the
 * writing. A folder has to be remembered before a write can resolve to it. ExportFolders keeps the
 * last folder and the approved set under separate mutexes, which are not held at the same time.
 */
#include "system/export_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "base/encoding.h"
#include "base/files.h"
#include "base/utf8.h"

namespace talvoy::system {
namespace fs = std::filesystem;

namespace {

// The plain name counts as number 1, so both searches below try at most 999 names before giving
// up.
constexpr int kLastNumber = 999;

// "/a/b/" and "/a/b" name the same folder.
fs::path without_trailing_separator(fs::path path) {
    while (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
    // "/" comes back unchanged: it has no relative part and is its own parent, so without that
    // test the loop would not end.
    return path;
}

std::string system_error_text(int error) { return std::generic_category().message(error); }

// Accepts tab and printable ASCII. Where char is signed, bytes from 0x80 up are negative and fail
// the first comparison; where it is unsigned, they fail the second.
bool is_header_text(std::string_view value) {
    for (const char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E)) return false;
    return true;
}

// The UTF-8 text a header carries, or nothing when it cannot be read.
std::optional<std::string> decode_header_text(std::string_view value) {
    auto decoded = base::base64_decode(value);
    // Base64 can carry arbitrary bytes, so the decoded text is checked separately before it
    // becomes a name or a path.
    if (!decoded || !base::is_utf8(*decoded)) return std::nullopt;
    return std::move(*decoded);
}

// The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the view
// would end before it.
bool is_plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) ==
                                                                std::string_view::npos;
}

// A file name the page may write: plain, not hidden (no leading "."), and without control
// characters (C0, DEL, C1), which could disguise the name in a file manager or a terminal.
bool is_export_file_name(std::string_view name) {
    if (!is_plain_name(name) || name.front() == '.') return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || c == 0x7F) return false;
        // In UTF-8 the C1 controls are C2 80 to C2 9F, so C2 85 is refused while C2 A0 passes. The
        // lower bound needs no test because the name was already checked to be UTF-8.
        if (c == 0xC2 && i + 1 < name.size() && static_cast<unsigned char>(name[i + 1]) <= 0x9F) return false;
    }
    return true;
}

}  // namespace

void ExportFolders::remember(const fs::path& folder) {
    const fs::path key = without_trailing_separator(folder);
    {
        std::lock_guard lock(current_mutex_);
        current_ = folder;
    }
    std::lock_guard lock(approved_mutex_);
    approved_.insert(key);
}

Result<fs::path> ExportFolders::target(const std::optional<fs::path>& requested) const {
    if (requested) {
        std::lock_guard lock(approved_mutex_);
        // The comparison works on the path text and does not ask the file system, so another
        // spelling of an approved folder, through a link or "..", is refused. The answer keeps the
        // spelling of the request.
        if (approved_.contains(without_trailing_separator(*requested))) return *requested;
        return fail("Choose the export folder again");
    }
    std::lock_guard lock(current_mutex_);
    if (current_) return *current_;
    return fail("No export folder has been chosen");
}

std::string numbered_name(std::string_view name, int n) {
    const std::size_t dot = name.rfind('.');
    const std::string number = " (" + std::to_string(n) + ")";
    if (dot == std::string_view::npos || dot == 0) return std::string(name) + number;
    return std::string(name.substr(0, dot)) + number + std::string(name.substr(dot));
}

Result<fs::path> free_path(const fs::path& path) {
    const auto taken = [](const fs::path& candidate) {
        std::error_code ec;
        // symlink_status looks at a link itself, not its target. Errors other than a missing path,
        // such as a folder that may not be searched, also count as taken.
        return fs::symlink_status(candidate, ec).type() != fs::file_type::not_found;
    };
    if (!taken(path)) return path;
    const std::string name = path.filename().string();
    for (int n = 2; n <= kLastNumber; ++n) {
        fs::path candidate = path.parent_path() / numbered_name(name, n);
        if (!taken(candidate)) return candidate;
    }
    return fail("Could not find a free name for " + base::utf8_lossy(name));
}

Result<fs::path> write_new_file(const fs::path& folder, std::string_view name, std::string_view bytes) {
    const auto failure = [&](int error) {
        return fail("Could not write " + std::string(name) + ": " + system_error_text(error));
    };
    for (int n = 1; n <= kLastNumber; ++n) {
        const fs::path candidate = folder / (n == 1 ? std::string(name) : numbered_name(name, n));
        // O_EXCL makes the test for existence and the creation one step, so two writers cannot
        // both get the same name. It also refuses a link in the last position, even a dangling
        // one.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;  // taken (a link included): try the next number
            return failure(errno);
        }
        int error = base::write_all(fd, bytes);
        // close runs even after a failed write, and the earlier error is the one kept. EINTR is
        // not counted as a failure, since Linux has released the descriptor by then.
        if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
        if (error != 0) {
            ::unlink(candidate.c_str());
            return failure(error);
        }
        return candidate;
    }
    return failure(EEXIST);
}

Result<ExportRequest> read_export_request(const std::optional<std::string>& name_header,
                                          const std::optional<std::string>& folder_header) {
    if (!name_header || !is_header_text(*name_header)) return fail("Export is missing its file name");
    auto name = decode_header_text(*name_header);
    if (!name) return fail("Export file name is not readable");
    if (!is_export_file_name(*name)) return fail("Export file name is not allowed");

    ExportRequest request{std::move(*name), std::nullopt};
    if (folder_header && is_header_text(*folder_header)) {
        if (auto folder = decode_header_text(*folder_header)) request.folder = fs::path(*folder);
    }
    return request;
}

Result<fs::path> write_export_file(const ExportFolders& folders, const ExportRequest& request,
                                   std::string_view bytes) {
    TALVOY_TRY(const fs::path folder, folders.target(request.folder));
    return write_new_file(folder, request.name, bytes);
}

Result<fs::path> make_downloads_export_folder(const fs::path& downloads, const std::vector<std::string>& parts) {
    fs::path folder = downloads / "Talvoy";
    for (const auto& part : parts) {
        const std::string_view trimmed = base::trim_white_space(part);
        // This is the looser name check: a part with a leading dot is accepted here, though a file
        // name like that is refused.
        if (!is_plain_name(trimmed)) return fail("Export folder name is not allowed");
        folder /= trimmed;
    }
    std::error_code ec;
    // A folder that already exists is no error, so repeated exports can share one.
    fs::create_directories(folder, ec);
    if (ec) return fail("Could not create the export folder: " + ec.message());
    return folder;
}

std::string path_text(const fs::path& path) { return base::utf8_lossy(path.native()); }

}  // namespace talvoy::system
