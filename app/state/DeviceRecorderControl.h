#pragma once

#include "app/recovery/RecordingRescueOperations.h"
#include "app/state/RecorderLifecycleReading.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

struct RecordingCompletionOutcome;
struct RecordingTimelineCut;

// The live picture of a capture device, shown by the window that hosts it.
class DevicePreviewLayer {
public:
    virtual ~DevicePreviewLayer() = default;
};

// The recorder of an attached capture device as the application state wires it.
class DeviceRecorderControl : public RecorderLifecycleReading {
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
    // Stop a running device recording that is neither stopping nor finalizing; nothing otherwise.
    virtual void autoStopForCriticalDiskSpace() = 0;
    virtual void autoStopForWriterFailure() = 0;
    // The notice about segments salvaged from the last recording, until acknowledged.
    virtual std::optional<RecordingRescueNotice> salvagedSegmentRescueNotice() const = 0;
    virtual void acknowledgeSalvagedSegmentRescueNotice(const RecordingRescueNotice&) = 0;
};

}
