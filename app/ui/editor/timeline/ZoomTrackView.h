#pragma once

#include "app/model/timeline/Clip.h"
#include "app/ui/editor/timeline/RenderedZoomSpan.h"
#include "app/ui/editor/timeline/ZoomPressTracker.h"
#include "app/ui/editor/timeline/ZoomSplitTarget.h"
#include "app/ui/editor/timeline/ZoomTrackHitIndex.h"
#include "app/ui/editor/timeline/ZoomTrackLayout.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QMenu;

namespace kestrovane {

class DSHaptics;
class DSMovementAnimator;
class EditorViewModel;
class LiquidSpanChromeMotion;
class PointerDragGesture;
class SplitModeCursorModifier;
class TimelineCutLineView;
class TimelineScrubBubble;

// The zoom lane of the timeline: the project's zoom spans as glass bars at their display times, 32 points
// tall and as wide as the timeline content. Over the empty lane an add preview shows the span a click would
// add; a click adds it, or clears the selection where nothing fits. A click or Return selects a span, Space
// on a focused span plays or pauses, and each span's context menu (right button, middle button or
// Control-click) removes it, removes them all or analyses the recording again. Tab moves among the spans.
// In split mode the lane offers none of it: the span under the pointer is tinted where a cut is possible,
// a dashed line and a time label above the lane mark the cut, and a click splits the span there.
//
// The view keeps only its interaction state (hover, drag, focus); the spans, the selection and split mode
// are read from the editor at each paint, and every edit goes through the editor's operations. It repaints
// once per turn of the event loop after each published change.
class ZoomTrackView final : public QWidget, public DSAccessible {
public:
    struct Inputs {
        std::vector<Clip> clips;
        double pixelsPerSecond = 0;
        double displayCurrentTime = 0;
        bool operator==(const Inputs&) const = default;
    };
    // The lane's tuning, as the timeline gives it.
    struct Configuration {
        double edgeHitWidth = 16;
        double dragThreshold = 3;
        double minimumSpanWidth = ZoomTrackLayout::minimumSpanWidth;
        double defaultZoomDuration = ZoomTrackLayout::defaultZoomDuration;
        double addPreviewBadgePadding = 5;
        double addPreviewIconStrokeWidth = 0.75;
        double splitCutLineHeight = 32;
    };
    static constexpr double laneHeight = 32;
    static constexpr double cornerRadius = 10;

    explicit ZoomTrackView(EditorViewModel&, QWidget* parent = nullptr);
    ~ZoomTrackView() override;

    const Inputs& inputs() const { return m_inputs; }
    void setInputs(Inputs);
    const Configuration& configuration() const { return m_configuration; }

    // Layout, from the editor and the inputs as they are now.
    std::vector<RenderedZoomSpan> renderedSpans() const;
    // The span a click at the lane x would add; none in split mode.
    std::optional<ZoomAddPreview> preview(std::optional<double> x) const;
    // The preview under the hover x now.
    std::optional<ZoomAddPreview> preview() const { return preview(m_hoverTrackX); }

    // Interaction state.
    const std::optional<double>& hoverTrackX() const { return m_hoverTrackX; }
    const std::optional<Uuid>& hoveredSpanId() const { return m_hoveredSpanId; }
    const std::optional<Uuid>& draggingSpanId() const { return m_draggingSpanId; }
    const std::optional<Uuid>& focusedSpanId() const { return m_focusedSpanId; }
    const ZoomTrackHitIndex& hitIndex() const { return m_index; }
    void updateHoverTrackX(std::optional<double>);
    void updateHoveredSpanID(std::optional<Uuid>);

    // Selection: exactly this zoom span, or none, and no clip or annotation.
    void select(const Uuid&);
    void clearSelection();

    // Dragging: the start selects the span and files the one undo step of the whole drag; each step moves
    // the span from where it was at the press, snapping its edges with a tick for each new target.
    void beginInteraction(const Uuid&, ZoomTrackDragKind);
    void updateDraggedSpan(const RenderedZoomSpan& pressed, ZoomTrackDragKind, double translationX);
    void endInteraction();
    std::vector<double> snapTargets(const std::optional<Uuid>& excluding) const;
    void updateSnapHaptic(std::optional<double> target);
    const std::optional<double>& lastSnappedTarget() const { return m_lastSnappedTarget; }
    // The feedback the snapping plays; the kit's shared one unless set.
    void setHaptics(DSHaptics*);

