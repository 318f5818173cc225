#include "app/ui/editor/annotation-canvas/AnnotationCanvasHitTesting.h"

#include "app/render/annotations/AnnotationStrokeGrowth.h"
#include "app/render/annotations/AnnotationTextLayout.h"
#include "app/render/annotations/FiniteGeometry.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrovane::AnnotationCanvasHitTesting {

namespace {

constexpr double minimumTextSize = 8;
constexpr double minimumBadgeSize = 9;
constexpr double minimumBadgeDiameter = 20;
constexpr double largestSize = 4096;
// The outline a selected text or badge gets, and the margin a hit may miss it by beyond that.
constexpr double chromeOutset = 6;
constexpr double hitMargin = 10;
constexpr double handleRadius = 14;
constexpr double textHandleRadius = 20;

double bounded(double value, double minimum, double height)
{
    const double cap = std::max(minimum, std::min(16 * (std::isfinite(height) ? std::max(height, 0.0) : 0.0), largestSize));
    if (!std::isfinite(value))
        return minimum;
    return std::clamp(value, minimum, cap);
}

QPointF content(Point normalised, Size size) { return { normalised.x * size.width, normalised.y * size.height }; }

// Including the minimum edges and excluding the maximum ones.
bool containsHalfOpen(const QRectF& rect, QPointF point)
{
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() && point.y() < rect.bottom();
}

QRectF grown(const QRectF& rect, double by) { return rect.adjusted(-by, -by, by, by); }

// A box shrunk by the margin, or none when nothing of it is left.
std::optional<QRectF> shrunk(const QRectF& rect, double by)
{
    const QRectF inner = rect.adjusted(by, by, -by, -by);
    if (!(inner.width() > 0) || !(inner.height() > 0))
        return std::nullopt;
    return inner;
}

QRectF spanned(QPointF a, QPointF b) { return QRectF(a, b).normalized(); }

template<typename Kind>
constexpr bool isCorners = requires(const Kind& kind) {
    kind.start;
    kind.end;
};

bool hasFinitePoints(const Annotation& annotation)
{
    return std::visit(
        [](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text> || std::is_same_v<Kind, Annotation::Number>)
                return kind.position.isFinite();
            else if constexpr (std::is_same_v<Kind, Annotation::Freehand>)
                return std::all_of(kind.points.begin(), kind.points.end(), [](const Point& point) { return point.isFinite(); });
            else
                return kind.start.isFinite() && kind.end.isFinite();
        },
        annotation.kind);
}

// Whether a point lies so far from a text or badge that it cannot hit it, without laying it out: a
// glyph is never wider than two of its font size, a line never taller than four.
bool isFarFromTextOrBadge(const Annotation& annotation, QPointF point, Size size)
{
    const double reach = chromeOutset + hitMargin + 1;
    if (const auto* text = std::get_if<Annotation::Text>(&annotation.kind)) {
        const double fontSize = textFontSize(text->fontSize, size.height);
        const QPointF at = content(text->position, size);
        const QRectF bound(at.x() - 0.35 * fontSize - reach, at.y() - 0.2 * fontSize - reach,
            fontSize * (2 * static_cast<double>(text->content.size()) + 2.7) + 2 * reach, 4.6 * fontSize + 2 * reach);
        return !bound.contains(point);
    }
    if (const auto* number = std::get_if<Annotation::Number>(&annotation.kind)) {
        const double fontSize = numberFontSize(number->size, size.height);
        int digits = number->value < 0 ? 2 : 1;
        for (auto rest = number->value / 10; rest != 0; rest /= 10)
            ++digits;
        const double half = std::max({ minimumBadgeDiameter, 1.55 * fontSize, fontSize * (0.7 + 2 * digits) }) / 2 + reach;
        const QPointF at = content(number->position, size);
        return std::abs(point.x() - at.x()) > half || std::abs(point.y() - at.y()) > half;
    }
    return false;
}

// The text box or badge grown by the outline's outset, in content coordinates.
std::optional<QRectF> grownTextOrBadge(const Annotation& annotation, Size size)
{
    if (const auto* text = std::get_if<Annotation::Text>(&annotation.kind)) {
        const double fontSize = textFontSize(text->fontSize, size.height);
        return grown(textBox(*textLayout(*text, fontSize), content(text->position, size), annotation.textBackground), chromeOutset);
    }
    if (const auto* number = std::get_if<Annotation::Number>(&annotation.kind)) {
        const double fontSize = numberFontSize(number->size, size.height);
        return grown(numberBadge(*numberLayout(*number, fontSize), content(number->position, size), fontSize), chromeOutset);
    }
    return std::nullopt;
}

