/*
 * Measures serve on the embedded interface, once for the start page with its policy and once for
 * the largest script.
 */
#include <benchmark/benchmark.h>

#include "assets/asset_server.h"
#include "assets/embedded_assets.h"

namespace talvoy::assets {
namespace {

void BM_ServeStartPage(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(serve(embedded_assets(), "/"));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ServeStartPage);

void BM_ServeLargestScript(benchmark::State& state) {
    // Largest by stored, compressed size, which need not be the largest once decoded.
    const StoredAsset* largest = nullptr;
    for (const auto& asset : embedded_assets().list())
        if (asset.key.ends_with(".js") && (largest == nullptr || asset.bytes.size() > largest->bytes.size()))
            largest = &asset;
    if (largest == nullptr) {
        state.SkipWithError("no script in the embedded interface");
        return;
    }
    const std::string key(largest->key);
    // Adds up decoded response sizes, so the reported throughput counts the bytes served and not
    // the compressed ones read.
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto response = serve(embedded_assets(), key);
        bytes += response->bytes.size();
        benchmark::DoNotOptimize(response);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.SetLabel(key);
}
BENCHMARK(BM_ServeLargestScript);

}  // namespace
}  // namespace talvoy::assets
