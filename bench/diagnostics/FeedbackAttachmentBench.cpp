#include "app/diagnostics/feedback/FeedbackAttachment.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

using namespace kestrovane;

// A 24-megapixel photograph-like JPEG (6000 × 4000): a gradient with a pattern over it, in a folder of
// its own under the temporary folder. The goal is under 400 ms a load on one core.
std::filesystem::path photograph()
{
    char pattern[] = "/tmp/kv-feedback-bench-XXXXXX";
    const char* folder = mkdtemp(pattern);
    const std::filesystem::path path = std::filesystem::path(folder ? folder : std::filesystem::temp_directory_path().c_str()) / "photo.jpg";
    QImage image(6000, 4000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 6000, 4000);
    fill.setColorAt(0, QColor(30, 80, 160));
    fill.setColorAt(1, QColor(230, 170, 60));
    painter.fillRect(image.rect(), fill);
    painter.setPen(QPen(QColor(255, 255, 255, 90), 9));
    for (int x = 0; x < 6000; x += 150)
        painter.drawLine(x, 0, 6000 - x, 4000);
    painter.end();
    QImageWriter writer(QString::fromStdString(path.string()), "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return path;
}

void imageFromA24MegapixelJPEG(benchmark::State& state)
{
    int argc = 1;
    char name[] = "bench_feedback_attachment";
    char* argv[] = { name, nullptr };
    QGuiApplication application(argc, argv);
    const auto path = photograph();
    for (auto _ : state)
        benchmark::DoNotOptimize(FeedbackAttachment::image(path));
    std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(imageFromA24MegapixelJPEG)->Unit(benchmark::kMillisecond);

}
