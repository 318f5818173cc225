#include "app/render/VideoExportImages.h"

#include "app/model/look/CanvasBackgroundPicture.h"
#include "app/model/project/Project.h"
#include "app/render/LayerCompositing.h"
#include "app/render/annotations/RGBAColorDrawing.h"
#include "platform/image/GaussianBlur.h"
#include "platform/image/ImageFileReader.h"
#include "platform/image/LanczosScaling.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

// How far a Gaussian of this standard deviation reaches before it no longer changes an 8-bit value.
double blurReach(double sigma)
{
    return std::ceil(3 * sigma) + 1;
}

// The rectangle with the given scale applied to its origin and size, each side at least one pixel.
Rect scaledRect(const Rect& rect, double scale)
{
    return { rect.minX() * scale, rect.minY() * scale, std::max(rect.width * scale, 1.0), std::max(rect.height * scale, 1.0) };
}

// The image scaled to cover `rect` (aspect fill, centred), sampled into the whole pixels of `target`.
ExtentImage coveredInto(const ExtentImage& image, const Rect& rect, const Rect& target)
{
    ExtentImage cover = LayerCompositing::clearImage(target);
    auto fill = image.isNull() ? std::nullopt : CanvasBackgroundPicture::aspectFill(image.extent().size(), rect);
    if (!fill || cover.isNull())
        return cover;
    const Rect area = cover.extent();
    QImage pixels = cover.pixels();
    cover = {};
    QPainter painter(&pixels);
    LayerCompositing::drawPlaced(painter, image, fill->scale, fill->dx, fill->dy, area);
    painter.end();
    return ExtentImage(std::move(pixels), area.origin());
}

// The picture covering `area`, blurred as an image that is transparent beyond the cover: what lies
// past the cover's own edges fades in from transparent, as the blur of a finite picture does.
ExtentImage coveredAndBlurred(const ExtentImage& source, const Rect& area, double sigma)
{
    if (!std::isfinite(sigma) || !(sigma > 0))
        return coveredInto(source, area, area);
    // Cover the margin the blur reads as well, so the overflowing axis contributes real pixels.
    const double reach = blurReach(sigma);
    ExtentImage margin = coveredInto(source, area, area.insetBy(-reach, -reach));
    if (margin.isNull())
        return {};
    QImage blurred = gaussianBlurred(margin.pixels(), sigma);
    if (blurred.isNull())
        return {};
    return ExtentImage(std::move(blurred), margin.extent().origin()).cropped(area);
}

ExtentImage dimmed(ExtentImage image)
{
    if (image.isNull())
        return image;
    const Point origin = image.extent().origin();
    QImage pixels = image.pixels();
    // The only holder of the pixels, so painting does not copy them.
    image = {};
    QPainter painter(&pixels);
    painter.fillRect(pixels.rect(), QColor::fromRgbF(0, 0, 0, 0.3f));
    painter.end();
    return ExtentImage(std::move(pixels), origin);
}

QColor solidColour(const RGBAColor& colour)
{
    return cgColor(colour);
}

