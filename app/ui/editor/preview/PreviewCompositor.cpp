#include "app/ui/editor/preview/PreviewCompositor.h"

#include "app/render/VideoExportImages.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/AlphaBounds.h"
#include "platform/image/ProjectedImageRenderer.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrovane {

namespace {

// Kept this many paints after their layer last drew them, so a layer hidden for a moment keeps them.
constexpr std::uint64_t unusedPaintsKept = 120;

// Turns a rectangle of y-up coordinates upside down within itself, so that a picture drawn into it
// through a y-up transform shows upright.
QTransform flippedWithin(const QRectF& rect)
{
    return QTransform(1, 0, 0, -1, 0, rect.top() + rect.bottom());
}

QRectF placedContents(QSizeF picture, const Rect& bounds, PreviewContentsGravity gravity)
{
    const QRectF rect(bounds.minX(), bounds.minY(), std::abs(bounds.width), std::abs(bounds.height));
    if (gravity == PreviewContentsGravity::resize || picture.isEmpty() || rect.isEmpty())
        return rect;
    const double widthScale = rect.width() / picture.width();
    const double heightScale = rect.height() / picture.height();
    const double scale = gravity == PreviewContentsGravity::resizeAspect ? std::min(widthScale, heightScale) : std::max(widthScale, heightScale);
    const QSizeF size = picture * scale;
    return { rect.center().x() - size.width() / 2, rect.center().y() - size.height() / 2, size.width(), size.height() };
}

bool isWhole(double value)
{
    return std::abs(value - std::round(value)) < 1e-3;
}

// Where a layer and what it holds draw, in the coordinates `toParent` takes its own to; a layer that
// clips holds its sublayers to its bounds.
QRectF drawnExtent(const PreviewLayer& layer, const QTransform& toParent)
{
    if (layer.isHidden())
        return {};
    const Rect& bounds = layer.bounds();
    QRectF extent = toParent.mapRect(QRectF(bounds.minX(), bounds.minY(), std::abs(bounds.width), std::abs(bounds.height)));
    if (layer.masksToBounds())
        return extent;
    for (const auto& sublayer : layer.sublayers())
        extent = extent.united(drawnExtent(*sublayer, sublayer->placement() * toParent));
    return extent;
}

// The latest change in a layer and what it holds, and whether any of it changes at every frame.
std::uint64_t latestRevisionWithin(const PreviewLayer& layer, bool& changesEveryFrame)
{
    std::uint64_t latest = layer.revision();
    changesEveryFrame = changesEveryFrame || layer.changesEveryFrame();
    for (const auto& sublayer : layer.sublayers())
        latest = std::max(latest, latestRevisionWithin(*sublayer, changesEveryFrame));
    return latest;
}

}

bool PreviewCompositor::isAxisAligned(const QTransform& transform)
{
    return transform.type() <= QTransform::TxScale && transform.m11() != 0 && transform.m22() != 0;
}

void PreviewCompositor::drawDevicePicture(QPainter& painter, const QImage& image, QPoint devicePosition) const
{
    drawDevicePicture(painter, image, devicePosition, image.rect());
}

void PreviewCompositor::drawDevicePicture(QPainter& painter, const QImage& image, QPoint devicePosition, const QRect& source) const
{
    // A layer clipped in parts draws its sublayers once a part: what lies outside the part is not drawn.
    if (m_clip.kind != DeviceClip::Kind::none && !m_clip.rect.isNull() && !QRect(devicePosition, source.size()).intersects(m_clip.rect))
        return;
    painter.save();
    painter.setWorldTransform(QTransform::fromTranslate(devicePosition.x(), devicePosition.y()) * m_deviceBaseInverse);
    // Pixel for pixel there is nothing to smooth, and without the hint Qt blends the picture in one go
    // instead of span by span.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (source == image.rect())
        painter.drawImage(QPointF(0, 0), image);
    else
        painter.drawImage(QPointF(0, 0), image, QRectF(source));
    painter.restore();
}

