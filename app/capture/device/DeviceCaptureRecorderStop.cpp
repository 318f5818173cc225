#include "app/capture/device/DeviceCaptureRecorder.h"

#include "app/capture/errors/RecordingError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/log/Log.h"

namespace kestrovane {

// The stop of a device recording, its hand-off and the stop after a device loss. Until the stop's
// finishing, salvage and merge steps are part of the recorder, a stop leaves the recording running and
// its segment files held and journaled, and says that it could not stop.

void DeviceCaptureRecorder::stopRecording(RecordingTerminationReason, TerminableRecorder::StopCompletion completion)
{
    assertOnMainThread();
    if (!isRecording.get() || isFinalizingStop.get())
        return completion(std::make_exception_ptr(RecordingError::notRecording()));
    completion(std::make_exception_ptr(RecordingError::recordingFailedLocalizing("Stopping a device recording is not available in this version.")));
}

void DeviceCaptureRecorder::stopAfterDeviceLoss(std::string message)
{
    stopRecording(RecordingTerminationReason::streamStopped(RecordingErrorMapper::UnexpectedStopReason::unexpected, "device-capture"),
        [message = std::move(message)](TerminableRecorder::StopResult result) {
            if (const auto* error = std::get_if<std::exception_ptr>(&result))
                log().error("Device lost: the stop failed — %{private}s", { privateField("error", errorDescription(*error)) });
        });
}

}
