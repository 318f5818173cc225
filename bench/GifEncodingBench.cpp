// The per-frame work of a GIF export at 1080p: mapping a composed frame to the shared palette with
// dithering, and writing the mapped frame through giflib; and the median cut over a full sample. At 15
// frames per second, a 10 s export has 150 frames: the encoding pass should stay above 10 frames per
// second on one core, so mapping and appending together should take well under 100 ms per frame.
#include "app/render/export/GifColorSampleAccumulator.h"
#include "app/render/export/GifPaletteQuantizer.h"
#include "platform/image/GifFileDestination.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

using namespace kestrovane;

namespace {

QImage screenLikeFrame(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            row[x] = qRgb((x * 255) / width, (y * 255) / height, ((x / 40 + y / 40) % 2) ? 230 : 40);
    }
    return image;
}

GifPalette paletteOf(const QImage& frame)
{
    GifColorSampleAccumulator accumulator { {}, 131072 };
    accumulator.addSample(frame, 160, 131072);
    return *GifPaletteQuantizer::medianCut(accumulator.samples, 256, [] { return false; });
}

void BM_MedianCutOfAFullSample(benchmark::State& state)
{
    std::vector<std::uint32_t> samples;
    for (std::uint32_t index = 0; index < 131072; ++index)
        samples.push_back((index * 2654435761u) & 0xFFFFFF);
    for (auto _ : state)
        benchmark::DoNotOptimize(GifPaletteQuantizer::medianCut(samples, 256, [] { return false; }));
}
BENCHMARK(BM_MedianCutOfAFullSample)->Unit(benchmark::kMillisecond);

void BM_Map1080pFrame(benchmark::State& state)
{
    const QImage frame = screenLikeFrame(1920, 1080);
    const GifPalette palette = paletteOf(frame);
    GifDitherRows rows;
    for (auto _ : state)
        benchmark::DoNotOptimize(GifPaletteQuantizer::quantize(frame, palette, rows));
}
BENCHMARK(BM_Map1080pFrame)->Unit(benchmark::kMillisecond);

void BM_Append1080pMappedFrame(benchmark::State& state)
{
    const QImage frame = screenLikeFrame(1920, 1080);
    const GifPalette palette = paletteOf(frame);
    const QImage mapped = *GifPaletteQuantizer::quantize(frame, palette);
    const auto path = std::filesystem::temp_directory_path() / ("gif-bench-" + std::to_string(::getpid()) + ".gif");
    std::filesystem::remove(path);
    auto destination = GifFileDestination::create(path, 1920, 1080);
    destination->setLoopCount(0);
    destination->setColorTable({ palette.red, palette.green, palette.blue, palette.lookup });
    for (auto _ : state)
        benchmark::DoNotOptimize(destination->addFrame(mapped, 7));
    destination->finalize();
    std::filesystem::remove(path);
}
BENCHMARK(BM_Append1080pMappedFrame)->Unit(benchmark::kMillisecond);

}
