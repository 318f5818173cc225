#include "app/model/project/Project.h"
#include "app/render/export/ScreenshotRender.h"
#include "platform/defaults/DefaultsReading.h"
#include "platform/image/ImageFileDestination.h"
#include "platform/image/ImageFormat.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace kestrovane;

namespace {

class NoStoredPreferences final : public DefaultsReading {
public:
    std::optional<DefaultsValue> value(std::string_view) const override { return std::nullopt; }
};

// A Retina-sized screenshot with detail everywhere, so no step can skip flat areas.
QImage screenshot()
{
    QImage image(2880, 1800, imagePixelFormat);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgba(x & 255, y & 255, (x ^ y) & 255, 255);
    }
    return image;
}

// The card with a two-layer border (under and over the picture), a shadow, a gradient canvas and ten
// annotations.
Project styledScreenshot(DeviceFrameStyle frame, DeviceFrameTilt tilt)
{
    Project project(*Url::fromString("file:///screenshots/shot.png"), 0, NoStoredPreferences());
    project.mediaKind = MediaKind::screenshot;
    ProjectLook& look = project.look;
    look.canvasScale = 0.85;
    look.canvasBackgroundMode = CanvasBackgroundMode::gradient;
    look.contentCornerRadius = 12;
    look.contentShadowEnabled = true;
    look.contentShadowOpacity = 0.5;
    look.contentShadowRadius = 30;
    look.contentShadowOffsetY = 12;
    look.contentBorderEnabled = true;
    look.contentBorderStyle = ContentBorderStyle::matte;
    look.contentBorderWidth = 6;
    look.contentBorderColor = { 1, 1, 1, 0.9 };
    look.deviceFrameStyle = frame;
    look.deviceFrameTilt = tilt;
    for (int i = 0; i < 10; ++i) {
        Annotation annotation;
        const double x = 0.05 + 0.09 * i;
        annotation.kind = i % 2 ? Annotation::Kind(Annotation::Rectangle { { x, 0.2 }, { x + 0.07, 0.4 } })
                                : Annotation::Kind(Annotation::Arrow { { x, 0.6 }, { x + 0.08, 0.8 } });
        annotation.color = { 1, 0.2, 0.2, 1 };
        annotation.lineWidth = 0.008;
        project.annotations.push_back(annotation);
    }
    return project;
}

const std::vector<Rect> mosaicRegions { { 0.05, 0.05, 0.2, 0.1 }, { 0.5, 0.4, 0.15, 0.2 }, { 0.7, 0.8, 0.25, 0.15 } };

std::optional<QImage> styledRender(const QImage& source, DeviceFrameStyle frame, DeviceFrameTilt tilt, double scale, bool flattenToOpaqueWhite)
{
    return ScreenshotRender::renderCGImage(styledScreenshot(frame, tilt), source, mosaicRegions, 40, MosaicStyle::pixelate, ExportPreset::automatic, scale,
        flattenToOpaqueWhite);
}

void renderScreenshot(benchmark::State& state, DeviceFrameStyle frame, DeviceFrameTilt tilt, double scale)
{
    const QImage source = screenshot();
    const Project project = styledScreenshot(frame, tilt);
    for (auto _ : state) {
        auto image = ScreenshotRender::renderCGImage(project, source, mosaicRegions, 40, MosaicStyle::pixelate, ExportPreset::automatic, scale, false);
        if (!image)
            state.SkipWithError("no render");
        benchmark::DoNotOptimize(image);
    }
}

// Writing the finished card as the exporter does, a 2x screenshot at scale 1 (144 DPI); a JPEG from the
// render laid over white.
void writeScreenshot(benchmark::State& state, ImageFileType type)
{
    const bool jpeg = type == ImageFileType::jpeg;
    const auto image = styledRender(screenshot(), DeviceFrameStyle::none, DeviceFrameTilt::none, 1, jpeg);
    if (!image) {
        state.SkipWithError("no render");
        return;
    }
    const ImageDestinationProperties properties { 144, 144, jpeg ? std::optional<double>(0.85) : std::nullopt };
    const std::filesystem::path path = std::filesystem::temp_directory_path() / (jpeg ? "kestrovane-bench-screenshot.jpg" : "kestrovane-bench-screenshot.png");
    for (auto _ : state) {
        auto destination = ImageFileDestination::create(path, type);
        if (!destination || !destination->addImageAndFinalize(*image, properties))
            state.SkipWithError("not written");
    }
    std::error_code ignored;
    state.counters["bytes"] = double(std::filesystem::file_size(path, ignored));
    std::filesystem::remove(path, ignored);
}

}

BENCHMARK_CAPTURE(renderScreenshot, card_scale1, DeviceFrameStyle::none, DeviceFrameTilt::none, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderScreenshot, tilted_frame_scale1, DeviceFrameStyle::browserDark, DeviceFrameTilt::left, 1.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(renderScreenshot, card_scale2, DeviceFrameStyle::none, DeviceFrameTilt::none, 2.0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeScreenshot, png, ImageFileType::png)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(writeScreenshot, jpeg, ImageFileType::jpeg)->Unit(benchmark::kMillisecond);
