/*
 * Writes jobs as JSON objects, one alone or a list in the order given, with keys in the order of
 * the assignments.
 */
#include "models/native_job.h"

namespace talvoy::models {

json::Json to_json(const NativeJob& job) {
    json::Json out = json::Json::object();
    out["id"] = job.id;
    out["type"] = job.type;
    out["status"] = job.status;
    out["phase"] = job.phase;
    out["progress"] = job.progress;
    out["retryCount"] = job.retry_count;
    out["cancellable"] = job.cancellable;
    out["createdAt"] = job.created_at;
    out["updatedAt"] = job.updated_at;
    // Tests whether an error is present, not whether it has text, so an empty message is still
    // written.
    if (job.error) out["error"] = *job.error;
    out["recoveryAvailable"] = job.recovery_available;
    return out;
}

json::Json to_json(const std::vector<NativeJob>& jobs) {
    json::Json out = json::Json::array();
    for (const auto& job : jobs) out.push_back(to_json(job));
    return out;
}

}  // namespace talvoy::models
