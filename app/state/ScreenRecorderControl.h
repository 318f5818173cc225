#pragma once

#include "app/model/recording/CursorRecording.h"
#include "app/model/recording/KeystrokeRecording.h"
#include "app/state/RecorderCompletionControl.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

struct RecordingTimelineCut;

// The screen recorder as the application state wires it; the shell binds the recorder itself.
class ScreenRecorderControl : public RecorderCompletionControl {
public:
    // Whether this process may capture the screen, as far as the recorder knows.
    enum class PermissionStatus { notDetermined, granted, denied };

    // Each runs on the main thread.
    struct Callbacks {
        std::function<void(const RecordingCompletionOutcome&)> onRecordingCompletion;
        std::function<void()> onCriticalDiskSpaceAutoStop;
        std::function<void()> onWriterFailureAutoStop;
        // Just before an automatic stop is reported.
        std::function<void()> onAutoStopWillNotify;
        std::function<void(const RecordingTimelineCut&)> onRecordedTimelineCut;
    };

    virtual ~ScreenRecorderControl() = default;

    virtual void setCallbacks(Callbacks) = 0;
    // Forgets the pending and the active target display and the published start event.
    virtual void clearRecordingTarget() = 0;

    // A recording waits for the user to select its area.
    virtual bool needsAreaSelection() const = 0;
    // Gives up the area selection the recording waits for.
    virtual void cancelAreaSelection() = 0;
    // The display of the recording that runs; none when it is unknown.
    virtual std::optional<std::uint32_t> activeRecordingTargetDisplayID() const = 0;
    virtual PermissionStatus permissionStatus() const = 0;
    // Publishes the status on the recorder, for the views that follow it.
    virtual void setPermissionStatus(PermissionStatus) = 0;

    // What the recorder knew of the last recording's surface.
    struct RecordingState {
        bool isWindowCapture = false;
        bool preservesAlpha = false;
        double pixelScale = 2.0;
        double windowCornerRadius = 10.0;
    };

    // Stops the recording, finalizes and merges it and delivers its outcome through the completion
    // callback; never fails. `completion` runs once that is done.
    virtual void terminate(RecordingStopReason, std::function<void()> completion) = 0;
    // Marks the rescue notice shown to the user as acknowledged; throws when that cannot be recorded.
    virtual void acknowledgePendingRecordingRescueNotice(const RecordingRescueNotice&) = 0;
    virtual std::optional<CursorRecording> lastCursorRecording() const = 0;
    virtual std::optional<KeystrokeRecording> lastKeystrokeRecording() const = 0;
    virtual RecordingState recordingState() const = 0;
};

}
