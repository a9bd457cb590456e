// The agents' settings files: the server entry "talvoy" that Claude Code (".claude.json") and
// Codex ("config.toml") use to reach the local endpoint. Only that entry is ever changed; an
// existing file is backed up beside itself first and replaced through a private temporary file,
// and a file that changes while it is being edited is left alone. Failures are bare codes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace talvoy::mcp::setup {

enum class Assistant { codex, claude };

std::string_view name_of(Assistant assistant);          // "codex", "claude"
std::string_view display_name(Assistant assistant);     // "Codex", "Claude Code"
std::optional<Assistant> assistant_from(std::string_view name);

// The agent's settings file. Fails with "SETUP_HOME" when HOME is not set.
Result<std::filesystem::path> path(Assistant assistant);

// Whether the agent looks installed: its settings file, or its program in PATH, ~/.local/bin,
// /opt/homebrew/bin or /usr/local/bin (Codex also: its application folders).
bool installed(Assistant assistant);

// The file's bytes, nothing when it does not exist; "SETUP_READ" otherwise.
Result<std::optional<std::string>> read(const std::filesystem::path& file);

// Writes the bytes through ".talvoy-<uuid>.tmp" (0600, synced) renamed over the file; the result
// is 0600. Fails with "SETUP_WRITE".
Result<void> private_write(const std::filesystem::path& file, std::string_view bytes);

// The new text of a ".claude.json" with the entry added or refreshed, or removed.
Result<std::string> merge_json(std::string_view text, std::string_view url, std::string_view authorization,
                               bool remove);

// Adds, refreshes or removes the entry in the settings file at `file` (a link is followed and
// its target edited). Fails with SETUP_READ, SETUP_INVALID, SETUP_CONFLICT, SETUP_CHANGED or
// SETUP_WRITE.
Result<void> configure_at(const std::filesystem::path& file, Assistant assistant, std::string_view token,
                          std::uint16_t port, bool remove);

// Whether the agent's file names this server with this token and port; false on any failure.
bool points_here(Assistant assistant, std::string_view token, std::uint16_t port);

// The backup beside a settings file: its extension replaced by "talvoy-backup".
std::filesystem::path backup_path(const std::filesystem::path& file);

// Test hook: runs between the steps of configure_at's guarded write ("read", "backup", "write")
// and before each rename of private_write ("rename").
void set_step_hook(void (*hook)(const char* step));

}  // namespace talvoy::mcp::setup