ExtentImage linearGradient(const Project& project, const Rect& rect)
{
    const ProjectLook& look = project.look;
    std::vector<RGBAColor> colours = look.canvasGradientColors && look.canvasGradientColors->size() >= 2
        ? *look.canvasGradientColors
        : canvasGradientPresetColors(look.canvasGradientPreset);
    ExtentImage image = LayerCompositing::clearImage(rect);
    if (image.isNull() || colours.size() < 2)
        return image;
    const double theta = look.canvasGradientAngle * std::numbers::pi / 180;
    // The end points in y-up space, then in the pixel rows of the image (y down).
    const Rect extent = image.extent();
    auto pixelPoint = [&](double x, double y) { return QPointF(x - extent.minX(), extent.maxY() - y); };
    const double halfWidth = rect.width / 2;
    const double halfHeight = rect.height / 2;
    QPointF start = pixelPoint(rect.midX() - halfWidth * std::sin(theta), rect.midY() - halfHeight * std::cos(theta));
    QPointF end = pixelPoint(rect.midX() + halfWidth * std::sin(theta), rect.midY() + halfHeight * std::cos(theta));
    QPainter painter;
    QImage pixels = image.pixels();
    painter.begin(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = LayerCompositing::pixelRect(rect, extent);
    if (!std::isfinite(start.x()) || !std::isfinite(start.y()) || start == end) {
        painter.fillRect(area, solidColour(colours.front()));
    } else {
        QLinearGradient gradient(start, end);
        gradient.setColorAt(0, solidColour(colours.front()));
        gradient.setColorAt(1, solidColour(colours.back()));
        painter.fillRect(area, gradient);
    }
    painter.end();
    return ExtentImage(std::move(pixels), extent.origin());
}

std::optional<ExtentImage> customBackground(const Project& project, const Rect& rect)
{
    if (!project.look.canvasCustomBackgroundURL)
        return std::nullopt;
    auto path = project.look.canvasCustomBackgroundURL->localFilePath();
    if (!path)
        return std::nullopt;
    auto picture = ImageFileReader::readPicture(*path);
    if (!picture)
        return std::nullopt;
    return CanvasBackgroundPicture::aspectFilled(*picture, rect);
}

}

ExtentImage VideoExportImages::coverImage(const ExtentImage& image, const Rect& rect)
{
    return coveredInto(image, rect, rect);
}

ExtentImage VideoExportImages::makeBlurredBackground(const ExtentImage& sourceImage, const Rect& renderRect, double blurRadius, bool performanceOptimized)
{
    double scale = performanceOptimized ? blurBackgroundDownsampleScale(renderRect.size(), blurRadius) : 1;
    if (scale >= 0.999)
        return dimmed(coveredAndBlurred(sourceImage, renderRect, blurRadius));
    const Rect reduced = scaledRect(renderRect, scale);
    ExtentImage small = coveredAndBlurred(sourceImage, reduced, std::max(blurRadius * scale, 0.5));
    if (small.isNull())
        return {};
    const Rect target = renderRect.integral();
    QImage restored = lanczosScaled(small.pixels(), 1 / scale, static_cast<int>(target.width), static_cast<int>(target.height));
    if (restored.isNull())
        return {};
    return dimmed(ExtentImage(std::move(restored), target.origin()));
}

ExtentImage VideoExportImages::makeReducedBlurredBackground(const ExtentImage& sourceImage, const Rect& renderRect, double blurRadius)
{
    const double longer = std::max(renderRect.width, renderRect.height);
    if (!(longer > 0))
        return dimmed(coveredAndBlurred(sourceImage, renderRect, blurRadius));
    const double scale = std::min(0.25, 480 / longer);
    const Rect reduced = scaledRect(renderRect, scale);
    ExtentImage small = coveredAndBlurred(sourceImage, reduced, std::max(blurRadius * scale, 1.0));
    if (small.isNull())
        return {};
    // Sampling clamps to the edge pixels, so the upscale repeats them instead of fading.
    return dimmed(small.transformedInto(1 / scale, 0, 0, renderRect));
}

ExtentImage VideoExportImages::makeRoundedRectMask(const Rect& rect, double radius)
{
    ExtentImage mask = LayerCompositing::clearImage(rect);
    if (mask.isNull())
        return mask;
    // A radius that is not a number draws square corners.
    double corner = !std::isnan(radius) ? std::max(0.0, std::min(std::min(rect.width, rect.height) * 0.5, radius)) : 0;
    const QRectF area = LayerCompositing::pixelRect(rect, mask.extent());
    QImage pixels = mask.pixels();
    mask = {};
    QPainter painter(&pixels);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (corner > 0)
        painter.drawRoundedRect(area, corner, corner);
    else
        painter.drawRect(area);
    painter.end();
    return ExtentImage(std::move(pixels), rect.integral().origin());
}

