// normalize_play_image next to plain libvips doing the same steps (decode, crop, Lanczos-3
// scale, 8-bit RGB, PNG) on the same input in the same run; "ratio" is ours over plain.
#include <benchmark/benchmark.h>

#include <vips/vips8>

#include <chrono>
#include <string>

#include "google_play/normalize.h"

namespace talvoy::google_play {
namespace {

// Starts libvips itself, because the sample is drawn before normalize_play_image first runs. Band
// 0 of the coordinate image is x and band 1 is y, so the colours repeat every 256 pixels.
std::string sample(int w, int h) {
    VIPS_INIT("talvoy-bench");
    vips::VImage xy = vips::VImage::xyz(w, h);
    return write_png(((xy[0] % 256).bandjoin(xy[1] % 256).bandjoin((xy[0] + xy[1]) % 256)).cast(VIPS_FORMAT_UCHAR));
}

// Gets the geometry ready made, so its time leaves out working out the size rules.
std::string plain(const std::string& bytes, const ImageGeometry& g) {
    vips::VImage image = vips::VImage::new_from_buffer(bytes.data(), bytes.size(), "");
    image = image.extract_area(g.crop_left, g.crop_top, g.crop_width, g.crop_height);
    if (g.width != g.crop_width)
        image = image.resize(static_cast<double>(g.width) / g.crop_width,
                             vips::VImage::option()
                                 ->set("vscale", static_cast<double>(g.height) / g.crop_height)
                                 ->set("kernel", VIPS_KERNEL_LANCZOS3));
    return write_png(image.colourspace(VIPS_INTERPRETATION_sRGB).extract_band(0, vips::VImage::option()->set("n", 3)));
}

void BM_NormalizePlayImage(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const std::string bytes = sample(w, h);
    // Dereferenced without a check, which holds only while each size in Args is one the phone
    // screenshot rules accept.
    const ImageGeometry g = *play_image_geometry(w, h, "phoneScreenshots");
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, baseline{};
    for (auto _ : state) {
        const auto start = Clock::now();
        auto png = normalize_play_image(bytes, "phoneScreenshots");
        const auto middle = Clock::now();
        auto reference = plain(bytes, g);
        const auto end = Clock::now();
        benchmark::DoNotOptimize(png);
        benchmark::DoNotOptimize(reference);
        ours += middle - start;
        baseline += end - middle;
        // Only the first span is reported as the iteration's time; the reference run is left out,
        // which needs UseManualTime below.
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["ratio"] = std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(baseline).count();
}
// The sizes take different paths: 1080 × 1920 is neither cropped nor scaled, 1080 × 2400 is
// cropped to 2160 rows, and 4000 × 2000 is scaled to 3840 × 1920.
BENCHMARK(BM_NormalizePlayImage)->Args({1080, 1920})->Args({1080, 2400})->Args({4000, 2000})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace talvoy::google_play
