// The shared state behind the local MCP endpoint: its settings from "mcp.json" and the tables
// the running server fills. This part holds the settings and their lenient loading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace talvoy::mcp {

struct Connection {
    std::string id;
    std::string name;
    std::string user_id;
    std::optional<std::string> assistant;  // "codex" or "claude"
    bool operator==(const Connection&) const = default;
};

struct Settings {
    bool enabled = false;
    std::uint16_t port = 0;
    std::vector<Connection> connections;
    bool operator==(const Settings&) const = default;
};

// Reads the settings object; all three keys are required.
Result<Settings> read_settings(const json::Json& value);

// A cheap handle: copies share one interior.
class McpState {
public:
    // Never fails: a missing, unreadable or invalid settings file gives the defaults
    // (disabled, port 0, no connections). Starts nothing.
    static McpState create(std::filesystem::path settings_path, std::filesystem::path journal_path);

    const std::filesystem::path& settings_path() const { return settings_path_; }
    const std::filesystem::path& journal_path() const { return journal_path_; }
    Settings settings() const;

    // Stops serving agents at once: the running server (none is started yet) is told to stop
    // and every lookup fails until the interface registers again. Never fails, never waits,
    // keeps the settings; a second call finds nothing left to stop.
    void suspend();
    bool suspended() const;

private:
    struct Inner {
        std::mutex mutex;
        Settings settings;
        bool suspended = false;
    };

    std::filesystem::path settings_path_;
    std::filesystem::path journal_path_;
    std::shared_ptr<Inner> inner_;
};

}  // namespace talvoy::mcp
