// The Linux update package: a zip archive whose entries are the program files that sit in the
// installation folder ("talvoy", "clipwright", ...), each at the top level of the archive.
// Entries with the owner's execute bit in their Unix mode are installed executable (0755),
// the others 0644. Installation writes every new file beside the old one and then renames it
// over, so each file is replaced in one step and a failure leaves the old version runnable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace talvoy::plugins {

struct PackageFile {
    std::string name;   // a plain file name, no folders
    std::string bytes;
    bool executable = false;
};

// Limit of the unpacked size of a package.
inline constexpr std::uint64_t kMaxUnpackedPackage = std::uint64_t{2} << 30;

// Reads the archive. Fails on a damaged archive, on an entry name that is not a plain file
// name (folders, "..", hidden names), on duplicate names, and when `main_program` is missing.
Result<std::vector<PackageFile>> read_package(std::string_view archive, std::string_view main_program);
// The same for the archive in an open file (read from its start; the descriptor stays open).
Result<std::vector<PackageFile>> read_package_file(int fd, std::string_view main_program);

// Replaces the files in `folder` with the package's files (files that the package does not
// name stay). On failure every file is as it was before.
Result<void> install_package(const std::vector<PackageFile>& files, const std::filesystem::path& folder);

}  // namespace talvoy::plugins
