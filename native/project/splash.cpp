/*
 * Finds a project's splash set-up files, picks a logo, writes generated files and runs the
 * generator as a child process. `scan` and `find_logo` both drive the project walk with visitors
 * that collect into local state, and paths are tested against the canonical root before file
 * contents are used. The two lookups answer with an empty result when nothing can be had, while
 * `write` and `run_flutter` return an error text meant for display.
 */
#include "project/splash.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "base/encoding.h"
#include "base/files.h"
#include "base/record.h"
#include "base/utf8.h"
#include "project/paths.h"
#include "project/project_files.h"
#include "project/project_icon.h"
#include "project/project_walk.h"
#include "system/picture_size.h"
#include "system/raster.h"

extern char** environ;

namespace talvoy::project::splash {
namespace {

using project_files::kFolderGone;
using project_files::kStayInside;

// A file whose text could not be read stays in the list with a null content, so the reader still
// learns that it exists.
json::Json files_json(const std::vector<SplashFile>& files) {
    json::Json out = json::Json::array();
    for (const auto& file : files) {
        json::Json item = json::Json::object();
        item["path"] = file.path;
        item["content"] = json::or_null(file.content);
        out.push_back(std::move(item));
    }
    return out;
}

// The leading candidate of the logo search. Its rank decides before any picture is opened.
struct Best {
    int rank;
    fs::path path;
};

// The last `count` lines of `text`, joined with "\n".
std::string last_lines(const std::string& text, std::size_t count) {
    std::vector<std::string_view> lines;
    std::string_view rest = text;
    while (!rest.empty()) {
        // A final "\n" closes the last line instead of opening an empty one, so "a\nb\n" gives two
        // lines. A "\r" is dropped only in front of "\n"; on an unfinished last line it stays.
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    // With 102 lines and a count of 12, `first` is 90 and the indexes 90 to 101 are kept. Shorter
    // texts are kept whole.
    const std::size_t first = lines.size() > count ? lines.size() - count : 0;
    std::string out;
    for (std::size_t i = first; i < lines.size(); ++i) {
        if (i > first) out += '\n';
        out += lines[i];
    }
    return out;
}

// The child's output file, removed when the run ends whatever happens.
class Log {
public:
    explicit Log(fs::path path) : path_(std::move(path)) {}
    ~Log() {
        if (fd_ >= 0) ::close(fd_);
        ::unlink(path_.c_str());
    }
    bool create() {
        auto fd = base::create_exclusive(path_, /*owner_only=*/true);
        if (!fd) return false;
        fd_ = *fd;
        return true;
    }
    int fd() const { return fd_; }
    // Output that cannot be read or is not valid UTF-8 counts as no output.
    std::string text() const {
        auto bytes = base::read_file(path_);
        return bytes && base::is_utf8(*bytes) ? *bytes : std::string();
    }

private:
    fs::path path_;
    int fd_ = -1;
};

// Relies on the child leading its own process group, which `run_flutter` arranges at the spawn;
// the negative id addresses that whole group.
void stop(pid_t child) {
    ::kill(-child, SIGKILL);  // the shell and whatever it started
    int status = 0;
    // Collects the killed child so that it does not stay behind as a zombie. A signal that
    // interrupts the wait merely restarts it.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

// The order of these assignments matters: the tests expect the keys to come out in this sequence.
json::Json SplashScan::to_json() const {
    json::Json out = json::Json::object();
    out["appJson"] = files_json(app_json);
    out["appConfig"] = app_config;
    out["pubspec"] = files_json(pubspec);
    out["splashYaml"] = files_json(splash_yaml);
    out["storyboards"] = files_json(storyboards);
    out["assetCatalogs"] = asset_catalogs;
    return out;
}

Result<WriteFile> read_write_file(const json::Json& value) {
    json::RecordReader reader(value, "struct WriteFile", {"path", "text", "base64"});
    WriteFile out;
    reader.required("path", out.path);
    reader.optional("text", out.text);
    reader.optional("base64", out.base64);
    return reader.finish(std::move(out));
}

std::optional<std::string> read_text(const fs::path& root, const fs::path& file) {
    return paths::read_text_inside(root, file, kTextLimit);
}

SplashScan scan(const fs::path& root) {
    SplashScan found;
    const auto real_root = paths::canonical(root);
    if (!real_root) return found;
    project_walk::Visitor visitor;
    // Claiming the catalog keeps the walk out of it, so a storyboard lying inside one is not
    // reported.
    visitor.folder = [&](const project_walk::Entry& entry) {
        if (!entry.raw.ends_with(".xcassets")) return false;
        found.asset_catalogs.push_back(project_walk::relative(root, entry.path));
        return true;
    };
    visitor.file = [&](const project_walk::Entry& entry) {
        // The walk starts at `root` as given, so entry paths begin with that spelling and are cut
        // against it, not against the canonical root.
        const std::string relative = project_walk::relative(root, entry.path);
        // Called only in the branches that need the content, so other files are not read.
        const auto text = [&] { return read_text(*real_root, entry.path); };
        if (entry.raw == "app.json") {
            found.app_json.push_back({relative, text()});
        } else if (entry.raw == "pubspec.yaml") {
            found.pubspec.push_back({relative, text()});
        } else if (entry.raw == "flutter_native_splash.yaml") {
            found.splash_yaml.push_back({relative, text()});
        } else if (entry.raw == "app.config.js" || entry.raw == "app.config.ts") {
            // Just the path is recorded for these; their content is not read.
            found.app_config.push_back(relative);
        } else if (entry.raw.ends_with(".storyboard")) {
            auto content = text();
            // Unlike the files above, a storyboard is dropped when its text cannot be read, since
            // the mark that makes it a launch screen cannot be seen.
            if (content && content->find("launchScreen=\"YES\"") != std::string::npos)
                found.storyboards.push_back({relative, std::move(content)});
        }
    };
    project_walk::walk(root, visitor);
    return found;
}

// Compares case-sensitively, so callers pass a lower-case name. The exact names come before the
// search for "logo": "splash_logo.png" also contains that word and would otherwise get 70 instead
// of 90.
std::optional<int> logo_rank(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view extension = name.substr(dot + 1), stem = name.substr(0, dot);
    if (extension != "png" && extension != "jpg" && extension != "jpeg" && extension != "webp") return std::nullopt;
    if (stem == "splash-icon" || stem == "splash_icon" || stem == "splash-logo" || stem == "splash_logo" ||
        stem == "splashscreen_logo")
        return 90;
    if (stem == "logo" || stem == "app-logo" || stem == "app_logo") return 75;
    if (stem.find("logo") != std::string_view::npos) return 70;
    return std::nullopt;
}

// Tries the preferred paths in their order, then the best-ranked picture of a walk, then the
// project icon. A stage that yields no data URL falls through to the next.
std::optional<std::string> find_logo(const fs::path& root, const std::vector<std::string>& preferred) {
    const auto project = paths::canonical(root);
    if (!project) return std::nullopt;
    for (const auto& given : preferred) {
        std::string_view path = base::trim_white_space(given);
        while (path.starts_with("./")) path.remove_prefix(2);
        const fs::path relative{std::string(path)};
        // Must come before the join below, because joining an absolute path would discard the
        // project part. A refused path is passed over, not reported.
        if (relative.is_absolute() || paths::climbs(relative)) continue;
        const auto target = paths::canonical(*project / relative);
        // The canonical form has its links resolved, so a link inside the project that leads out
        // of it is caught here.
        if (!target || !paths::is_inside(*project, *target)) continue;
        if (auto url = logo_data_url(*target)) return url;
    }

    std::optional<Best> best;
    const auto offer = [&](int rank, const fs::path& path) {
        // An equal rank does not replace the leader, so the first picture found wins a tie. This
        // cheap test comes first to spare opening files that could not win.
        if (best && rank <= best->rank) return;
        if (!paths::reachable_inside(*project, path)) return;
        const auto size = system::raster::header_size(path);
        if (!size || !system::decodable_size(size->first, size->second)) return;  // never decoded: passed over
        const auto [shorter, longer] = std::minmax(size->first, size->second);
        // Very small and very long pictures are refused: 80 by 120 passes, 600 by 200 fails
        // because 600 exceeds 2 * 200, and 3000 by 1500 just passes.
        if (shorter >= 64 && longer <= 2 * shorter) best = Best{rank, path};
    };
    project_walk::Visitor visitor;
    visitor.file = [&](const project_walk::Entry& entry) {
        if (const auto rank = logo_rank(paths::lower(entry.name))) offer(*rank, entry.path);
    };
    visitor.folder = [&](const project_walk::Entry& entry) {
        const std::string name = paths::lower(entry.name);
        // Claimed without an offer, so pictures in assets/splash are not ranked. A preferred path
        // can still name one.
        if (name == "splash" && paths::lower(entry.path.parent_path().filename().native()) == "assets") return true;
        if (!name.ends_with(".imageset")) return false;
        // An image set is judged by its folder name and offered at 80, below the exact splash
        // names (90) and above a plain "logo" (75). The set called splashlogo is left out.
        if (name != "splashlogo.imageset" &&
            (name.find("logo") != std::string::npos || name.find("splash") != std::string::npos)) {
            if (const auto png = project_icon::largest_png(entry.path, *project)) offer(80, *png);
        }
        // Claimed whether or not a picture was offered, so the files of a set are not ranked again
        // by their own names.
        return true;
    };
    project_walk::walk(*project, visitor);
    if (best) {
        // If the winner cannot be converted, for instance because its file exceeds kLogoLimit, the
        // search goes on to the icon and not to the runner-up.
        if (auto url = logo_data_url(best->path)) return url;
    }
    const auto icon = project_icon::find(*project);
    if (!icon) return std::nullopt;
    return logo_data_url(*icon);
}

// Works in two passes. The first checks and decodes the whole list without writing a file, so one
// refused entry leaves the existing files as they were; the second writes in list order.
Result<void> write(const fs::path& root, const std::vector<WriteFile>& files) {
    const auto project = paths::canonical(root);
    if (!project) return fail(std::string(kFolderGone));
    struct Checked {
        fs::path relative;
        std::string bytes;
    };
    std::vector<Checked> checked;
    for (const auto& file : files) {
        std::string_view trimmed = base::trim_white_space(file.path);
        if (trimmed.empty()) return fail(std::string(kStayInside));
        const auto relative = paths::relative_inside(trimmed);
        if (!relative) return fail(std::string(kStayInside));
        static constexpr std::string_view kWritable[] = {"png", "json", "yaml", "yml", "xml", "storyboard"};
        // The extension is compared in lower case, so "assets/logo.PNG" is accepted. A name
        // without an extension is refused.
        const auto extension = paths::lower_extension(*relative);
        if (!extension || std::find(std::begin(kWritable), std::end(kWritable), *extension) == std::end(kWritable))
            return fail("Talvoy does not write " + file.path);
        TALVOY_CHECK(project_files::ensure_writable(*project, *project / *relative));
        std::string bytes;
        // Text wins when both forms are given; the base64 is then not even decoded.
        if (file.text) {
            bytes = *file.text;
        } else if (file.base64) {
            auto decoded = base::base64_decode(*file.base64);
            if (!decoded) return fail(file.path + " is not a readable image");
            bytes = std::move(*decoded);
        } else {
            return fail(file.path + " has no content");
        }
        checked.push_back({*relative, std::move(bytes)});
    }
    // Stops at the first failure. Files written before it stay in place, as nothing is rolled
    // back.
    for (const auto& file : checked) {
        const auto refused = paths::replace_file(*project, file.relative, file.bytes);
        if (!refused) continue;
        switch (refused->stage) {
            case paths::WriteError::Stage::Folder: return fail("Could not create a folder in the project");
            case paths::WriteError::Stage::Outside: return fail(std::string(kStayInside));
            case paths::WriteError::Stage::Write: return fail("Could not write a file: " + paths::error_text(refused->error));
        }
    }
    return {};
}

// Starts the program with its output going to a log file, then polls until it exits or the limit
// is reached. The last lines of the log are the result after exit code 0 and the error text
// otherwise.
Result<std::string> run_flutter(const fs::path& root, std::string_view app_dir, const FlutterRun& run) {
    const auto project = paths::canonical(root);
    if (!project) return fail(std::string(kFolderGone));
    fs::path folder = *project;
    if (!app_dir.empty()) {
        // Joining an absolute `app_dir` replaces the project part, so an absolute path works too,
        // provided its canonical form lies inside the project.
        const auto found = paths::canonical(*project / fs::path(std::string(app_dir)));
        if (!found) return fail("The Flutter app folder is missing");
        if (!paths::is_inside(*project, *found)) return fail("The Flutter app folder must be inside the project");
        folder = *found;
    }

    // The fresh id in the name keeps runs that share a log folder apart. The object lives until
    // the function returns, so the file is still there when its text is read at the end.
    Log log(run.log_folder / ("talvoy-run-" + base::uuid_v4() + ".log"));
    if (!log.create()) return fail("Could not start dart");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input to read, a program that asks a question gets end of file instead of waiting
    // for an answer.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Both streams are duplicates of one descriptor and share its file offset, so errors and
    // normal output follow one another instead of overwriting each other.
    posix_spawn_file_actions_adddup2(&actions, log.fd(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, log.fd(), STDERR_FILENO);
    // Changes the folder in the child alone; this process keeps its own.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Together with group 0 below, this makes the child the leader of a new process group whose id
    // is its own pid. Without it, `stop` could not reach the child's descendants through the
    // group.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    // These pointers borrow the strings held by `run`, which must stay unchanged until the spawn
    // returns. The array has to end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(run.program.c_str())};
    for (const auto& argument : run.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // The limit counts from before the start: a child quick to show it is running must not find
    // the clock already moved past a deadline that is not yet set.
    base::Clock& clock = run.clock ? *run.clock : base::SystemClock::instance();
    const auto deadline = clock.steady() + run.limit;
    pid_t child = 0;
    // Failure comes back as the return value and not through errno, which is why `started` itself
    // is turned into text below.
    const int started = ::posix_spawn(&child, run.program.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (started != 0) return fail("Could not start dart: " + paths::error_text(started));

    int status = 0;
    while (true) {
        // Gives 0 while the child still runs. Asking before looking at the clock means that a
        // child which has already ended counts as finished even when the limit has passed.
        const pid_t asked = ::waitpid(child, &status, WNOHANG);
        if (asked == child) break;
        if (asked < 0 && errno == EINTR) continue;
        if (asked < 0) {
            stop(child);
            return fail("Could not run flutter_native_splash");
        }
        if (clock.steady() >= deadline) {
            stop(child);
            return fail("flutter_native_splash took too long and was stopped");
        }
        clock.sleep_for(run.poll);
    }
    const std::string output = last_lines(log.text(), kOutputLines);
    // A child ended by a signal has no exit code and takes the error path, as does a nonzero exit
    // code.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return output;
    return fail(output);
}

}  // namespace talvoy::project::splash
