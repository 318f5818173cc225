#include "app/capture/selection/AreaDragState.h"

#include "app/capture/selection/AreaSelectionSnapAssist.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

using Metrics = AreaSelectionInteractionMetrics;
using Screen = AreaDragState::Screen;
using Side = AreaSelectionHandlePlacement::Side;

std::optional<Rect> frameOf(const std::optional<Screen>& screen)
{
    return screen ? std::optional(screen->frame.standardized()) : std::nullopt;
}

Point clampedPoint(const Point& point, const std::optional<Rect>& frame)
{
    if (!frame)
        return point;
    return { std::min(std::max(point.x, frame->minX()), frame->maxX()), std::min(std::max(point.y, frame->minY()), frame->maxY()) };
}

// At least 10 × 10 points, at most the screen's size, inside the screen. Without a screen the
// rectangle stays exactly as it is.
Rect clampedSelectionRect(const Rect& rect, const std::optional<Rect>& frame)
{
    if (!frame)
        return rect;
    const Rect r = rect.standardized();
    const double width = std::min(std::max(Metrics::minimumSelectionSide, r.width), frame->width);
    const double height = std::min(std::max(Metrics::minimumSelectionSide, r.height), frame->height);
    double x = std::max(r.minX(), frame->minX());
    if (x + width > frame->maxX())
        x = frame->maxX() - width;
    double y = std::max(r.minY(), frame->minY());
    if (y + height > frame->maxY())
        y = frame->maxY() - height;
    return { x, y, width, height };
}

bool isNear(const std::optional<Point>& stored, double x, double y)
{
    return stored && std::fabs(stored->x - x) <= Metrics::changeTolerance && std::fabs(stored->y - y) <= Metrics::changeTolerance;
}

// Drags the rectangle's edges on the handle's sides to the pointer, each stopping short of its opposite.
Rect resizedRect(AreaSelectionHandle handle, const Rect& original, const Point& pointer)
{
    const auto placement = AreaSelectionHandlePlacement::of(handle);
    const double margin = Metrics::minimumSelectionSide;
    double minX = original.minX(), maxX = original.maxX(), minY = original.minY(), maxY = original.maxY();
    if (placement.horizontal == Side::minimum)
        minX = std::min(pointer.x, maxX - margin);
    else if (placement.horizontal == Side::maximum)
        maxX = std::max(pointer.x, minX + margin);
    if (placement.vertical == Side::minimum)
        minY = std::min(pointer.y, maxY - margin);
    else if (placement.vertical == Side::maximum)
        maxY = std::max(pointer.y, minY + margin);
    return { minX, minY, maxX - minX, maxY - minY };
}

double pixelScale(const std::optional<Screen>& screen)
{
    if (!screen || !std::isfinite(screen->backingScaleFactor))
        return 1;
    return std::max(1.0, screen->backingScaleFactor);
}

}

AreaDragState::AreaDragState(Services services)
    : m_services(std::move(services))
    , m_actionBarSize(m_objectWillChange, Metrics::estimatedActionBarSize(AreaSelectionMode::screenshot, m_services.measureTitleWidth))
{
}

std::optional<Rect> AreaDragState::selectionRect() const
{
    const auto& start = *m_startPoint;
    const auto& current = *m_currentPoint;
    if (!start || !current)
        return std::nullopt;
    const double dx = current->x - start->x;
    const double dy = current->y - start->y;
    if (!(std::fabs(dx) > Metrics::selectionExistenceThreshold || std::fabs(dy) > Metrics::selectionExistenceThreshold))
        return std::nullopt;
    return Rect { std::min(start->x, current->x), std::min(start->y, current->y), std::fabs(dx), std::fabs(dy) };
}

void AreaDragState::setActionBarSize(const Size& size)
{
    if (!(size.width > 0) || !(size.height > 0) || !std::isfinite(size.width) || !std::isfinite(size.height))
        return;
    const Size& recorded = *m_actionBarSize;
    if (std::fabs(size.width - recorded.width) > Metrics::changeTolerance || std::fabs(size.height - recorded.height) > Metrics::changeTolerance)
        m_actionBarSize.set({ std::ceil(size.width), std::ceil(size.height) });
}

void AreaDragState::setSelection(const Rect& rect, std::optional<Screen> screen, bool isDragging)
{
    if (!rect.isFinite())
        return;
    clearPendingPixels();
    m_anchorScreen = std::move(screen);
    storeCorners(rect, isDragging);
}

