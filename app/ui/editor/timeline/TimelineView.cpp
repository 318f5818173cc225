#include "app/ui/editor/timeline/TimelineView.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include "app/editor/EditorViewModelServices.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/timeline/TimeMapping.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasKeyMonitor.h"
#include "app/ui/editor/annotations/VideoAnnotationLaneView.h"
#include "app/ui/editor/timeline/CaptionTrackView.h"
#include "app/ui/editor/timeline/ClipTrackRow.h"
#include "app/ui/editor/timeline/PlayheadHitTarget.h"
#include "app/ui/editor/timeline/TimelineBindings.h"
#include "app/ui/editor/timeline/SmoothTimelinePlayheadView.h"
#include "app/ui/editor/timeline/TimelineViewportInputBridge.h"
#include "app/ui/editor/timeline/TimelineRuler.h"
#include "app/ui/editor/timeline/TimelineScrubBubble.h"
#include "app/ui/kit/Utilities/LocalizedText.h"
#include "app/ui/editor/timeline/ClipView.h"
#include "app/ui/editor/timeline/TimelineTrackBackground.h"
#include "app/ui/editor/timeline/TimelineZoomGlide.h"
#include "app/ui/editor/timeline/ZoomTrackView.h"
#include "app/ui/kit/Utilities/PointerDragGesture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/text/Localizer.h"

#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>

#include <cmath>