QPointF toContent(Point canvasPoint, const AnnotationCanvasGeometry& geometry)
{
    const double scale = std::max(geometry.renderScale, 0.0001);
    return { (canvasPoint.x - geometry.contentRect.x) / scale, (canvasPoint.y - geometry.contentRect.y) / scale };
}

}

double textFontSize(double fontSize, double height) { return bounded(fontSize * height, minimumTextSize, height); }

double numberFontSize(double size, double height) { return bounded(size * height, minimumBadgeSize, height); }

double strokeWidth(double lineWidth, double height) { return bounded(lineWidth * height, 1, height); }

std::shared_ptr<const AnnotationTextLayout> textLayout(const Annotation::Text& text, double fontSize)
{
    return AnnotationTextLayout::cached(text.content, fontSize, Qt::white, true);
}

std::shared_ptr<const AnnotationTextLayout> numberLayout(const Annotation::Number& number, double fontSize)
{
    return AnnotationTextLayout::cached(std::to_string(number.value), fontSize, Qt::white, false);
}

QRectF textBox(const AnnotationTextLayout& layout, QPointF position, bool textBackground)
{
    if (textBackground) {
        const double size = layout.font().pointSizeF();
        return { position.x() - 0.35 * size, position.y() - 0.2 * size, layout.textWidth() + 0.7 * size, layout.lineHeight() + 0.4 * size };
    }
    const QRectF& glyphs = layout.glyphBounds();
    const double gap = std::max(0.0, layout.ascent() - glyphs.bottom());
    const double half = (layout.lineHeight() - std::max(glyphs.height(), 1.0)) * 0.5;
    const double shift = half < 0 ? gap : std::max(0.0, gap - half);
    return { position.x(), position.y() + shift, layout.textWidth(), layout.lineHeight() };
}

double textBoxCornerRadius(const AnnotationTextLayout&, double fontSize, bool textBackground, const QRectF& box)
{
    return textBackground ? std::min(0.5 * box.height(), 0.3 * fontSize) : std::min(0.28 * fontSize, 8.0);
}

QRectF numberBadge(const AnnotationTextLayout& layout, QPointF centre, double fontSize)
{
    const double diameter = std::max({ minimumBadgeDiameter, 1.55 * fontSize, 0.7 * fontSize + layout.glyphBounds().width() });
    return { centre.x() - diameter / 2, centre.y() - diameter / 2, diameter, diameter };
}

double distToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF v = b - a;
    const double length = QPointF::dotProduct(v, v);
    if (!(length > 0))
        return distance(p, a);
    const double t = std::clamp(QPointF::dotProduct(p - a, v) / length, 0.0, 1.0);
    return distance(p, a + t * v);
}

bool ellipseContains(QPointF point, const QRectF& rect)
{
    if (!(rect.width() > 0) || !(rect.height() > 0))
        return false;
    const double x = (point.x() - rect.center().x()) / (rect.width() / 2);
    const double y = (point.y() - rect.center().y()) / (rect.height() / 2);
    return x * x + y * y <= 1;
}

double loupeHandleFraction(double magnification)
{
    if (!(magnification > 1.25))
        return 0;
    if (magnification > 4)
        return 1;
    return (std::max(2.0, magnification) - 2) * 0.5;
}

QPointF loupeHandlePoint(const QRectF& bounds, double magnification)
{
    return { bounds.center().x(), bounds.top() + 0.5 * bounds.height() * loupeHandleFraction(magnification) };
}

