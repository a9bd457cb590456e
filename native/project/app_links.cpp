/*
 * Finds the files of a project folder that declare app links, hands out their text, and puts new
 * text in their place. Scanning and writing both sort files through one name and path test, so a
 * write is accepted for the kinds that test knows, except the script-style Expo configuration,
 * which is listed but refused for writing. A write turns each given path into a canonical target
 * inside the folder before the first file is touched.
 */
#include "project/app_links.h"

#include <algorithm>

#include "base/record.h"
#include "project/paths.h"
#include "project/project_files.h"
#include "project/project_walk.h"

namespace talvoy::project::app_links {

json::Json AppLinkFile::to_json() const {
    json::Json out = json::Json::object();
    out["path"] = path;
    out["kind"] = kind;
    out["content"] = content;
    return out;
}

Result<AppLinkWrite> read_app_link_write(const json::Json& value) {
    json::RecordReader reader(value, "AppLinkWrite", {"path", "content"});
    AppLinkWrite out;
    reader.required("path", out.path);
    reader.required("content", out.content);
    return reader.finish(std::move(out));
}

// Judges by name and path; the content of an app.json is checked later, in scan.
std::optional<std::string> kind_of(const fs::path& full_path, std::string_view name) {
    if (name == "app.config.js" || name == "app.config.ts") return "expo-config";
    if (name == "app.json") return "expo";
    std::string text = paths::text(full_path);
    std::replace(text.begin(), text.end(), '\\', '/');
    // The suffix has no leading slash, so myapp/src/main/AndroidManifest.xml matches too, while a
    // manifest under app/src/debug does not.
    if (name == "AndroidManifest.xml" && text.ends_with("app/src/main/AndroidManifest.xml")) return "manifest";
    // One component must be exactly "ios", and folders above the project count because the full
    // path is searched.
    if (name.ends_with(".entitlements") &&
        std::any_of(full_path.begin(), full_path.end(), [](const fs::path& part) { return part == "ios"; }))
        return "entitlements";
    return std::nullopt;
}

Result<std::vector<AppLinkFile>> scan(const fs::path& folder) {
    const auto root = paths::canonical(folder);
    if (!root) return fail(std::string(project_files::kFolderGone));
    std::vector<AppLinkFile> found;
    project_walk::Rules rules;
    rules.skipped = {"Pods", "build", "DerivedData", "intermediates", "node_modules", "dist", "out",
                     "coverage", "fastlane", "target", "vendor", "Carthage", "Generated"};
    project_walk::Visitor visitor;
    visitor.file = [&](const project_walk::Entry& entry) {
        auto kind = kind_of(entry.path, entry.name);
        if (!kind) return;
        auto text = paths::read_text_inside(*root, entry.path, kFileLimit);
        if (!text) return;
        // A plain text search, not a parse: an app.json holding {"name": "web"} has neither key
        // and is dropped.
        if (*kind == "expo" && text->find("\"expo\"") == std::string::npos && text->find("\"ios\"") == std::string::npos)
            return;
        found.push_back({project_walk::relative(*root, entry.path), std::move(*kind), std::move(*text)});
    };
    project_walk::walk(*root, visitor, rules);
    return found;
}

Result<fs::path> resolve(const fs::path& folder, std::string_view relative) {
    const auto rest = paths::relative_inside(relative);
    if (!rest) return fail(std::string(project_files::kStayInside));
    const std::string name = paths::text(rest->filename());
    const fs::path joined = folder / *rest;
    const auto kind = kind_of(joined, name);
    if (!kind || *kind == "expo-config") return fail(std::string(relative) + " is not an app link file");
    // Follows links first, so the inside check below judges the real file and not the link's name.
    const auto target = paths::canonical(joined);
    if (!target) return fail(std::string(relative) + " is no longer there");
    std::error_code ec;
    if (!paths::is_inside(folder, *target) || !fs::is_regular_file(*target, ec))
        return fail(std::string(project_files::kStayInside));
    return *target;
}

Result<void> write(const fs::path& folder, const std::vector<AppLinkWrite>& files) {
    const auto root = paths::canonical(folder);
    if (!root) return fail(std::string(project_files::kFolderGone));
    std::vector<fs::path> targets;
    for (const auto& file : files) {
        TALVOY_TRY(auto target, resolve(*root, file.path));
        targets.push_back(std::move(target));
    }
    // Starts once all targets are resolved; if one replacement fails, the files before it already
    // hold their new text.
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto refused = paths::replace_file(*root, targets[i].lexically_relative(*root), files[i].content);
        if (refused) return fail("Could not write a file: " + paths::error_text(refused->error));
    }
    return {};
}

}  // namespace talvoy::project::app_links