void PreviewCompositor::paint(QPainter& painter, const PreviewLayer& root, double height)
{
    ++m_paint;
    painter.save();
    painter.resetTransform();
    m_deviceBase = painter.deviceTransform();
    m_deviceBaseInverse = m_deviceBase.inverted();
    m_deviceArea = m_deviceBase.mapRect(QRectF(0, 0, root.bounds().width, height));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QTransform flip(1, 0, 0, -1, 0, height);
    // A clip the caller set is taken as a shape.
    m_clip = { painter.hasClipping() ? DeviceClip::Kind::shape : DeviceClip::Kind::none, {} };
    Pass pass;
    if (const PreviewLayer* barrier = firstChangingLayer(root)) {
        paintUnderlay(painter, root, height, *barrier);
        pass = { Pass::Part::fromBarrier, barrier };
    }
    paintLayer(painter, root, flip, pass);
    painter.restore();
    const auto unused = [this](const auto& entry) { return entry.second.lastPaint + unusedPaintsKept < m_paint; };
    std::erase_if(m_shadows, unused);
    std::erase_if(m_contents, unused);
    std::erase_if(m_projections, unused);
    std::erase_if(m_maskRegions, unused);
}

const PreviewLayer* PreviewCompositor::firstChangingLayer(const PreviewLayer& layer)
{
    if (layer.isHidden())
        return nullptr;
    if (layer.changesEveryFrame())
        return &layer;
    for (const auto& sublayer : layer.sublayers())
        if (const PreviewLayer* found = firstChangingLayer(*sublayer))
            // A turned layer's sublayers are projected as one picture, which changes with any of them.
            return projectsSublayers(layer) ? &layer : found;
    return nullptr;
}

bool PreviewCompositor::projectsSublayers(const PreviewLayer& layer)
{
    return layer.sublayerTransform().type() == QTransform::TxProject && !layer.sublayers().empty();
}

bool PreviewCompositor::holds(const PreviewLayer& layer, const PreviewLayer& descendant)
{
    for (const PreviewLayer* above = descendant.superlayer(); above; above = above->superlayer())
        if (above == &layer)
            return true;
    return false;
}

bool PreviewCompositor::latestRevisionBelow(const PreviewLayer& layer, const PreviewLayer* barrier, std::uint64_t& latest)
{
    if (&layer == barrier)
        return false;
    latest = std::max(latest, layer.revision());
    if (layer.isHidden())
        return true;
    for (const auto& sublayer : layer.sublayers())
        if (!latestRevisionBelow(*sublayer, barrier, latest))
            return false;
    return true;
}

