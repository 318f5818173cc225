#pragma once

#include "app/ui/editor/timeline/RenderedZoomSpan.h"
#include "app/ui/editor/timeline/ZoomTrackDragKind.h"

#include <optional>
#include <vector>

namespace kestrovane {

// What lies under a lane x on the zoom lane, found without a scan of every span: the spans ordered by x
// (ties keep list order) with the furthest right end reached so far, so a lookup is a bisection and a
// short walk back. Where spans overlap, the one later in the list wins; the preferred span (the selected
// one) wins over all within its edge zones, which reach edgeHitWidth outside and inside each end. Ends are
// inclusive. A span whose x is no number sorts and hits as if at 0.
class ZoomTrackHitIndex {
public:
    struct HitTarget {
        RenderedZoomSpan span;
        ZoomTrackDragKind kind = ZoomTrackDragKind::move;
        bool operator==(const HitTarget&) const = default;
    };

    // Rebuilds the index from scratch. An edge width or threshold that is negative or no number is 0.
    void configure(std::vector<RenderedZoomSpan> spans, std::optional<Uuid> preferredSpanID, double edgeHitWidth, double dragThreshold);

    const std::optional<Uuid>& preferredSpanID() const { return m_preferredSpanID; }
    double edgeHitWidth() const { return m_edgeHitWidth; }
    double dragThreshold() const { return m_dragThreshold; }
    bool isEmpty() const { return m_entries.empty(); }

    // The span containing x, the latest in the list among overlapping ones.
    std::optional<RenderedZoomSpan> spanHit(double x) const;
    // The preferred span with its widened edge zones: the nearer edge resizes (a tie resizes the start),
    // between the zones it moves.
    std::optional<HitTarget> preferredSpanHit(double x) const;
    // What a press at x does to an ordinary span: edge zones of min(edge width, max(width / 2, 1)).
    static ZoomTrackDragKind kind(const RenderedZoomSpan&, double x, double edgeHitWidth);
    // The preferred hit, else the ordinary hit with its kind.
    std::optional<HitTarget> hitTarget(double x) const;

private:
    struct Entry {
        std::size_t originalIndex = 0;
        RenderedZoomSpan span;
        double maxEndThroughIndex = 0;
    };

    std::vector<Entry> m_entries;
    std::optional<Uuid> m_preferredSpanID;
    // The preferred span's entry, found once per configure rather than on every lookup.
    std::optional<std::size_t> m_preferredEntry;
    double m_edgeHitWidth = 16;
    double m_dragThreshold = 3;
};

}
