#include "app/capture/targets/RecordingTargetDisplays.h"

#include "app/capture/geometry/RecordingDisplayResolver.h"
#include "app/capture/log/RecorderLog.h"
#include "app/capture/targets/RecordingCaptureTarget.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"

namespace kestrovane {

RecordingTargetDisplays::RecordingTargetDisplays(MainExecutor& mainExecutor, Signal<>& objectWillChange, RecordingCaptureTarget& captureTarget,
    ScreenListProvider screens)
    : m_mainExecutor(mainExecutor)
    , m_captureTarget(captureTarget)
    , m_screens(screens ? std::move(screens) : [] { return ScreenCoordinateHelpers::currentScreens(); })
    , m_recordingStartEvent(objectWillChange)
{
}

std::optional<RecordingStartEvent> RecordingTargetDisplays::publishRecordingStartEventIfPossible(const CaptureFilterGeometry& filter)
{
    assertOnRecorderThread(m_mainExecutor);
    // An area is published on the display under its centre, whatever display the filter names.
    auto displayID = areaDisplayID();
    if (!displayID)
        displayID = filterDisplayID(filter);
    return publishRecordingStartEventIfPossible(displayID);
}

std::optional<RecordingStartEvent> RecordingTargetDisplays::publishRecordingStartEventIfPossible(std::optional<DisplayID> resolvedDisplayIDFromContext)
{
    assertOnRecorderThread(m_mainExecutor);
    const auto target = m_captureTarget.takeStartedDisplayID(resolvedDisplayIDFromContext);
    if (!target) {
        recorderLog().error("Recording started without a resolved target display; recordingStartEvent will not be published");
        return std::nullopt;
    }
    const RecordingStartEvent event { Uuid::random(), *target };
    m_recordingStartEvent.set(event);
    return event;
}

std::optional<RecordingTargetDisplays::DisplayID> RecordingTargetDisplays::recordingOverlayTargetDisplayID(std::optional<DisplayID> fallbackDisplayID) const
{
    assertOnRecorderThread(m_mainExecutor);
    if (const auto active = m_captureTarget.activeRecordingTargetDisplayID())
        return active;
    if (!m_captureTarget.contentFilter())
        return fallbackDisplayID;
    const auto displayID = filterDisplayID(CaptureFilterGeometry::of(*m_captureTarget.contentFilter()));
    return displayID ? displayID : fallbackDisplayID;
}

std::optional<RecordingTargetDisplays::DisplayID> RecordingTargetDisplays::resolveDisplayID(const Rect& forQuartzRect) const
{
    return RecordingDisplayResolver::displayID(forQuartzRect, m_screens());
}

void RecordingTargetDisplays::clearRecordingTarget()
{
    assertOnRecorderThread(m_mainExecutor);
    m_captureTarget.clearDisplays();
    m_recordingStartEvent.set(std::nullopt);
}

std::optional<RecordingTargetDisplays::DisplayID> RecordingTargetDisplays::areaDisplayID() const
{
    if (!m_captureTarget.areaCocoaRect())
        return std::nullopt;
    return RecordingDisplayResolver::areaDisplayID(*m_captureTarget.areaCocoaRect(), m_screens());
}

std::optional<RecordingTargetDisplays::DisplayID> RecordingTargetDisplays::filterDisplayID(const CaptureFilterGeometry& filter) const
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