// What lies below the first changing layer, as one picture in device pixels over the painted area,
// made again when one of its layers changed or the area did.
void PreviewCompositor::paintUnderlay(QPainter& painter, const PreviewLayer& root, double height, const PreviewLayer& barrier)
{
    const double ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    const QSize size(static_cast<int>(std::ceil(root.bounds().width * ratio)), static_cast<int>(std::ceil(height * ratio)));
    if (size.isEmpty() || static_cast<double>(size.width()) * size.height() > 64e6)
        return;
    std::uint64_t latest = 0;
    latestRevisionBelow(root, &barrier, latest);
    if (m_underlay.size() != size || latest != m_underlayRevision || m_underlayRatio != ratio) {
        if (m_underlay.size() != size)
            m_underlay = QImage(size, QImage::Format_ARGB32_Premultiplied);
        if (m_underlay.isNull())
            return;
        m_underlay.fill(Qt::transparent);
        const QTransform base = m_deviceBase;
        const QTransform baseInverse = m_deviceBaseInverse;
        const QRectF area = m_deviceArea;
        m_deviceBase = QTransform();
        m_deviceBaseInverse = QTransform();
        m_deviceArea = QRectF(m_underlay.rect());
        const DeviceClip clip = std::exchange(m_clip, {});
        {
            QPainter into(&m_underlay);
            into.setRenderHint(QPainter::Antialiasing);
            into.setRenderHint(QPainter::SmoothPixmapTransform);
            Pass below { Pass::Part::belowBarrier, &barrier };
            paintLayer(into, root, QTransform(1, 0, 0, -1, 0, height) * QTransform::fromScale(ratio, ratio), below);
        }
        m_deviceBase = base;
        m_deviceBaseInverse = baseInverse;
        m_deviceArea = area;
        m_clip = clip;
        m_underlayRevision = latest;
        m_underlayRatio = ratio;
        m_underlayIsOpaque = isFullyOpaque(m_underlay);
        // Within a rounded clip of the root (the canvas's corners) only the corner squares hold clear pixels.
        const QPoint origin = m_deviceBase.map(QPointF(0, 0)).toPoint();
        m_underlayRegionCount = clipRegions(root, deviceTransformOf(root, height), m_underlayRegions);
        m_underlayInsideIsOpaque = m_underlayRegionCount > 0;
        for (int index = 0; index < m_underlayRegionCount; ++index) {
            ClipRegion& region = m_underlayRegions[index];
            region.rect = region.rect.translated(-origin) & m_underlay.rect();
            if (!region.corner && !isFullyOpaque(m_underlay, region.rect))
                m_underlayInsideIsOpaque = false;
        }
        ++m_underlayRenders;
    }
    // Opaque pixels of the underlay replace what the area held: a copy, not a blend; the corners of a
    // rounded root are blended. What the barrier covers next is left out: the four sides around it.
    painter.save();
    const QPoint position = m_deviceBase.map(QPointF(0, 0)).toPoint();
    const QRect whole = m_underlay.rect();
    const QRect covered = coveredByBarrier(barrier, height, painter).translated(-position) & whole;
    std::array<QRect, 4> sides { whole, {}, {}, {} };
    if (!covered.isEmpty())
        sides = { QRect(QPoint(0, 0), QPoint(whole.right(), covered.top() - 1)), QRect(QPoint(0, covered.bottom() + 1), whole.bottomRight()),
            QRect(QPoint(0, covered.top()), QPoint(covered.left() - 1, covered.bottom())),
            QRect(QPoint(covered.right() + 1, covered.top()), QPoint(whole.right(), covered.bottom())) };
    const bool clipped = m_underlayRegionCount > 0;
    const std::array<ClipRegion, 7> wholeArea { { { whole, false } } };
    const std::array<ClipRegion, 7>& regions = clipped ? m_underlayRegions : wholeArea;
    for (int index = 0; index < (clipped ? m_underlayRegionCount : 1); ++index) {
        const bool copies = !regions[index].corner && (clipped ? m_underlayInsideIsOpaque : m_underlayIsOpaque) && painter.opacity() >= 1;
        painter.setCompositionMode(copies ? QPainter::CompositionMode_Source : QPainter::CompositionMode_SourceOver);
        for (const QRect& side : sides) {
            const QRect piece = side & regions[index].rect;
            if (!piece.isEmpty())
                drawDevicePicture(painter, m_underlay, position + piece.topLeft(), piece);
        }
    }
    painter.restore();
}

QTransform PreviewCompositor::deviceTransformOf(const PreviewLayer& layer, double height) const
{
    const PreviewLayer* root = &layer;
    while (root->superlayer())
        root = root->superlayer();
    const QTransform toRoot = root == &layer ? QTransform() : layer.transformToRoot();
    return toRoot * root->placement() * QTransform(1, 0, 0, -1, 0, height) * m_deviceBase;
}