namespace kestrovane {

namespace {

int widthOf(double points) { return static_cast<int>(std::ceil(points)); }

bool isSameDuration(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

}

TimelineView::TimelineView(std::shared_ptr<EditorViewModel> viewModel, TimelineBindings& bindings,
    std::function<void(double)> onViewportWidthChange, TimelineConfiguration configuration, QWidget* parent)
    : QWidget(parent)
    , m_viewModel(std::move(viewModel))
    , m_bindings(bindings)
    , m_onViewportWidthChange(std::move(onViewportWidthChange))
    , m_configuration(configuration)
    , m_zoomGlide(std::make_unique<TimelineZoomGlide>(bindings, configuration))
    , m_laterRefresh(*this, [this] { refresh(); })
{
    setObjectName("timeline_root");
    setAccessibleName(localizedText("Timeline"));
    setAccessibleDescription(localizedText("Drag the timeline or playhead to seek. Use Ctrl plus or minus to zoom."));
    DSAccessible::installFactory();

    // The viewport clips the column, which is moved left by the content offset.
    m_viewport = new QWidget(this);
    m_viewport->setObjectName("timeline_viewport");
    m_column = new QWidget(m_viewport);
    m_column->setObjectName("timeline_content");
    m_ruler = new TimelineRuler(m_column);
    m_clipTrack = new ClipTrackRow(*this, *m_viewModel, m_column);
    m_zoomTrack = new ZoomTrackView(*m_viewModel, m_column);

    m_playhead = new SmoothTimelinePlayheadView(SmoothTimelinePlayheadView::Environment::live(m_viewModel->services().mainExecutor->clock()), this);
    m_playheadHandle = new PlayheadHitTarget([this](bool hovered) { m_isPlayheadHovering = hovered; }, this);
    m_scrubBubble = new TimelineScrubBubble(this);
    m_scrubBubble->hide();
    setViewportInput(new TimelineViewportInputBridge({
        .onMagnify = [this](double delta, double x) { onMagnify(delta, x); },
        .onPan = [this](double delta) { return onPan(delta); },
        .onDoubleClick = [this] { onDoubleClick(); },
        .doubleClickExclusion = [this](QPointF point) { return doubleClickExclusion(m_viewportInput->mapTo(this, point)); },
    }));
    m_keyMonitor = new AnnotationCanvasKeyMonitor(
        [this](QKeyEvent& event, QWidget&) { return handleTimelineKeyDown(event, m_metrics.viewportWidth); }, this);

    auto scrubOn = [this](QWidget& row, bool keepsAnnotationSelection) {
        m_gestures.push_back(std::make_unique<PointerDragGesture>(row, PointerDragGesture::Handlers {
            .changed = [this, keepsAnnotationSelection](QPointF location, QPointF) {
                updateTimelineScrub(location.x(), m_metrics.contentWidth, m_metrics.pixelsPerSecond, keepsAnnotationSelection);
            },
            .ended = [this] { endTimelineScrub(); },
        }));
    };
    scrubOn(*m_ruler, true);
    scrubOn(m_clipTrack->background(), false);
    m_gestures.push_back(std::make_unique<PointerDragGesture>(*m_playheadHandle, PointerDragGesture::Handlers {
        .changed = [this](QPointF, QPointF translation) { playheadDragChanged(translation); },
        .ended = [this] { playheadDragEnded(); },
    }));

    const auto refreshLater = [this](auto&&...) { m_laterRefresh.schedule(); };
    m_connections.push_back(m_viewModel->objectWillChange().connect(refreshLater));
    m_connections.push_back(session().objectWillChange().connect(refreshLater));
    m_connections.push_back(m_bindings.zoomScaleChanged().connect(refreshLater));
    m_connections.push_back(m_bindings.contentOffsetXChanged().connect(refreshLater));

    m_seen = { *m_viewModel->playback().isPlaying(), *m_viewModel->timeline().isSplitModeEnabled(), *session().selectionRequestID,
        m_viewModel->timeline().timelineDuration(), -1 };
    m_playbackTicker = std::make_unique<FrameTicker>(m_viewModel->services().mainExecutor->clock(),
        FrameRateRange::forScreenRefreshRate(screen() ? screen()->refreshRate() : 60), [this](double) { followPlayback(); });
    m_playbackTicker->setPaused(!*m_viewModel->playback().isPlaying());
    refresh();
}

// A drag or scrub still live ends now, while the view can still run its end steps.
TimelineView::~TimelineView()
{
    m_connections.clear();
    for (const auto& gesture : m_gestures)
        gesture->end();
    delete m_annotationLane;
    m_annotationLane = nullptr;
    m_gestures.clear();
    delete std::exchange(m_clipTrack, nullptr);
}

TranscriptEditorSession& TimelineView::session() const { return m_viewModel->captions().transcriptSession(); }

double TimelineView::playheadDisplayTime() const
{
    const auto& model = *m_viewModel;
    const double hostTime = model.services().mainExecutor->clock().continuousNow();
    return TimeMapping::compositionToDisplay(model.playback().currentPlaybackCompositionTime(hostTime), model.project->clips);
}

TimelineLayoutInputs TimelineView::layoutInputs() const
{
    const auto& model = *m_viewModel;
    TimelineLayoutInputs inputs;
    inputs.viewWidth = width();
    inputs.viewHeight = height();
    inputs.displayScale = devicePixelRatioF();
    inputs.zoomScale = m_bindings.zoomScale();
    inputs.contentOffsetX = m_bindings.contentOffsetX();
    inputs.timelineDuration = model.timeline().timelineDuration();
    inputs.playheadTime = playheadDisplayTime();
    inputs.isPlaying = *model.playback().isPlaying();
    inputs.isPreviewScrubbing = *model.playback().isPreviewScrubbing();
    inputs.isSplitModeEnabled = *model.timeline().isSplitModeEnabled();
    inputs.isAnnotationLaneVisible = model.annotations().isVideoAnnotationLaneVisible();
    inputs.isCaptionMode = *session().isCaptionMode;
    inputs.isDraggingPlayhead = m_isDraggingPlayhead;
    return inputs;
}

void TimelineView::followPlayback()
{
    m_metrics = TimelineLayoutMetrics::make(layoutInputs(), m_configuration);
    layoutOverlays();
}

void TimelineView::refresh()
{
    m_laterRefresh.done();
    m_metrics = TimelineLayoutMetrics::make(layoutInputs(), m_configuration);
    runChangeHandlers();
    syncOptionalRows();
    layoutRows();
    layoutOverlays();
    update();
}

// Each handler sees the value before and after the change; none runs for the state the view starts with.
void TimelineView::runChangeHandlers()
{
    const Seen now { *m_viewModel->playback().isPlaying(), *m_viewModel->timeline().isSplitModeEnabled(), *session().selectionRequestID,
        m_viewModel->timeline().timelineDuration(), m_hasAppeared ? double(width()) : -1 };
    const Seen before = std::exchange(m_seen, now);
    const auto& metrics = m_metrics;
    if (now.isPlaying && !before.isPlaying)
        m_isPlayheadHovering = false;
    if (now.isPlaying != before.isPlaying && m_playbackTicker)
        m_playbackTicker->setPaused(!now.isPlaying);
    if (now.selectionRequestID != before.selectionRequestID)
        revealSelectedCaption(metrics.contentWidth, metrics.viewportWidth, metrics.pixelsPerSecond);
    if (!now.isSplitModeEnabled && before.isSplitModeEnabled) {
        m_clipSplitTarget.reset();
        setScrubTooltipState(std::nullopt);
    }
    if (m_hasAppeared && now.width != before.width) {
        if (m_onViewportWidthChange)
            m_onViewportWidthChange(metrics.viewportWidth);
        clampTimelineContentOffset(metrics.viewportWidth);
    }
    if (!isSameDuration(now.timelineDuration, before.timelineDuration))
        clampTimelineContentOffset(metrics.viewportWidth);
}

// The lane and the caption track come and go with the editor's state; a lane removed mid-scrub ends it.
void TimelineView::syncOptionalRows()
{
    const bool showsLane = m_viewModel->annotations().isVideoAnnotationLaneVisible();
    if (showsLane && !m_annotationLane) {
        m_annotationLane = new VideoAnnotationLaneView(*m_viewModel, VideoAnnotationLaneView::Callbacks {
            .onScrub = [this](double x) { updateTimelineScrub(x, m_metrics.contentWidth, m_metrics.pixelsPerSecond, false); },
            .onScrubEnd = [this] { endTimelineScrub(); },
            .onAutoPan = [this](double deltaX) {
                panTimelineContent(deltaX, m_metrics.maxContentOffsetX);
                return m_bindings.contentOffsetX();
            },
        }, m_column);
        m_annotationLane->show();
    } else if (!showsLane && m_annotationLane) {
        delete std::exchange(m_annotationLane, nullptr);
    }

    const bool showsCaptions = *session().isCaptionMode;
    if (showsCaptions && !m_captionTrack) {
        m_captionTrack = new CaptionTrackView(*m_viewModel, m_column);
        m_captionTrack->show();
    } else if (!showsCaptions && m_captionTrack) {
        delete std::exchange(m_captionTrack, nullptr);
    }
}

void TimelineView::layoutRows()
{
    const auto& c = m_configuration;
    const auto& m = m_metrics;
    const int contentWidth = widthOf(m.contentWidth);
    m_viewport->setGeometry(widthOf(c.sidePadding), widthOf(c.topContentPadding), widthOf(m.viewportWidth),
        std::max(height() - widthOf(c.topContentPadding) - widthOf(c.bottomContentPadding), 0));

    double y = 0;
    auto placeRow = [&](QWidget* row, double rowHeight) {
        row->setGeometry(0, static_cast<int>(std::lround(y)), contentWidth, widthOf(rowHeight));
        y += rowHeight;
    };
    placeRow(m_ruler, c.rulerHeight);
    y += c.sectionSpacing;
    // The clip track reaches above its row for the bars' restore hints; the ruler stays on top of it.
    m_clipTrack->setGeometry(0, static_cast<int>(std::lround(y - ClipView::hintLift)), contentWidth,
        widthOf(c.trackHeight + ClipView::hintLift));
    y += c.trackHeight;
    m_ruler->raise();
    y += c.sectionSpacing;
    placeRow(m_zoomTrack, ZoomTrackView::laneHeight);
    if (m_annotationLane) {
        y += c.sectionSpacing;
        placeRow(m_annotationLane, VideoAnnotationLaneView::height(m_viewModel->annotations().videoAnnotationChipLayout().rowCount));
    }
    if (m_captionTrack) {
        y += c.sectionSpacing;
        placeRow(m_captionTrack, TimelineConfiguration::captionTrackHeight);
        m_captionTrack->raise();
    }
    m_column->setGeometry(static_cast<int>(std::lround(-m.contentOffsetX)), 0, contentWidth, widthOf(y));

    m_ruler->setInputs({ m.duration, m.pixelsPerSecond, m.contentWidth, m.contentOffsetX, m.viewportWidth });
    m_clipTrack->sync();
    m_zoomTrack->setInputs({ m_viewModel->project->clips, m.pixelsPerSecond, m.playheadTime });
    if (m_annotationLane)
        m_annotationLane->setInputs({ m_viewModel->annotations().videoAnnotationChipLayout(), m.contentWidth, m.pixelsPerSecond, m.playheadTime,
            m.contentOffsetX, m.viewportWidth });
    if (m_captionTrack)
        m_captionTrack->setInputs({ m.pixelsPerSecond, m.playheadTime, m.contentOffsetX, m.viewportWidth });
    m_annotationLaneYRange = rangeInInputSpace(m_annotationLane);
    m_captionTrackYRange = rangeInInputSpace(m_captionTrack);
}

std::optional<TimelineView::VerticalRange> TimelineView::rangeInInputSpace(const QWidget* row) const
{
    if (!row)
        return std::nullopt;
    const double top = row->mapTo(this, QPoint(0, 0)).y();
    return VerticalRange { top, top + row->height() };
}

void TimelineView::layoutOverlays()
{
    const auto& m = m_metrics;
    const double playheadViewX = m.playheadX - m.contentOffsetX + m_configuration.sidePadding;
    m_playhead->apply({ .viewModel = m_viewModel,
        .timelineWidth = m.contentWidth,
        .duration = m.duration,
        .sidePadding = m_configuration.sidePadding,
        .contentOffsetX = m.contentOffsetX,
        .shouldAutoScroll = m.shouldAutoScroll,
        .onAutoScroll = [this](double offset) { onPlayheadAutoScroll(offset); },
        .playheadTop = m.playheadTop,
        .playheadHeight = m.playheadHeight,
        .isHovering = m_isPlayheadHovering,
        .displayScale = devicePixelRatioF() });
    m_playheadHandle->place({ playheadViewX, m.handleCenterY }, m.grabbableHeight);
    updateHandleHitTesting();
    if (m_viewportInput)
        m_viewportInput->setGeometry(widthOf(m_configuration.sidePadding), 0, widthOf(m.viewportWidth), height());
    setScrubTooltipState(m_scrubTooltipState);
}

// The handle can be grabbed while the playhead shows and playback is paused; a drag in progress keeps it.
void TimelineView::updateHandleHitTesting()
{
    const auto& m = m_metrics;
    const bool isShown = m.isPlayheadVisible || m_isDraggingPlayhead;
    const bool takesHits = isShown && (!*m_viewModel->playback().isPlaying() || m_isDraggingPlayhead);
    m_playheadHandle->setAttribute(Qt::WA_TransparentForMouseEvents, !takesHits);
}

void TimelineView::setScrubTooltipState(std::optional<ScrubTooltipState> state)
{
    m_scrubTooltipState = state;
    if (!state) {
        m_scrubBubble->hide();
        return;
    }
    m_scrubBubble->setTime(state->time);
    const auto centre = m_metrics.scrubBubbleCenter(state->timelineX, width(), m_configuration);
    m_scrubBubble->centreOn({ centre.x, centre.y });
    m_scrubBubble->show();
    m_scrubBubble->raise();
}

void TimelineView::setClipSplitTarget(std::optional<SplitTrackTarget> target) { m_clipSplitTarget = std::move(target); }

void TimelineView::setClipTrackHovering(bool hovering) { m_isClipTrackHovering = hovering; }

void TimelineView::clearScrubTooltipState() { setScrubTooltipState(std::nullopt); }

void TimelineView::setViewportInput(QWidget* input)
{
    m_viewportInput = input;
    if (!input)
        return;
    input->setParent(this);
    input->stackUnder(m_scrubBubble);
    input->show();
    layoutOverlays();
}

void TimelineView::resizeEvent(QResizeEvent*) { refresh(); }

void TimelineView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_hasAppeared = true;
    m_seen.width = width();
    refresh();
    if (m_onViewportWidthChange)
        m_onViewportWidthChange(m_metrics.viewportWidth);
}

}
