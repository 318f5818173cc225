#include "app/capture/geometry/RecordingDisplayResolver.h"
#include "app/capture/ScreenRecorder.h"
#include "platform/log/Log.h"

namespace kestrovane {

std::optional<ScreenRecorder::RecordingStartEvent> ScreenRecorder::publishRecordingStartEventIfPossible(const CaptureFilterGeometry& filter)
{
    assertOnMainThread();
    // An area is published on the display under its centre, whatever display the filter names.
    auto displayID = areaDisplayID();
    if (!displayID)
        displayID = filterDisplayID(filter);
    return publishRecordingStartEventIfPossible(displayID);
}

std::optional<ScreenRecorder::RecordingStartEvent> ScreenRecorder::publishRecordingStartEventIfPossible(
    std::optional<DisplayID> resolvedDisplayIDFromContext)
{
    assertOnMainThread();
    const auto target = m_captureTarget.takeStartedDisplayID(resolvedDisplayIDFromContext);
    if (!target) {
        log().error("Recording started without a resolved target display; recordingStartEvent will not be published");
        return std::nullopt;
    }
    const RecordingStartEvent event { Uuid::random(), *target };
    recordingStartEvent.set(event);
    return event;
}

std::optional<ScreenRecorder::DisplayID> ScreenRecorder::recordingOverlayTargetDisplayID(std::optional<DisplayID> fallbackDisplayID) const
{
    assertOnMainThread();
    if (const auto active = m_captureTarget.activeRecordingTargetDisplayID())
        return active;
    if (!m_captureTarget.contentFilter())
        return fallbackDisplayID;
    const auto displayID = filterDisplayID(CaptureFilterGeometry::of(*m_captureTarget.contentFilter()));
    return displayID ? displayID : fallbackDisplayID;
}

std::optional<ScreenRecorder::DisplayID> ScreenRecorder::resolveDisplayID(const Rect& forQuartzRect) const
{
    return RecordingDisplayResolver::displayID(forQuartzRect, m_screens());
}

std::optional<ScreenRecorder::DisplayID> ScreenRecorder::areaDisplayID() const
{
    if (!m_captureTarget.areaCocoaRect())
        return std::nullopt;
    return RecordingDisplayResolver::areaDisplayID(*m_captureTarget.areaCocoaRect(), m_screens());
}

std::optional<ScreenRecorder::DisplayID> ScreenRecorder::filterDisplayID(const CaptureFilterGeometry& filter) const
{
    switch (filter.style) {
    case CaptureFilterGeometry::Style::display:
        return RecordingDisplayResolver::displayFilterDisplayID(filter, std::nullopt, RecordingDisplayResolver::candidates(m_screens()));
    case CaptureFilterGeometry::Style::window:
        return resolveDisplayID(filter.contentRect);
    case CaptureFilterGeometry::Style::none:
        return areaDisplayID();
    }
    return std::nullopt;
}

}
