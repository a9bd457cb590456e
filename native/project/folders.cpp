/*
 * Scans a chosen folder for text files worth analyzing, marks a limited selection of them, and
 * reads approved files in parts. The scan walks the tree, sorts files into categories by name and
 * path, drops those whose name or content looks like a secret, then orders and ranks the rest.
 * Reading an approved file repeats the size, category and content checks, because the file may
 * have changed since the scan, and is limited to a given set of canonical paths.
 */
#include "project/folders.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/utf8.h"
#include "project/paths.h"
#include "project/project_walk.h"

namespace talvoy::project::folders {
namespace {

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

template <class List>
bool contains_any(std::string_view text, const List& parts) {
    return std::any_of(std::begin(parts), std::end(parts), [&](std::string_view part) { return contains(text, part); });
}

template <class List>
bool is_one_of(std::string_view text, const List& names) {
    return std::find(std::begin(names), std::end(names), text) != std::end(names);
}

// Hands the components to the test in lower case, the file name included, so the tests must
// compare against lower-case text.
bool any_component(const fs::path& path, const std::function<bool(const std::string&)>& test) {
    return std::any_of(path.begin(), path.end(), [&](const fs::path& part) { return test(paths::lower(part.native())); });
}

// The last component without its last extension; a name that starts with its only dot keeps it.
std::string stem_of(std::string_view path) {
    const auto slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Cuts at the last dot only: app.config.ts gives app.config, and .env stays .env.
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

// Looks for the prefix followed by sixteen upper-case letters or digits. A prefix that fails does
// not end the search, which goes on one character further.
bool has_access_key_id(std::string_view text) {
    constexpr std::string_view kPrefix = "AKIA";
    for (auto at = text.find(kPrefix); at != std::string_view::npos; at = text.find(kPrefix, at + 1)) {
        const std::string_view rest = text.substr(at + kPrefix.size());
        if (rest.size() < 16) continue;
        if (std::all_of(rest.begin(), rest.begin() + 16,
                        [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
            return true;
    }
    return false;
}

bool same_components(const fs::path& a, const fs::path& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const fs::path& x, const fs::path& y) { return x == y; });
}

}  // namespace

json::Json ApprovedFileCandidate::to_json() const {
    json::Json out = json::Json::object();
    out["path"] = path;
    out["displayPath"] = display_path;
    out["size"] = size;
    out["selected"] = selected;
    out["category"] = category;
    return out;
}

json::Json FolderScanResult::to_json() const {
    json::Json out = json::Json::object();
    out["rootName"] = root_name;
    out["rootPath"] = root_path;
    out["candidates"] = json::Json::array();
    for (const auto& candidate : candidates) out["candidates"].push_back(candidate.to_json());
    return out;
}

json::Json FilePart::to_json() const {
    json::Json out = json::Json::object();
    out["path"] = path;
    out["part"] = part;
    out["content"] = content;
    return out;
}

// Expects folder in canonical form, as scan passes it. An empty path equals its own empty root
// path and is refused as well; without a known home the root test is the only one.
bool is_whole_disk_or_home(const fs::path& folder, const std::optional<std::string>& home) {
    if (folder == folder.root_path()) return true;
    if (!home || home->empty()) return false;
    const fs::path given = fs::path(*home).lexically_normal();
    if (same_components(folder, given)) return true;
    // The home path may itself run through a link, so its canonical form is compared too.
    const auto real = paths::canonical(given);
    return real && same_components(folder, *real);
}

// The order of tests decides the result. Secret-looking and lock file names are refused first,
// then known names are matched, and the extension comes last: package.json is a manifest and
// app.config.ts an app_config, although their extensions alone would give config and source.
std::optional<std::string> category(const fs::path& file) {
    const std::string raw = file.filename().native();
    if (raw.empty() || !base::is_utf8(raw)) return std::nullopt;
    const std::string name = paths::lower(raw);
    if (name == ".env" || name.starts_with(".env.") || name.ends_with(".p8") || name.ends_with(".pem") ||
        name.ends_with(".key") || contains(name, "secret") || contains(name, "credential"))
        return std::nullopt;
    if (name.ends_with(".lock") || name == "yarn.lock" || name == "pnpm-lock.yaml" || name == "package-lock.json")
        return std::nullopt;
    if (is_secret_name(file, name)) return std::nullopt;
    if (name.size() >= 6 && name.starts_with("readme")) return "readme";
    static constexpr std::string_view kManifests[] = {"pom.xml", "cargo.toml", "package.json",
                                                      "pubspec.yaml", "build.gradle", "project.pbxproj"};
    static constexpr std::string_view kAppConfigs[] = {"app.json", "info.plist", "app.config.js", "app.config.ts",
                                                       "tauri.conf.json"};
    if (is_one_of(name, kManifests)) return "manifest";
    if (is_one_of(name, kAppConfigs)) return "app_config";
    if (name.ends_with(".strings") || name.ends_with(".xcstrings")) return "localization";
    // src/locales/en.json is localization here; en.json with no such component in its path falls
    // through to config.
    if (name.ends_with(".json") && any_component(file, [](const std::string& part) { return contains(part, "locale"); }))
        return "localization";
    if (name == "description.txt" || name == "keywords.txt" || name == "metadata.json") return "metadata";
    const auto extension = paths::lower_extension(file);
    if (!extension) return std::nullopt;
    static constexpr std::string_view kSource[] = {"ts", "js", "rs", "kt", "py", "go", "rb", "cs",
                                                   "swift", "java", "dart", "tsx", "jsx", "mjs", "cjs", "kts",
                                                   "php", "cpp", "c", "h", "hpp", "vue", "svelte"};
    static constexpr std::string_view kDocumentation[] = {"md", "mdx", "txt", "rst"};
    static constexpr std::string_view kConfig[] = {"json", "jsonc", "toml", "yaml", "yml",
                                                   "xml", "plist", "gradle", "properties"};
    if (is_one_of(*extension, kSource)) return "source";
    if (is_one_of(*extension, kDocumentation)) return "documentation";
    if (is_one_of(*extension, kConfig)) return "config";
    return std::nullopt;
}

// Expects name already in lower case, as category passes it; the folder test lowers the path's
// components itself.
bool is_secret_name(const fs::path& file, std::string_view name) {
    const bool in_fastlane = any_component(file, [](const std::string& part) { return part == "fastlane"; });
    if (name.ends_with(".jks") || name.ends_with(".keystore") || name.ends_with(".p12") ||
        name.ends_with(".mobileprovision"))
        return true;
    if (name.ends_with(".properties") && (contains(name, "key") || contains(name, "signing"))) return true;
    // A .json file counts when its name holds both service and account, in any order, as in
    // service-account.json, or when it lies in a fastlane folder, whatever its name.
    if (name.ends_with(".json") &&
        (contains(name, "adminsdk") || (contains(name, "service") && contains(name, "account")) || in_fastlane))
        return true;
    return name == "google-services.json" || name == "googleservice-info.plist";
}

bool has_secret_content(std::string_view bytes) {
    const std::string text = base::utf8_lossy(bytes);
    static constexpr std::string_view kMarkers[] = {"PRIVATE KEY", "\"private_key\"", "storePassword",
                                                    "keyPassword", "sk_live_", "rk_live_"};
    return contains_any(text, kMarkers) || has_access_key_id(text);
}

// Gives a starting score by category, then adds or subtracts for words in the stem and path.
// src/pages/landing.tsx gets 45 as source, 20 for /pages/ and 40 for landing, 105 in all.
// src/pricing.ts gets 45 minus 60, and a score below 1 keeps a file out of the ranking.
int analysis_score(const ApprovedFileCandidate& candidate) {
    std::string p = paths::lower(candidate.display_path);
    std::replace(p.begin(), p.end(), '\\', '/');
    const std::string s = paths::lower(stem_of(candidate.display_path));

    static constexpr std::string_view kNeverRanked[] = {"/__tests__/", "/test/", "/tests/", "/fixtures/",
                                                        "/mocks/", "/generated/", "/_generated/", "/migrations/",
                                                        ".test.", ".spec.", ".stories.", ".snap"};
    if (contains_any(p, kNeverRanked) || p.starts_with('.') || contains(p, "/.") || s == "claude" || s == "agents" ||
        s == "credits")
        return -1;

    const std::string& c = candidate.category;
    int score = c == "readme" ? 130
                : c == "manifest" || c == "app_config" ? 120
                : c == "metadata"                      ? 115
                : c == "documentation"                 ? 75
                : c == "localization"                  ? 65
                : c == "source"                        ? 45
                                                       : 35;
    static constexpr std::string_view kEntryStems[] = {"index", "main", "root", "app", "routes", "router", "navigation"};
    static constexpr std::string_view kScreenFolders[] = {"/app/", "/pages/", "/screens/", "/features/", "/routes/",
                                                          "/navigation/"};
    static constexpr std::string_view kProductWords[] = {"product", "feature", "screen", "page"};
    static constexpr std::string_view kStoryWords[] = {"marketing", "onboarding", "landing", "hero", "tour"};
    static constexpr std::string_view kChoreWords[] = {"changelog", "contributing", "license", "security", "release",
                                                       "deploy", "operation", "runbook", "migration"};
    static constexpr std::string_view kMoneyWords[] = {"pricing", "billing", "checkout", "refund", "entitlement",
                                                       "subscription"};
    if (is_one_of(s, kEntryStems)) score += 35;
    if (contains_any(p, kScreenFolders)) score += 20;
    if (contains_any(s, kProductWords)) score += 20;
    if (contains_any(s, kStoryWords)) score += 40;
    if (contains_any(s, kChoreWords)) score -= 60;
    // Tested against the whole path, unlike the word lists above, so a billing folder lowers its
    // files as well: src/billing/index.ts gets 45 + 35 - 60 = 20.
    if (contains_any(p, kMoneyWords)) score -= 60;
    // packages/core/package.json drops from 120 to 50, and so does one more than two folders deep,
    // such as a/b/c/package.json, which leaves the root manifest ahead.
    if (c == "manifest" &&
        (p.starts_with("packages/") || contains(p, "/packages/") || std::count(p.begin(), p.end(), '/') > 2))
        score -= 70;
    return score;
}

// Marks files in place without reordering them: the ranking holds indexes into the list. Earlier
// marks are cleared first, so a repeated call starts afresh.
void select_important_files(std::vector<ApprovedFileCandidate>& candidates) {
    struct Ranked {
        std::size_t index;
        int score;
        std::uint64_t size;
    };
    std::vector<Ranked> ranking;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        candidates[i].selected = false;
        const int score = analysis_score(candidates[i]);
        if (score > 0) ranking.push_back({i, score, candidates[i].size});
    }
    // Higher score first, then the smaller file, then the path, so the same list gives the same
    // choice.
    std::stable_sort(ranking.begin(), ranking.end(), [&](const Ranked& a, const Ranked& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.size != b.size) return a.size < b.size;
        return candidates[a.index].display_path < candidates[b.index].display_path;
    });
    std::uint64_t total = 0;
    std::size_t taken = 0;
    for (const auto& entry : ranking) {
        if (taken == kSelectedFiles) break;
        // The best file is taken even if it is over kSelectedBytes by itself. A later file that
        // does not fit is passed over without ending the loop, since a smaller one may still fit.
        if (taken > 0 && total + entry.size > kSelectedBytes) continue;
        total += entry.size;
        ++taken;
        candidates[entry.index].selected = true;
    }
}

Result<FolderScanResult> scan(const fs::path& folder, const std::optional<std::string>& home) {
    const auto root = paths::canonical(folder);
    if (!root) return fail("Could not access the selected folder");
    if (is_whole_disk_or_home(*root, home)) return fail(std::string(kWholeDisk));

    FolderScanResult result;
    const std::string name = root->filename().native();
    result.root_name = base::is_utf8(name) && !name.empty() ? name : "Project";
    result.root_path = paths::text(*root);

    project_walk::Rules rules;
    rules.skipped = {"node_modules", "Pods", "Carthage", "DerivedData", "Library", "Generated", "build", "dist",
                     "out", "coverage", "fastlane", "target", "vendor"};
    project_walk::Visitor visitor;
    visitor.file = [&](const project_walk::Entry& entry) {
        struct stat info {};
        // lstat looks at the entry itself and not at a link's target, so linked files are left
        // out.
        if (::lstat(entry.path.c_str(), &info) != 0 || S_ISLNK(info.st_mode)) return;
        if (static_cast<std::uint64_t>(info.st_size) > kFileLimit) return;
        auto kind = category(entry.path);
        if (!kind) return;
        auto opened = paths::open_inside(*root, entry.path);
        if (!opened.file) return;
        const auto bytes = opened.file->read(kFileLimit);
        if (!bytes || has_secret_content(*bytes)) return;
        // The size comes from the opened file, not from the earlier lstat, as the file may have
        // changed in between. The selected flag stays false until the ranking below.
        result.candidates.push_back({paths::text(entry.path), project_walk::relative(*root, entry.path),
                                     opened.file->size(), false, std::move(*kind)});
    };
    project_walk::walk(*root, visitor, rules);

    std::stable_sort(result.candidates.begin(), result.candidates.end(),
                     [](const auto& a, const auto& b) { return a.display_path < b.display_path; });
    select_important_files(result.candidates);
    return result;
}

// Returns views into text, so text must outlive them. The limit must be at least 1, or start would
// not advance; with 4 or more, valid UTF-8 is not cut inside a character. Empty text gives no
// parts.
std::vector<std::string_view> cut_parts(std::string_view text, std::size_t limit) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = std::min(start + limit, text.size());
        if (end < text.size()) {
            // Steps back over continuation bytes to the start of a character. With limit 4,
            // "abc€d" has its 3-byte € at offset 3, so end moves from 4 to 3 and the parts are
            // "abc" and "€d".
            std::size_t back = end;
            while (back > start && (static_cast<unsigned char>(text[back]) & 0xC0) == 0x80) --back;
            // If stepping back reaches start, the cut stays at the limit, so the part is not empty
            // and the loop moves on.
            if (back > start) end = back;
        }
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

Result<std::vector<FilePart>> read_approved(std::string_view path, const std::set<fs::path>& approved) {
    const auto canonical = paths::canonical(fs::path(std::string(path)));
    if (!canonical) return fail("Approved file is no longer available");
    // The approved set must hold canonical paths, since the lookup uses the resolved path and not
    // the text that was passed in.
    if (!approved.contains(*canonical)) return fail("File was not present in the reviewed scan");
    struct stat info {};
    if (::stat(canonical->c_str(), &info) != 0) return fail("Could not inspect approved file");
    if (static_cast<std::uint64_t>(info.st_size) > kFileLimit || !category(*canonical))
        return fail("File is not safe for analysis");
    auto opened = paths::open_any(*canonical);
    const auto bytes = opened ? opened->read(kFileLimit) : std::nullopt;
    if (!bytes || !base::is_utf8(*bytes)) return fail("Only UTF-8 text files can be analyzed");
    if (has_secret_content(*bytes)) return fail("File is not safe for analysis");
    const std::string raw = canonical->filename().native();
    const std::string name = !raw.empty() && base::is_utf8(raw) ? raw : "file";
    std::vector<FilePart> parts;
    // Parts are numbered from 1. The views are copied into strings, as bytes ends with this call;
    // an empty file gives an empty list, not an error.
    for (const auto part : cut_parts(*bytes)) parts.push_back({name, parts.size() + 1, std::string(part)});
    return parts;
}

}  // namespace talvoy::project::folders