bool hitTest(const Annotation& annotation, QPointF point, Size size)
{
    if (!hasFinitePoints(annotation) || !isFinite(point) || isFarFromTextOrBadge(annotation, point, size))
        return false;
    if (const auto box = grownTextOrBadge(annotation, size))
        return containsHalfOpen(grown(*box, hitMargin), point);
    const double weight = strokeWidth(annotation.lineWidth, size.height);
    return std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                for (std::size_t index = 1; index < kind.points.size(); ++index) {
                    const QPointF a = content(kind.points[index - 1], size), b = content(kind.points[index], size);
                    // A segment whose box, grown by the band, leaves the point out is not measured.
                    if (point.x() < std::min(a.x(), b.x()) - hitMargin || point.x() > std::max(a.x(), b.x()) + hitMargin
                        || point.y() < std::min(a.y(), b.y()) - hitMargin || point.y() > std::max(a.y(), b.y()) + hitMargin)
                        continue;
                    if (distToSegment(point, a, b) < hitMargin)
                        return true;
                }
                return false;
            } else if constexpr (std::is_same_v<Kind, Annotation::Loupe>) {
                return ellipseContains(point, grown(spanned(content(kind.start, size), content(kind.end, size)), hitMargin));
            } else if constexpr (isCorners<Kind>) {
                const QPointF start = content(kind.start, size);
                const QPointF end = content(kind.end, size);
                const QRectF box = spanned(start, end);
                if constexpr (std::is_same_v<Kind, Annotation::Arrow>) {
                    const QPointF v = end - start;
                    const double length = QPointF::dotProduct(v, v);
                    const double t = length > 0 ? std::clamp(QPointF::dotProduct(point - start, v) / length, 0.0, 1.0) : 0.0;
                    return hitMargin + t * 5 * weight > distToSegment(point, start, end);
                } else if constexpr (std::is_same_v<Kind, Annotation::Line>) {
                    return distToSegment(point, start, end) < std::max(hitMargin, 0.5 * weight + 4);
                } else if constexpr (std::is_same_v<Kind, Annotation::Rectangle>) {
                    const auto inner = shrunk(box, hitMargin);
                    return containsHalfOpen(grown(box, hitMargin), point) && (!inner || !containsHalfOpen(*inner, point));
                } else if constexpr (std::is_same_v<Kind, Annotation::RoundedRectangle>) {
                    if (!containsHalfOpen(grown(box, hitMargin), point))
                        return false;
                    // The outline the drawing strokes, so that what is seen is what is hit.
                    const double radius = 0.18 * std::min(box.width(), box.height());
                    QPainterPath outer = AnnotationStrokeGrowth::roundedRectanglePath(grown(box, hitMargin), radius + hitMargin);
                    outer.setFillRule(Qt::WindingFill);
                    if (!outer.contains(point))
                        return false;
                    const auto inner = shrunk(box, hitMargin);
                    if (!inner)
                        return true;
                    QPainterPath hole = AnnotationStrokeGrowth::roundedRectanglePath(*inner, std::max(0.0, radius - hitMargin));
                    hole.setFillRule(Qt::WindingFill);
                    return !hole.contains(point);
                } else if constexpr (std::is_same_v<Kind, Annotation::Ellipse>) {
                    const auto inner = shrunk(box, hitMargin);
                    return ellipseContains(point, grown(box, hitMargin)) && (!inner || !ellipseContains(point, *inner));
                } else if constexpr (std::is_same_v<Kind, Annotation::Highlight>) {
                    return containsHalfOpen(grown(box, hitMargin), point);
                } else {
                    static_assert(std::is_same_v<Kind, Annotation::Mosaic>);
                    return containsHalfOpen(box, point);
                }
            } else {
                return false;
            }
        },
        annotation.kind);
}

std::optional<Annotation> firstHit(const std::vector<Annotation>& annotations, std::optional<DrawTool> tool, const AnnotationCanvasGeometry& geometry,
    Size contentSize, Point canvasPoint)
{
    const QPointF point = toContent(canvasPoint, geometry);
    const bool mosaicsOnly = tool == DrawTool::mosaic;
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        if (mosaicsOnly && !std::holds_alternative<Annotation::Mosaic>(it->kind))
            continue;
        if (hitTest(*it, point, contentSize))
            return *it;
    }
    return std::nullopt;
}

