// Checking and fingerprinting the largest draft the interface may send (20 images of 5 MiB),
// beside OpenSSL's SHA-256 of the same compact JSON bytes, timed in the same iterations; the
// counter "ratio" is our time over the hash's.
#include <benchmark/benchmark.h>

#include <chrono>

#include "base/encoding.h"
#include "base/hash.h"
#include "google_ads/validation.h"
#include "jobs/ad_operations.h"

namespace talvoy::google_ads {
namespace {

// Built on the first call and then reused, because the benchmark library may call the function
// several times while it settles the iteration count.
const models::GoogleAdsCampaignDraft& largest_draft() {
    static const models::GoogleAdsCampaignDraft draft = [] {
        models::GoogleAdsCampaignDraft d;
        d.operation_id = base::uuid_v4();
        d.project_id = "p1";
        d.credential_id = "google_ads:" + base::uuid_v4();
        d.customer_id = "1234567890";
        auto& c = d.campaign;
        c.app_id = "6446000001";
        c.name = "Largest draft";
        c.budget_micros = 5'000'000;
        c.target_cpa_micros = 1'500'000;
        c.location_ids.assign(20, "2276");
        c.language_ids.assign(10, "1000");
        c.headlines.assign(5, "A headline of thirty letters..");
        c.descriptions.assign(5, std::string(90, 'd'));
        // The images share one payload: 5,242,880 bytes become 6,990,508 base64 characters, so 20
        // images make about 140 MB of JSON.
        const std::string data = base::base64_encode(base::random_bytes(kMaxImageBytes));
        for (std::size_t i = 0; i < kMaxImages; ++i)
            c.images.push_back({"a" + std::to_string(i), "Image", "image/jpeg", data, 1200, 1200});
        return d;
    }();
    return draft;
}

void BM_ValidateAndFingerprintLargestDraft(benchmark::State& state) {
    const auto& draft = largest_draft();
    // Serialized outside the loop, so the hash is timed on ready bytes, while our side pays for
    // to_json in each iteration.
    const std::string bytes = json::compact(models::to_json(draft));
    double ours = 0, hash = 0;
    for (auto _ : state) {
        const auto a = std::chrono::steady_clock::now();
        auto valid = validate_campaign_input(draft.campaign);
        auto fingerprint = jobs::operation_fingerprint(models::to_json(draft));
        const auto b = std::chrono::steady_clock::now();
        auto digest = base::sha256(bytes);
        const auto c = std::chrono::steady_clock::now();
        // Keeps the compiler from dropping work whose results are unused; it sits after the last
        // clock reading, so it adds to neither time.
        benchmark::DoNotOptimize(valid);
        benchmark::DoNotOptimize(fingerprint);
        benchmark::DoNotOptimize(digest);
        ours += std::chrono::duration<double>(b - a).count();
        hash += std::chrono::duration<double>(c - b).count();
    }
    state.counters["ratio"] = hash > 0 ? ours / hash : 0;
    // The sums cover the whole run; kAvgIterations divides them by the iteration count, giving
    // milliseconds per iteration.
    state.counters["ours_ms"] = benchmark::Counter(ours * 1000, benchmark::Counter::kAvgIterations);
    state.counters["sha256_ms"] = benchmark::Counter(hash * 1000, benchmark::Counter::kAvgIterations);
    // Counts the JSON once per iteration, although the library's own timing spans both the check
    // and the hash.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_ValidateAndFingerprintLargestDraft)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace talvoy::google_ads
