/*
 * Reads an update archive into memory, checking every entry, and separately swaps such files into
 * the program folder. Both readers put the archive through the guard before libzip opens it and
 * share one entry loop, which keeps a running total of unpacked bytes. Installing first stages all
 * new files beside their targets, with hard links to the old ones, and only then renames. A
 * failure before or during the renames goes through `undo`, which puts the old files back from
 * those links.
 */
#include "plugins/update_package.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include "base/encoding.h"
#include "base/files.h"
#include "zip_guard/zip_guard.h"

namespace talvoy::plugins {
namespace {

constexpr std::uint8_t kUnixHost = 3;  // ZIP_OPSYS_UNIX

Failure damaged(std::string_view why) {
    return fail("The update package is damaged: " + std::string(why) + ".");
}

bool plain_name(std::string_view name) {
    // A leading dot is refused, which rules out "." and ".." and keeps entries apart from the
    // dotted temporary names made by `beside`. The slash is not among the allowed characters
    // either, so each file lands directly in the folder.
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-' || c == '+';
        if (!ok) return false;
    }
    return true;
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

Result<PackageFile> read_entry(zip_t* archive, zip_uint64_t index, std::uint64_t& unpacked) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
        return damaged("an entry cannot be read");
    PackageFile file;
    file.name = stat.name;
    if (!plain_name(file.name)) return damaged("the entry \"" + file.name + "\" is not a plain file name");
    // Comparing with what is left of the limit avoids an overflowing sum: with a limit of 100 and
    // 90 used, an 11-byte entry is refused since 11 > 10. The total never passes the limit, so the
    // subtraction cannot wrap.
    if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > kMaxUnpackedPackage - unpacked)
        return fail("The update package is too large.");
    unpacked += stat.size;

    std::uint8_t system = 0;
    std::uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == kUnixHost)
        file.executable = ((attributes >> 16) & S_IXUSR) != 0;

    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) return damaged("the entry \"" + file.name + "\" cannot be opened");
    file.bytes.resize(stat.size);
    std::uint64_t done = 0;
    while (done < stat.size) {
        const zip_int64_t got = zip_fread(entry.get(), file.bytes.data() + done, stat.size - done);
        if (got <= 0) return damaged("the entry \"" + file.name + "\" is cut short or corrupt");
        done += static_cast<std::uint64_t>(got);
    }
    char extra;
    // One more read must report the end: a count of 1 means undeclared bytes, and -1 an error
    // found there. For an empty entry this is the only read.
    if (zip_fread(entry.get(), &extra, 1) != 0) return damaged("the entry \"" + file.name + "\" is longer than declared");
    return file;
}

// Writes the bytes to a new file and flushes it to disk.
Result<void> write_new_file(const std::filesystem::path& path, const PackageFile& file) {
    // O_EXCL makes sure the name is new, and the mode gives access to the owner alone until all
    // bytes are in; fchmod then sets the final mode, which the umask does not touch.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return fail(std::strerror(errno));
    int error = base::write_all(fd, file.bytes);
    if (error == 0 && ::fchmod(fd, file.executable ? 0755 : 0644) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error != 0) {
        ::unlink(path.c_str());
        return fail(std::strerror(error));
    }
    return {};
}

// Temporary names stay in the target's folder because hard links and renames do not cross file
// systems. Six random bytes give 12 digits, as in ".app.update-0a1b2c3d4e5f".
std::filesystem::path beside(const std::filesystem::path& folder, std::string_view name, std::string_view role) {
    return folder / ("." + std::string(name) + "." + std::string(role) + "-" +
                     base::hex_lower(base::random_bytes(6)));
}

struct Step {
    std::filesystem::path target;
    std::filesystem::path staged;
    std::optional<std::filesystem::path> backup;  // a hard link to the old file
    bool replaced = false;
};

// Takes steps in any state: a replaced target gets its old file back, or is removed when there was
// none; an unreplaced one loses its staged file and spare link, and its target stays untouched.
void undo(std::vector<Step>& steps) {
    for (auto& step : steps) {
        if (step.replaced) {
            if (step.backup) ::rename(step.backup->c_str(), step.target.c_str());
            else ::unlink(step.target.c_str());
        } else {
            if (!step.staged.empty()) ::unlink(step.staged.c_str());
            if (step.backup) ::unlink(step.backup->c_str());
        }
    }
}