// Right after the underlay the barrier paints its contents. Where they are opaque, drawn pixel for
// pixel and shown whole (no opacity below one, no mask, inside the straight edges of every clip around
// them), they replace whatever lies beneath.
QRect PreviewCompositor::coveredByBarrier(const PreviewLayer& barrier, double height, const QPainter& painter)
{
    const QImage& image = barrier.contents();
    if (!barrier.contentsAreOpaque() || image.isNull() || barrier.mask() || !(painter.opacity() >= 1)
        || painter.compositionMode() != QPainter::CompositionMode_SourceOver || barrier.bounds().isEmpty() || !barrier.bounds().isFinite())
        return {};
    for (const PreviewLayer* layer = &barrier; layer; layer = layer->superlayer())
        if (layer->isHidden() || !(layer->opacity() >= 1) || (layer != &barrier && projectsSublayers(*layer)))
            return {};
    const QTransform device = deviceTransformOf(barrier, height);
    if (!isAxisAligned(device) || !(device.m11() > 0) || !(device.m22() < 0))
        return {};
    const QRectF target = placedContents(QSizeF(image.size()) / std::max(barrier.contentsScale(), 1e-6), barrier.bounds(), barrier.contentsGravity());
    const QRectF onDevice = device.mapRect(target);
    if (!isWhole(onDevice.x()) || !isWhole(onDevice.y()) || std::lround(onDevice.width()) != image.width() || std::lround(onDevice.height()) != image.height())
        return {};
    QRect covered(QPoint(static_cast<int>(std::lround(onDevice.x())), static_cast<int>(std::lround(onDevice.y()))), image.size());
    for (const PreviewLayer* layer = &barrier; layer; layer = layer->superlayer()) {
        if (!layer->masksToBounds() && !layer->mask())
            continue;
        std::array<ClipRegion, 7> regions;
        if (clipRegions(*layer, deviceTransformOf(*layer, height), regions) == 0)
            return {};
        covered &= regions[0].rect;
    }
    return covered;
}

bool PreviewCompositor::paintLayer(QPainter& painter, const PreviewLayer& layer, const QTransform& parentToWorld, Pass& pass)
{
    const bool isBarrier = &layer == pass.barrier;
    if (pass.part == Pass::Part::belowBarrier && isBarrier) {
        pass.reachedBarrier = true;
        return false;
    }
    // Painted in the underlay already: a layer before the barrier that does not hold it.
    if (pass.part == Pass::Part::fromBarrier && !pass.reachedBarrier && !isBarrier && !holds(layer, *pass.barrier))
        return true;
    if (layer.isHidden() || !(layer.opacity() > 0))
        return true;
    const QTransform toWorld = (layer.superlayer() && layer.superlayer() == m_flattened ? layer.ownPlacement() : layer.placement()) * parentToWorld;
    painter.save();
    painter.setWorldTransform(toWorld);
    painter.setOpacity(painter.opacity() * std::min(layer.opacity(), 1.0));
    if (isBarrier)
        pass.reachedBarrier = true;
    // A layer holding the barrier painted its own parts in the underlay.
    const bool paintsItself = pass.part != Pass::Part::fromBarrier || pass.reachedBarrier;

    if (paintsItself && !layer.masksToBounds())
        paintShadow(painter, layer);
    const DeviceClip clip = m_clip;
    const bool goesOn = layer.mask() || layer.masksToBounds() ? paintClipped(painter, layer, toWorld, pass, paintsItself)
                                                              : paintOwnAndSublayers(painter, layer, toWorld, pass, paintsItself);
    m_clip = clip;
    painter.restore();
    return goesOn;
}

int PreviewCompositor::clipRegions(const PreviewLayer& layer, const QTransform& device, std::array<ClipRegion, 7>& regions)
{
    if (layer.mask()) {
        if (layer.masksToBounds())
            return 0;
        // Found by a search over the outline: kept while the mask and its place on the device stay.
        MaskRegions& kept = m_maskRegions[&layer];
        kept.lastPaint = m_paint;
        if (kept.device != device || !(kept.mask == *layer.mask()) || kept.count < 0) {
            kept.count = maskRegions(*layer.mask(), device, kept.regions);
            kept.mask = *layer.mask();
            kept.device = device;
        }
        regions = kept.regions;
        return kept.count;
    }
    if (!isAxisAligned(device) || !layer.bounds().isFinite())
        return 0;
    const Rect& bounds = layer.bounds();
    const QRectF onDevice = device.mapRect(QRectF(bounds.minX(), bounds.minY(), std::abs(bounds.width), std::abs(bounds.height)));
    if (onDevice.isEmpty() || !isWhole(onDevice.left()) || !isWhole(onDevice.top()) || !isWhole(onDevice.right()) || !isWhole(onDevice.bottom())
        || onDevice.width() * onDevice.height() > 64e6)
        return 0;
    const int left = static_cast<int>(std::lround(onDevice.left())), top = static_cast<int>(std::lround(onDevice.top()));
    const int right = static_cast<int>(std::lround(onDevice.right())), bottom = static_cast<int>(std::lround(onDevice.bottom()));
    const double radius = layer.roundedBoundsRadius();
    const int across = static_cast<int>(std::ceil(radius * std::abs(device.m11()) - 1e-3));
    const int down = static_cast<int>(std::ceil(radius * std::abs(device.m22()) - 1e-3));
    const QRect whole(QPoint(left, top), QPoint(right - 1, bottom - 1));
    if (across <= 0 || down <= 0) {
        regions[0] = { whole, false };
        return 1;
    }
    if (2 * across >= whole.width() || 2 * down >= whole.height())
        return 0;
    const auto span = [](int x0, int y0, int x1, int y1) { return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)); };
    regions = { {
        { span(left, top + down, right, bottom - down), false },
        { span(left + across, top, right - across, top + down), false },
        { span(left + across, bottom - down, right - across, bottom), false },
        { span(left, top, left + across, top + down), true },
        { span(right - across, top, right, top + down), true },
        { span(left, bottom - down, left + across, bottom), true },
        { span(right - across, bottom - down, right, bottom), true },
    } };
    return 7;
}

