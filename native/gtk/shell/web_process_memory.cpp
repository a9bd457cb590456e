#include "gtk/shell/web_process_memory.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace talvoy::gtk {
namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";

// The memory-pressure handler measures the web process's footprint every few seconds against a
// limit: above a third of it WebKit releases what it can spare (caches, then the allocator's free
// pages), above a half it also collects garbage. Nothing is ever killed.
constexpr unsigned kMemoryLimitMb = 1024;
constexpr double kConservativeThreshold = 0.3;
constexpr double kStrictThreshold = 0.5;
constexpr double kPollSeconds = 5;

bool names(std::string_view tunables, std::string_view name) {
    for (size_t at = 0; at <= tunables.size();) {
        const size_t end = std::min(tunables.find(':', at), tunables.size());
        const std::string_view item = tunables.substr(at, end - at);
        if (item.substr(0, item.find('=')) == name) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

std::string web_process_tunables(const std::optional<std::string>& existing) {
    std::string value = existing.value_or("");
    const std::pair<std::string_view, unsigned long> ours[] = {
        {"glibc.malloc.mmap_threshold", kWebProcessMmapThreshold},
        {"glibc.malloc.trim_threshold", kWebProcessTrimThreshold},
        {"glibc.malloc.arena_max", kWebProcessArenas},
    };
    for (const auto& [name, setting] : ours) {
        if (names(value, name)) continue;
        if (!value.empty()) value += ':';
        value += std::string(name) + '=' + std::to_string(setting);
    }
    return value;
}

void choose_web_process_allocator() {
    const char* existing = std::getenv(kTunables);
    const std::string value = web_process_tunables(existing ? std::optional<std::string>(existing) : std::nullopt);
    ::setenv(kTunables, value.c_str(), 1);
}

WebKitMemoryPressureSettings* web_process_memory_pressure() {
    WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_memory_limit(settings, kMemoryLimitMb);
    webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
    webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
    webkit_memory_pressure_settings_set_poll_interval(settings, kPollSeconds);
    return settings;
}

}  // namespace talvoy::gtk
