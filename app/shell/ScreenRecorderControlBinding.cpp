#include "app/shell/ScreenRecorderControlBinding.h"

#include "app/capture/ScreenRecorder.h"
#include "app/shell/ScreenRecorderReadings.h"

namespace kestrovane {

ScreenRecorderControlBinding::ScreenRecorderControlBinding(std::shared_ptr<ScreenRecorder> recorder)
    : m_recorder(std::move(recorder))
{
}

void ScreenRecorderControlBinding::setCallbacks(Callbacks callbacks)
{
    // An unset callback leaves the recorder's current one in place: until one is given, a completion
    // nobody takes is still reported as dropped.
    if (callbacks.onRecordingCompletion)
        m_recorder->onRecordingCompletion = [completion = std::move(callbacks.onRecordingCompletion)](RecordingCompletionOutcome outcome) {
            completion(outcome);
        };
    if (callbacks.onRecordedTimelineCut)
        m_recorder->onRecordedTimelineCut = std::move(callbacks.onRecordedTimelineCut);
    if (callbacks.onCriticalDiskSpaceAutoStop)
        m_recorder->onCriticalDiskSpaceAutoStop = std::move(callbacks.onCriticalDiskSpaceAutoStop);
    if (callbacks.onWriterFailureAutoStop)
        m_recorder->onWriterFailureAutoStop = std::move(callbacks.onWriterFailureAutoStop);
    if (callbacks.onAutoStopWillNotify)
        m_recorder->onAutoStopWillNotify = [willNotify = std::move(callbacks.onAutoStopWillNotify)](const RecordingTerminationReason&) {
            willNotify();
        };
}

void ScreenRecorderControlBinding::clearRecordingTarget()
{
    m_recorder->clearRecordingTarget();
}

std::optional<std::uint32_t> ScreenRecorderControlBinding::activeRecordingTargetDisplayID() const
{
    return m_recorder->activeRecordingTargetDisplayID();
}

bool ScreenRecorderControlBinding::needsAreaSelection() const
{
    return m_recorder->needsAreaSelection.get();
}

void ScreenRecorderControlBinding::cancelAreaSelection()
{
    m_recorder->cancelAreaSelection();
}

ScreenRecorderControl::PermissionStatus ScreenRecorderControlBinding::permissionStatus() const
{
    return ScreenRecorderReadings::permissionStatus(m_recorder->permissionStatus.get());
}

void ScreenRecorderControlBinding::setPermissionStatus(PermissionStatus status)
{
    m_recorder->permissionStatus.set(ScreenRecorderReadings::recorderPermissionStatus(status));
}

bool ScreenRecorderControlBinding::isRecording() const
{
    return m_recorder->isRecording.get();
}

bool ScreenRecorderControlBinding::isPreparingRecording() const
{
    return m_recorder->isPreparingRecording.get();
}

bool ScreenRecorderControlBinding::isFinalizingStop() const
{
    return m_recorder->isFinalizingStop.get();
}

bool ScreenRecorderControlBinding::hasCompletedRecordingAwaitingOwnership() const
{
    return m_recorder->hasCompletedRecordingAwaitingOwnership();
}

RecorderLifecycle ScreenRecorderControlBinding::lifecycle() const
{
    return ScreenRecorderReadings::lifecycle(m_recorder->lifecycle().current);
}

}
