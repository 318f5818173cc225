#pragma once

#include "app/ui/editor/timeline/ZoomTrackHitIndex.h"

#include <functional>
#include <optional>

namespace kestrovane {

// The pointer shapes the zoom lane shows.
enum class ZoomTrackCursor { arrow, resizeLeftRight, openHand, closedHand };

// The zoom lane's pointer input as span-level events: hover over the empty lane or a span, a click on
// either, and a press that turns into a drag of a span's body or edge once it has moved dragThreshold
// points (Euclidean) from the press. Fed with the lane's pointer events in lane points; it keeps no
// project data and decides only what lies under the pointer (through the lane's hit index) and which
// pointer shape shows. One press runs at a time and keeps the span as it was at the press, whatever the
// owner does to the index meanwhile; no hover is reported during it. Callbacks are optional.
class ZoomPressTracker {
public:
    struct Callbacks {
        std::function<void(std::optional<double> x)> onTrackHover;
        std::function<void(std::optional<Uuid> spanID)> onSpanHover;
        std::function<void(double x)> onTrackClick;
        std::function<void(const Uuid& spanID)> onSpanClick;
        std::function<void(const Uuid& spanID, ZoomTrackDragKind)> onSpanBeginDrag;
        std::function<void(const RenderedZoomSpan& pressed, ZoomTrackDragKind, double translationX)> onSpanDrag;
        std::function<void()> onSpanEndDrag;
        std::function<void(const Uuid& spanID, bool dragging)> onDragStateChanged;
        std::function<void(ZoomTrackCursor)> setCursor;
    };
    struct Point {
        double x = 0;
        double y = 0;
    };
    // The lane's size, in points.
    struct Bounds {
        double width = 0;
        double height = 0;
        bool contains(Point) const;
    };

    ZoomPressTracker(const ZoomTrackHitIndex&, Callbacks);

    // A pointer move without a button, or the pointer leaving the lane.
    void hover(Point, Bounds);
    void exit();
    // The primary button's press, its moves and its release.
    void press(Point);
    void move(Point);
    void release(Point, Bounds);
    // The press ended without a release (the grab was taken away, the lane went): a drag ends, a click
    // is dropped.
    void grabLost();

    bool isPressed() const { return m_press.has_value(); }
    bool isDragging() const { return m_press && m_press->isDragging; }

private:
    struct Press {
        Point start;
        std::optional<ZoomTrackHitIndex::HitTarget> target;
        bool isClick = true;
        bool isDragging = false;
    };

    void endDrag(const Press&);
    void setCursor(ZoomTrackCursor) const;

    const ZoomTrackHitIndex& m_index;
    Callbacks m_callbacks;
    std::optional<Press> m_press;
};

}
