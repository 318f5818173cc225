#pragma once

#include "app/ui/editor/timeline/TimelineConfiguration.h"
#include "app/ui/editor/timeline/TimelineLayoutMetrics.h"
#include "app/ui/editor/timeline/TimelineSplitTargets.h"
#include "app/ui/editor/timeline/TimelineZoomMath.h"
#include "app/ui/kit/DesignSystem/Components/DSAccessible.h"
#include "app/ui/kit/Utilities/FrameTicker.h"
#include "app/ui/kit/Utilities/NextTurnRefresh.h"
#include "platform/signal/Connection.h"
#include "platform/uuid/Uuid.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QKeyEvent;

namespace kestrovane {

class AnnotationCanvasKeyMonitor;
class ClipTrackRow;
class EditorViewModel;
class PlayheadHitTarget;
class PointerDragGesture;
class TimelineBindings;
class SmoothTimelinePlayheadView;
class TimelineViewportInputBridge;
class TimelineRuler;
class TimelineScrubBubble;
class TimelineZoomGlide;
class TranscriptEditorSession;
class CaptionTrackView;
class VideoAnnotationLaneView;
class ZoomTrackView;

// The editor's timeline: the ruler, the clip track, the zoom track, the annotation lane (while the
// editor shows it) and the caption track (in caption mode), stacked in a column as wide as the zoomed
// content and scrolled by the content offset inside a clipping viewport; the playhead across them, its
// grab handle, and the time bubble while the user scrubs.
//
// Every published change of the editor, of its caption session and of the two bindings lays the view
// out again from one set of metrics (TimelineLayoutMetrics) that every row shares. The view reads the
// bindings and writes the offset only where the user pans, the playhead scrolls the content or a
// timeline command moves it. Points of the "timelineInput" space are the view's own coordinates.
class TimelineView final : public QWidget, public DSAccessible {
public:
    struct ScrubTooltipState {
        double time = 0;
        double timelineX = 0;
        bool operator==(const ScrubTooltipState&) const = default;
    };
    // Where a click would split a clip while split mode is on.
    using SplitTrackTarget = kestrovane::SplitTrackTarget;
    using TimelineZoomFocus = kestrovane::TimelineZoomFocus;
    struct VerticalRange {
        double lower = 0;
        double upper = 0;
        bool contains(double y) const { return lower <= y && y <= upper; }
        bool operator==(const VerticalRange&) const = default;
    };
    static constexpr const char* inputCoordinateSpace = "timelineInput";

    TimelineView(std::shared_ptr<EditorViewModel>, TimelineBindings&, std::function<void(double)> onViewportWidthChange,
        TimelineConfiguration = {}, QWidget* parent = nullptr);
    ~TimelineView() override;

    const TimelineConfiguration& configuration() const { return m_configuration; }
    const TimelineLayoutMetrics& metrics() const { return m_metrics; }
    // Lays the view out now from the current state; published changes do it on the next turn of the
    // event loop, once the change has landed.
    void refresh();
    // Places the playhead again where the playback clock has it.
    void followPlayback();

    // View-local state.
    bool isDraggingPlayhead() const { return m_isDraggingPlayhead; }
    double playheadDragStartX() const { return m_playheadDragStartX; }
    const std::optional<ScrubTooltipState>& scrubTooltipState() const { return m_scrubTooltipState; }
    bool isPlayheadHovering() const { return m_isPlayheadHovering; }
    bool isClipTrackHovering() const { return m_isClipTrackHovering; }
    bool isTimelineScrubbing() const { return m_isTimelineScrubbing; }
    const std::optional<SplitTrackTarget>& clipSplitTarget() const { return m_clipSplitTarget; }
    void setClipSplitTarget(std::optional<SplitTrackTarget>);
    void setClipTrackHovering(bool);
    void clearScrubTooltipState();
    ClipTrackRow& clipTrackRow() const { return *m_clipTrack; }
    ZoomTrackView& zoomTrack() const { return *m_zoomTrack; }
    const std::optional<VerticalRange>& captionTrackYRange() const { return m_captionTrackYRange; }
    // The caption lane, in caption mode.
    CaptionTrackView* captionTrack() const { return m_captionTrack; }
    const std::optional<VerticalRange>& annotationLaneYRange() const { return m_annotationLaneYRange; }

    // The viewport input (pinch, scroll and double click): framed to the viewport's width and the view's
    // height beside the side padding, above the playhead handle.
    void setViewportInput(QWidget*);
    void onMagnify(double magnificationDelta, double x);
    // Whether the content moved.
    bool onPan(double deltaX);
    void onDoubleClick();
    bool doubleClickExclusion(QPointF) const;
    // The playhead keeps itself in view while playing.
    void onPlayheadAutoScroll(double offset);
    SmoothTimelinePlayheadView& playhead() const { return *m_playhead; }