// The archive guard's verdict as the package's failure; nothing when libzip may read it.
std::optional<Failure> refused(zip_guard::Verdict verdict) {
    switch (verdict) {
    case zip_guard::Verdict::readable:
        return std::nullopt;
    case zip_guard::Verdict::disagreeing:
        return damaged("it is not a zip archive");
    case zip_guard::Verdict::too_large:
        return fail("The update package is too large.");
    }
    return std::nullopt;
}

}  // namespace

namespace {

Result<std::vector<PackageFile>> read_archive(zip_t* archive, std::string_view main_program) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<PackageFile> files;
    std::set<std::string> names;
    std::uint64_t unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        TALVOY_TRY(auto file, read_entry(archive, static_cast<zip_uint64_t>(i), unpacked));
        if (!names.insert(file.name).second) return damaged("the entry \"" + file.name + "\" appears twice");
        files.push_back(std::move(file));
    }
    if (!names.contains(std::string(main_program)))
        return fail("The update package holds no " + std::string(main_program) + " program.");
    return files;
}

}  // namespace

Result<std::vector<PackageFile>> read_package(std::string_view archive_bytes, std::string_view main_program) {
    if (auto refusal = refused(zip_guard::check_bytes(archive_bytes))) return *refusal;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the bytes with the caller, so they must outlive the archive; every entry is
    // copied out before this method returns.
    zip_source_t* source = zip_source_buffer_create(archive_bytes.data(), archive_bytes.size(), 0, &error);
    if (source == nullptr) return damaged("it cannot be read");
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        // A failed open leaves the source with the caller; after success the archive owns it.
        zip_source_free(source);
        return damaged("it is not a zip archive");
    }
    return read_archive(archive.get(), main_program);
}

Result<std::vector<PackageFile>> read_package_file(int fd, std::string_view main_program) {
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);  // libzip closes the descriptor it is given
    // The duplicate shares its file position with `fd`, so this rewind moves the caller's position
    // too.
    if (own < 0 || ::lseek(own, 0, SEEK_SET) != 0) {
        if (own >= 0) ::close(own);
        return damaged("it cannot be read");
    }
    if (auto refusal = refused(zip_guard::check_file(own))) {
        ::close(own);
        return *refusal;
    }
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_fdopen(own, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        ::close(own);
        return damaged("it is not a zip archive");
    }
    return read_archive(archive.get(), main_program);
}

Result<void> install_package(const std::vector<PackageFile>& files, const std::filesystem::path& folder) {
    std::vector<Step> steps;
    steps.reserve(files.size());
    // Write every new file beside its target and keep a link to every old one first: nothing
    // is replaced until all of the new version is on disk.
    for (const auto& file : files) {
        Step step{folder / file.name, beside(folder, file.name, "update"), std::nullopt, false};
        if (auto written = write_new_file(step.staged, file); !written.ok()) {
            // The writer has already removed any file it made, and a name it found taken belongs
            // to someone else, so undo must not delete it.
            step.staged.clear();
            steps.push_back(std::move(step));
            undo(steps);
            return fail("Could not install the update: " + file.name + " could not be written (" +
                        written.error() + ").");
        }
        struct stat existing;
        // lstat does not follow links, so a symbolic link at the target counts as not regular and
        // is refused.
        if (::lstat(step.target.c_str(), &existing) == 0) {
            if (!S_ISREG(existing.st_mode)) {
                steps.push_back(std::move(step));
                undo(steps);
                return fail("Could not install the update: " + file.name + " is not a regular file.");
            }
            auto backup = beside(folder, file.name, "previous");
            if (::link(step.target.c_str(), backup.c_str()) != 0) {
                // Saved first, as the calls in undo may overwrite errno.
                const int error = errno;
                steps.push_back(std::move(step));
                undo(steps);
                return fail("Could not install the update: " + file.name + " could not be kept (" +
                            std::strerror(error) + ").");
            }
            step.backup = std::move(backup);
        }
        steps.push_back(std::move(step));
    }
    for (auto& step : steps) {
        if (::rename(step.staged.c_str(), step.target.c_str()) != 0) {
            const int error = errno;
            undo(steps);
            return fail("Could not install the update: " + step.target.filename().string() +
                        " could not be replaced (" + std::strerror(error) + ").");
        }
        step.replaced = true;
    }
    // Reached only when every rename succeeded; removing these links earlier would leave undo
    // nothing to restore.
    for (const auto& step : steps)
        if (step.backup) ::unlink(step.backup->c_str());
    base::sync_folder(folder);
    return {};
}

}  // namespace talvoy::plugins
