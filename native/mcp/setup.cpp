/*
 * Edits one server entry in another program's settings file and keeps the other entries.
 * configure_at leads the way: it resolves links, reads the file, has merge_json or
 * toml_entry::merge compute the whole new text, then backs up and replaces through private_write,
 * checking twice that the file still holds the bytes first read. In JSON an entry counts as ours
 * only if its Authorization header carries the given token, so removing needs the token as well.
 * When the text comes out the same, nothing is written.
 */
#include "mcp/setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "base/encoding.h"
#include "base/files.h"
#include "base/json.h"
#include "base/utf8.h"
#include "mcp/toml_entry.h"

namespace talvoy::mcp::setup {
namespace {
namespace fs = std::filesystem;

// Null until set_step_hook installs one. It is a plain process-wide pointer, so it must not be
// changed while another thread is editing.
void (*g_step_hook)(const char*) = nullptr;
void step(const char* name) {
    if (g_step_hook) g_step_hook(name);
}

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

bool regular_file(const fs::path& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec);
}

// Written into the entry and later compared as exact text by points_here, so a change of form here
// makes existing entries read as not set up.
std::string endpoint_url(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port) + "/mcp"; }

// The member `key` of `object`, created empty at the end when missing; nullptr when it is there
// but not an object.
json::Json* object_member(json::Json& object, const char* key) {
    if (!object.contains(key)) object[key] = json::Json::object();
    json::Json& member = object[key];
    // The pointer leads into `object` and may dangle once members are added to it, so callers
    // finish with the outer object before filling the inner one.
    return member.is_object() ? &member : nullptr;
}

bool json_owned(const json::Json& entry, std::string_view authorization) {
    // Each member is tested before it is read, because operator[] on a const object must not be
    // given a missing key.
    if (!entry.is_object() || !entry.contains("headers") || !entry["headers"].is_object()) return false;
    const auto& headers = entry["headers"];
    return headers.contains("Authorization") && headers["Authorization"].is_string() &&
           headers["Authorization"].get<std::string>() == authorization;
}

Result<std::string> merge(Assistant assistant, std::string_view text, std::uint16_t port, std::string_view token,
                          bool remove) {
    const std::string url = endpoint_url(port);
    const std::string authorization = "Bearer " + std::string(token);
    if (assistant == Assistant::claude) return merge_json(text, url, authorization, remove);
    return toml_entry::merge(text, url, authorization, remove);
}

// The same state of the file as before: both absent, or both present with the same bytes.
Result<void> unchanged(const fs::path& file, const std::optional<std::string>& before) {
    TALVOY_TRY(auto now, read(file));
    // Compares optionals, so a file that appeared or vanished counts as changed, and an empty file
    // differs from an absent one.
    if (now != before) return fail("SETUP_CHANGED");
    return {};
}

}  // namespace

std::string_view name_of(Assistant assistant) { return assistant == Assistant::codex ? "codex" : "claude"; }
std::string_view display_name(Assistant assistant) { return assistant == Assistant::codex ? "Codex" : "Claude Code"; }

std::optional<Assistant> assistant_from(std::string_view name) {
    if (name == "codex") return Assistant::codex;
    if (name == "claude") return Assistant::claude;
    return std::nullopt;
}

// CLAUDE_CONFIG_DIR replaces the home folder itself, while CODEX_HOME replaces its ".codex"
// folder. HOME must be set even when one of them is.
Result<fs::path> path(Assistant assistant) {
    const auto home = env("HOME");
    if (!home) return fail("SETUP_HOME");
    if (assistant == Assistant::claude) {
        const auto folder = env("CLAUDE_CONFIG_DIR");
        return fs::path(folder ? *folder : *home) / ".claude.json";
    }
    const auto folder = env("CODEX_HOME");
    return (folder ? fs::path(*folder) : fs::path(*home) / ".codex") / "config.toml";
}

bool installed(Assistant assistant) {
    if (const auto file = path(assistant); file && fs::exists(*file)) return true;
    const std::string program(assistant == Assistant::codex ? "codex" : "claude");
    if (const auto search = env("PATH")) {
        std::size_t start = 0;
        // Walks the parts between colons and skips empty ones. For "/a::/b" (size 6) start goes 0,
        // 3, 4, 7: "/a" is tried, the part at 3 is empty, "/b" is tried, and 7 ends the loop.
        while (start <= search->size()) {
            const auto end = std::min(search->find(':', start), search->size());
            if (end > start && regular_file(fs::path(search->substr(start, end - start)) / program)) return true;
            start = end + 1;
        }
    }
    std::vector<fs::path> folders;
    if (const auto home = env("HOME")) folders.push_back(fs::path(*home) / ".local" / "bin");
    folders.insert(folders.end(), {"/opt/homebrew/bin", "/usr/local/bin"});
    for (const auto& folder : folders) {
        if (regular_file(folder / program)) return true;
    }
    if (assistant == Assistant::codex) {
        std::error_code ec;
        return fs::exists("/Applications/Codex.app", ec) || fs::exists("/Applications/ChatGPT.app", ec);
    }
    return false;
}

Result<std::optional<std::string>> read(const fs::path& file) {
    auto bytes = base::read_file_if_exists(file);
    if (!bytes) return fail("SETUP_READ");
    return std::move(*bytes);
}

