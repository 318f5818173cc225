#include "app/render/export/ExportPreviewRenderer.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/Project.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/render/layers/LayerCompositing.h"
#include "app/zoom/interpolator/ZoomInterpolator.h"
#include "platform/error/CancellationError.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/readers/VideoFileFrameSource.h"

#include <QColorSpace>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kestrovane::ExportPreviewRenderer {

namespace {

// A maximum counts only when both sides are finite and at least 2 pixels.
std::optional<Size> usableMaximum(const std::optional<Size>& maximum)
{
    if (!maximum || !std::isfinite(maximum->width) || !std::isfinite(maximum->height) || !(maximum->width >= 2) || !(maximum->height >= 2))
        return std::nullopt;
    return maximum;
}

Size scaled(Size size, double scale)
{
    return { size.width * scale, size.height * scale };
}

bool hasDeviceFrame(const Project& project)
{
    return project.look.deviceFrameStyle != DeviceFrameStyle::none;
}

// The padded canvas of the auto preset: around the device frame at its native size (canvas scale 1)
// when there is one, else around the content at the project's canvas scale.
AutoPaddingLayout autoLayout(const Project& project, Size content, double canvasScale)
{
    if (auto frame = nativeFrameSize(project.look.deviceFrameStyle, content, project.look.deviceFrameOrientation))
        return VideoExportGeometry::calculateAutoPaddingLayout(*frame, 1, true);
    return VideoExportGeometry::calculateAutoPaddingLayout(content, canvasScale, true);
}

double finiteCanvasScale(double canvasScale, double lowest, double highest)
{
    return std::isfinite(canvasScale) ? std::clamp(canvasScale, lowest, highest) : 1;
}

// The content rectangle's size inside the device frame laid out on the render; none when the frame
// gives no usable geometry.
std::optional<Size> framedContentSize(const Project& project, Size scaledRenderSourceSize, Size renderSize, double canvasScale)
{
    auto metrics = deviceFrameMetrics(project.look.deviceFrameStyle, scaledRenderSourceSize, project.look.deviceFrameOrientation);
    if (!metrics || !(renderSize.width > 0) || !(renderSize.height > 0) || !(metrics->frameSize.width > 0) || !(metrics->frameSize.height > 0))
        return std::nullopt;
    const double fit = canvasScale * std::min(renderSize.width / metrics->frameSize.width, renderSize.height / metrics->frameSize.height);
    if (!std::isfinite(fit) || !(fit > 0))
        return std::nullopt;
    const Rect opening { metrics->screenRect.x * fit, metrics->screenRect.y * fit, metrics->screenRect.width * fit, metrics->screenRect.height * fit };
    if (project.look.deviceFrameContentFit == DeviceFrameContentFit::fit)
        return DeviceFrameLayout::contentFitRect(scaledRenderSourceSize, opening).size();
    if (!(scaledRenderSourceSize.width > 0) || !(scaledRenderSourceSize.height > 0) || opening.isEmpty())
        return opening.size();
    const double cover = std::max(opening.width / scaledRenderSourceSize.width, opening.height / scaledRenderSourceSize.height);
    return scaled(scaledRenderSourceSize, cover);
}

}

double screenshotThumbnailResolutionScale(const Project& project, const QImage& sourceImage, ExportPreset preset, const std::optional<Size>& maxPixelSize)
{
    const auto maximum = usableMaximum(maxPixelSize);
    if (!maximum)
        return 1;
    const Size layoutSource = project.deviceFrameLayoutSourceSize({ static_cast<double>(sourceImage.width()), static_cast<double>(sourceImage.height()) });
    const double canvasScale = finiteCanvasScale(project.look.canvasScale, 0.5, 3);
    return VideoExportGeometry::fittedScale(1, *maximum, [&](double scale) {
        const Size source = scaled(layoutSource, scale);
        // A canvas larger than the content is the content itself at the larger size, with no padding.
        if (preset != ExportPreset::automatic || canvasScale > 1)
            return VideoExportGeometry::calculateRenderSize(source, preset);
        return autoLayout(project, source, canvasScale).outputSize;
    });
}

VideoThumbnailRenderSetup makeVideoThumbnailRenderSetup(const Project& project, Size decodedSourceSize, Size orientedSourceSize, ExportPreset preset,
    const std::optional<Size>& maxPixelSize)
{
    const Size crop = VideoExportGeometry::sourcePixelSize(orientedSourceSize, project);
    double scale = 1;
    if (auto maximum = usableMaximum(maxPixelSize)) {
        const Size content { std::max(crop.width, 1.0), std::max(crop.height, 1.0) };
        scale = VideoExportGeometry::fittedScale(1, *maximum, [&](double t) {
            return VideoExportGeometry::exportOutputSize(scaled(content, t), preset, project.look.canvasScale, project.look.deviceFrameStyle,
                project.look.deviceFrameOrientation);
        });
    }
    VideoThumbnailRenderSetup setup;
    setup.decodedSourceSize = decodedSourceSize;
    setup.scaledOrientedSourceSize = scaled(orientedSourceSize, scale);
    setup.scaledRenderSourceSize = scaled(crop, scale);
    if (preset != ExportPreset::automatic) {
        setup.renderSize = VideoExportGeometry::calculateRenderSize(setup.scaledRenderSourceSize, preset);
        return setup;
    }
    setup.autoPaddingLayout = autoLayout(project, setup.scaledRenderSourceSize, project.look.canvasScale);
    setup.renderSize = setup.autoPaddingLayout->outputSize;
    return setup;
}

