// The unnamed file an update package is written to as it arrives, so the package is never held
// in memory whole. The file has no name in the folder and vanishes when it is closed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace talvoy::plugins {

class DownloadFile {
public:
    // A new empty file (0600) in `folder`; fails with the system's error text.
    static Result<DownloadFile> create(const std::filesystem::path& folder);

    DownloadFile(DownloadFile&& other) noexcept;
    DownloadFile& operator=(DownloadFile&&) = delete;
    ~DownloadFile();

    // Adds the bytes at the end; false when they could not all be written.
    bool append(std::string_view bytes);
    // Cuts the file back to `size` bytes (a refused answer's body).
    bool truncate(std::uint64_t size);

    std::uint64_t size() const { return size_; }
    int fd() const { return fd_; }

private:
    explicit DownloadFile(int fd) : fd_(fd) {}

    int fd_ = -1;
    std::uint64_t size_ = 0;
};

}  // namespace talvoy::plugins
