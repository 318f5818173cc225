#include "app/render/ExportFrameCompositor.h"

#include "app/model/look/DeviceFrameMetrics.h"
#include "app/model/project/Project.h"
#include "app/render/ExportFrameCompositorShadow.h"
#include "app/render/annotations/RGBAColorDrawing.h"
#include "app/render/deviceframes/DeviceFrameChromeProvider.h"
#include "app/render/deviceframes/DeviceFrameShadowSilhouette.h"
#include "app/render/layers/LayerCompositing.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace kestrovane::ExportFrameCompositor {

namespace {

// A rectangle of the top-down frame space in the y-up output space.
Rect upward(const Rect& rect, double renderHeight)
{
    return { rect.minX(), renderHeight - rect.maxY(), rect.width, rect.height };
}

}

// The white screen shape. Rounding halves away from zero keeps the mask the size of the render; a
// render that rounds to nothing has no mask.
ExtentImage screenMask(const Rect& screen, double radius, DeviceFrameScreenCorners corners, Size renderSize)
{
    if (!(std::round(renderSize.width) > 0) || !(std::round(renderSize.height) > 0))
        return {};
    ExtentImage mask = LayerCompositing::clearImage(screen.intersection({ 0, 0, std::round(renderSize.width), std::round(renderSize.height) }));
    if (mask.isNull())
        return mask;
    const Point origin = mask.extent().origin();
    const QRectF area = LayerCompositing::pixelRect(screen, mask.extent());
    const double r = std::clamp(radius, 0.0, std::min(screen.width, screen.height) / 2);
    QPainterPath path;
    if (r > 0 && corners == DeviceFrameScreenCorners::bottomOnly) {
        // Rows run down: the square corners are on the top row, the rounded ones at the bottom.
        path.moveTo(area.left(), area.top());
        path.lineTo(area.right(), area.top());
        path.lineTo(area.right(), area.bottom() - r);
        path.arcTo(area.right() - 2 * r, area.bottom() - 2 * r, 2 * r, 2 * r, 0, -90);
        path.lineTo(area.left() + r, area.bottom());
        path.arcTo(area.left(), area.bottom() - 2 * r, 2 * r, 2 * r, 270, -90);
        path.closeSubpath();
    } else if (r > 0) {
        path.addRoundedRect(area, r, r);
    } else {
        path.addRect(area);
    }
    QImage pixels = mask.pixels();
    mask = {};
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, Qt::white);
    painter.end();
    return ExtentImage(std::move(pixels), origin);
}

// The chrome picture stretched over the frame rectangle, within the render rectangle.
ExtentImage placedChrome(const QImage& chrome, const Rect& frame, const Rect& renderRect)
{
    if (chrome.width() <= 0 || chrome.height() <= 0)
        return {};
    ExtentImage placed = LayerCompositing::clearImage(frame.intersection(renderRect));
    if (placed.isNull())
        return placed;
    const Point origin = placed.extent().origin();
    const QRectF area = LayerCompositing::pixelRect(frame, placed.extent());
    QImage pixels = placed.pixels();
    placed = {};
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, chrome);
    painter.end();
    return ExtentImage(std::move(pixels), origin);
}

namespace {

// Where the picture lies in the screen (frame space): fitted, or filling it and moved by the offsets
// along the axis it overflows.
Rect contentInScreen(const Project& project, Size source, const Rect& screen)
{
    const ProjectLook& look = project.look;
    if (look.deviceFrameContentFit == DeviceFrameContentFit::fit)
        return DeviceFrameLayout::contentFitRect(source, screen);
    if (!(source.width > 0) || !(source.height > 0) || !(screen.width > 0) || !(screen.height > 0))
        return screen;
    const double k = std::max(screen.width / source.width, screen.height / source.height);
    const Size filled { k * source.width, k * source.height };
    auto offset = [](double value) { return std::isnan(value) ? 0.0 : std::clamp(value, -1.0, 1.0); };
    const double slackX = std::max(0.0, (filled.width - screen.width) / 2);
    const double slackY = std::max(0.0, (filled.height - screen.height) / 2);
    return { screen.midX() - filled.width / 2 - slackX * offset(look.deviceFrameContentOffsetX),
        screen.midY() - filled.height / 2 - slackY * offset(look.deviceFrameContentOffsetY), filled.width, filled.height };
}

}