    // Zoom, pan and reveal. The zoom and offset are written to the bindings through the glide, which a
    // new change replaces mid-flight; the playhead is read from the editor's clock at the call.
    void updateTimelineZoom(double magnificationDelta, TimelineZoomFocus, double viewportWidth);
    void updateTimelineZoomScale(double scale, TimelineZoomFocus, double viewportWidth);
    void stepTimelineZoom(int direction, double viewportWidth);
    void fitTimelineToViewport();
    void fitTimelineToSelectionOrViewport(double viewportWidth);
    // Whether the content moved; a positive delta moves towards later times.
    bool panTimelineContent(double deltaX, double maxContentOffsetX);
    void clampTimelineContentOffset(double viewportWidth);
    void revealSelectedCaption(double contentWidth, double viewportWidth, double pixelsPerSecond);
    TimelineZoomGlide& zoomGlide() { return *m_zoomGlide; }

    // Timeline commands: scrubbing, split targets, deletion, keys, snapping and the spoken value.
    void updateTimelineScrub(double x, double timelineWidth, double pixelsPerSecond, bool keepsAnnotationSelection);
    void clearSelectionsForTimelineScrub(bool keepingAnnotations);
    std::optional<SplitTrackTarget> clipSplitTargetAtTimelineTime(double time, double pixelsPerSecond) const;
    std::optional<SplitTrackTarget> clipSplitTargetAt(double x, double pixelsPerSecond) const;
    void updateClipSplitTarget(double x, double pixelsPerSecond);
    void deleteSelectedTimelineItem();
    bool handleTimelineKeyDown(const QKeyEvent&, double viewportWidth);
    bool handleTimelineZoomKeyDown(const QKeyEvent&, double viewportWidth);
    bool shouldIgnoreTimelineKeyDown(const QKeyEvent&) const;
    std::vector<double> clipSnapTargets(double displayCurrentTime) const;
    QString timelineAccessibilityValue() const;

    QAccessibleInterface* createAccessibleInterface() override;

protected:
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    struct Seen {
        bool isPlaying = false;
        bool isSplitModeEnabled = false;
        std::int64_t selectionRequestID = 0;
        double timelineDuration = 0;
        double width = -1;
    };

    TranscriptEditorSession& session() const;
    TimelineLayoutInputs layoutInputs() const;
    void layoutRows();
    void layoutOverlays();
    void syncOptionalRows();
    void runChangeHandlers();
    void setScrubTooltipState(std::optional<ScrubTooltipState>);
    void beginPreviewScrubbing();
    // The playhead's display time now, extrapolated during playback.
    double playheadDisplayTime() const;
    TimelineZoomMath::ZoomContext zoomContext(double viewportWidth) const;
    void playheadDragChanged(QPointF translation);
    void playheadDragEnded();
    void endTimelineScrub();
    void updateHandleHitTesting();
    std::optional<VerticalRange> rangeInInputSpace(const QWidget*) const;

    std::shared_ptr<EditorViewModel> m_viewModel;
    TimelineBindings& m_bindings;
    std::function<void(double)> m_onViewportWidthChange;
    TimelineConfiguration m_configuration;
    TimelineLayoutMetrics m_metrics;
    std::unique_ptr<TimelineZoomGlide> m_zoomGlide;

    // The rows, back to front, then the overlays.
    QWidget* m_viewport = nullptr;
    QWidget* m_column = nullptr;
    TimelineRuler* m_ruler = nullptr;
    ClipTrackRow* m_clipTrack = nullptr;
    ZoomTrackView* m_zoomTrack = nullptr;
    VideoAnnotationLaneView* m_annotationLane = nullptr;
    CaptionTrackView* m_captionTrack = nullptr;
    SmoothTimelinePlayheadView* m_playhead = nullptr;
    PlayheadHitTarget* m_playheadHandle = nullptr;
    QWidget* m_viewportInput = nullptr;
    TimelineScrubBubble* m_scrubBubble = nullptr;
    AnnotationCanvasKeyMonitor* m_keyMonitor = nullptr;
    std::vector<std::unique_ptr<PointerDragGesture>> m_gestures;

    bool m_isDraggingPlayhead = false;
    double m_playheadDragStartX = 0;
    std::optional<ScrubTooltipState> m_scrubTooltipState;
    bool m_isPlayheadHovering = false;
    bool m_isClipTrackHovering = false;
    bool m_isTimelineScrubbing = false;
    std::optional<SplitTrackTarget> m_clipSplitTarget;
    std::optional<VerticalRange> m_captionTrackYRange;
    std::optional<VerticalRange> m_annotationLaneYRange;

    Seen m_seen;
    bool m_hasAppeared = false;
    NextTurnRefresh m_laterRefresh;
    // Live playback moves the playhead by the playback clock, which no change of the editor announces:
    // while playing, each display tick places it again.
    std::unique_ptr<FrameTicker> m_playbackTicker;
    std::vector<Connection> m_connections;
};

}