void AreaDragState::setRawSelection(const Rect& rect, std::optional<Screen> screen, bool isDragging)
{
    clearPendingPixels();
    const bool unchanged = isNear(*m_startPoint, rect.minX(), rect.minY()) && isNear(*m_currentPoint, rect.maxX(), rect.maxY())
        && *m_isDragging == isDragging && m_anchorScreen == screen && !*m_snapGuideRect;
    if (unchanged)
        return;
    m_anchorScreen = std::move(screen);
    storeCorners(rect, isDragging);
}

void AreaDragState::storeCorners(const Rect& rect, bool isDragging)
{
    m_startPoint.set(Point { rect.minX(), rect.minY() });
    m_currentPoint.set(Point { rect.maxX(), rect.maxY() });
    m_isDragging.set(isDragging);
    m_showTooSmallHint.set(false);
    clearSnap();
}

void AreaDragState::reset()
{
    clearPendingPixels();
    m_startPoint.set(std::nullopt);
    m_currentPoint.set(std::nullopt);
    m_isDragging.set(false);
    m_anchorScreen.reset();
    clearSnap();
}

void AreaDragState::beginSelection(const Point& point, std::optional<Screen> screen)
{
    if (*m_isDragging || !point.isFinite())
        return;
    clearPendingPixels();
    m_anchorScreen = std::move(screen);
    const Point start = clampedPoint(point, frameOf(m_anchorScreen));
    m_startPoint.set(start);
    m_currentPoint.set(start);
    m_isDragging.set(true);
    m_showTooSmallHint.set(false);
    clearSnap();
}

void AreaDragState::updateSelection(const Point& point)
{
    if (!point.isFinite())
        return;
    const Point moved = clampedPoint(point, frameOf(m_anchorScreen));
    const auto& current = *m_currentPoint;
    if (current && std::fabs(current->x - moved.x) < Metrics::changeTolerance && std::fabs(current->y - moved.y) < Metrics::changeTolerance)
        return;
    m_currentPoint.set(moved);
    updateSnap(selectionRect(), m_anchorScreen);
}

void AreaDragState::resizeSelection(AreaSelectionHandle handle, const Rect& originalRect, const Point& pointer, std::optional<Screen> screen)
{
    if (!originalRect.isFinite() || !pointer.isFinite())
        return;
    const auto frame = frameOf(screen);
    const Rect resized = clampedSelectionRect(resizedRect(handle, originalRect.standardized(), clampedPoint(pointer, frame)), frame);
    setRawSelection(resized, screen ? std::move(screen) : m_anchorScreen, true);
}

void AreaDragState::moveSelection(const Rect& originalRect, double dx, double dy, std::optional<Screen> screen)
{
    if (!originalRect.isFinite() || !std::isfinite(dx) || !std::isfinite(dy))
        return;
    const Rect moved = clampedSelectionRect(originalRect.offsetBy(dx, dy), frameOf(screen));
    setRawSelection(moved, screen ? std::move(screen) : m_anchorScreen, true);
}

void AreaDragState::setSelectionPixelSize(std::optional<std::int64_t> widthPixels, std::optional<std::int64_t> heightPixels, std::optional<Screen> screen)
{
    const auto selection = selectionRect();
    if (!selection)
        return;
    auto target = screen ? std::move(screen) : m_anchorScreen;
    if (!target)
        target = ScreenCoordinateHelpers::screenContaining({ selection->midX(), selection->midY() }, m_services.screens());
    const double scale = pixelScale(target);
    // In doubles throughout: a typed count of any size must not overflow.
    const double width = std::max(widthPixels ? static_cast<double>(*widthPixels) : std::round(selection->width * scale), 1.0);
    const double height = std::max(heightPixels ? static_cast<double>(*heightPixels) : std::round(selection->height * scale), 1.0);
    const Rect sized { selection->minX(), selection->minY(), width / scale, height / scale };
    setSelection(clampedSelectionRect(sized, frameOf(target)), std::move(target), false);
}

void AreaDragState::clearPendingPixels()
{
    m_pendingWidthPixels.reset();
    m_pendingHeightPixels.reset();
}

void AreaDragState::clearSnap()
{
    m_snappedCandidate.reset();
    if (*m_snapGuideRect)
        m_snapGuideRect.set(std::nullopt);
}

void AreaDragState::updateSnap(const std::optional<Rect>& rect, const std::optional<Screen>& screen)
{
    if (!*m_isDragging || !rect) {
        clearSnap();
        return;
    }
    auto candidate = AreaSelectionSnapAssist::snapCandidate(*rect, m_snapCandidates, frameOf(screen), m_snappedCandidate);
    if (!candidate) {
        clearSnap();
        return;
    }
    m_snappedCandidate = candidate;
    if (*m_snapGuideRect != candidate->rect)
        m_snapGuideRect.set(candidate->rect);
}

}
