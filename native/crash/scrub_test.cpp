#include "crash/scrub.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace talvoy::crash {
namespace {

TEST(ScrubText, RewritesHomeFolderNames) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"/Users/owner/Library/Logs/app.log", "~/Library/Logs/app.log"},
        {"C:\\Users\\guest\\AppData\\x", "~\\AppData\\x"},
        {"open /Users/owner/a and /Users/guest/b", "open ~/a and ~/b"},
        {"d:\\Users\\guest\\x", "~\\x"},
        {"/home/alice/projects/app", "~/projects/app"},
        {"at /srv/home/bob/x", "at /srv~/x"},  // the form is found anywhere, as the macOS one is
        {"'/Users/o\xC3\xA9/x'", "'~/x'"},      // non-ASCII names
        // Names with spaces, up to the next separator.
        {"/var/home/John Smith/notes.txt", "/var~/notes.txt"},
        {"/Users/own er/x", "~/x"},
        {"C:\\Users\\my name\\x", "~\\x"},
        // Percent-encoded, in either case of the hexadecimal digits.
        {"file=%2Fhome%2Falice%2Fa.txt", "file=~%2Fa.txt"},
        {"%2fUsers%2fJohn%20Smith%2fx", "~%2fx"},
        {"%2Fhome%2Falice", "%2Fhome%2Falice"},
        // Left as they are: no separator after the name, an empty name, a name that starts or
        // ends with a space (so the next path is still found), a digit in place of the drive letter.
        {"/Users/owner", "/Users/owner"},
        {"/Users//x", "/Users//x"},
        {"/Users/ x/y", "/Users/ x/y"},
        {"/Users/own\xE2\x80\x83x/y", "/Users/own\xE2\x80\x83x/y"},  // an em space (Unicode white space)
        {"9:\\Users\\guest\\x", "9:\\Users\\guest\\x"},
        {"/Users/a\\b/x", "/Users/a\\b/x"},
        {"no paths here", "no paths here"},
        {"", ""},
        // A form that does not count does not hide a later one in the same text.
        {"9:\\Users\\guest\\x then d:\\Users\\bob\\y", "9:\\Users\\guest\\x then ~\\y"},
        {"/Users/owner and /Users/guest/b", "/Users/owner and ~/b"},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_text(c.in, {}), c.out) << c.in;
}

TEST(ScrubText, RewritesTheUsersFoldersWhereverTheyStand) {
    struct Case {
        std::string in, out;
    };
    // A home, the real path it links to, and a data folder outside both.
    const std::vector<std::string> folders = {"/var/lib/svc", "/data/users/svc", "/mnt/big disk/svc-data"};
    const Case cases[] = {
        {"/var/lib/svc/data.db", "~/data.db"},
        {"HOME=/var/lib/svc", "HOME=~"},
        {"cwd \"/var/lib/svc\"", "cwd \"~\""},
        {"/var/lib/svc", "~"},
        {"file:///var/lib/svc/a", "file://~/a"},
        {"exe /data/users/svc/bin/talvoy", "exe ~/bin/talvoy"},
        {"/mnt/big disk/svc-data/com.brenvaltiko.talvoy/x", "~/com.brenvaltiko.talvoy/x"},
        {"path=%2Fvar%2Flib%2Fsvc%2Fa", "path=~%2Fa"},
        {"file%3A%2F%2F%2fdata%2fusers%2fsvc", "file%3A%2F%2F~"},
        {"%2Fmnt%2Fbig%20disk%2Fsvc-data%2Fx", "~%2Fx"},
        // Another folder whose name merely starts or ends the same way stays.
        {"/var/lib/svc2/a", "/var/lib/svc2/a"},
        {"/opt/var/lib/svc/a", "/opt/var/lib/svc/a"},
        {"%2Fvar%2Flib%2Fsvc2", "%2Fvar%2Flib%2Fsvc2"},
    };
    for (const auto& c : cases) EXPECT_EQ(scrub_text(c.in, folders), c.out) << c.in;
    // A Linux home at the end of a text is the user's own when it is the running user's home.
    EXPECT_EQ(scrub_text("cd /home/alice", {"/home/alice"}), "cd ~");
    EXPECT_EQ(scrub_text("cd /home/alice", {}), "cd /home/alice");
    // Of folders starting at one place, the longest is replaced.
    EXPECT_EQ(scrub_text("/srv/a/b/c", {"/srv/a", "/srv/a/b"}), "~/c");
}

