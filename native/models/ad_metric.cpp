/*
 * Turns daily ad figures into JSON objects, and a list of them into an array in the same order.
 */
#include "models/ad_metric.h"

#include <cmath>

namespace talvoy::models {
namespace {

// JSON has no NaN or infinity, so such a value becomes an explicit null and the key stays present.
json::Json figure(double value) { return std::isfinite(value) ? json::Json(value) : json::Json(nullptr); }

}  // namespace

json::Json to_json(const GoogleAdsMetric& metric) {
    json::Json out = json::Json::object();
    out["date"] = metric.date;
    out["impressions"] = figure(metric.impressions);
    out["clicks"] = figure(metric.clicks);
    out["costMicros"] = figure(metric.cost_micros);
    out["conversions"] = figure(metric.conversions);
    return out;
}

json::Json to_json(const std::vector<GoogleAdsMetric>& metrics) {
    json::Json out = json::Json::array();
    for (const auto& metric : metrics) out.push_back(to_json(metric));
    return out;
}

}  // namespace talvoy::models
