#pragma once

#include <functional>

namespace kestrovane {

struct RecordingCompletionOutcome;
struct RecordingTimelineCut;

// The screen recorder as the application state wires it; the shell binds the recorder itself.
class ScreenRecorderControl {
public:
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
};

}
