// A background job as every jobs operation returns it and as the interface receives it.
// Only written, never read from outside.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace talvoy::models {

struct NativeJob {
    std::string id;
    std::string type;    // "asc_publish", "play_publish", "asc_build_upload", "play_bundle_upload"
    std::string status;  // "queued", "running", "waiting", "completed", "failed", "cancelled"
    std::string phase;
    double progress = 0;
    std::uint32_t retry_count = 0;
    bool cancellable = false;
    std::int64_t created_at = 0;
    std::int64_t updated_at = 0;
    std::optional<std::string> error;
    bool recovery_available = false;

    bool operator==(const NativeJob&) const = default;
};

// Keys in the fixed order; "error" is left out when absent.
json::Json to_json(const NativeJob& job);
json::Json to_json(const std::vector<NativeJob>& jobs);

}  // namespace talvoy::models