ExtentImage VideoExportImages::makeDropShadow(const ExtentImage& shape, const Rect& rect, double opacity, double radius, double offsetY)
{
    if (shape.isNull() || rect.isEmpty())
        return LayerCompositing::clearImage(rect);
    const double sigma = std::isfinite(radius) && radius > 0 ? radius : 0;
    const double reach = sigma > 0 ? blurReach(sigma) : 0;
    const double shift = std::isfinite(offsetY) ? offsetY : 0;
    // Only the part of the blurred shape that can land in the rectangle after the shift is made.
    Rect wanted = shape.extent().insetBy(-reach, -reach).intersection(rect.offsetBy(0, shift).insetBy(-reach, -reach));
    if (wanted.isEmpty())
        return LayerCompositing::clearImage(rect);
    ExtentImage silhouette = LayerCompositing::clearImage(wanted);
    if (silhouette.isNull())
        return {};
    QImage pixels = silhouette.pixels();
    {
        QPainter painter(&pixels);
        LayerCompositing::draw(painter, shape, silhouette.extent());
        // Black keeping the shape's alpha, at the shadow's opacity.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixels.rect(), QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(std::isfinite(opacity) ? opacity : 0, 0.0, 1.0))));
    }
    if (sigma > 0)
        pixels = gaussianBlurred(pixels, sigma);
    if (pixels.isNull())
        return {};
    ExtentImage blurred = ExtentImage(std::move(pixels), silhouette.extent().origin()).cropped(rect);
    if (blurred.isNull())
        return LayerCompositing::clearImage(rect);
    Rect landed = blurred.extent().offsetBy(0, -shift).intersection(rect);
    if (landed.isEmpty())
        return LayerCompositing::clearImage(rect);
    return blurred.transformedInto(1, 0, -shift, landed);
}

ExtentImage VideoExportImages::makeBackgroundCI(const Project& project, const Rect& renderRect)
{
    const ProjectLook& look = project.look;
    auto solid = [&] { return LayerCompositing::solidImage(solidColour(look.canvasBackground), renderRect); };
    switch (look.canvasBackgroundMode) {
    case CanvasBackgroundMode::preset:
        if (auto custom = customBackground(project, renderRect))
            return *custom;
        if (auto preset = CanvasBackgroundPicture::makeCIImage(look.canvasBackgroundPreset, renderRect))
            return *preset;
        return solid();
    case CanvasBackgroundMode::gradient:
        return linearGradient(project, renderRect);
    case CanvasBackgroundMode::meshGradient:
        if (look.canvasMeshGradient)
            return LayerCompositing::solidImage(solidColour(look.canvasMeshGradient->baseColor), renderRect);
        return linearGradient(project, renderRect);
    case CanvasBackgroundMode::image:
    case CanvasBackgroundMode::solid:
        break;
    }
    return solid();
}

Rect VideoExportImages::zoomAdjustedContentRect(const Rect& content, const ZoomTransform& zoom)
{
    const double s = zoom.scale;
    const double width = s * content.width;
    const double height = s * content.height;
    return { content.midX() - width / 2 - s * zoom.offsetX * content.width / 2, content.midY() - height / 2 + s * zoom.offsetY * content.height / 2, width, height };
}

Rect VideoExportImages::zoomAdjustedContentRect(const Rect& content, const ZoomTransform& zoom, const Rect& viewport)
{
    if (viewport == content)
        return zoomAdjustedContentRect(content, zoom);
    const double s = zoom.scale;
    return { viewport.midX() - viewport.width * zoom.offsetX * s / 2 + (content.minX() - viewport.midX()) * s,
        viewport.midY() + zoom.offsetY * viewport.height * s / 2 + (content.minY() - viewport.midY()) * s, content.width * s, content.height * s };
}

}
