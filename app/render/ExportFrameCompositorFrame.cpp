#include "app/render/ExportFrameCompositor.h"

#include "app/render/deviceframes/DeviceFrameShadowSilhouette.h"
#include "app/render/layers/CameraMotionBlur.h"
#include "app/render/layers/LayerCompositing.h"
#include "app/zoom/interpolator/ZoomInterpolator.h"
#include "platform/image/BilinearScaling.h"
#include "platform/image/ImageCrop.h"
#include "platform/image/ImageFormat.h"
#include "platform/image/SourceOverBlend.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace kestrovane::ExportFrameCompositor {

namespace {

// Below this the picture is left unmagnified, while overlays already follow the camera.
constexpr double magnifiedScaleThreshold = 1.001;
constexpr double motionBlurLookBack = 1.0 / 60;

ZoomTransform cameraAt(double time, const FrameRenderResources& resources)
{
    if (resources.zoomPlaybackPlan.empty())
        return ZoomTransform::identity();
    const double assist = std::isnan(resources.zoomAssistAmount) ? 0 : std::clamp(resources.zoomAssistAmount, 0.0, 1.0);
    const auto& recording = resources.cursor.cursorRecording;
    auto camera = ZoomInterpolator::targetStateInClips(time, resources.zoomPlaybackPlan, resources.zoomPlayedClips, resources.zoomSpringResponse, resources.zoomSpringDamping,
        resources.zoomGlideAmount, assist, recording ? &*recording : nullptr);
    return ZoomTransform::from(camera);
}

// The camera's magnification of the viewport: about its centre, panned by half the viewport per offset.
PlacementTransform zoomPlacement(const ZoomTransform& zoom, const Rect& viewport)
{
    const double k = zoom.scale;
    return { k, viewport.midX() * (1 - k) - viewport.width * zoom.offsetX * 0.5 * k, viewport.midY() * (1 - k) + viewport.height * zoom.offsetY * 0.5 * k };
}

// A y-up rectangle in the y-down space of the annotation renderer.
QRectF downward(const Rect& rect, double height)
{
    return { rect.minX(), height - rect.maxY(), rect.width, rect.height };
}

// Where a layer whose first row is the canvas's top edge lies in the y-up space.
Point layerOrigin(const QImage& layer, const Rect& canvas)
{
    return { canvas.minX(), canvas.maxY() - layer.height() };
}

// Keeps what a layer holding `canvas` shows under the mask's alpha, clearing the rest; a null mask keeps
// everything.
void keepUnderMask(QImage& layer, const ExtentImage& mask, const Rect& canvas)
{
    if (!mask.isNull())
        keepUnderAlphaMask(layer, layerOrigin(layer, canvas), mask);
}

// Clears the pixels of `area` outside `kept`.
void clearAround(QImage& layer, const QRect& area, const QRect& kept)
{
    const QRect inside = kept.intersected(area);
    const auto clearColumns = [&](int row, int left, int right) {
        if (right >= left)
            std::memset(layer.scanLine(row) + std::size_t(left) * 4, 0, std::size_t(right - left + 1) * 4);
    };
    for (int row = area.top(); row <= area.bottom(); ++row) {
        if (inside.isEmpty() || row < inside.top() || row > inside.bottom()) {
            clearColumns(row, area.left(), area.right());
        } else {
            clearColumns(row, area.left(), inside.left() - 1);
            clearColumns(row, inside.right() + 1, area.right());
        }
    }
}

// A layer of the output's size from the frame's working set, reused from frame to frame: transparent,
// or within `cleared` outside `kept` only when the caller uses no pixel outside that. A new layer is
// then cleared there alone too, like a reused one: its other pixels are never read, and memory never
// written stays out of the export's footprint.
QImage& scratchLayer(ExportFrameScratch& scratch, QSize size, int which, std::optional<QRect> cleared = std::nullopt, QRect kept = {})
{
    QImage& layer = scratch.layers[which];
    if (layer.size() != size || layer.format() != imagePixelFormat)
        layer = QImage(size, imagePixelFormat);
    if (layer.isNull())
        return layer;
    if (!cleared) {
        layer.fill(Qt::transparent);
        return layer;
    }
    clearAround(layer, cleared->intersected(layer.rect()), kept);
    return layer;
}

// The frame as the rest of the frame sees it: the regions active at its times mosaicked, then the crop,
// its extent at the origin (the uncropped frame keeps its own). When either changes the frame, the
// pixels are the working set's source buffer, copied from the frame and mosaicked there.
ExtentImage preparedSource(const ExtentImage& frame, std::optional<double> displayTime, std::optional<double> frameTime,
    const FrameRenderResources& resources, ExportFrameScratch& scratch)
{
    if (frame.isNull())
        return frame;
    std::vector<Rect>& active = scratch.mosaic.active;
    resources.videoMosaicTrack.activeRects(displayTime, frameTime, active);
    const QImage& pixels = frame.pixels();
    const auto crop = croppedPixelRect(pixels.size(), VideoExportGeometry::effectiveCropRect(resources.sourceCropRect));
    if (active.empty() && !crop)
        return frame;
    const QRect area = crop.value_or(pixels.rect());
    QImage& buffer = scratch.source;
    try {
        if (buffer.size() != area.size() || buffer.format() != imagePixelFormat)
            buffer = QImage(area.size(), imagePixelFormat);
    } catch (const std::bad_alloc&) {
        buffer = QImage();
    }
    if (buffer.isNull())
        // No buffer: the frame's own copies, each left out where that fails too.
        return croppedSourceImage(resources.videoMosaicTrack.applying(frame, displayTime, frameTime), resources.sourceCropRect);
    const std::size_t rowBytes = std::size_t(area.width()) * 4;
    for (int row = 0; row < area.height(); ++row)
        std::memcpy(buffer.scanLine(row), pixels.constScanLine(area.top() + row) + std::size_t(area.left()) * 4, rowBytes);
    resources.videoMosaicTrack.applyRectsInto(frame, active, buffer, area, scratch.mosaic);
    const ExtentImage prepared(buffer, crop ? Point {} : frame.extent().origin());
    // A part of an opaque frame is opaque too; what the mosaic makes of it is left unmarked.
    return active.empty() && frame.isMarkedOpaque() ? prepared.markedOpaque() : prepared;
}

// Draws with the pixels of `excluded` left out of the painter's clip, each part of the rest drawn under
// a rectangular clip: a clip region costs an allocation and slower spans in every frame.
template<typename Draw>
void drawAround(QPainter& painter, const QRect& excluded, const Draw& draw)
{
    const QRect device(0, 0, painter.device()->width(), painter.device()->height());
    if (excluded.intersected(device).isEmpty()) {
        draw();
        return;
    }
    for (const QRect& part : pixelsAround(device, excluded)) {
        if (part.isEmpty())
            continue;
        painter.save();
        painter.setClipRect(part, Qt::IntersectClip);
        draw();
        painter.restore();
    }
}

// The placed picture's corner in the pixels (rows down) of an output holding `canvas`.
QPointF placedCorner(const ExtentImage& picture, const PlacementTransform& placement, const Rect& canvas)
{
    const Rect extent = picture.extent();
    return { placement.dx + placement.scale * extent.minX() - canvas.minX(), canvas.maxY() - placement.dy - placement.scale * extent.maxY() };
}

// Whether the placement puts the picture's pixels 1:1 on whole pixels, where a painter copies them.
bool copiesWholePixels(const ExtentImage& picture, const PlacementTransform& placement, const Rect& canvas)
{
    const QPointF corner = placedCorner(picture, placement, canvas);
    const auto whole = [](double value) { return std::abs(value - std::round(value)) <= wholePixelTolerance; };
    return std::abs(placement.scale - 1) <= wholePixelTolerance && whole(corner.x()) && whole(corner.y());
}

// Writes the picture, scaled and placed smoothly as a painter draws it, into the pixels of `band` but
// those of `excluded`, where the picture covers the band: an opaque one straight into the output, any
// other scaled into a working layer there first (not the picture layer, whose pixels the frame's
// content shares) and laid over what the output holds. A painter samples the same positions through
// more general code, which costs several times as much for a magnified picture. False where the
// painter is to draw it: a picture copied 1:1, or one that leaves some of the band uncovered.
bool scaledIntoBand(QImage& output, const ExtentImage& picture, bool opaque, const PlacementTransform& placement, const Rect& canvas, const QRect& band,
    const QRect& excluded, ExportFrameScratch& scratch)
{
    const Rect extent = picture.extent();
    const Point corner = placement.apply(extent.origin());
    const QRect covered = wholePixelsWithin({ corner.x, corner.y, extent.width * placement.scale, extent.height * placement.scale }, canvas, output.size());
    if (band.isEmpty() || !covered.contains(band) || copiesWholePixels(picture, placement, canvas))
        return false;
    // Only the band's pixels of the working layer are written and read.
    QImage& layer = opaque ? output : scratchLayer(scratch, output.size(), 1, QRect());
    if (layer.isNull())
        return false;
    const QImage& pixels = picture.pixels();
    const QPointF offset = placedCorner(picture, placement, canvas);
    for (const QRect& part : pixelsAround(band, excluded)) {
        if (part.isEmpty())
            continue;
        if (!bilinearScaledInto(pixels, pixels.rect(), placement.scale, offset.x(), offset.y(), layer, part, scratch.scaling))
            return false;
        if (opaque)
            continue;
        const auto at = [&](const QImage& image) { return std::size_t(part.top()) * std::size_t(image.bytesPerLine()) + std::size_t(part.left()) * 4; };
        SourceOverBlend::rows(reinterpret_cast<const std::uint32_t*>(layer.constBits() + at(layer)), layer.bytesPerLine(),
            reinterpret_cast<std::uint32_t*>(output.bits() + at(output)), output.bytesPerLine(), part.width(), part.height());
    }
    return true;
}

// Draws the part of a layer inside `area` only, `excluded` left out: a frame-sized layer is mostly
// empty, and blending its empty pixels would cost as much as its picture.
void drawWithin(QPainter& painter, const ExtentImage& layer, const Rect& area, const Rect& canvas, const QRect& excluded = {})
{
    if (layer.isNull() || area.isEmpty())
        return;
    painter.save();
    painter.setClipRect(LayerCompositing::pixelRect(area.integral(), canvas));
    drawAround(painter, excluded, [&] { LayerCompositing::draw(painter, layer, canvas); });
    painter.restore();
}

// Copies a layer that covers exactly the pixels of `output` (which hold `canvas`), row by row, all but
// the pixels of `skipped` and those outside `within` (when set).
bool copiedInto(QImage& output, const ExtentImage& layer, const Rect& canvas, const QRect& skipped, const std::optional<QRect>& within)
{
    const QImage& pixels = layer.pixels();
    if (layer.isNull() || pixels.size() != output.size() || pixels.format() != output.format() || layer.extent() != Rect { canvas.minX(),
            canvas.maxY() - output.height(), double(output.width()), double(output.height()) })
        return false;
    const QRect omitted = skipped.intersected(output.rect());
    const QRect copied = within ? within->intersected(output.rect()) : output.rect();
    const auto copyColumns = [&](int row, int first, int end) {
        first = std::max(first, copied.left());
        end = std::min(end, copied.right() + 1);
        if (end > first)
            std::memcpy(output.scanLine(row) + std::size_t(first) * 4, pixels.constScanLine(row) + std::size_t(first) * 4, std::size_t(end - first) * 4);
    };
    for (int row = copied.top(); row <= copied.bottom(); ++row) {
        if (omitted.isEmpty() || row < omitted.top() || row > omitted.bottom()) {
            copyColumns(row, 0, output.width());
        } else {
            copyColumns(row, 0, omitted.left());
            copyColumns(row, omitted.right() + 1, output.width());
        }
    }
    return true;
}

// Draws the background of a frame, and the shadow and border underlay above it, into the output. The
// pixels of `covered` are written over whole afterwards; a copied underlay leaves them out.
void drawUnderlay(const ExtentImage& cropped, const ExtentImage& frame, const FrameRenderResources& resources, QImage& output,
    VideoExportImages::BlurredBackgroundBuffers& buffers, const QRect& covered = {}, const std::optional<QRect>& within = std::nullopt)
{
    const PreviewLayoutResources& layout = resources.layout;
    const Rect& renderRect = layout.renderRect;
    const ExtentImage& flattened = resources.flattenedUnderlayCI;
    if (!flattened.isNull() && resources.flattenedUnderlayHasBackground && copiedInto(output, flattened, renderRect, covered, within))
        return;
    // The frozen picture is made from every mosaic region, so it never shows one that is hidden later.
    const auto frozenSource = [&] { return croppedSourceImage(resources.videoMosaicTrack.applyingAllRegions(frame), resources.sourceCropRect); };
    const bool frozen = resources.blurBackgroundRadius && resources.blurBackgroundMode == BlurBackgroundExportMode::frozen;
    if (frozen) {
        // Flattened with the shadow and underlay once, by the frame that first needs it.
        const ExtentImage underlay = resources.frozenUnderlayCI(cropped, frozenSource);
        if (!underlay.isNull()) {
            if (copiedInto(output, underlay, renderRect, covered, within))
                return;
            output.fill(Qt::transparent);
            QPainter painter(&output);
            LayerCompositing::draw(painter, underlay, renderRect);
            return;
        }
    }
    const bool follows = resources.blurBackgroundRadius && !frozen;
    // A following background writes every pixel of its rectangle; what it leaves is cleared first.
    bool cleared = false;
    if (!follows || !LayerCompositing::pixelRect(renderRect.integral(), renderRect).contains(QRectF(output.rect()))) {
        output.fill(Qt::transparent);
        cleared = true;
    }
    if (follows) {
        // Blurred straight into the output with the frame's working images.
        const double radius = *resources.blurBackgroundRadius;
        const auto reduction = resources.blurBackgroundMode == BlurBackgroundExportMode::followReduced
            ? VideoExportImages::reducedBlurReduction(renderRect)
            : VideoExportImages::blurReduction(renderRect, radius, true);
        if (!VideoExportImages::drawBlurredBackground(cropped, renderRect, radius, reduction, output, renderRect, buffers) && !cleared)
            output.fill(Qt::transparent);
    }
    QPainter painter(&output);
    if (!follows && (flattened.isNull() || !resources.flattenedUnderlayHasBackground))
        LayerCompositing::draw(painter, resources.backgroundCI(cropped, frozenSource), renderRect);
    if (!flattened.isNull()) {
        LayerCompositing::draw(painter, flattened, renderRect);
        return;
    }
    LayerCompositing::draw(painter, layout.precomputedShadowCI, renderRect);
    if (!layout.deviceFrameActive)
        LayerCompositing::draw(painter, layout.borderUnderlayCI, renderRect);
}

}

