#pragma once

#include "app/state/recorders/RecorderCompletionControl.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

struct RecordingTimelineCut;

// The live picture of a capture device, shown by the window that hosts it.
class DevicePreviewLayer {
public:
    virtual ~DevicePreviewLayer() = default;
};

// The recorder of an attached capture device as the application state wires it.
class DeviceRecorderControl : public RecorderCompletionControl {
public:
    struct PreviewReady {
        std::shared_ptr<DevicePreviewLayer> layer;
        // Pixels.
        double width = 0;
        double height = 0;
        std::optional<std::string> deviceName;
    };

    // Each runs on the main thread: a binding whose recorder finishes elsewhere hops there first.
    struct Callbacks {
        std::function<void(const RecordingCompletionOutcome&)> onRecordingCompletion;
        std::function<void()> onCriticalDiskSpaceAutoStop;
        std::function<void()> onWriterFailureAutoStop;
        std::function<void(const PreviewReady&)> onDevicePreviewReady;
        std::function<void()> onDevicePreviewEnded;
        std::function<void(const RecordingTimelineCut&)> onRecordedTimelineCut;
    };

    virtual ~DeviceRecorderControl() = default;

    virtual void setCallbacks(Callbacks) = 0;
    // Starts recording the device; `done` gets the recorder's error, if any, once the recording is live
    // or has failed. The file it records into stays the recorder's.
    virtual void startRecording(const std::string& deviceUniqueID, OperationCompletion done) = 0;
    // Stop a running device recording that is neither stopping nor finalizing; nothing otherwise.
    virtual void autoStopForCriticalDiskSpace() = 0;
    virtual void autoStopForWriterFailure() = 0;
};

}
