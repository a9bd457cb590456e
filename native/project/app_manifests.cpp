/*
 * Collects the text of files whose names are on one of two fixed lists, for app manifests and for
 * installer configurations. Both public readers pass their name test to one shared walk, which
 * gathers path and content pairs that can then be turned into a JSON array.
 */
#include "project/app_manifests.h"

#include <algorithm>
#include <functional>

#include "project/paths.h"
#include "project/project_walk.h"

namespace talvoy::project::app_manifests {
namespace {

std::vector<Manifest> read_named(const std::filesystem::path& root, const std::function<bool(std::string_view)>& wanted) {
    std::vector<Manifest> found;
    // A root that cannot be resolved gives an empty list, not an error.
    const auto real_root = paths::canonical(root);
    if (!real_root) return found;
    project_walk::Visitor visitor;
    visitor.file = [&](const project_walk::Entry& entry) {
        // Once kMostFiles are held, later files are passed over without being read.
        if (found.size() >= kMostFiles || !wanted(entry.raw)) return;
        auto text = paths::read_text_inside(*real_root, entry.path, kFileLimit);
        // A file that could not be read is left out and takes none of the kMostFiles places. The
        // path is cut against the root as given, the one the walk starts from.
        if (text) found.push_back({project_walk::relative(root, entry.path), std::move(*text)});
    };
    project_walk::walk(root, visitor);
    return found;
}

}  // namespace

json::Json to_json(const std::vector<Manifest>& manifests) {
    json::Json out = json::Json::array();
    for (const auto& manifest : manifests) {
        json::Json item = json::Json::object();
        item["path"] = manifest.path;
        item["content"] = manifest.content;
        out.push_back(std::move(item));
    }
    return out;
}

bool is_manifest(std::string_view name) {
    static constexpr std::string_view kNames[] = {"Podfile", "Podfile.lock", "app.json", "Info.plist",
                                                  "project.yml", "package.json", "pubspec.yaml", "build.gradle",
                                                  "build.gradle.kts", "Package.resolved", "libs.versions.toml"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool is_installer_config(std::string_view name) {
    return name == "package.json" || name == "tauri.conf.json" || name == "electron-builder.json";
}

std::vector<Manifest> read(const std::filesystem::path& root) { return read_named(root, is_manifest); }

std::vector<Manifest> read_installer_configs(const std::filesystem::path& root) {
    return read_named(root, is_installer_config);
}

}  // namespace talvoy::project::app_manifests
