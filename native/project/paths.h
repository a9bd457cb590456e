// Confinement of paths to a linked project folder: canonical forms, whole-component prefixes,
// reads that only use files whose real target lies inside the folder, and writes that never go
// through a symbolic link.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace talvoy::project::paths {

namespace fs = std::filesystem;

// The canonical form (links resolved, no "." or ".."), or nothing when the path does not exist.
std::optional<fs::path> canonical(const fs::path& path);

// Whether `path` is `root` or lies below it, compared by whole components (both canonical).
bool is_inside(const fs::path& root, const fs::path& path);

// The path as UTF-8 text, ill-formed bytes replaced by U+FFFD.
std::string text(const fs::path& path);

// Whether a component of the path is "..".
bool climbs(const fs::path& path);

// The relative path after dropping every leading "/": nothing when the rest is absolute or has
// a ".." component.
std::optional<fs::path> relative_inside(std::string_view relative);

// The lower-case extension after the last dot of the last component (none for a name without a
// dot or one that starts with its only dot), only when it is valid UTF-8.
std::optional<std::string> lower_extension(const fs::path& path);

// ASCII lower case.
std::string lower(std::string_view text);

// A regular file opened for reading, following links.
class OpenFile {
public:
    OpenFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
    OpenFile(OpenFile&& other) noexcept : fd_(other.fd_), size_(other.size_) { other.fd_ = -1; }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile();

    std::uint64_t size() const { return size_; }
    int fd() const { return fd_; }
    // The whole content, reading at most `limit` bytes (nothing when there are more or a read fails).
    std::optional<std::string> read(std::uint64_t limit) const;

private:
    int fd_;
    std::uint64_t size_;
};

enum class OpenError { Missing, NotRegular, Outside };

// Opens `path` (following links) when it is a regular file whose real target lies inside the
// canonical `root`; the check is made on the open file, so a link swapped in meanwhile cannot
// lead elsewhere.
struct Opened {
    std::optional<OpenFile> file;
    OpenError error = OpenError::Missing;
};
Opened open_inside(const fs::path& root, const fs::path& path);

// Whether `path` stays inside the canonical `root` when followed: true for anything that is
// not a symbolic link, and for a link whose real target lies inside the root.
bool reachable_inside(const fs::path& root, const fs::path& path);

// Any file opened for reading (following links), with the size it has now.
std::optional<OpenFile> open_any(const fs::path& path);

// The UTF-8 text of a regular file inside `root` of at most `limit` bytes, or nothing.
std::optional<std::string> read_text_inside(const fs::path& root, const fs::path& path, std::uint64_t limit);

// Why a write was refused.
struct WriteError {
    enum class Stage { Folder, Outside, Write } stage;
    int error = 0;  // errno of the failing call
};

// Replaces (or creates) `relative` below the canonical `root` with `bytes`: missing folders are
// made one component at a time (mode 0777 before the mask) without following links, existing
// ones are reached only when their real path lies inside the root, and the file is written to a
// temporary file beside the target, flushed and renamed over it, keeping the old file's
// permission bits. An existing symbolic link as the target is refused.
std::optional<WriteError> replace_file(const fs::path& root, const fs::path& relative, std::string_view bytes);

// The system's text for an error number.
std::string error_text(int error);

}  // namespace talvoy::project::paths
