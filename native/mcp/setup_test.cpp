// The agents' settings files: the JSON and TOML edits against hand-made fixtures (checked again
// with Python's own TOML reader), and the guarded write on real files.
#include "mcp/setup.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/json.h"
#include "base/testing.h"
#include "mcp/test_support.h"
#include "mcp/toml_entry.h"

// Passed to posix_spawn below, so the probe child runs with this process's own environment.
extern char** environ;

namespace talvoy::mcp::setup {
namespace {
namespace fs = std::filesystem;
using json::Json;

// configure_at takes a port and a token, while the merge functions take a URL and a header value.
// Tests that compare the two rely on port 4123 and token "tok" giving exactly these two strings,
// so change them together.
constexpr const char* kUrl = "http://127.0.0.1:4123/mcp";
constexpr const char* kAuth = "Bearer tok";

// Replaces any earlier content and hands the text back, so a caller can keep it as the old text in
// one statement. The stream is a temporary and closes at the end of its line, so the bytes are in
// the file before the return.
std::string put(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
    return text;
}
std::string slurp(const fs::path& file) { return base::read_file(file).value_or("<none>"); }
unsigned mode_of(const fs::path& file) {
    // Zeroed first, so a failed stat reports mode 0 and cannot pass for 0600. The mask below drops
    // the file type and keeps the nine permission bits.
    struct stat info{};
    ::stat(file.c_str(), &info);
    return info.st_mode & 0777;
}

// Python's tomllib reads both texts: the new data must be the old data plus (or minus) the
// entry; tomlkit, making the same edit on its own, must arrive at the same data.
constexpr const char* kCheckToml = R"(
import sys, tomllib, tomlkit
old_text = open(sys.argv[1], encoding='utf-8').read()
old = tomllib.loads(old_text)
new = tomllib.loads(open(sys.argv[2], encoding='utf-8').read())
doc = tomlkit.parse(old_text)
if sys.argv[3] == 'add':
    entry = old.setdefault('mcp_servers', {}).setdefault('talvoy', {})
    entry['url'] = sys.argv[4]
    entry.setdefault('http_headers', {})['Authorization'] = sys.argv[5]
    servers = doc.setdefault('mcp_servers', tomlkit.table())
    kind = tomlkit.inline_table if isinstance(servers, tomlkit.items.InlineTable) else tomlkit.table
    talvoy = servers.setdefault('talvoy', kind())
    talvoy['url'] = sys.argv[4]
    kind = tomlkit.inline_table if isinstance(talvoy, tomlkit.items.InlineTable) else tomlkit.table
    talvoy.setdefault('http_headers', kind())['Authorization'] = sys.argv[5]
else:
    old['mcp_servers'].pop('talvoy')
    doc['mcp_servers'].pop('talvoy')
sys.exit(0 if old == new and tomllib.loads(tomlkit.dumps(doc)) == new else 1))";

// Overwrites the same two files in `folder` on each call, so one folder serves a whole loop of
// cases. The URL and header value are passed for removals too, where the script does not read
// them.
bool python_agrees(const fs::path& folder, const std::string& old_text, const std::string& new_text, bool remove) {
    put(folder / "old.toml", old_text);
    put(folder / "new.toml", new_text);
    return mcp::testing::run_python(kCheckToml, {(folder / "old.toml").native(), (folder / "new.toml").native(),
                                                 remove ? "remove" : "add", kUrl, kAuth});
}

std::size_t common_prefix(const std::string& a, const std::string& b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

// Each added case runs through five checks: merge succeeds, points_here accepts the result, Python
// sees the same data, the text before the edit is untouched, and a second merge changes nothing.
TEST(TomlEntry, EditsOnlyTheEntryAndKeepsCommentsLayoutAndLineEndings) {
    const base::testing::TempFolder folder("talvoy-mcp-toml");
    const std::string commented =
        "# Codex settings\r\nmodel = \"o3\" # chosen\r\n\r\n[profiles.fast]\r\nmodel = \"mini\"\r\n";
    // Authorization already equals kAuth, so the entry counts as ours and only the URL on port 1
    // is out of date. The two trailing comments and the [after] table are there to show that the
    // edit touches nothing else.
    const std::string own_old_port =
        "[mcp_servers.docs]\ncommand = \"docs\"\n\n[mcp_servers.talvoy] # ours\nurl = \"http://127.0.0.1:1/mcp\"  # old\n\n"
        "[mcp_servers.talvoy.http_headers]\nAuthorization = \"Bearer tok\"\n\n[after]\nx = 1\n";
    // The cases steer the edit into its different branches: appending tables with or without an
    // [mcp_servers] header, inserting into a filled or an empty inline table, replacing a URL in
    // place, and adding a URL to an inline entry that lacks one.
    const std::pair<const char*, std::string> adds[] = {
        {"no servers, CRLF, comments", commented},
        {"other servers as tables", "[mcp_servers.docs]\ncommand = \"docs\"\n"},
        {"inline servers", "mcp_servers = { docs = { command = \"docs\" } }\n"},
        {"empty inline servers", "mcp_servers = {}\n"},
        {"dotted servers", "mcp_servers.docs.command = \"docs\"\n"},
        {"own entry on an old port", own_old_port},
        {"own inline entry", "mcp_servers = { talvoy = { http_headers = { Authorization = \"Bearer tok\" } } }\n"},
        {"empty file", ""},
        {"no final newline", "a = 1"},
    };
    for (const auto& [name, old_text] : adds) {
        const auto edited = toml_entry::merge(old_text, kUrl, kAuth, false);
        ASSERT_TRUE(edited) << name << ": " << edited.error();
        EXPECT_TRUE(toml_entry::points_here(*edited, kUrl, kAuth)) << name << "\n" << *edited;
        EXPECT_TRUE(python_agrees(folder.path(), old_text, *edited, false)) << name << "\n" << *edited;
        // Everything before the first changed line stays byte for byte.
        const auto same = common_prefix(old_text, *edited);
        // The shared prefix is cut back to the last line break, because the first differing byte
        // may lie in the middle of a changed line. For "a = 1" there is no break: rfind gives
        // npos, npos + 1 wraps to 0, and two empty strings are compared.
        EXPECT_EQ(old_text.substr(0, old_text.rfind('\n', same) + 1), edited->substr(0, old_text.rfind('\n', same) + 1))
            << name;
        EXPECT_EQ(toml_entry::merge(*edited, kUrl, kAuth, false).value(), *edited) << name;  // settled
    }
    const auto crlf = toml_entry::merge(commented, kUrl, kAuth, false).value();
    // rfind with position 0 tests for a prefix: the old text must stand whole at the front, with
    // the new tables after it.
    EXPECT_EQ(crlf.rfind(commented, 0), 0u);
    // The first addition is a blank line made of "\r\n". Its "\n" sits at commented.size() + 1 and
    // its "\r\n" at commented.size(), so the two sides agree; a bare "\n" would break this.
    EXPECT_EQ(crlf.find("\n", commented.size()) - 1, crlf.find("\r\n", commented.size()));  // CRLF kept
    EXPECT_NE(crlf.find("[mcp_servers.talvoy.http_headers]\r\nAuthorization = \"Bearer tok\"\r\n"), std::string::npos);
    const auto moved = toml_entry::merge(own_old_port, kUrl, kAuth, false).value();
    EXPECT_EQ(moved, std::string(own_old_port).replace(own_old_port.find("http://127.0.0.1:1/mcp"), 22, kUrl));

    // Taking out an inline member must also take one comma, the one after it when it comes first
    // and the one before it when it comes last. The dotted case has no header of its own, so its
    // lines are recognised by section plus key.
    const std::pair<const char*, std::string> removes[] = {
        {"own tables", own_old_port},
        {"own inline entry first", "mcp_servers = { talvoy = { http_headers = { Authorization = \"Bearer tok\" } }, b = 1 }\n"},
        {"own inline entry last", "mcp_servers = { b = 1, talvoy = { http_headers = { Authorization = \"Bearer tok\" } } }\n"},
        {"own dotted entry", "[mcp_servers]\ntalvoy.url = \"u\"\ntalvoy.http_headers.Authorization = \"Bearer tok\"\nkeep = 1\n"},
    };
    for (const auto& [name, old_text] : removes) {
        const auto edited = toml_entry::merge(old_text, kUrl, kAuth, true);
        ASSERT_TRUE(edited) << name << ": " << edited.error();
        EXPECT_TRUE(python_agrees(folder.path(), old_text, *edited, true)) << name << "\n" << *edited;
    }
    EXPECT_NE(toml_entry::merge(own_old_port, kUrl, kAuth, true)->find("# ours"), 0u);

    // The same entry name with another token belongs to another connection: adding refuses to
    // overwrite it, and removing succeeds but leaves it alone.
    const std::string foreign = "[mcp_servers.talvoy]\nurl = \"x\"\n[mcp_servers.talvoy.http_headers]\nAuthorization = \"Bearer other\"\n";
    EXPECT_EQ(toml_entry::merge(foreign, kUrl, kAuth, false).error(), "SETUP_CONFLICT");
    EXPECT_EQ(toml_entry::merge(foreign, kUrl, kAuth, true).value(), foreign);
    EXPECT_EQ(toml_entry::merge("a = 1\n", kUrl, kAuth, true).value(), "a = 1\n");
    // The first text has a servers value that is no table and the second does not parse, so both
    // are invalid. The third has an entry that is no table, hence not ours, and counts as a
    // conflict. The expected code is picked by whether the text mentions "talvoy".
    for (const char* invalid : {"mcp_servers = \"x\"\n", "a = \n", "[mcp_servers]\ntalvoy = 3\n"}) {
        EXPECT_EQ(toml_entry::merge(invalid, kUrl, kAuth, false).error(),
                  std::string(invalid).find("talvoy") != std::string::npos ? "SETUP_CONFLICT" : "SETUP_INVALID")
            << invalid;
    }
}

TEST(JsonEntry, KeepsEveryOtherMemberInOrderAndPrintsTwoSpaces) {
    // Empty text counts as an empty document, so a first setup yields a complete file with a final
    // newline.
    EXPECT_EQ(merge_json("", kUrl, kAuth, false).value(),
              "{\n  \"mcpServers\": {\n    \"talvoy\": {\n      \"type\": \"http\",\n      \"url\": \"http://127.0.0.1:4123/mcp\",\n"
              "      \"headers\": {\n        \"Authorization\": \"Bearer tok\"\n      }\n    }\n  }\n}\n");
    // Holds what a careless edit would damage: a second "mcpServers" nested under a project, a
    // number with 17 digits, non-ASCII text, and an own entry with an additional header and an
    // unknown member.
    const std::string one_line =
        R"({"zeta":0.30000000000000004,"projects":{"/p":{"mcpServers":{"x":{}}}},"ünï":"ç","mcpServers":{"a":{"url":"u"},"talvoy":{"headers":{"X":"1","Authorization":"Bearer tok"},"url":"old","extra":true},"b":{}}})";
    const std::string added = merge_json(one_line, kUrl, kAuth, false).value();
    // "url" is overwritten where it stands and "type" is new, so it goes to the end of the entry;
    // "extra" and the header "X" must survive.
    Json expected = Json::parse(one_line);
    expected["mcpServers"]["talvoy"]["url"] = kUrl;
    expected["mcpServers"]["talvoy"]["type"] = "http";
    EXPECT_EQ(Json::parse(added), expected);
    // Equal data is not enough: comparing the printed text pins the member order and the layout as
    // well.
    EXPECT_EQ(added, json::pretty(expected) + "\n");
    EXPECT_NE(added.find("0.30000000000000004"), std::string::npos);

    const Json removed = Json::parse(merge_json(one_line, kUrl, kAuth, true).value());
    // Removal puts the last member into the freed place. Here a, talvoy, b becomes a, b, which
    // looks like plain order.
    EXPECT_EQ(json::compact(removed["mcpServers"]), R"({"a":{"url":"u"},"b":{}})");  // the last member moved up
    // With the entry first the move becomes visible: talvoy, a, b turns into b, a.
    const std::string three = R"({"mcpServers":{"talvoy":{"headers":{"Authorization":"Bearer tok"}},"a":1,"b":2}})";
    EXPECT_EQ(json::compact(Json::parse(merge_json(three, kUrl, kAuth, true).value())["mcpServers"]), R"({"b":2,"a":1})");

    const std::string foreign = R"({"mcpServers":{"talvoy":{"headers":{"Authorization":"Bearer other"}}}})";
    EXPECT_EQ(merge_json(foreign, kUrl, kAuth, false).error(), "SETUP_CONFLICT");
    // When nothing is removed the input comes back byte for byte, still on one line and without
    // the final newline that a printed document gets.
    EXPECT_EQ(merge_json(foreign, kUrl, kAuth, true).value(), foreign);
    EXPECT_EQ(merge_json("{\"a\":1}", kUrl, kAuth, true).value(), "{\"a\":1}");
    // The last text breaks off only after a complete entry of ours, so a match on the entry alone
    // must not be enough to accept it.
    for (const char* invalid : {"[]", "{", R"({"mcpServers":3})", R"({"mcpServers":{"talvoy":{"headers":{"Authorization":"Bearer tok"}},"x":1},"y":[)"}) {
        EXPECT_EQ(merge_json(invalid, kUrl, kAuth, false).error(), "SETUP_INVALID") << invalid;
    }
}

class ConfigureAtTest : public ::testing::Test {
protected:
    // A hook set in a test body would otherwise still be in place for configure_at calls in later
    // tests.
    void TearDown() override { set_step_hook(nullptr); }
    base::testing::TempFolder folder_{"talvoy-mcp-setup"};
};

TEST_F(ConfigureAtTest, BacksUpAnExistingFileWritesPrivatelyAndFollowsLinks) {
    const fs::path file = folder_ / ".claude.json";
    // The file does not exist yet, so there is nothing to back up; the file holds a bearer token
    // and must be readable by its owner alone.
    ASSERT_TRUE(configure_at(file, Assistant::claude, "tok", 4123, false));
    EXPECT_EQ(slurp(file), merge_json("", kUrl, kAuth, false).value());
    EXPECT_FALSE(fs::exists(folder_ / ".claude.talvoy-backup"));
    EXPECT_EQ(mode_of(file), 0600u);

    // The real file and the link lie in different folders, so the test can tell that the backup
    // lands beside the real file. Mode 0644 is set to show that the rewrite tightens it to 0600.
    const fs::path real = folder_ / "real" / "config.toml";
    fs::create_directories(real.parent_path());
    const std::string old_text = put(real, "# mine\nmodel = \"o3\"\n");
    ::chmod(real.c_str(), 0644);
    const fs::path link = folder_ / "config.toml";
    fs::create_symlink(real, link);
    ASSERT_TRUE(configure_at(link, Assistant::codex, "tok", 4123, false));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(slurp(real.parent_path() / "config.talvoy-backup"), old_text);
    EXPECT_EQ(mode_of(real.parent_path() / "config.talvoy-backup"), 0600u);
    EXPECT_EQ(mode_of(real), 0600u);
    EXPECT_TRUE(toml_entry::points_here(slurp(real), kUrl, kAuth));
    // An equal time stamp shows that a second, identical setup does not write the file again.
    const auto written = fs::last_write_time(real);
    ASSERT_TRUE(configure_at(link, Assistant::codex, "tok", 4123, false));  // nothing to change
    EXPECT_EQ(fs::last_write_time(real), written);
    ASSERT_TRUE(configure_at(link, Assistant::codex, "tok", 4123, true));
    EXPECT_FALSE(toml_entry::points_here(slurp(real), kUrl, kAuth));
    // Removing from a file that does not exist succeeds and must not create it.
    ASSERT_TRUE(configure_at(folder_ / "missing.json", Assistant::claude, "tok", 1, true));
    EXPECT_FALSE(fs::exists(folder_ / "missing.json"));
    // No temporary file may stay behind after the successful edits above.
    for (const auto& entry : fs::directory_iterator(real.parent_path())) {
        EXPECT_EQ(entry.path().extension() == ".tmp", false) << entry.path();
    }
}

// The hook lambda captures nothing, so it learns the file and the step through these two globals.
// Set both before the step can be reached.
fs::path g_changed_file;
const char* g_changed_at = nullptr;

TEST_F(ConfigureAtTest, AChangeBetweenTheReadsIsReportedAndNothingIsWritten) {
    g_changed_file = folder_ / ".claude.json";
    // The hook plays another program that saves the file while the edit is under way, once at each
    // of two steps. The edit must give up, and the other program's text must survive.
    for (const char* at : {"read", "backup"}) {
        put(g_changed_file, "{}");
        g_changed_at = at;
        set_step_hook([](const char* step) {
            if (std::string_view(step) == g_changed_at) put(g_changed_file, R"({"changed":true})");
        });
        EXPECT_EQ(configure_at(g_changed_file, Assistant::claude, "tok", 4123, false).error(), "SETUP_CHANGED") << at;
        EXPECT_EQ(slurp(g_changed_file), R"({"changed":true})") << at;
    }
    // Text that cannot be parsed is reported as invalid; so are the two bytes below, which are not
    // valid UTF-8.
    put(g_changed_file, "{not json");
    EXPECT_EQ(configure_at(g_changed_file, Assistant::claude, "tok", 1, false).error(), "SETUP_INVALID");
    put(g_changed_file, "\xff\xfe");
    EXPECT_EQ(configure_at(g_changed_file, Assistant::claude, "tok", 1, false).error(), "SETUP_INVALID");
}

TEST_F(ConfigureAtTest, AKillAtAnyStepLeavesTheOldOrTheNewFile) {
    // The second number says which visit to the step kills the probe; "rename" is reached twice in
    // one edit of an existing file.
    const std::pair<const char*, const char*> steps[] = {
        {"read", "1"}, {"backup", "1"}, {"rename", "1"}, {"rename", "2"}, {"write", "1"}};
    for (const char* assistant : {"claude", "codex"}) {
        const fs::path file = folder_ / (std::string(assistant) == "claude" ? ".claude.json" : "config.toml");
        const std::string old_text = std::string(assistant) == "claude" ? "{\"keep\": 1}" : "keep = 1\n";
        for (const auto& [step, nth] : steps) {
            // Each run starts from the old text, since an earlier run may have left the new one.
            put(file, old_text);
            std::vector<std::string> argv = {base::testing::beside_test("mcp_setup_probe").string(), assistant, file.native(), "4123", step, nth};
            std::vector<char*> args;
            // The pointers lead into the strings of `argv`, so that vector must stay unchanged
            // until the spawn. The closing null ends the list for posix_spawn.
            for (auto& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            pid_t child = 0;
            int status = 0;
            ASSERT_EQ(::posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ), 0);
            ::waitpid(child, &status, 0);
            // Proves that the step was really reached: a probe that never met it would exit
            // normally, and the checks below would then say nothing about a sudden end.
            EXPECT_TRUE(WIFSIGNALED(status)) << assistant << " " << step << " " << nth;
            const std::string now = slurp(file);
            // Computed in this process with the values the probe uses, port 4123 and "tok", so any
            // half-written text matches neither side.
            const auto expected_new = std::string(assistant) == "claude"
                                          ? merge_json(old_text, kUrl, kAuth, false).value()
                                          : toml_entry::merge(old_text, kUrl, kAuth, false).value();
            EXPECT_TRUE(now == old_text || now == expected_new) << assistant << " " << step << " " << nth << ": " << now;
            const fs::path backup = backup_path(file);
            // Whether a backup exists depends on the step, but one that exists must hold the old
            // text in full.
            if (fs::exists(backup)) {
                EXPECT_EQ(slurp(backup), old_text) << assistant << " " << step;
            }
            // A backup left from this round would satisfy the check in the next one, whatever that
            // run wrote itself.
            fs::remove(backup);
        }
    }
}

TEST(AgentPaths, FollowTheAgentsOwnVariablesAndNeedHome) {
    base::testing::ScopedEnv env;
    // By default one file lies directly in the home folder and the other in its ".codex" folder;
    // with the variables set, each file lies directly in the folder named.
    env.set("HOME", "/home/ada").unset("CLAUDE_CONFIG_DIR").unset("CODEX_HOME");
    EXPECT_EQ(path(Assistant::claude).value(), "/home/ada/.claude.json");
    EXPECT_EQ(path(Assistant::codex).value(), "/home/ada/.codex/config.toml");
    env.set("CLAUDE_CONFIG_DIR", "/c").set("CODEX_HOME", "/x");
    EXPECT_EQ(path(Assistant::claude).value(), "/c/.claude.json");
    EXPECT_EQ(path(Assistant::codex).value(), "/x/config.toml");
    // CODEX_HOME is still set here, yet the path fails: HOME is required even when it would not be
    // part of the result.
    env.unset("HOME");
    EXPECT_EQ(path(Assistant::codex).error(), "SETUP_HOME");
    EXPECT_FALSE(points_here(Assistant::codex, "tok", 1));
    // Only the last extension is exchanged, so the leading dot of ".claude.json" stays part of the
    // name.
    EXPECT_EQ(backup_path("/a/.claude.json"), "/a/.claude.talvoy-backup");
    EXPECT_EQ(backup_path("/a/config.toml"), "/a/config.talvoy-backup");

    const base::testing::TempFolder bin("talvoy-mcp-bin");
    env.set("PATH", "/nonexistent:" + bin.path().native()).set("CODEX_HOME", "/nonexistent");
    // The PATH folder is still empty. A true answer is accepted only on a machine that has
    // /usr/local/bin/claude.
    EXPECT_FALSE(installed(Assistant::claude) && !fs::exists("/usr/local/bin/claude"));
    // An empty file without execute permission is enough to count as installed. It lies in the
    // second PATH folder, so a missing first folder must not end the search.
    put(bin / "claude", "");
    EXPECT_TRUE(installed(Assistant::claude));
}

}  // namespace
}  // namespace talvoy::mcp::setup