QRect wholePixelsWithin(const Rect& rect, const Rect& canvas, QSize bounds)
{
    if (rect.isEmpty())
        return {};
    const QRectF area = LayerCompositing::pixelRect(rect, canvas).intersected(QRectF(QPointF(0, 0), QSizeF(bounds)));
    if (area.isEmpty() || !std::isfinite(area.left()) || !std::isfinite(area.top()) || !std::isfinite(area.right()) || !std::isfinite(area.bottom()))
        return {};
    const int left = int(std::ceil(area.left() - wholePixelTolerance));
    const int top = int(std::ceil(area.top() - wholePixelTolerance));
    const int right = int(std::floor(area.right() + wholePixelTolerance));
    const int bottom = int(std::floor(area.bottom() + wholePixelTolerance));
    return right > left && bottom > top ? QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)) : QRect();
}

QRect opaqueContentBand(const Rect& contentArea, const FrameRenderResources& resources, QSize outputSize)
{
    const bool masked = !resources.contentClipMaskCI.isNull();
    return wholePixelsWithin(masked ? contentArea.intersection(resources.contentClipMaskRows.opaqueBand()) : contentArea, resources.layout.renderRect,
        outputSize);
}

CameraMotionBlur::Parameters cameraMotionBlurParameters(const ZoomTransform& current, const ZoomTransform& previous, const Rect& viewport, double amount)
{
    CameraMotionBlur::Parameters parameters;
    parameters.zoomCenter = { viewport.midX(), viewport.midY() };
    if (!(viewport.width > 0) || !(viewport.height > 0) || !(amount > 0))
        return parameters;
    const double strength = std::min(1.0, amount) * 0.5;
    const double k = current.scale;
    const double dx = -0.5 * k * (current.offsetX - previous.offsetX) * viewport.width;
    const double dy = 0.5 * k * (current.offsetY - previous.offsetY) * viewport.height;
    const double length = std::hypot(dx, dy);
    parameters.motionRadius = 0.5 * length * strength;
    parameters.motionAngle = dx * dx + dy * dy > 0 ? std::atan2(dy, dx) : 0;
    parameters.zoomAmount = strength * (std::log(std::max(k, 0.000001)) - std::log(std::max(previous.scale, 0.000001))) * viewport.height * 0.5;
    parameters.appliesMotionBlur = parameters.motionRadius >= 0.5;
    if (!parameters.appliesMotionBlur)
        parameters.motionRadius = 0;
    parameters.appliesZoomBlur = std::abs(parameters.zoomAmount) >= 0.5;
    if (!parameters.appliesZoomBlur)
        parameters.zoomAmount = 0;
    return parameters;
}

