// The captions tab's three style cards render their "Aa" samples when they are first shown and whenever
// their appearance changes; the three together are meant to stay under 30 ms. Run by hand:
// bin/bench_caption_style_samples.
#include "app/ui/editor/captions/CaptionAppearanceSampleButton.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace kestrovane {
namespace {

// Text layout needs a running GUI application.
void ensureGuiApplication()
{
    if (QGuiApplication::instance())
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "bench_caption_style_samples";
    static char* argv[] = { name, nullptr };
    static QGuiApplication* const application = new QGuiApplication(argc, argv);
    (void)application;
}

void BM_ThreeStyleSamples(benchmark::State& state)
{
    ensureGuiApplication();
    using Style = CaptionAppearance::Style;
    const CaptionAppearance styles[] = {
        { Style::darkBackground, 1.0, std::nullopt },
        { Style::lightBackground, 1.0, std::nullopt },
        { Style::outline, 1.0, std::nullopt },
    };
    for (auto _ : state) {
        for (const auto& appearance : styles)
            benchmark::DoNotOptimize(CaptionAppearanceSampleButton::renderSample(appearance));
    }
}

BENCHMARK(BM_ThreeStyleSamples)->Unit(benchmark::kMillisecond);

}
}
