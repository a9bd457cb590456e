// The keyword difference at its limits (500 wanted against 1,000 existing, non-ASCII texts)
// beside parsing the 1,000-row keyword reply it works on. The difference reports "vs_parse":
// its time per run divided by the parse's, both measured in the same process.
#include <benchmark/benchmark.h>

#include <chrono>

#include "apple_ads/keywords.h"

namespace talvoy::apple_ads {
namespace {

using json::Json;

std::string word(int i) { return "Fotobearbeitung für Ärzte Σοφία №" + std::to_string(i); }

// Apple's reply to a listing of 1,000 keywords.
const std::string& reply_text() {
    static const std::string text = [] {
        Json rows = Json::array();
        for (int i = 0; i < 1000; ++i)
            rows.push_back({{"id", 542370000 + i}, {"adGroupId", 9}, {"text", word(i)}, {"matchType", "EXACT"},
                            {"status", "ACTIVE"}, {"bidAmount", {{"amount", "1.5"}, {"currency", "EUR"}}},
                            {"deleted", false}, {"modificationTime", "2026-12-01T10:00:00.000"}});
        return json::compact(Json{{"data", rows}, {"pagination", {{"totalResults", 1000}}}, {"error", nullptr}});
    }();
    return text;
}

std::vector<AppleAdsKeywordRemote> parse_reply() {
    auto reply = json::parse(reply_text());
    std::vector<AppleAdsKeywordRemote> out;
    for (const auto& row : (*reply)["data"]) out.push_back(parse_keyword(row));
    return out;
}

double seconds_per_parse() {
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRuns = 20;
    for (int i = 0; i < kRuns; ++i) benchmark::DoNotOptimize(parse_reply());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kRuns;
}

void BM_ParseKeywordReply(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(parse_reply());
}
BENCHMARK(BM_ParseKeywordReply)->Unit(benchmark::kMillisecond);

void BM_KeywordDifference(benchmark::State& state) {
    const auto existing = parse_reply();
    std::vector<AppleAdsKeywordInput> wanted;
    // Half of them exist in another letter case, half are new; every existing one is scanned.
    for (int i = 0; i < 500; ++i) wanted.push_back({" " + word(i % 2 ? i : 2000 + i) + " ", "EXACT", "1.5", "PAUSED"});
    const double parse = seconds_per_parse();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) benchmark::DoNotOptimize(keyword_difference(existing, wanted, "EUR", false));
    const double each = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["vs_parse"] = each / parse;
}
BENCHMARK(BM_KeywordDifference)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvoy::apple_ads