bool cameraMagnifies(double sourceTime, const FrameRenderResources& resources)
{
    return !resources.zoomPlaybackPlan.empty() && cameraAt(sourceTime, resources).scale > magnifiedScaleThreshold;
}

bool cameraChangesPicture(double sourceTime, const FrameRenderResources& resources)
{
    if (resources.zoomPlaybackPlan.empty())
        return false;
    const FrameCamera camera = frameCamera(sourceTime, resources);
    return camera.zoomApplied || camera.blurs();
}

FrameCamera frameCamera(double sourceTime, const FrameRenderResources& resources)
{
    FrameCamera camera;
    camera.zoom = cameraAt(sourceTime, resources);
    camera.zoomApplied = camera.zoom.scale > magnifiedScaleThreshold;
    if (resources.motionBlurAmount > 0)
        camera.motionBlur = cameraMotionBlurParameters(camera.zoom, cameraAt(sourceTime - motionBlurLookBack, resources), resources.layout.zoomViewportRect,
            resources.motionBlurAmount);
    return camera;
}

void compositingCaptions(QPainter& painter, std::optional<double> displayTime, const FrameRenderResources& resources)
{
    if (!displayTime || !resources.captionTrack)
        return;
    auto text = resources.captionTrack->text(*displayTime);
    if (!text)
        return;
    CaptionRasterCache::Key key { *text, resources.renderSize, 1,
        resources.keystrokeOverlayEnabled ? std::optional<double>(resources.keystrokeOverlayScale) : std::nullopt, resources.captionTrack->language(),
        resources.captionTrack->appearance() };
    auto raster = resources.captionRasterCache().raster(key);
    if (!raster || raster->image.isNull())
        return;
    const Rect& renderRect = resources.layout.renderRect;
    const Rect placed { renderRect.minX() + raster->frame.minX(), renderRect.minY() + raster->frame.minY(), static_cast<double>(raster->image.width()),
        static_cast<double>(raster->image.height()) };
    LayerCompositing::draw(painter, ExtentImage(raster->image, placed.origin()), renderRect);
}