// A mask's shape is known only by its outline: its corner squares are the smallest for which the shape
// holds the bands between them whole.
int PreviewCompositor::maskRegions(const QPainterPath& mask, const QTransform& device, std::array<ClipRegion, 7>& regions)
{
    if (!isAxisAligned(device) || mask.isEmpty())
        return 0;
    const QPainterPath onDevice = device.map(mask);
    const QRectF box = onDevice.boundingRect();
    if (box.isEmpty() || !isWhole(box.left()) || !isWhole(box.top()) || !isWhole(box.right()) || !isWhole(box.bottom())
        || box.width() * box.height() > 64e6)
        return 0;
    const int left = static_cast<int>(std::lround(box.left())), top = static_cast<int>(std::lround(box.top()));
    const int right = static_cast<int>(std::lround(box.right())), bottom = static_cast<int>(std::lround(box.bottom()));
    const auto span = [](int x0, int y0, int x1, int y1) { return QRect(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1)); };
    const auto held = [&](const QRect& rect) { return rect.isEmpty() || onDevice.contains(QRectF(rect).adjusted(0.01, 0.01, -0.01, -0.01)); };
    const auto bands = [&](int corner) {
        return std::array { span(left, top + corner, right, bottom - corner), span(left + corner, top, right - corner, top + corner),
            span(left + corner, bottom - corner, right - corner, bottom) };
    };
    const auto holdsBands = [&](int corner) { return std::ranges::all_of(bands(corner), held); };
    int low = 0, high = (std::min(right - left, bottom - top) - 1) / 2;
    if (high < 0 || !holdsBands(high))
        return 0;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (holdsBands(middle))
            high = middle;
        else
            low = middle + 1;
    }
    if (low == 0) {
        regions[0] = { span(left, top, right, bottom), false };
        return 1;
    }
    const auto [middleBand, topBand, bottomBand] = bands(low);
    regions = { {
        { middleBand, false },
        { topBand, false },
        { bottomBand, false },
        { span(left, top, left + low, top + low), true },
        { span(right - low, top, right, top + low), true },
        { span(left, bottom - low, left + low, bottom), true },
        { span(right - low, bottom - low, right, bottom), true },
    } };
    return 7;
}

bool PreviewCompositor::holdsProjection(const PreviewLayer& layer)
{
    if (projectsSublayers(layer))
        return true;
    for (const auto& sublayer : layer.sublayers())
        if (!sublayer->isHidden() && holdsProjection(*sublayer))
            return true;
    return false;
}