TEST(ScrubValue, RewritesValuesNeverMemberNames) {
    json::Json value = json::Json::parse(R"({
        "/Users/owner/key/": "/Users/owner/Projects/app",
        "list": ["C:\\Users\\guest\\x", 1, true, null, 2.5, {"deep": "/home/alice/y"}],
        "plain": "unchanged"
    })");
    scrub_value(value, {});
    EXPECT_EQ(value, json::Json::parse(R"({
        "/Users/owner/key/": "~/Projects/app",
        "list": ["~\\x", 1, true, null, 2.5, {"deep": "~/y"}],
        "plain": "unchanged"
    })"));
}

// Sets environment variables for one test and puts them back afterwards.
class Environment {
public:
    void set(const char* name, const std::string& value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        setenv(name, value.c_str(), 1);
    }
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST(PrivateFolders, NameTheHomeTheXdgFoldersOutsideItAndTheProgramsFolder) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("talvoy-scrub-" + std::to_string(getpid()));
    fs::create_directories(root / "real home" / ".cache");
    fs::create_directories(root / "elsewhere" / "data");
    fs::create_directories(root / "elsewhere" / "config");
    fs::create_directory_symlink(root / "real home", root / "home link");
    fs::create_directory_symlink(root / "elsewhere" / "data", root / "data link");
    {
        Environment env;
        env.set("HOME", (root / "home link").string() + "/");
        env.set("XDG_DATA_HOME", (root / "data link").string());
        env.set("XDG_CONFIG_HOME", (root / "elsewhere" / "config").string());
        env.set("XDG_STATE_HOME", (root / "elsewhere" / "data" / "state").string());  // inside the data folder
        env.set("XDG_CACHE_HOME", (root / "home link" / ".cache").string());          // inside the home
        env.set("XDG_RUNTIME_DIR", "relative/run");                                    // not a path: left out
        const std::string program = fs::canonical("/proc/self/exe").parent_path().string();
        std::vector<std::string> expected = {(root / "home link").string(), (root / "real home").string()};
        // The user database's home, when it is not the test's.
        if (const passwd* user = getpwuid(getuid()); user != nullptr && std::string_view(user->pw_dir).size() > 1)
            expected.push_back(fs::weakly_canonical(user->pw_dir).string());
        expected.insert(expected.end(), {(root / "data link").string(), (root / "elsewhere" / "data").string(),
                                         (root / "elsewhere" / "config").string(), program});
        EXPECT_EQ(private_folders(), expected);
        const std::string report = "at " + (root / "real home" / "app").string() + " and " +
                                   (root / "elsewhere" / "data" / "x").string() + " and " +
                                   (root / "elsewhere" / "config" / "y").string() + " in " + program + "/z";
        EXPECT_EQ(scrub_text(report, private_folders()), "at ~/app and ~/x and ~/y in ~/z");
    }
    fs::remove_all(root);
}

TEST(CurrentHome, ComesFromHomeWithoutTrailingSlashes) {
    const char* saved = std::getenv("HOME");
    const std::string restore = saved ? saved : "";
    setenv("HOME", "/home/tester//", 1);
    EXPECT_EQ(current_home(), "/home/tester");
    setenv("HOME", "/", 1);
    EXPECT_EQ(current_home(), "");  // the root folder names nobody
    if (saved) {
        setenv("HOME", restore.c_str(), 1);
    } else {
        unsetenv("HOME");
    }
}

}  // namespace
}  // namespace talvoy::crash