double videoThumbnailContentScale(const Project& project, Size croppedRawSourceSize, Size scaledRenderSourceSize, Size renderSize,
    const std::optional<AutoPaddingLayout>& autoPaddingLayout)
{
    const double canvasScale = finiteCanvasScale(project.look.canvasScale, 0.5, 1);
    if (hasDeviceFrame(project)) {
        if (auto content = framedContentSize(project, scaledRenderSourceSize, renderSize, canvasScale))
            return std::max(content->width / croppedRawSourceSize.width, content->height / croppedRawSourceSize.height);
    }
    const Size laidOut = autoPaddingLayout ? autoPaddingLayout->scaledSourceSize : renderSize;
    const double cardScale = autoPaddingLayout ? autoPaddingLayout->effectiveCanvasScale : canvasScale;
    return std::min(laidOut.height / croppedRawSourceSize.height, laidOut.width / croppedRawSourceSize.width) * cardScale;
}

std::optional<Size> videoDecodeSize(const Project& project, Size orientedSourceSize, double sourceTime, ExportPreset preset,
    const std::optional<Size>& maxPixelSize)
{
    if (!(orientedSourceSize.width > 0) || !(orientedSourceSize.height > 0) || !maxPixelSize || !(maxPixelSize->width > 0)
        || !(maxPixelSize->height > 0))
        return std::nullopt;
    const auto setup = makeVideoThumbnailRenderSetup(project, orientedSourceSize, orientedSourceSize, preset, maxPixelSize);
    const Size crop = VideoExportGeometry::sourcePixelSize(orientedSourceSize, project);
    double contentScale = videoThumbnailContentScale(project, crop, setup.scaledRenderSourceSize, setup.renderSize, setup.autoPaddingLayout);
    const auto spans = ZoomInterpolator::preparedSpans(project.zoomSpans);
    if (!spans.empty()) {
        const double zoom = ZoomInterpolator::targetStateInClips(sourceTime, spans, project.clips, project.zoomSpringResponse, project.zoomSpringDamping,
            project.zoomGlideAmount, std::clamp(project.zoomAssistAmount, 0.0, 1.0), project.cursorRecording ? &*project.cursorRecording : nullptr)
                                .scale;
        // A camera at rest reports a scale a hair above 1; only a real zoom needs more pixels.
        if (zoom > 1.000001)
            contentScale *= zoom;
    }
    // The blurred-content background covers the whole canvas with the frame.
    if (project.look.canvasBackgroundMode == CanvasBackgroundMode::image)
        contentScale = std::max({ contentScale, setup.renderSize.width / crop.width, setup.renderSize.height / crop.height });
    // NaN falls to the floor: std::max keeps its first argument when the comparison fails.
    const double needed = contentScale > 1 ? 1 : std::max(1e-6, contentScale);
    return Size { std::max(std::ceil(orientedSourceSize.width * needed), 1.0), std::max(std::ceil(orientedSourceSize.height * needed), 1.0) };
}

std::optional<LoadedVideoSourceFrame> loadVideoSourceFrame(const Project& project, double displayTime, ExportPreset preset,
    const std::optional<Size>& maxPixelSize, std::stop_token stopToken)
{
    const double compositionTime = TimeMapping::displayToComposition(std::isfinite(displayTime) ? std::max(displayTime, 0.0) : 0, project.clips);
    const double sourceTime = TimeMapping::compositionToSource(compositionTime, project.clips);
    // Asked for on the decoder's clock of 1/600 s, as every other frame request of an export.
    const double requested = std::isfinite(sourceTime) ? std::round(std::max(sourceTime, 0.0) * 600) / 600 : 0;
    const auto path = project.sourceVideoURL.localFilePath();
    if (!path || stopToken.stop_requested())
        return std::nullopt;
    try {
        auto source = VideoFileFrameSource::open(*path, {}, stopToken);
        if (!source->hasVideo())
            return std::nullopt;
        const auto oriented = source->orientedSize();
        VideoFileFrameSource::PictureSize box;
        if (oriented) {
            const Size full { static_cast<double>(oriented->width), static_cast<double>(oriented->height) };
            if (auto decode = videoDecodeSize(project, full, sourceTime, preset, maxPixelSize))
                box = { static_cast<int>(decode->width), static_cast<int>(decode->height) };
        }
        RgbaPicture picture;
        const auto frameTime = source->readExactPicture(requested, box, stopToken, picture);
        if (!frameTime || stopToken.stop_requested())
            return std::nullopt;
        LoadedVideoSourceFrame frame;
        frame.image = toImage(picture);
        if (frame.image.isNull())
            return std::nullopt;
        frame.sourceTime = sourceTime;
        if (std::isfinite(*frameTime))
            frame.frameDisplayTime = project.clips.empty() ? *frameTime : TimeMapping::sourceToDisplay(*frameTime, project.clips);
        frame.orientedSourceSize = oriented ? Size { static_cast<double>(oriented->width), static_cast<double>(oriented->height) }
                                            : Size { static_cast<double>(frame.image.width()), static_cast<double>(frame.image.height()) };
        return frame;
    } catch (const MediaError&) {
        return std::nullopt;
    } catch (const CancellationError&) {
        return std::nullopt;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

QImage thumbnailBitmap(const ExtentImage& composed, Size renderSize)
{
    if (!std::isfinite(renderSize.width) || !std::isfinite(renderSize.height))
        return {};
    const Rect canvas { 0, 0, renderSize.width, renderSize.height };
    ExtentImage target = LayerCompositing::clearImage(canvas);
    if (target.isNull())
        return {};
    QImage pixels = target.pixels();
    target = {};
    {
        QPainter painter(&pixels);
        LayerCompositing::draw(painter, composed, canvas);
    }
    QImage bitmap = pixels.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    bitmap.setColorSpace(QColorSpace::SRgb);
    return bitmap;
}

}