// Qt blends through a shape clip span by span with a coverage mask, several times slower than through a
// rectangle. Inside its straight edges a rounded clip covers whole pixels, so there the layer paints
// once per rectangle, and through the shape only in its corner squares: the same pixels, each covered
// as before. Drawn more than once, the sublayers' projections would be made again, so a layer holding
// one clips by its shape.
bool PreviewCompositor::paintClipped(QPainter& painter, const PreviewLayer& layer, const QTransform& toWorld, Pass& pass, bool paintsItself)
{
    const DeviceClip outer = m_clip;
    std::array<ClipRegion, 7> regions;
    const int count = outer.kind == DeviceClip::Kind::shape || holdsProjection(layer) ? 0 : clipRegions(layer, painter.deviceTransform(), regions);
    bool anyRegion = false;
    for (int index = 0; index < count && !anyRegion; ++index)
        anyRegion = !(outer.kind == DeviceClip::Kind::rect ? regions[index].rect & outer.rect : regions[index].rect).isEmpty();
    const auto clipByShapes = [&] {
        if (layer.mask())
            painter.setClipPath(*layer.mask(), Qt::IntersectClip);
        if (layer.masksToBounds())
            painter.setClipPath(layer.roundedBoundsPath(), Qt::IntersectClip);
        m_clip.kind = DeviceClip::Kind::shape;
    };
    if (!anyRegion) {
        clipByShapes();
        return paintOwnAndSublayers(painter, layer, toWorld, pass, paintsItself);
    }
    const Pass before = pass;
    Pass after = pass;
    bool goesOn = true;
    for (int index = 0; index < count; ++index) {
        const QRect rect = outer.kind == DeviceClip::Kind::rect ? regions[index].rect & outer.rect : regions[index].rect;
        if (rect.isEmpty())
            continue;
        pass = before;
        painter.save();
        painter.setWorldTransform(m_deviceBaseInverse);
        painter.setClipRect(QRectF(rect), Qt::IntersectClip);
        painter.setWorldTransform(toWorld);
        m_clip = { DeviceClip::Kind::rect, rect };
        if (regions[index].corner)
            clipByShapes();
        goesOn = paintOwnAndSublayers(painter, layer, toWorld, pass, paintsItself);
        painter.restore();
        after = pass;
    }
    m_clip = outer;
    pass = after;
    return goesOn;
}

bool PreviewCompositor::paintOwnAndSublayers(QPainter& painter, const PreviewLayer& layer, const QTransform& toWorld, Pass& pass, bool paintsItself)
{
    if (paintsItself) {
        // Inside the layer's clip: a mask cuts its background as well.
        if (layer.backgroundColor() && layer.backgroundColor()->alpha() > 0 && !layer.bounds().isEmpty())
            painter.fillPath(layer.roundedBoundsPath(), *layer.backgroundColor());
        paintContents(painter, layer);
        layer.drawOwnContent(painter, *this);
        if (projectsSublayers(layer) && paintProjectedSublayers(painter, layer))
            return true;
    }
    for (const auto& sublayer : layer.sublayers())
        if (!paintLayer(painter, *sublayer, toWorld, pass))
            return false;
    return true;
}

void PreviewCompositor::paintContents(QPainter& painter, const PreviewLayer& layer)
{
    const QImage& image = layer.contents();
    if (image.isNull() || layer.bounds().isEmpty() || !layer.bounds().isFinite())
        return;
    const QRectF target = placedContents(QSizeF(image.size()) / std::max(layer.contentsScale(), 1e-6), layer.bounds(), layer.contentsGravity());
    const QTransform device = painter.deviceTransform();
    if (!isAxisAligned(device)) {
        painter.save();
        painter.setWorldTransform(flippedWithin(target) * painter.worldTransform());
        painter.drawImage(target, image);
        painter.restore();
        return;
    }
    const QRectF onDevice = device.mapRect(target);
    const QSize size(static_cast<int>(std::lround(onDevice.width())), static_cast<int>(std::lround(onDevice.height())));
    if (size.isEmpty())
        return;
    const QPoint position(static_cast<int>(std::lround(onDevice.x())), static_cast<int>(std::lround(onDevice.y())));
    const bool flips = (device.m11() < 0) != (device.m22() > 0);
    if (size == image.size() && isWhole(onDevice.x()) && isWhole(onDevice.y()) && !flips && device.m11() > 0) {
        // Opaque pixels over anything come out as themselves: within no clip or a rectangle, a copy.
        const bool copies = layer.contentsAreOpaque() && painter.opacity() >= 1 && m_clip.kind != DeviceClip::Kind::shape
            && painter.compositionMode() == QPainter::CompositionMode_SourceOver;
        if (copies) {
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        }
        drawDevicePicture(painter, image, position);
        if (copies)
            painter.restore();
        return;
    }
    if (flips || device.m11() < 0) {
        // A mirrored placement is drawn as it stands.
        painter.save();
        painter.setWorldTransform(flippedWithin(target) * painter.worldTransform());
        painter.drawImage(target, image);
        painter.restore();
        return;
    }
    ScaledContents& scaled = m_contents[&layer];
    if (scaled.image.isNull() || scaled.imageKey != image.cacheKey() || scaled.size != size) {
        scaled.image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        scaled.imageKey = image.cacheKey();
        scaled.size = size;
        ++m_contentsRenders;
    }
    scaled.lastPaint = m_paint;
    if (!scaled.image.isNull())
        drawDevicePicture(painter, scaled.image, position);
}

