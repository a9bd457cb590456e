/*
 * Turns metric rows into JSON, one object per row, checking each counter first because JSON has no
 * spelling for NaN or infinity.
 */
#include "models/google_ads_metric.h"

#include <cmath>

namespace talvoy::models {
namespace {

json::Json counter(double value) { return std::isfinite(value) ? json::Json(value) : json::Json(nullptr); }

}  // namespace

json::Json to_json(const GoogleAdsMetric& m) {
    return json::Json{{"date", m.date},
                      {"impressions", counter(m.impressions)},
                      {"clicks", counter(m.clicks)},
                      {"costMicros", counter(m.cost_micros)},
                      {"conversions", counter(m.conversions)}};
}

json::Json to_json(const std::vector<GoogleAdsMetric>& metrics) {
    // Starting from an array makes an empty list of rows come out as [] and not null.
    json::Json out = json::Json::array();
    for (const auto& metric : metrics) out.push_back(to_json(metric));
    return out;
}

}  // namespace talvoy::models