    // Split mode: the cut a click at the lane x would make, stored only when it changes.
    std::optional<ZoomSplitTarget> zoomSplitTarget(double x, const std::vector<RenderedZoomSpan>&) const;
    void updateSplitTarget(double x, const std::vector<RenderedZoomSpan>&);
    const std::optional<ZoomSplitTarget>& splitTarget() const { return m_splitTarget; }
    QWidget& splitLayer() const { return *m_splitLayer; }
    TimelineCutLineView& splitCutLine() const { return *m_cutLine; }
    SplitModeCursorModifier& splitCursor() const { return *m_splitCursor; }
    // The time label above the lane while a cut is shown; none before the first.
    TimelineScrubBubble* splitLabel() const;
    // The cut line's left edge in lane points, on the device pixel grid, and its width.
    double splitCutLineOffset() const;
    double hairline() const;

    // The context menu of a span, acting on it alone; an action for a span gone by then does nothing.
    std::unique_ptr<QMenu> makeSpanMenu(const Uuid&);
    // The span whose chrome lies on top at the lane x: raised spans (selected, hovered, focused) first.
    std::optional<RenderedZoomSpan> topmostSpan(double x) const;

    // What assistive technology reads.
    QString trackAccessibilityValue() const;
    QString spanAccessibilityValue(const RenderedZoomSpan&, bool isSelected) const;
    // Whether spans are read out, focused and hit now (not in split mode).
    bool spansAreInteractive() const;
    // The focused span's look: hovered while it holds focus and focus rings show.
    bool showsFocus(const Uuid&) const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool focusNextPrevChild(bool next) override;
    void leaveEvent(QEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    struct SpanLook {
        LiquidSpanChromeMotion* motion = nullptr;
        DSMovementAnimator* presence = nullptr;
    };
    struct LeavingSpan {
        RenderedZoomSpan span;
        DSMovementAnimator* presence = nullptr;
    };

    EditorViewModel& editor() const { return m_viewModel; }
    void sync();
    void syncLooks(const std::vector<RenderedZoomSpan>&);
    void syncFocusPolicy();
    ZoomPressTracker::Callbacks trackerCallbacks();
    bool tracksHover() const;
    void openSpanMenu(const Uuid&, QPoint globalPosition);
    void focusSpan(std::optional<Uuid>);
    void setCursorShape(ZoomTrackCursor);
    void onTrackClick(double x);
    void syncSplitLayer();
    void splitHover(double x);
    void splitDragChanged(double x);
    void splitDragEnded();
    void paintSplitTarget(QPainter&) const;

    // Painting, in lane points.
    void paintPreview(QPainter&) const;
    void paintSpan(QPainter&, const RenderedZoomSpan&, double presence) const;

    EditorViewModel& m_viewModel;
    Inputs m_inputs;
    Configuration m_configuration;
    ZoomTrackHitIndex m_index;
    std::unique_ptr<ZoomPressTracker> m_tracker;

    std::optional<double> m_hoverTrackX;
    std::optional<Uuid> m_hoveredSpanId;
    std::optional<Uuid> m_draggingSpanId;
    std::optional<Uuid> m_focusedSpanId;
    std::optional<double> m_lastSnappedTarget;
    DSHaptics* m_haptics = nullptr;
    std::optional<ZoomSplitTarget> m_splitTarget;
    std::optional<double> m_lastSplitDragX;
    QWidget* m_splitLayer = nullptr;
    TimelineCutLineView* m_cutLine = nullptr;
    SplitModeCursorModifier* m_splitCursor = nullptr;
    std::unique_ptr<PointerDragGesture> m_splitDrag;
    QPointer<TimelineScrubBubble> m_splitLabel;

    DSMovementAnimator* m_trackHover = nullptr;
    DSMovementAnimator* m_previewPresence = nullptr;
    std::optional<ZoomAddPreview> m_shownPreview;
    std::unordered_map<Uuid, SpanLook> m_looks;
    std::vector<LeavingSpan> m_leaving;
    std::vector<RenderedZoomSpan> m_lastSpans;
    NextTurnRefresh m_laterSync;
    std::vector<Connection> m_connections;
};

}