void PreviewCompositor::paintShadow(QPainter& painter, const PreviewLayer& layer)
{
    const PreviewLayer::Shadow& shadow = layer.shadow();
    if (m_insideProjection || !(shadow.opacity > 0) || !std::isfinite(shadow.radius) || shadow.radius < 0)
        return;
    const QPainterPath& path = shadow.path ? *shadow.path : layer.roundedBoundsPath();
    if (path.isEmpty())
        return;
    const QTransform device = painter.deviceTransform();
    if (!isAxisAligned(device))
        return;
    const ShadowPicture* picture = shadowPicture(layer, path, device);
    if (!picture || picture->image.isNull())
        return;
    const QRectF shape = device.map(path).boundingRect();
    const QPointF offset = device.map(QPointF(shadow.offset.x, shadow.offset.y)) - device.map(QPointF(0, 0));
    painter.save();
    painter.setOpacity(painter.opacity() * std::min(shadow.opacity, 1.0));
    drawDevicePicture(painter, picture->image,
        QPoint(static_cast<int>(std::lround(shape.x() + offset.x())), static_cast<int>(std::lround(shape.y() + offset.y()))) + picture->offset);
    painter.restore();
}

// The blurred shape in device pixels, made again only when the shape, its device size or the radius
// changes; a move of the layer reuses it.
const PreviewCompositor::ShadowPicture* PreviewCompositor::shadowPicture(const PreviewLayer& layer, const QPainterPath& path, const QTransform& device)
{
    const QPainterPath onDevice = device.map(path);
    const QRectF bounds = onDevice.boundingRect();
    if (bounds.isEmpty() || !std::isfinite(bounds.width()) || !std::isfinite(bounds.height()) || bounds.width() * bounds.height() > 64e6)
        return nullptr;
    const QSizeF scale(std::abs(device.m11()), std::abs(device.m22()));
    const PreviewLayer::Shadow& shadow = layer.shadow();
    ShadowPicture& picture = m_shadows[&layer];
    picture.lastPaint = m_paint;
    const QPainterPath shape = onDevice.translated(-bounds.topLeft());
    if (!picture.image.isNull() && picture.radius == shadow.radius && picture.deviceScale == scale && picture.color == shadow.color
        && picture.path == shape)
        return &picture;

    // A blur wider than the shape looks no different, and a radius from a project file may be huge.
    const double radius = std::min(shadow.radius * (scale.width() + scale.height()) / 2, std::max(bounds.width(), bounds.height()));
    const int margin = static_cast<int>(std::ceil(radius * 3)) + 2;
    const QSize size(static_cast<int>(std::ceil(bounds.width())) + 2 * margin, static_cast<int>(std::ceil(bounds.height())) + 2 * margin);
    QImage silhouette(size, QImage::Format_ARGB32_Premultiplied);
    if (silhouette.isNull())
        return nullptr;
    silhouette.fill(Qt::transparent);
    {
        QPainter into(&silhouette);
        into.setRenderHint(QPainter::Antialiasing);
        into.fillPath(shape.translated(margin, margin), Qt::white);
    }
    const Rect area { 0, 0, static_cast<double>(size.width()), static_cast<double>(size.height()) };
    const ExtentImage blurred = VideoExportImages::makeDropShadow(ExtentImage(silhouette), area, 1, radius, 0);
    if (blurred.isNull())
        return nullptr;
    QImage image = blurred.pixels();
    if (shadow.color != QColor(Qt::black)) {
        QPainter tint(&image);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(image.rect(), shadow.color);
    }
    const Rect extent = blurred.extent();
    // The blur is y up; its top row lies at the top of its extent.
    const QPoint topLeft(static_cast<int>(std::lround(extent.x)), static_cast<int>(std::lround(area.height - (extent.y + extent.height))));
    picture = { shape, scale, shadow.radius, shadow.color, std::move(image), topLeft - QPoint(margin, margin), m_paint };
    ++m_shadowRenders;
    return &picture;
}

