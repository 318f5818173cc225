#include "app/ui/editor/timeline/TimelineView.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/timeline/EditorTimelineModel.h"
#include "app/editor/zoom/EditorZoom.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/model/coding/TimeFormatting.h"
#include "app/ui/editor/timeline/TimelineKeyMap.h"
#include "app/ui/editor/timeline/TimelineZoomMath.h"
#include "platform/text/Localizer.h"

#include <QAccessibleWidget>
#include <QKeyEvent>

namespace kestrovane {

namespace {

// The timeline as assistive technology reads it: its name and description, and the playhead's time of
// the duration as its value.
class TimelineViewAccessible final : public QAccessibleWidget {
public:
    explicit TimelineViewAccessible(TimelineView& view)
        : QAccessibleWidget(&view, QAccessible::Grouping)
        , m_view(view)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? m_view.timelineAccessibilityValue() : QAccessibleWidget::text(kind);
    }

private:
    TimelineView& m_view;
};

}

void TimelineView::updateTimelineScrub(double x, double timelineWidth, double pixelsPerSecond, bool keepsAnnotationSelection)
{
    if (!(pixelsPerSecond > 0))
        return;
    if (!m_isTimelineScrubbing) {
        m_isTimelineScrubbing = true;
        if (!*m_viewModel->playback().isPreviewScrubbing())
            beginPreviewScrubbing();
        clearSelectionsForTimelineScrub(keepsAnnotationSelection);
    }
    const double clamped = TimelineZoomMath::clamped(x, 0, timelineWidth > 0 ? timelineWidth : 0);
    const double time = clamped / pixelsPerSecond;
    const ScrubTooltipState state { time, clamped };
    if (m_scrubTooltipState != state)
        setScrubTooltipState(state);
    m_viewModel->playback().seek(time);
}

// A selection that is already empty is not written, so its observers hear nothing.
void TimelineView::clearSelectionsForTimelineScrub(bool keepingAnnotations)
{
    auto& model = *m_viewModel;
    if (model.zoom().selectedZoomSpanId()->has_value())
        model.zoom().selectedZoomSpanId().set(std::nullopt);
    if (model.timeline().selectedClipId()->has_value())
        model.timeline().selectedClipId().set(std::nullopt);
    if (!keepingAnnotations && model.annotations().hasVideoAnnotationSelection()) {
        model.annotations().selectAnnotation(std::nullopt, std::nullopt);
        model.annotations().selectedVideoAnnotationChipMemberIDs().set({});
    }
}

std::optional<TimelineView::SplitTrackTarget> TimelineView::clipSplitTargetAtTimelineTime(double time, double pixelsPerSecond) const
{
    return TimelineSplitTargets::atTimelineTime(m_viewModel->project->clips, time, pixelsPerSecond);
}

std::optional<TimelineView::SplitTrackTarget> TimelineView::clipSplitTargetAt(double x, double pixelsPerSecond) const
{
    return TimelineSplitTargets::underPointer(m_viewModel->project->clips, { x, pixelsPerSecond, playheadDisplayTime(), *m_viewModel->playback().isPlaying() });
}

void TimelineView::updateClipSplitTarget(double x, double pixelsPerSecond)
{
    auto target = clipSplitTargetAt(x, pixelsPerSecond);
    if (target == m_clipSplitTarget)
        return;
    m_clipSplitTarget = target;
    setScrubTooltipState(target ? std::optional(ScrubTooltipState { target->time, target->cutX }) : std::nullopt);
}

// A selected zoom span goes before the clip it lies on; annotations and captions are never deleted here.
void TimelineView::deleteSelectedTimelineItem()
{
    auto& model = *m_viewModel;
    if (const auto span = *model.zoom().selectedZoomSpanId())
        model.zoom().removeZoomSpan(*span);
    else if (model.timeline().selectedClipId()->has_value())
        model.timeline().deleteSelectedClip();
}

bool TimelineView::handleTimelineKeyDown(const QKeyEvent& event, double viewportWidth)
{
    if (shouldIgnoreTimelineKeyDown(event))
        return false;
    if (handleTimelineZoomKeyDown(event, viewportWidth))
        return true;
    const auto chord = TimelineKeyChord::of(event);
    if (!TimelineKeyMap::isDeleteChord(chord))
        return false;
    auto& model = *m_viewModel;
    if (!model.zoom().selectedZoomSpanId()->has_value() && !model.timeline().selectedClipId()->has_value())
        return false;
    // A lane timing drag owns the selection until it ends; a held key deletes once.
    if (model.annotations().activeVideoAnnotationTimingEditID())
        return true;
    if (!chord.isRepeat)
        deleteSelectedTimelineItem();
    return true;
}

bool TimelineView::handleTimelineZoomKeyDown(const QKeyEvent& event, double viewportWidth)
{
    const auto command = TimelineKeyMap::zoomCommand(TimelineKeyChord::of(event));
    if (!command)
        return false;
    switch (*command) {
    case TimelineKeyMap::ZoomCommand::fitSelection:
        fitTimelineToSelectionOrViewport(viewportWidth);
        break;
    case TimelineKeyMap::ZoomCommand::zoomOut:
        stepTimelineZoom(-1, viewportWidth);
        break;
    case TimelineKeyMap::ZoomCommand::zoomIn:
        stepTimelineZoom(+1, viewportWidth);
        break;
    }
    return true;
}

bool TimelineView::shouldIgnoreTimelineKeyDown(const QKeyEvent&) const { return TimelineKeyMap::isTextInputActive(window()); }

std::vector<double> TimelineView::clipSnapTargets(double displayCurrentTime) const
{
    const auto& project = *m_viewModel->project;
    return TimelineSplitTargets::snapTargets(project.clips, project.zoomSpans, displayCurrentTime, *m_viewModel->playback().isPlaying());
}

QString TimelineView::timelineAccessibilityValue() const
{
    const auto format = Localizer::shared().localizedString("Current time %@ of %@");
    const auto now = TimeFormatting::playbackTime(playheadDisplayTime());
    const auto duration = TimeFormatting::playbackTime(TimelineZoomMath::zoomDuration(m_viewModel->timeline().timelineDuration()));
    return QString::fromStdString(fillPlaceholders(format, { now, duration }));
}

QAccessibleInterface* TimelineView::createAccessibleInterface() { return new TimelineViewAccessible(*this); }

}
