#pragma once

#include "app/state/RecorderLifecycleReading.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrovane {

struct RecordingCompletionOutcome;
struct RecordingTimelineCut;

// The screen recorder as the application state wires it; the shell binds the recorder itself.
class ScreenRecorderControl : public RecorderLifecycleReading {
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
};

}
