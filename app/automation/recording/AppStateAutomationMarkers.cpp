#include "app/automation/AppStateAutomation.h"

#include "app/state/recorders/ScreenRecorderControl.h"

#include <string>

namespace kestrovane {

namespace {

std::string markerFailureMessage(const AutomationRecordingMarkerLog::Failure& failure)
{
    const auto limit = std::to_string(failure.limit());
    switch (failure.failureCase()) {
    case AutomationRecordingMarkerLog::Failure::Case::tooManyMarkers:
        return "this recording already has the maximum of " + limit + " markers";
    case AutomationRecordingMarkerLog::Failure::Case::labelTooLong:
        return "record.mark \"label\" exceeds the " + limit + "-character limit";
    }
    return failure.what();
}

}

std::optional<double> AppStateAutomation::automationRecordedContentSeconds(Iso8601::Instant at) const
{
    if (const auto& screen = screenRecorder(); screen && screen->isRecording())
        return screen->currentRecordingDuration(at);
    if (const auto& device = deviceCaptureRecorder(); device && device->isRecording())
        return device->currentRecordingDuration(at);
    return std::nullopt;
}

AutomationRecordingMarkerResult AppStateAutomation::automationMarkRecording(const std::optional<std::string>& label, Iso8601::Instant now)
{
    const auto seconds = automationRecordedContentSeconds(now);
    if (!seconds)
        throw AutomationCommandError::notRecording();
    auto& log = automationSessionContext.recordingMarkers;
    try {
        // The log checks its count before the label and stores a time that is not finite or negative as 0.
        auto marker = log.append(label, *seconds, now);
        return { std::move(marker), log.markers };
    } catch (const AutomationRecordingMarkerLog::Failure& failure) {
        throw AutomationCommandError::editFailed(markerFailureMessage(failure));
    }
}

}
