#include "app/ui/editor/annotations/AnnotationMotionPreview.h"

#include "app/editor/annotations/lane/VideoAnnotationMotion.h"
#include "app/render/annotations/AnnotationStrokeGrowth.h"
#include "app/render/annotations/ArrowGeometry.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/DesignSystem/DSShapes.h"
#include "app/ui/kit/DesignSystem/MotionPreferences.h"
#include "platform/exec/Clock.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrovane {

namespace {

using Entrance = VideoAnnotationTiming::Entrance;
using Script = AnnotationMotionPreviewScript;

const QColor red = QColor::fromRgbF(1, 0.18f, 0.18f, 1);
constexpr VideoAnnotationMotionFrame full {};

Annotation mark(Annotation::Kind kind, const Script& script, Entrance entrance)
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = std::move(kind);
    annotation.color = { 1, 0.18, 0.18, 1 };
    annotation.lineWidth = 0.01;
    annotation.textBackground = true;
    VideoAnnotationTiming timing;
    timing.clipID = script.clip.id;
    timing.sourceStart = Script::duration * 0.1;
    timing.sourceEnd = Script::duration * 0.9;
    timing.entrance = entrance;
    annotation.videoTiming = timing;
    return annotation;
}

bool isDrawnStroke(const std::optional<VideoAnnotationMotionFrame>& frame)
{
    if (!frame || frame->strokeProgress < 0 || frame->opacity <= 0)
        return false;
    return frame->strokeProgress >= 1 || frame->strokeProgress > 0.001;
}

void fillPill(QPainter& painter, const QRectF& rect, double radius, const QColor& color) { painter.fillPath(DSShapes::roundedRectangle(rect, radius), color); }

void drawButton(QPainter& painter, const Script::TileSpace& space)
{
    const QColor label = DS::Colors::resolved(DS::Colors::System::label);
    fillPill(painter, space.filled(Script::button), 2.5 * space.unit, DS::Colors::withOpacity(label, 0.1));
    const QRectF bar = space.filled(Script::buttonBar);
    fillPill(painter, bar, bar.height() / 2, DS::Colors::withOpacity(label, 0.18));
}

