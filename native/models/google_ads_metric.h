// One day of one ad campaign's metrics: the row of both ad networks' report commands.
#pragma once

#include <string>
#include <vector>

#include "base/json.h"

namespace talvoy::models {

struct GoogleAdsMetric {
    std::string date;
    double impressions = 0;
    double clicks = 0;
    double cost_micros = 0;
    double conversions = 0;

    bool operator==(const GoogleAdsMetric&) const = default;
};

// Counters are JSON floats ("12.0"); a value that is not finite is null.
json::Json to_json(const GoogleAdsMetric& metric);
json::Json to_json(const std::vector<GoogleAdsMetric>& metrics);

}  // namespace talvoy::models