Result<void> private_write(const fs::path& file, std::string_view bytes) {
    const fs::path folder = file.parent_path();
    if (folder.empty()) return fail("SETUP_WRITE");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) return fail("SETUP_WRITE");
    // In the target's own folder, so the rename stays within one file system and swaps the file in
    // one step.
    const fs::path temporary = folder / (".talvoy-" + base::uuid_v4() + ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    bool ok = fd >= 0;
    // Synced before the rename, so that a crash cannot leave the final name on data that never
    // reached the disk.
    if (ok) ok = base::write_all(fd, bytes) == 0 && ::fsync(fd) == 0;
    // close stands on the left so that it runs even after a failed write; its own failure counts
    // too.
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    step("rename");
    if (ok) ok = ::rename(temporary.c_str(), file.c_str()) == 0;
    // Clears up after a failure. After a successful rename the temporary name is gone and this
    // does nothing.
    fs::remove(temporary, ec);
    if (!ok) return fail("SETUP_WRITE");
    base::sync_folder(folder);
    return {};
}

Result<std::string> merge_json(std::string_view text, std::string_view url, std::string_view authorization,
                               bool remove) {
    json::Json doc = json::Json::object();
    // Blank text counts as an empty object, so adding works on a new or empty file; anything else
    // must parse to an object, or it is refused rather than overwritten.
    if (text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        auto parsed = json::parse(text);
        if (!parsed || !parsed->is_object()) return fail("SETUP_INVALID");
        doc = std::move(*parsed);
    }
    // The text goes back byte for byte, so configure_at sees no change and writes nothing.
    if (remove && !doc.contains("mcpServers")) return std::string(text);
    if (remove && !doc["mcpServers"].is_object()) return fail("SETUP_INVALID");
    json::Json* servers = object_member(doc, "mcpServers");
    if (!servers) return fail("SETUP_INVALID");
    // An entry with another token is someone else's: removing leaves it and succeeds, adding
    // fails. The url plays no part, so our own entry can be moved to a new port.
    if (servers->contains("talvoy") && !json_owned((*servers)["talvoy"], authorization)) {
        if (remove) return std::string(text);
        return fail("SETUP_CONFLICT");
    }
    if (remove) {
        // The last member takes the removed one's place; the others keep their order.
        auto found = servers->find("talvoy");
        if (found != servers->end()) {
            auto last = std::prev(servers->end());
            if (found != last) {
                json::Json moved = std::move(last.value());
                const std::string moved_key = last.key();
                servers->erase(last);
                json::Json rebuilt = json::Json::object();
                for (auto it = servers->begin(); it != servers->end(); ++it) {
                    // With members a, talvoy, b, c, the last one is taken out first and put back
                    // here under its own key, giving a, c, b.
                    if (it.key() == "talvoy") rebuilt[moved_key] = std::move(moved);
                    else rebuilt[it.key()] = std::move(it.value());
                }
                *servers = std::move(rebuilt);
            } else {
                servers->erase(found);
            }
        }
    } else {
        // The entry is now new or ours. Only type, url and the Authorization header are set, so
        // further members and headers of it survive.
        json::Json* entry = object_member(*servers, "talvoy");
        if (!entry) return fail("SETUP_INVALID");
        (*entry)["type"] = "http";
        (*entry)["url"] = url;
        json::Json* headers = object_member(*entry, "headers");
        if (!headers) return fail("SETUP_INVALID");
        (*headers)["Authorization"] = authorization;
    }
    return json::pretty(doc) + "\n";
}

fs::path backup_path(const fs::path& file) {
    fs::path backup = file;
    // Only the last extension goes: ".claude.json" gives ".claude.talvoy-backup" and "config.toml"
    // gives "config.talvoy-backup".
    backup.replace_extension("talvoy-backup");
    return backup;
}

Result<void> configure_at(const fs::path& given, Assistant assistant, std::string_view token, std::uint16_t port,
                          bool remove) {
    fs::path file = given;
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link fails in canonical instead of
    // passing for an absent file. Without the resolved path, the rename would replace the link and
    // not its target.
    if (fs::exists(fs::symlink_status(given, ec))) {
        file = fs::canonical(given, ec);
        if (ec) return fail("SETUP_READ");
    }
    TALVOY_TRY(const auto before, read(file));
    if (!before && remove) return {};
    const std::string old_text = before.value_or("");
    if (!base::is_utf8(old_text)) return fail("SETUP_INVALID");
    TALVOY_TRY(const std::string new_text, merge(assistant, old_text, port, token, remove));
    if (new_text == old_text) return {};
    step("read");
    TALVOY_CHECK(unchanged(file, before));
    // Saves the bytes first read, replacing an earlier backup; a file that did not exist gets
    // none.
    if (before) TALVOY_CHECK(private_write(backup_path(file), *before));
    step("backup");
    // Checked again because the file may have changed while the backup was written.
    TALVOY_CHECK(unchanged(file, before));
    step("write");
    return private_write(file, new_text);
}

bool points_here(Assistant assistant, std::string_view token, std::uint16_t port) {
    const auto file = path(assistant);
    if (!file) return false;
    const auto text = read(*file);
    if (!text || !*text) return false;
    const std::string url = endpoint_url(port);
    const std::string authorization = "Bearer " + std::string(token);
    if (assistant == Assistant::codex) return toml_entry::points_here(**text, url, authorization);
    auto doc = json::parse(**text);
    if (!doc) return false;
    // A missing member yields null, which never equals a string, so an incomplete entry gives
    // false.
    const auto at_url = doc->value(json::Json::json_pointer("/mcpServers/talvoy/url"), json::Json());
    const auto at_auth = doc->value(json::Json::json_pointer("/mcpServers/talvoy/headers/Authorization"), json::Json());
    return at_url == url && at_auth == authorization;
}

void set_step_hook(void (*hook)(const char*)) { g_step_hook = hook; }

}  // namespace talvoy::mcp::setup