std::optional<PreviewLayoutResources> makeDeviceFrameLayoutResources(const Project& project, DeviceFrameStyle style, const Rect& renderRect,
    Size renderSize, Size layoutRawSourceSize, Size layoutSourceSize, const std::optional<Rect>& videoCropRect, double canvasScale,
    bool includeDecorations)
{
    const ProjectLook& look = project.look;
    auto metrics = deviceFrameMetrics(style, layoutSourceSize, look.deviceFrameOrientation);
    const double width = renderSize.width;
    const double height = renderSize.height;
    if (!metrics || !(metrics->frameSize.width > 0) || !(metrics->frameSize.height > 0) || !(width > 0) || !(height > 0))
        return std::nullopt;
    const double c = std::isnan(canvasScale) ? 0.05 : std::clamp(canvasScale, 0.05, 1.0);
    const double phi = std::min(width / metrics->frameSize.width, height / metrics->frameSize.height) * c;
    if (!std::isfinite(phi) || !(phi > 0))
        return std::nullopt;

    // Frame space: origin top-left, y down.
    const Size frameSize { phi * metrics->frameSize.width, phi * metrics->frameSize.height };
    const Rect frameTop { (width - frameSize.width) / 2, (height - frameSize.height) / 2, frameSize.width, frameSize.height };
    const Rect screenTop { frameTop.x + phi * metrics->screenRect.x, frameTop.y + phi * metrics->screenRect.y, phi * metrics->screenRect.width,
        phi * metrics->screenRect.height };
    const auto tilt = DeviceFrameTiltGeometry::make(look.deviceFrameTilt, frameSize, 1);
    const Rect contentTop = contentInScreen(project, layoutSourceSize, screenTop);

    const Rect content = upward(contentTop, height);
    const Rect screen = upward(screenTop, height);
    const Rect frame = upward(frameTop, height);

    PreviewLayoutResources layout;
    layout.renderRect = renderRect;
    const double pictureScale = layoutRawSourceSize.width > 0 ? content.width / layoutRawSourceSize.width : 1;
    layout.finalTransform = { pictureScale, content.x, content.y };
    layout.contentRect = fullContentRect(content, videoCropRect);
    layout.contentMaskRect = screen;
    const bool viewportIsScreen = look.deviceFrameContentFit == DeviceFrameContentFit::fill && look.deviceFrameContentOffsetX == 0
        && look.deviceFrameContentOffsetY == 0;
    layout.zoomViewportRect = viewportIsScreen ? screen : content;
    layout.contentVisibleRect = screen.intersection(layout.zoomViewportRect);
    layout.contentCardRect = frame;
    layout.cornerRadius = metrics->screenCornerRadius * phi;
    layout.deviceFrameActive = true;
    layout.deviceFrameTiltGeometry = tilt;

    layout.deviceScreenMaskCI = screenMask(screen, metrics->screenCornerRadius * phi, metrics->screenCorners, renderSize);
    if (look.deviceFrameContentFit == DeviceFrameContentFit::fit && !layout.deviceScreenMaskCI.isNull())
        layout.deviceLetterboxCI = maskedByAlpha(LayerCompositing::solidImage(cgColor(letterboxColor(style)), screen), layout.deviceScreenMaskCI);
    if (auto chrome = DeviceFrameChromeProvider::chromeImage(style, look.deviceFrameColorway, frameSize))
        layout.deviceChromeCI = placedChrome(*chrome, frame, renderRect);

    const double shorter = std::min(frame.width, frame.height);
    setShadowParameters(layout, look, shorter);

    if (includeDecorations && layout.shadowEnabled && layout.shadowOpacity > 0 && layout.shadowRadius > 0) {
        ExtentImage silhouette;
        if (!tilt && !layout.deviceChromeCI.isNull()) {
            ExtentImage screenShape = LayerCompositing::solidImage(Qt::white, screen);
            if (!layout.deviceScreenMaskCI.isNull())
                screenShape = maskedByAlpha(screenShape, layout.deviceScreenMaskCI);
            silhouette = LayerCompositing::compositedOver(layout.deviceChromeCI, screenShape);
        } else {
            silhouette = DeviceFrameShadowSilhouette::roundedFrameShape(frame, metrics->outerCornerRadius * phi, renderRect);
        }
        if (tilt && !silhouette.isNull())
            silhouette = warpCI(*tilt, silhouette, renderRect);
        if (!silhouette.isNull())
            layout.precomputedShadowCI = VideoExportImages::makeDropShadow(silhouette, renderRect, layout.shadowOpacity, layout.shadowRadius, layout.shadowOffsetY);
    }
    return layout;
}

}
