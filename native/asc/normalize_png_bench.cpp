// normalize_png on a full-size iPhone screenshot (1290 × 2796 RGBA), measured against libvips'
// own decode and PNG encode of the same bytes, so the ratio shows what the normalising adds.
#include <benchmark/benchmark.h>
#include <glib.h>

#include <chrono>
#include <string>
#include <vips/vips8>

#include "asc/screenshot_files.h"

namespace talvoy::asc {
namespace {

constexpr int kWidth = 1290, kHeight = 2796;

// A screenshot-like RGBA PNG: gradients, so the encoder has real work.
const std::string& rgba_png() {
    static const std::string bytes = [] {
        (void)normalize_png("", 1, 1);  // starts libvips
        vips::VImage x = vips::VImage::xyz(kWidth, kHeight);
        vips::VImage image = (x[0] % 256).bandjoin({x[1] % 256, (x[0] + x[1]) % 256, vips::VImage::black(kWidth, kHeight) + 200});
        image = image.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
        void* data = nullptr;
        std::size_t size = 0;
        image.write_to_buffer(".png", &data, &size);
        std::string out(static_cast<const char*>(data), size);
        g_free(data);
        return out;
    }();
    return bytes;
}

std::size_t vips_load_and_save(const std::string& bytes) {
    vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
    void* data = nullptr;
    std::size_t size = 0;
    image.write_to_buffer(".png", &data, &size);
    g_free(data);
    return size;
}

void BM_NormalizePng(benchmark::State& state) {
    const std::string& input = rgba_png();
    for (auto _ : state) benchmark::DoNotOptimize(normalize_png(input, kWidth, kHeight));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_NormalizePng)->Unit(benchmark::kMillisecond);

void BM_VipsLoadAndSave(benchmark::State& state) {
    const std::string& input = rgba_png();
    for (auto _ : state) benchmark::DoNotOptimize(vips_load_and_save(input));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
}
BENCHMARK(BM_VipsLoadAndSave)->Unit(benchmark::kMillisecond);

// Both in alternation within one benchmark: "ratio" is normalize_png's time over libvips'.
void BM_NormalizeOverVips(benchmark::State& state) {
    const std::string& input = rgba_png();
    std::chrono::duration<double> ours{0}, theirs{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(normalize_png(input, kWidth, kHeight));
        const auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(vips_load_and_save(input));
        const auto end = std::chrono::steady_clock::now();
        ours += middle - start;
        theirs += end - middle;
    }
    state.counters["ratio"] = theirs.count() > 0 ? ours.count() / theirs.count() : 0;
}
BENCHMARK(BM_NormalizeOverVips)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvoy::asc