std::optional<AnnotationResizeHandle> findResizeHandle(const Annotation& annotation, const AnnotationCanvasGeometry& geometry, Size size, Point canvasPoint)
{
    const QPointF point = toContent(canvasPoint, geometry);
    if (!hasFinitePoints(annotation) || !isFinite(point))
        return std::nullopt;
    const auto within = [&](QPointF handle, double radius) { return distance(point, handle) < radius; };
    if (const auto box = grownTextOrBadge(annotation, size))
        return within(box->bottomRight() - QPointF(1, 1), textHandleRadius) ? std::optional(AnnotationResizeHandle::textResize) : std::nullopt;
    return std::visit(
        [&](const auto& kind) -> std::optional<AnnotationResizeHandle> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Arrow> || std::is_same_v<Kind, Annotation::Line>) {
                if (within(content(kind.start, size), handleRadius))
                    return AnnotationResizeHandle::arrowStart;
                if (within(content(kind.end, size), handleRadius))
                    return AnnotationResizeHandle::arrowEnd;
                return std::nullopt;
            } else if constexpr (isCorners<Kind> || std::is_same_v<Kind, Annotation::Loupe>) {
                if constexpr (std::is_same_v<Kind, Annotation::Loupe>) {
                    // The handle's place is found on the canvas, where the loupe is drawn.
                    const Point from = geometry.viewPoint(kind.start);
                    const Point to = geometry.viewPoint(kind.end);
                    const QPointF handle = loupeHandlePoint(spanned({ from.x, from.y }, { to.x, to.y }), kind.magnification);
                    if (within(toContent({ handle.x(), handle.y() }, geometry), handleRadius))
                        return AnnotationResizeHandle::loupeMagnification;
                }
                const QRectF box = spanned(content(kind.start, size), content(kind.end, size));
                const std::pair<QPointF, AnnotationResizeHandle> corners[] = {
                    { box.topLeft(), AnnotationResizeHandle::rectTL },
                    { box.topRight(), AnnotationResizeHandle::rectTR },
                    { box.bottomLeft(), AnnotationResizeHandle::rectBL },
                    { box.bottomRight(), AnnotationResizeHandle::rectBR },
                };
                for (const auto& [corner, handle] : corners)
                    if (within(corner, handleRadius))
                        return handle;
                return std::nullopt;
            } else {
                return std::nullopt;
            }
        },
        annotation.kind);
}

Annotation applyDelta(const Annotation& annotation, double dx, double dy)
{
    Annotation moved = annotation;
    const auto move = [dx, dy](Point& point) {
        point.x += dx;
        point.y += dy;
    };
    std::visit(
        [&](auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Text> || std::is_same_v<Kind, Annotation::Number>) {
                move(kind.position);
            } else if constexpr (std::is_same_v<Kind, Annotation::Freehand>) {
                for (Point& point : kind.points)
                    move(point);
            } else {
                move(kind.start);
                move(kind.end);
            }
        },
        moved.kind);
    return moved;
}

void moveCorner(Point& start, Point& end, AnnotationResizeHandle corner, Point to)
{
    const double minX = std::min(start.x, end.x), maxX = std::max(start.x, end.x);
    const double minY = std::min(start.y, end.y), maxY = std::max(start.y, end.y);
    switch (corner) {
    case AnnotationResizeHandle::rectTL:
        start = to;
        end = { maxX, maxY };
        break;
    case AnnotationResizeHandle::rectTR:
        start = { minX, to.y };
        end = { to.x, maxY };
        break;
    case AnnotationResizeHandle::rectBL:
        start = { to.x, minY };
        end = { maxX, to.y };
        break;
    default:
        start = { minX, minY };
        end = to;
        break;
    }
}

Point oppositeCorner(Point start, Point end, AnnotationResizeHandle corner)
{
    const double minX = std::min(start.x, end.x), maxX = std::max(start.x, end.x);
    const double minY = std::min(start.y, end.y), maxY = std::max(start.y, end.y);
    switch (corner) {
    case AnnotationResizeHandle::rectTL:
        return { maxX, maxY };
    case AnnotationResizeHandle::rectTR:
        return { minX, maxY };
    case AnnotationResizeHandle::rectBL:
        return { maxX, minY };
    default:
        return { minX, minY };
    }
}

std::optional<Annotation> resizedShapeAnnotation(const Annotation& annotation, AnnotationResizeHandle handle, Point current)
{
    if (handle != AnnotationResizeHandle::rectTL && handle != AnnotationResizeHandle::rectTR && handle != AnnotationResizeHandle::rectBL
        && handle != AnnotationResizeHandle::rectBR)
        return std::nullopt;
    Annotation resized = annotation;
    const bool done = std::visit(
        [&](auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Annotation::Rectangle> || std::is_same_v<Kind, Annotation::RoundedRectangle>
                || std::is_same_v<Kind, Annotation::Ellipse> || std::is_same_v<Kind, Annotation::Mosaic>) {
                Point to = current;
                if constexpr (std::is_same_v<Kind, Annotation::Mosaic>)
                    to = { std::clamp(to.x, 0.0, 1.0), std::clamp(to.y, 0.0, 1.0) };
                moveCorner(kind.start, kind.end, handle, to);
                return true;
            } else {
                return false;
            }
        },
        resized.kind);
    if (!done)
        return std::nullopt;
    return resized;
}

}
