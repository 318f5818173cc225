#include "app/model/annotations/VideoAnnotationTiming.h"
#include "app/ui/editor/annotations/AnnotationMotionPreview.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

// Goal: one frame of a 64 × 40 motion tile at device-pixel ratio 2 under 0.3 ms, so three tiles at 60
// frames a second stay a small part of a frame.

namespace kestrovane {
namespace {

void paintTile(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench_annotation_motion_preview";
    static char* argv[] = { name, nullptr };
    static QGuiApplication application(argc, argv);
    const AnnotationMotionPreviewScript script(VideoAnnotationTiming::Entrance::automatic);
    QImage tile(QSize(64, 40) * 2, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(2);
    double elapsed = 0;
    for (auto _ : state) {
        // Walks the loop, so growing, settled and hidden marks all count.
        elapsed = AnnotationMotionPreviewScript::elapsed(0, elapsed / AnnotationMotionPreviewScript::speed + 0.016);
        tile.fill(Qt::transparent);
        QPainter painter(&tile);
        AnnotationMotionMiniPreview::paint(painter, script, QSizeF(64, 40), 2, elapsed, true);
    }
}
BENCHMARK(paintTile)->Unit(benchmark::kMicrosecond);

}
}