void renderProcessedVideoFrame(const ExtentImage& frame, double sourceTime, std::optional<double> displayTime, std::optional<double> frameTime,
    const FrameRenderResources& resources, QImage& output, bool framePlaced, const QRect& givenToEncoder, const std::optional<QRect>& writtenWithin,
    const LeftAreaWriter& writesLeftArea, const PlanesMagnifier& magnifiesPlanes)
{
    const PreviewLayoutResources& layout = resources.layout;
    const Rect& renderRect = layout.renderRect;
    if (output.isNull())
        return;

    const auto lent = resources.scratchShelf().lend();
    ExportFrameScratch& scratch = *lent;
    const ExtentImage cropped = preparedSource(frame, displayTime, frameTime, resources, scratch);
    const FrameCamera camera = frameCamera(sourceTime, resources);
    PlacementTransform placement = layout.finalTransform;
    // A placed frame has the placed size already; its corner still goes where the source's goes.
    if (framePlaced)
        placement.scale = 1;
    Rect target = renderRect;
    if (camera.zoomApplied) {
        placement = placement.then(zoomPlacement(camera.zoom, layout.zoomViewportRect));
        target = layout.zoomViewportRect;
    }

    const ExtentImage& mask = resources.contentClipMaskCI;
    const bool blurs = camera.blurs();
    // Where the content can show: inside the painted target and the mask.
    Rect contentArea = mask.isNull() ? target.intersection(renderRect) : target.intersection(renderRect).intersection(mask.extent());

    // Placement, crop and zoom in one smooth resampling pass into the frame's picture layer, masked
    // there in place; a motion blur first smears the unmasked picture, which is then kept to the
    // viewport (or the canvas).
    // The layer is read only where the content can show, so only that part needs clearing, unless a
    // blur reads the whole layer.
    const Rect painted = target.intersection(renderRect);
    const QRect paintedPixels = LayerCompositing::pixelRect(painted.integral(), renderRect).toAlignedRect();
    const QRect readPixels = LayerCompositing::pixelRect(contentArea.integral(), renderRect).toAlignedRect().intersected(paintedPixels);
    // Where the mask keeps the picture whole, the masked layer would hold the picture just as drawn, and
    // drawing that over the underlay is drawing the picture there: so a card's picture goes straight
    // onto the output within its opaque band, and the layer is cleared, filled and blended only around
    // it (the corners and the edges). A blur reads the whole layer, and a device frame stacks its screen
    // differently, so both keep the layer everywhere.
    QRect direct;
    if (!blurs && !layout.deviceFrameActive && !cropped.isNull())
        direct = opaqueContentBand(contentArea, resources, output.size());
    QImage& pictureLayer = scratchLayer(scratch, output.size(), 0, blurs ? std::nullopt : std::optional<QRect>(readPixels), direct);
    ExtentImage content;
    if (!pictureLayer.isNull() && !cropped.isNull()) {
        QPainter picturePainter(&pictureLayer);
        picturePainter.setClipRect(LayerCompositing::pixelRect(painted, renderRect));
        drawAround(picturePainter, direct,
            [&] { LayerCompositing::drawPlaced(picturePainter, cropped, placement.scale, placement.dx, placement.dy, renderRect); });
        picturePainter.end();
        bool drawn = true;
        if (blurs) {
            const Point origin = layerOrigin(pictureLayer, renderRect);
            const Rect layerExtent { std::floor(origin.x), std::floor(origin.y), double(pictureLayer.width()), double(pictureLayer.height()) };
            drawn = CameraMotionBlur::applyInPlace(pictureLayer, layerExtent, camera.motionBlur, scratch.motionBlur);
            contentArea = contentArea.intersection(layout.deviceFrameActive || camera.zoomApplied ? layout.zoomViewportRect : renderRect);
        }
        if (drawn) {
            // Drawn within the mask's extent only, so the pixels outside it are left as they are.
            if (!mask.isNull())
                keepUnderAlphaMaskWithin(pictureLayer, layerOrigin(pictureLayer, renderRect), resources.contentClipMaskRows);
            content = ExtentImage(pictureLayer, layerOrigin(pictureLayer, renderRect));
        }
    }

    // Timed annotations over the content, masked like it.
    ExtentImage annotations;
    if (displayTime && !resources.videoAnnotations.empty() && !cropped.isNull()) {
        auto visible = VideoAnnotationRenderer::visibleAnnotations(resources.videoAnnotations, resources.keystrokeVisibleClips, *displayTime, true,
            std::nullopt, std::nullopt);
        const double height = resources.renderSize.height;
        const Rect extent = cropped.extent();
        const Point placedOrigin = layout.finalTransform.apply(extent.origin());
        const Rect placedPicture { placedOrigin.x, placedOrigin.y, extent.width * layout.finalTransform.scale, extent.height * layout.finalTransform.scale };
        auto overlay = resources.videoAnnotationRenderer().render(visible, downward(layout.contentRect, height), downward(layout.zoomViewportRect, height),
            QSizeF(resources.renderSize.width, resources.renderSize.height), std::nullopt, camera.zoom,
            [&]() -> std::optional<PlacedImage> { return PlacedImage { cropped.pixels(), downward(placedPicture, height) }; }, &scratch.annotations);
        if (overlay && !overlay->isTransparent()) {
            // Masked in the overlay's own pixels: the layer is this frame's alone.
            const Point origin { static_cast<double>(overlay->origin.x()), height - overlay->origin.y() - overlay->pixels.height() };
            // Taken over, not shared, so masking it in place copies nothing.
            QImage pixels = std::move(overlay->pixels);
            if (pixels.format() != imagePixelFormat)
                pixels = inImagePixelFormat(pixels);
            const ExtentImage& annotationMask = !layout.deviceScreenMaskCI.isNull() ? layout.deviceScreenMaskCI : layout.contentMaskCI;
            if (!annotationMask.isNull())
                keepUnderAlphaMask(pixels, origin, annotationMask);
            annotations = ExtentImage(std::move(pixels), origin);
        }
    }

    // An opaque picture hides whatever lies under the whole pixels it covers: within those of its direct
    // band the underlay is not copied first, and the picture's pixels replace what the output held.
    QRect hidden;
    if (!direct.isEmpty() && !content.isNull() && cropped.isMarkedOpaque()) {
        const Rect extent = cropped.extent();
        const Point corner = placement.apply(extent.origin());
        hidden = direct.intersected(
            wholePixelsWithin({ corner.x, corner.y, extent.width * placement.scale, extent.height * placement.scale }, renderRect, output.size()));
    }
    // A magnified picture, as decoded, with no annotations or text over it, may go to the encoder in its
    // own planes where it hides the band clear of the border, on whole 2 × 2 blocks.
    QRect leftToEncoder = givenToEncoder;
    if (magnifiesPlanes && leftToEncoder.isEmpty() && camera.zoomApplied && !blurs && !hidden.isEmpty() && cropped.pixels().constBits() == frame.pixels().constBits()
        && cropped.extent() == frame.extent() && magnifiesInPlanes(resources)) {
        const QRect blocks = planarAreaWithin(resources, hidden);
        if (!blocks.isEmpty() && magnifiesPlanes(blocks, placement.scale, placedCorner(cropped, placement, renderRect)))
            leftToEncoder = blocks;
    }
    // The encoder's area is written by nobody here; it lies within the placed picture, so joined to
    // what the opaque picture hides it leaves out nothing that shows.
    drawUnderlay(cropped, frame, resources, output, scratch.background, hidden.isEmpty() ? leftToEncoder : hidden.united(leftToEncoder), writtenWithin);
    // The underlay may have cleared the whole output, and the border and the cursor go over the picture.
    // Of the encoder's area only the pixels under the pointer and its clicks are needed, unless text or
    // a device's screen may go anywhere over it.
    if (writesLeftArea && !leftToEncoder.isEmpty()) {
        const bool anywhere = drawsText(resources) || layout.deviceFrameActive;
        writesLeftArea(output,
            anywhere ? leftToEncoder
                     : cursorAndClicksArea(renderRect, sourceTime, resources, camera.zoom, camera.zoomApplied, layout.contentMaskRect).intersected(leftToEncoder));
    }
    // A magnified picture in the direct band is written by our own scaler, before the painter opens on
    // the output; any other is drawn by the painter, as the layers stacked one by one draw it.
    const bool bandWritten = camera.zoomApplied && !layout.deviceFrameActive && !direct.isEmpty() && !content.isNull()
        && scaledIntoBand(output, cropped, hidden == direct, placement, renderRect, direct, leftToEncoder, scratch);
    QPainter painter(&output);
    if (!layout.deviceFrameActive) {
        if (!direct.isEmpty() && !content.isNull() && !bandWritten) {
            painter.save();
            painter.setClipRect(direct);
            if (hidden == direct)
                painter.setCompositionMode(QPainter::CompositionMode_Source);
            // The encoder takes the picture's own planes there: its pixels are neither drawn nor read.
            drawAround(painter, leftToEncoder,
                [&] { LayerCompositing::drawPlaced(painter, cropped, placement.scale, placement.dx, placement.dy, renderRect); });
            painter.restore();
        }
        drawWithin(painter, content, contentArea, renderRect, content.isNull() ? QRect() : direct);
        LayerCompositing::draw(painter, annotations, renderRect);
        LayerCompositing::drawTiles(painter, resources.borderTilesCI, renderRect);
        renderingCursorAndClicks(painter, renderRect, sourceTime, resources, camera.zoom, camera.zoomApplied, layout.contentMaskRect);
    } else {
        // The screen assembly: letterbox, content, cursor clipped to the visible screen, chrome.
        const bool tilted = layout.deviceFrameTiltGeometry.has_value();
        QImage& screen = tilted ? scratchLayer(scratch, output.size(), 1) : output;
        QPainter screenPainter;
        QPainter& assembly = tilted && screenPainter.begin(&screen) ? screenPainter : painter;
        LayerCompositing::draw(assembly, layout.deviceLetterboxCI, renderRect);
        drawWithin(assembly, content, contentArea, renderRect);
        LayerCompositing::draw(assembly, annotations, renderRect);
        // A frame-sized layer is cleared, masked and drawn only when there is something to put on it.
        QImage* cursorLayer = resources.cursor.drawsAnything() ? &scratchLayer(scratch, output.size(), 2) : nullptr;
        if (cursorLayer && !cursorLayer->isNull()) {
            {
                QPainter cursorPainter(cursorLayer);
                renderingCursorAndClicks(cursorPainter, renderRect, sourceTime, resources, camera.zoom, camera.zoomApplied, layout.zoomViewportRect);
            }
            keepUnderMask(*cursorLayer, layout.deviceScreenMaskCI, renderRect);
            assembly.save();
            assembly.setClipRect(LayerCompositing::pixelRect(layout.contentVisibleRect, renderRect));
            assembly.drawImage(0, 0, *cursorLayer);
            assembly.restore();
        }
        LayerCompositing::draw(assembly, layout.deviceChromeCI, renderRect);
        if (tilted && screenPainter.isActive()) {
            screenPainter.end();
            LayerCompositing::draw(painter, warpCI(*layout.deviceFrameTiltGeometry, ExtentImage(screen, layerOrigin(screen, renderRect)), renderRect), renderRect);
        }
    }

    compositingKeystrokes(painter, sourceTime, resources);
    compositingCaptions(painter, displayTime, resources);
}

}
