#include "mcp/mcp_state.h"

#include "base/files.h"
#include "base/record.h"

namespace talvoy::mcp {
namespace {

Result<Connection> read_connection(const json::Json& value) {
    json::RecordReader r(value, "Connection", {"id", "name", "userId", "assistant"});
    Connection out;
    r.required("id", out.id);
    r.required("name", out.name);
    r.required("userId", out.user_id);
    r.optional("assistant", out.assistant, json::variants({"codex", "claude"}));
    return r.finish(std::move(out));
}

}  // namespace

Result<Settings> read_settings(const json::Json& value) {
    json::RecordReader r(value, "Settings", {"enabled", "port", "connections"});
    Settings out;
    r.required("enabled", out.enabled);
    r.required("port", out.port);
    r.required("connections", out.connections, read_connection);
    return r.finish(std::move(out));
}

McpState McpState::create(std::filesystem::path settings_path, std::filesystem::path journal_path) {
    McpState state;
    state.settings_path_ = std::move(settings_path);
    state.journal_path_ = std::move(journal_path);
    state.inner_ = std::make_shared<Inner>();
    auto text = base::read_file(state.settings_path_);
    if (!text) return state;
    auto parsed = json::parse(*text);
    if (!parsed || !parsed->is_object()) return state;
    auto settings = read_settings(*parsed);
    if (settings) state.inner_->settings = std::move(*settings);
    return state;
}

Settings McpState::settings() const {
    std::lock_guard lock(inner_->mutex);
    return inner_->settings;
}

void McpState::suspend() {
    std::lock_guard lock(inner_->mutex);
    inner_->suspended = true;
}

bool McpState::suspended() const {
    std::lock_guard lock(inner_->mutex);
    return inner_->suspended;
}

}  // namespace talvoy::mcp
