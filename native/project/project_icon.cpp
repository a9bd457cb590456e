/*
 * Picks a project's likely app icon by giving known file names a score during one walk of the
 * tree. Folders and files are handled by two callbacks that share one best candidate; the folder
 * callback looks inside icon sets and can end the walk early. Candidates must be reachable inside
 * the canonical project, so a link leading elsewhere cannot win. Turning the chosen file into an
 * inline image is left to the system helper.
 */
#include "project/project_icon.h"

#include <dirent.h>

#include "base/utf8.h"
#include "project/paths.h"
#include "project/project_walk.h"
#include "system/folder_icon.h"

namespace talvoy::project::project_icon {
namespace {

// Above the highest file name score, 90, so no loose file can displace an icon set, whatever its
// depth.
constexpr int kIconSetScore = 95;

struct Candidate {
    fs::path path;
    int score = 0;
    int depth = 0;
};

// Expects a name already in lower case. The folder matters only for launcher icons: in
// mipmap-xxxhdpi they score 88 and beat apple-touch-icon.png at 80, elsewhere they score 70 and
// lose to it.
std::optional<int> file_score(const std::string& name, const fs::path& folder) {
    if (name == "icon.png" || name == "appicon.png" || name == "app-icon.png") return 90;
    if (name == "ic_launcher.png" || name == "ic_launcher_round.png") {
        const std::string parent = paths::lower(folder.filename().native());
        return parent.find("xxxhdpi") != std::string::npos ? 88 : 70;
    }
    if (name == "apple-touch-icon.png") return 80;
    if (name == "favicon.png") return 60;
    if (name == "favicon.ico") return 55;
    if (name == "logo.png" || name == "logo.svg") return 50;
    if (name == "favicon.svg") return 45;
    return std::nullopt;
}

}  // namespace

std::optional<fs::path> largest_png(const fs::path& folder, const fs::path& project) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return std::nullopt;
    struct Png {
        fs::path path;
        std::uintmax_t size;
        bool preferred;
    };
    std::vector<Png> pngs;
    while (const dirent* listed = ::readdir(dir)) {
        const std::string name = listed->d_name;
        if (paths::lower_extension(name) != "png") continue;
        const fs::path path = folder / name;
        if (!paths::reachable_inside(project, path)) continue;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        // A name that is not UTF-8 is treated as empty text, so it counts as preferred.
        const std::string lower = base::is_utf8(name) ? paths::lower(name) : "";
        const bool preferred = lower.find("dark") == std::string::npos && lower.find("tinted") == std::string::npos;
        // A file whose size cannot be read stays in the list as 0 bytes and loses to any larger
        // one of its kind.
        pngs.push_back({path, ec ? 0 : size, preferred});
    }
    ::closedir(dir);
    const bool any_preferred = std::any_of(pngs.begin(), pngs.end(), [](const Png& p) { return p.preferred; });
    const Png* best = nullptr;
    for (const auto& png : pngs) {
        // Dark and tinted pictures are considered only when the folder offers nothing else.
        if (any_preferred && !png.preferred) continue;
        if (best == nullptr || png.size >= best->size) best = &png;  // the last listed wins a tie
    }
    if (best == nullptr) return std::nullopt;
    return best->path;
}

std::optional<fs::path> find(const fs::path& root) {
    const auto project = paths::canonical(root);
    if (!project) return std::nullopt;
    std::optional<Candidate> best;
    project_walk::Visitor visitor;
    visitor.folder = [&](const project_walk::Entry& entry) {
        // False lets the walk enter the folder; true keeps it out, so an icon set is not searched
        // again for loose files.
        if (!entry.raw.ends_with(".appiconset")) return false;
        const auto png = largest_png(entry.path, *project);
        if (!png) return true;
        if (paths::lower(entry.raw) == "appicon.appiconset") {
            best = Candidate{*png, kIconSetScore, entry.depth + 1};
            // A set named AppIcon settles the search, even over another set found earlier.
            visitor.stop = true;
        } else if (!best || best->score < kIconSetScore) {
            // Among other sets the first one found stays. The PNG lies one level below its folder,
            // hence the added depth.
            best = Candidate{*png, kIconSetScore, entry.depth + 1};
        }
        return true;
    };
    visitor.file = [&](const project_walk::Entry& entry) {
        if (!base::is_utf8(entry.raw)) return;
        const auto score = file_score(paths::lower(entry.raw), entry.path.parent_path());
        if (!score) return;
        // A higher score wins, then the smaller depth; a full tie keeps the earlier find.
        if (best && !(*score > best->score || (*score == best->score && entry.depth < best->depth))) return;
        // Asked only of a file that would win; if it fails, the previous best stands.
        if (!paths::reachable_inside(*project, entry.path)) return;
        best = Candidate{entry.path, *score, entry.depth};
    };
    project_walk::walk(root, visitor);
    if (!best) return std::nullopt;
    return best->path;
}

std::optional<std::string> data_url(const fs::path& file) { return system::icon_data_url(file); }

}  // namespace talvoy::project::project_icon