// The sublayers drawn flat, in the device pixels of the layer unturned, then projected through the
// layer's sublayer transform onto the device; made again only when something in the layer changed or
// it moved on the device.
bool PreviewCompositor::paintProjectedSublayers(QPainter& painter, const PreviewLayer& layer)
{
    const QTransform device = painter.deviceTransform();
    if (!isAxisAligned(device))
        return false;
    QRectF extent;
    for (const auto& sublayer : layer.sublayers())
        extent = extent.united(drawnExtent(*sublayer, sublayer->ownPlacement()));
    const QRect area = device.mapRect(extent).toAlignedRect();
    if (area.isEmpty() || static_cast<double>(area.width()) * area.height() > 64e6)
        return true;
    ProjectedSublayers& group = m_projections[&layer];
    group.lastPaint = m_paint;
    bool changing = false;
    const std::uint64_t latest = latestRevisionWithin(layer, changing);
    if (changing || group.projected.isNull() || group.revision != latest || group.device != device) {
        if (group.flat.size() != area.size())
            group.flat = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        if (group.flat.isNull())
            return true;
        group.flat.fill(Qt::transparent);
        const QTransform base = m_deviceBase, baseInverse = m_deviceBaseInverse;
        const QRectF deviceArea = m_deviceArea;
        const PreviewLayer* flattened = m_flattened;
        const bool insideProjection = m_insideProjection;
        m_deviceBase = QTransform();
        m_deviceBaseInverse = QTransform();
        m_deviceArea = QRectF(group.flat.rect());
        m_flattened = &layer;
        m_insideProjection = true;
        const DeviceClip clip = std::exchange(m_clip, {});
        {
            QPainter into(&group.flat);
            into.setRenderHint(QPainter::Antialiasing);
            into.setRenderHint(QPainter::SmoothPixmapTransform);
            Pass whole;
            const QTransform toFlat = device * QTransform::fromTranslate(-area.x(), -area.y());
            for (const auto& sublayer : layer.sublayers())
                paintLayer(into, *sublayer, toFlat, whole);
        }
        m_deviceBase = base;
        m_deviceBaseInverse = baseInverse;
        m_deviceArea = deviceArea;
        m_flattened = flattened;
        m_insideProjection = insideProjection;
        m_clip = clip;

        // Flat pixels to the device: back to the layer's coordinates, turned, and onto the device again.
        const QTransform flatToDevice = QTransform::fromTranslate(area.x(), area.y()) * device.inverted() * layer.sublayerPlacement() * device;
        const QRect onDevice = flatToDevice.mapRect(QRectF(group.flat.rect())).intersected(m_deviceArea).toAlignedRect();
        if (onDevice.isEmpty()) {
            group.projected = QImage();
            return true;
        }
        ProjectedImageRenderer::project(group.flat, flatToDevice * QTransform::fromTranslate(-onDevice.x(), -onDevice.y()), onDevice.size(),
            group.projected, WorkerPool::shared());
        group.position = onDevice.topLeft();
        group.device = device;
        group.revision = latest;
        ++m_projectionRenders;
    }
    if (!group.projected.isNull())
        drawDevicePicture(painter, group.projected, group.position);
    return true;
}

}
