// The app manifests (package.json, pubspec.yaml, Info.plist, ...) and desktop installer
// configurations of a linked project, read through the bounded project walk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace talvoy::project::app_manifests {

inline constexpr std::size_t kMostFiles = 24;
inline constexpr std::uint64_t kFileLimit = 524'288;

struct Manifest {
    std::string path;
    std::string content;
};

json::Json to_json(const std::vector<Manifest>& manifests);

bool is_manifest(std::string_view name);
bool is_installer_config(std::string_view name);

std::vector<Manifest> read(const std::filesystem::path& root);
std::vector<Manifest> read_installer_configs(const std::filesystem::path& root);

}  // namespace talvoy::project::app_manifests