void drawBox(QPainter& painter, const VideoAnnotationMotionFrame& frame, const Script::TileSpace& space)
{
    const double progress = std::min(frame.strokeProgress, 1.0);
    const auto [rect, lineWidth] = space.outlined(Script::boxRect, 1);
    const double radius = std::min(rect.width(), rect.height()) * 0.18;
    QPen pen(red, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    QPainterPath path;
    if (progress < 1) {
        path = AnnotationStrokeGrowth::roundedRectanglePath(rect, radius);
        const double length = 2 * std::numbers::pi * radius + 2 * (std::max(rect.width() - 2 * radius, 0.0) + std::max(rect.height() - 2 * radius, 0.0));
        // Qt counts dashes in pen widths.
        pen.setDashPattern({ progress * length / lineWidth, length / lineWidth });
        pen.setDashOffset(0);
    } else {
        path.addRoundedRect(rect, radius, radius);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * frame.opacity);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void drawArrow(QPainter& painter, const VideoAnnotationMotionFrame& frame, const Script::TileSpace& space)
{
    const double progress = std::min(frame.strokeProgress, 1.0);
    const double k = 10 * space.unit;
    const QPointF start = Script::arrowTail * space.unit * k;
    QPointF end = Script::arrowTip * space.unit * k;
    if (progress < 1)
        end = start + progress * (end - start);
    const double length = std::hypot(end.x() - start.x(), end.y() - start.y());
    const auto metrics = ArrowGeometry::metrics(std::max(0.9 * k, 1.0), length);
    QPainterPath outline = ArrowGeometry::path(start, end, metrics, length);
    outline = QTransform::fromScale(1 / k, 1 / k).map(outline);
    painter.save();
    painter.setOpacity(painter.opacity() * frame.opacity);
    painter.fillPath(outline, red);
    painter.restore();
}

void drawLabel(QPainter& painter, const VideoAnnotationMotionFrame& frame, const Script::TileSpace& space, const QImage& layer)
{
    if (frame.opacity <= 0)
        return;
    painter.save();
    painter.setOpacity(painter.opacity() * frame.opacity);
    painter.drawImage(QPointF(0, frame.rise * 40 * space.unit * 8), layer);
    painter.restore();
}

}

Script::TileSpace::TileSpace(double width, double devicePixelRatio)
    : unit(width * 0.015625)
    , pixel(1 / std::max(std::isfinite(devicePixelRatio) ? devicePixelRatio : 1.0, 1.0))
{
}

QRectF Script::TileSpace::filled(const QRectF& rect) const
{
    const auto snap = [&](double v) { return std::round(v * unit / pixel) * pixel; };
    const double left = snap(rect.left()), right = snap(rect.right()), top = snap(rect.top()), bottom = snap(rect.bottom());
    return { left, top, std::max(right - left, pixel), std::max(bottom - top, pixel) };
}

std::pair<QRectF, double> Script::TileSpace::outlined(const QRectF& rect, double width) const
{
    const double pixels = std::max(std::round(width * unit / pixel), 1.0);
    const bool odd = std::fmod(pixels, 2) == 1;
    const auto snap = [&](double v) {
        const double device = v * unit / pixel;
        return (odd ? std::floor(device) + 0.5 : std::round(device)) * pixel;
    };
    const double left = snap(rect.left()), right = snap(rect.right()), top = snap(rect.top()), bottom = snap(rect.bottom());
    return { QRectF(QPointF(left, top), QPointF(right, bottom)), pixels * pixel };
}

Script::AnnotationMotionPreviewScript(Entrance entrance)
{
    clip.id = Uuid::random();
    clip.startTime = 0;
    clip.endTime = duration;
    clip.sourceStart = 0;
    clip.sourceEnd = duration;
    clip.availableStart = 0;
    clip.availableEnd = duration;
    clip.speedMultiplier = 1;
    arrow = mark(Annotation::Arrow { { 0.21875, 0.625 }, { 0.546875, 0.35 } }, *this, entrance);
    box = mark(Annotation::RoundedRectangle { { 37.0 / 64, 6.0 / 40 }, { 59.0 / 64, 22.0 / 40 } }, *this, entrance);
    label = mark(Annotation::Text { .content = {}, .position = { 0.09375, 0.675 }, .fontSize = 0.1 }, *this, entrance);
}

double Script::elapsed(double openedAt, double now)
{
    const double scaled = (now - openedAt) * speed;
    if (!std::isfinite(scaled))
        return 0;
    const double wrapped = std::fmod(scaled, duration);
    return wrapped < 0 ? wrapped + duration : wrapped;
}

std::optional<VideoAnnotationMotionFrame> Script::frame(const Annotation& annotation, double time) const
{
    if (!annotation.videoTiming)
        return std::nullopt;
    const std::vector<Clip> clips { clip };
    const auto range = annotation.videoTiming->displayRange(clips);
    if (!range || !(range->lowerBound <= time && time < range->upperBound))
        return std::nullopt;
    const Entrance entrance = annotation.videoTiming->entrance;
    if (entrance == Entrance::none || std::holds_alternative<Annotation::Mosaic>(annotation.kind))
        return full;
    const auto original = annotation.videoTiming->originalDisplayRange(clips);
    if (!original)
        return full;
    const double local = std::max(time - original->lowerBound, 0.0);
    const double remaining = std::max(original->upperBound - time, 0.0);
    const double length = original->upperBound - original->lowerBound;
    // A span of no length has nothing to animate over: it shows finished.
    if (!(length > 0))
        return full;
    if (entrance == Entrance::fade) {
        const double ramp = std::min(length * 0.5, 0.18);
        VideoAnnotationMotionFrame faded;
        faded.opacity = std::min(std::clamp(local / ramp, 0.0, 1.0), std::clamp(remaining / ramp, 0.0, 1.0));
        return faded;
    }
    return VideoAnnotationMotion::autoFrame(annotation.kind, local, remaining, length, true);
}

// Tag and bars are one layer, so they fade as one.
const QImage& Script::labelLayer(QSizeF size, double devicePixelRatio) const
{
    const QSize pixels = (size * devicePixelRatio).toSize();
    if (m_labelLayer.size() == pixels && m_labelLayer.devicePixelRatio() == devicePixelRatio)
        return m_labelLayer;
    m_labelLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_labelLayer.setDevicePixelRatio(devicePixelRatio);
    m_labelLayer.fill(Qt::transparent);
    const TileSpace space(size.width(), devicePixelRatio);
    QPainter tag(&m_labelLayer);
    tag.setRenderHint(QPainter::Antialiasing);
    fillPill(tag, space.filled(Script::tag), 2.5 * space.unit, red);
    for (const QRectF& bar : pillBars) {
        const QRectF snapped = space.filled(bar);
        fillPill(tag, snapped, snapped.height() / 2, QColor::fromRgbF(1, 1, 1, 0.96f));
    }
    return m_labelLayer;
}

void Script::draw(QPainter& painter, QSizeF size, double devicePixelRatio, std::optional<double> elapsed, double markOpacity) const
{
    const auto frameOf = [&](const Annotation& annotation) -> std::optional<VideoAnnotationMotionFrame> {
        if (!elapsed)
            return full;
        return frame(annotation, *elapsed);
    };
    const auto boxFrame = frameOf(box);
    const auto arrowFrame = frameOf(arrow);
    const auto labelFrame = frameOf(label);
    const TileSpace space(size.width(), devicePixelRatio);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawButton(painter, space);
    painter.setOpacity(painter.opacity() * markOpacity);
    if (isDrawnStroke(boxFrame))
        drawBox(painter, *boxFrame, space);
    if (isDrawnStroke(arrowFrame))
        drawArrow(painter, *arrowFrame, space);
    if (labelFrame)
        drawLabel(painter, *labelFrame, space, labelLayer(size, devicePixelRatio));
    painter.restore();
}

AnnotationMotionMiniPreview::AnnotationMotionMiniPreview(const Clock& clock, double openedAt, bool isSelected, Entrance entrance, QWidget* parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_openedAt(openedAt)
    , m_isSelected(isSelected)
    , m_script(entrance)
{
    setFixedSize(tileWidth, tileHeight);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
}

void AnnotationMotionMiniPreview::paint(QPainter& painter, const Script& script, QSizeF size, double devicePixelRatio, std::optional<double> elapsed,
    bool isSelected)
{
    const QRectF frame(QPointF(0, 0), size);
    const QPainterPath well = DSShapes::roundedRectangle(frame, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(well, DS::Colors::toQColor(DS::Glass::wellFill));
    painter.setClipPath(well);
    script.draw(painter, size, devicePixelRatio, elapsed, isSelected ? selectedMarkOpacity : markOpacity);
    painter.setClipping(false);
    DSShapes::strokeInside(painter, frame, cornerRadius, DS::Glass::cardStroke, 1);
    painter.restore();
}

void AnnotationMotionMiniPreview::setSelected(bool selected)
{
    m_isSelected = selected;
    update();
}

void AnnotationMotionMiniPreview::setReduceMotionOverride(std::optional<bool> reduceMotion)
{
    m_reduceMotion = reduceMotion;
    syncTimer();
    update();
}

bool AnnotationMotionMiniPreview::reduceMotion() const { return m_reduceMotion.value_or(MotionPreferences::shared().reduceMotion()); }

std::optional<double> AnnotationMotionMiniPreview::elapsedNow() const
{
    if (reduceMotion())
        return std::nullopt;
    return Script::elapsed(m_openedAt, m_clock.monotonicNow());
}

void AnnotationMotionMiniPreview::syncTimer()
{
    if (isVisible() && !reduceMotion())
        m_timer.start();
    else
        m_timer.stop();
}

void AnnotationMotionMiniPreview::showEvent(QShowEvent*) { syncTimer(); }
void AnnotationMotionMiniPreview::hideEvent(QHideEvent*) { m_timer.stop(); }

void AnnotationMotionMiniPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paint(painter, m_script, size(), devicePixelRatioF(), elapsedNow(), m_isSelected);
}

}
