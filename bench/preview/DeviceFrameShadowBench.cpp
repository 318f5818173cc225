// The flat shadow of a device frame in the editor preview: one render at the 1,200-pixel budget of a
// double-scale display with the largest radius and offset a project may ask for, on the calling
// thread as one worker would run it (the goal: under 80 ms); and a request whose shadow another
// preview rendered already, which is delivered from the shared cache without rendering ("renders"
// stays 0). Run by hand: bin/bench_device_frame_shadow.
#include "app/render/core/LruImageCache.h"
#include "app/render/deviceframes/DeviceFrameChromeProvider.h"
#include "app/ui/editor/preview/DeviceFramePreviewShadowCache.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace kestrovane {
namespace {

// A browser window drawn at the budget: 1,200 pixels wide, its opening rounded at the bottom.
DeviceFrameFlatShadowRenderRequest largestRequest()
{
    const Size frame { 1200, 794 };
    const auto chrome = DeviceFrameChromeProvider::chromeImage(DeviceFrameStyle::browserDark, DeviceFrameColorway::standard, frame);
    const double f = std::min(frame.width, frame.height) / 300;
    return { DeviceFrameFlatShadowRenderKey::make(DeviceFrameStyle::browserDark, DeviceFrameColorway::standard, 1200, 794,
                 DeviceFrameScreenCorners::bottomOnly, 2, 80, 80),
        chrome.value_or(QImage()), frame, { 0, 0, 1200, 794 - 44 * 1.2 }, 14 * 1.2, DeviceFrameScreenCorners::bottomOnly, 80 * f, 80 * f };
}

void BM_FlatShadowRender(benchmark::State& state)
{
    const DeviceFrameFlatShadowRenderRequest request = largestRequest();
    if (request.chrome.isNull()) {
        state.SkipWithError("no browser chrome could be drawn");
        return;
    }
    for (auto _ : state) {
        auto bitmap = DeviceFramePreviewShadowCache::render(request);
        if (!bitmap) {
            state.SkipWithError("the shadow did not render");
            return;
        }
        benchmark::DoNotOptimize(bitmap->image.constBits());
    }
}
BENCHMARK(BM_FlatShadowRender)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FlatShadowCacheHit(benchmark::State& state)
{
    ManualClock clock;
    MainExecutor executor(clock);
    LruImageCache bitmaps(std::numeric_limits<std::size_t>::max(), DeviceFramePreviewShadowCache::sharedCostLimit);
    int renders = 0;
    const DeviceFramePreviewShadowCache::Services services { &executor, [&](std::function<void()> job) {
                                                                 ++renders;
                                                                 job();
                                                             },
        &bitmaps };
    const DeviceFrameFlatShadowRenderRequest request = largestRequest();
    {
        // Another preview rendered it.
        DeviceFramePreviewShadowCache other(services);
        other.request(request, {});
        clock.advance(DeviceFramePreviewShadowCache::debounceSeconds);
        executor.runUntilIdle();
        if (!other.bitmap()) {
            state.SkipWithError("the shadow did not render");
            return;
        }
    }
    renders = 0;
    int delivered = 0;
    for (auto _ : state) {
        DeviceFramePreviewShadowCache cache(services);
        cache.request(request, [&] { ++delivered; });
        benchmark::DoNotOptimize(cache.bitmap());
    }
    state.counters["renders"] = renders;
    state.counters["delivered"] = benchmark::Counter(delivered, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FlatShadowCacheHit)->Unit(benchmark::kMicrosecond);

}
}

BENCHMARK_MAIN();
