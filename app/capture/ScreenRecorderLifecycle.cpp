#include "app/capture/ScreenRecorder.h"

#include "platform/log/Log.h"

namespace kestrovane {

namespace {

using Phase = ScreenRecordingLifecycle::Phase;

void assignWhenChanged(PublishedProperty<bool>& property, bool value)
{
    if (property.get() != value)
        property.set(value);
}

bool holdsReconnectingLease(const Phase& phase)
{
    return (phase.kind == Phase::Kind::live || phase.kind == Phase::Kind::stopping) && phase.lease == SegmentLease::reconnecting;
}

}

bool ScreenRecorder::transitionLifecycle(const ScreenRecordingLifecycle::Event& event)
{
    assertOnMainThread();
    auto next = ScreenRecordingLifecycle::phase(m_lifecycle.current, event);
    if (!next) {
        log().error("Refused recording lifecycle event " + description(event) + " in " + description(m_lifecycle.current));
        return false;
    }
    m_lifecycle.current = std::move(*next);
    const Phase& phase = m_lifecycle.current;
    // A recording that goes live is a new recording: its own outcome may be delivered again.
    if (event.kind == ScreenRecordingLifecycle::Event::Kind::publishLive)
        m_hasDeliveredTerminalCompletion = false;
    // Each flag is assigned only when it changes, so observers see one announcement per real change.
    assignWhenChanged(isPreparingRecording, phase.kind == Phase::Kind::preparing);
    assignWhenChanged(isRecording, phase.kind == Phase::Kind::live || phase.kind == Phase::Kind::stopping);
    assignWhenChanged(isFinalizingStop, phase.kind == Phase::Kind::stopping || phase.kind == Phase::Kind::finalizing);
    assignWhenChanged(isReconnecting, holdsReconnectingLease(phase));
    applyMicrophoneActivityRule();
    return true;
}

}
