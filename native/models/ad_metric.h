// One day of an ad campaign's figures: the element of both ad networks' reports.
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

// {"date", "impressions", "clicks", "costMicros", "conversions"}; a non-finite figure is null.
json::Json to_json(const GoogleAdsMetric& metric);
json::Json to_json(const std::vector<GoogleAdsMetric>& metrics);

}  // namespace talvoy::models
