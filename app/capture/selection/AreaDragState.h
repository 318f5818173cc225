#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/capture/selection/AreaSelectionHandle.h"
#include "app/capture/selection/AreaSelectionInteractionMetrics.h"
#include "app/capture/selection/AreaSelectionSnapCandidate.h"
#include "platform/geometry/Point.h"
#include "platform/geometry/Rect.h"
#include "platform/geometry/Size.h"
#include "platform/signal/PublishedValue.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrovane {

// The model of one area selection: the rectangle the user draws, moves, resizes or types, on whichever
// screen it lies. The overlay of every screen redraws from it; the session drives it from the pointer
// and reads it on confirmation. Bottom-left global points (y up: "top" is the larger y).
//
// Every write of a published property notifies, also when the value stays the same; the operations
// therefore leave out writes that change nothing (moves under half a point, a rectangle within half a
// point of the stored one, an unchanged snap guide), since every overlay redraws on each. Values that
// are not finite are refused: the state stays as it was. Main thread only.
class AreaDragState {
public:
    using Screen = ScreenCoordinateHelpers::Screen;

    struct Services {
        // Required: the width of an action title in the bar's confirm font, for the bar's first estimate.
        AreaSelectionInteractionMetrics::TitleWidthMeasure measureTitleWidth;
        // Required: the screens now, in the desktop's order, for a pixel size typed without a screen.
        std::function<std::vector<Screen>()> screens;
    };

    explicit AreaDragState(Services);
    AreaDragState(const AreaDragState&) = delete;
    AreaDragState& operator=(const AreaDragState&) = delete;

    const Signal<>& objectWillChange() const { return m_objectWillChange; }
    // The anchor corner; for a stored selection its bottom-left corner.
    const PublishedValue<std::optional<Point>>& startPoint() const { return m_startPoint; }
    // The moving corner; for a stored selection its top-right corner.
    const PublishedValue<std::optional<Point>>& currentPoint() const { return m_currentPoint; }
    // A drawing, moving or resizing gesture is under way.
    const PublishedValue<bool>& isDragging() const { return m_isDragging; }
    // The overlays show "Selection too small".
    const PublishedValue<bool>& showTooSmallHint() const { return m_showTooSmallHint; }
    // The window frame the rectangle being drawn would snap to; only while drawing.
    const PublishedValue<std::optional<Rect>>& snapGuideRect() const { return m_snapGuideRect; }
    // The action bar's size: estimated for screenshots at first, then as the bar measured itself.
    const PublishedValue<Size>& actionBarSize() const { return m_actionBarSize; }

    // The session's: a press on a handle or inside the selection starts a gesture, a release ends it.
    void setDragging(bool dragging) { m_isDragging.set(dragging); }
    void setShowTooSmallHint(bool show) { m_showTooSmallHint.set(show); }

    // The screen the selection belongs to, whose frame bounds it.
    const std::optional<Screen>& anchorScreen() const { return m_anchorScreen; }
    void setAnchorScreen(std::optional<Screen> screen) { m_anchorScreen = std::move(screen); }
    // The window frames a drawn rectangle may snap to; filled by the session.
    const std::vector<AreaSelectionSnapCandidate>& snapCandidates() const { return m_snapCandidates; }
    void setSnapCandidates(std::vector<AreaSelectionSnapCandidate> candidates) { m_snapCandidates = std::move(candidates); }
    // Pixel sizes typed into the action bar and not yet applied.
    std::optional<std::int64_t> pendingWidthPixels() const { return m_pendingWidthPixels; }
    std::optional<std::int64_t> pendingHeightPixels() const { return m_pendingHeightPixels; }
    void setPendingWidthPixels(std::optional<std::int64_t> pixels) { m_pendingWidthPixels = pixels; }
    void setPendingHeightPixels(std::optional<std::int64_t> pixels) { m_pendingHeightPixels = pixels; }

    // The rectangle spanned by the two corners once they are more than 2 points apart on either axis;
    // none otherwise. What the overlays draw and the session confirms.
    std::optional<Rect> selectionRect() const;

    // The bar's measured size, rounded up to whole points; a size without area, or within half a point
    // of the recorded one, is ignored.
    void setActionBarSize(const Size&);
    // Stores the rectangle as the selection on the screen, always (notifying every property), and
    // forgets typed pixel sizes and the snap guide.
    void setSelection(const Rect&, std::optional<Screen>, bool isDragging);
    // Forgets the selection, its screen, typed sizes and the snap guide; the hint stays as it is.
    void reset();

    // Starts drawing at the point, clamped into the screen; nothing while a gesture is under way.
    void beginSelection(const Point&, std::optional<Screen>);
    // Moves the drawing corner (clamped into the anchor screen) and updates the snap guide; moves under
    // half a point on both axes are ignored.
    void updateSelection(const Point&);
    // Drags one handle of the rectangle captured at the press to the pointer (clamped into the screen):
    // the dragged edges stop 10 points short of the opposite ones, so the rectangle never flips; the
    // result is kept inside the screen. Without a screen, on the anchor screen.
    void resizeSelection(AreaSelectionHandle, const Rect& originalRect, const Point& pointer, std::optional<Screen>);
    // Moves the rectangle captured at the press by the offset, kept inside the screen: it stops at an
    // edge and lands wholly on another screen. Without a screen, on the anchor screen.
    void moveSelection(const Rect& originalRect, double dx, double dy, std::optional<Screen>);
    // Gives the selection an exact size in device pixels on the screen (else the anchor screen, else the
    // screen of its centre): each dimension not given keeps its own pixel count, rounded; the bottom-left
    // corner stays, and the result is kept inside that screen. Nothing without a selection.
    void setSelectionPixelSize(std::optional<std::int64_t> widthPixels, std::optional<std::int64_t> heightPixels, std::optional<Screen>);

private:
    // What a gesture step stores: as setSelection, but nothing when the rectangle, the flag and the
    // screen are what is stored already (within half a point).
    void setRawSelection(const Rect&, std::optional<Screen>, bool isDragging);
    void storeCorners(const Rect&, bool isDragging);
    void clearPendingPixels();
    void clearSnap();
    void updateSnap(const std::optional<Rect>&, const std::optional<Screen>&);

    Services m_services;
    Signal<> m_objectWillChange;
    PublishedValue<std::optional<Point>> m_startPoint { m_objectWillChange };
    PublishedValue<std::optional<Point>> m_currentPoint { m_objectWillChange };
    PublishedValue<bool> m_isDragging { m_objectWillChange, false };
    PublishedValue<bool> m_showTooSmallHint { m_objectWillChange, false };
    PublishedValue<std::optional<Rect>> m_snapGuideRect { m_objectWillChange };
    PublishedValue<Size> m_actionBarSize;
    std::optional<Screen> m_anchorScreen;
    std::vector<AreaSelectionSnapCandidate> m_snapCandidates;
    // Handed back to the snap assist as the candidate to keep.
    std::optional<AreaSelectionSnapCandidate> m_snappedCandidate;
    std::optional<std::int64_t> m_pendingWidthPixels;
    std::optional<std::int64_t> m_pendingHeightPixels;
};

}
