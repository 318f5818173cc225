#include "app/capture/errors/RecordingError.h"
#include "app/capture/device/session/DeviceCaptureLogs.h"
#include "app/capture/device/session/DeviceCaptureTexts.h"
#include "app/capture/device/session/DeviceCaptureSessionController.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

namespace kestrovane {

Future<VideoDimensions> DeviceCaptureSessionController::resolveVideoDimensionsAfterEarlyStart(double timeoutSeconds, std::stop_token cancel)
{
    {
        std::scoped_lock lock(m_probeLock);
        m_probedVideoDimensions.reset();
    }
    auto promise = std::make_shared<Promise<VideoDimensions>>();
    auto future = promise->future();
    startRunning().whenSettled([weak = weak_from_this(), promise, timeoutSeconds, cancel](auto, std::exception_ptr) {
        auto self = weak.lock();
        if (!self)
            return promise->setError(std::make_exception_ptr(CancellationError()));
        self->pollDimensions(promise, self->m_main.clock().continuousNow() + timeoutSeconds, cancel);
    });
    return future;
}

// One check of the wait; the session stays running when it fails.
void DeviceCaptureSessionController::pollDimensions(std::shared_ptr<Promise<VideoDimensions>> promise, double deadline, std::stop_token cancel)
{
    if (!(m_main.clock().continuousNow() < deadline))
        return promise->setError(std::make_exception_ptr(RecordingError::recordingFailed(localized(DeviceCaptureTexts::noVideo))));
    if (cancel.stop_requested())
        return promise->setError(std::make_exception_ptr(CancellationError()));
    std::optional<VideoDimensions> probed;
    {
        std::scoped_lock lock(m_probeLock);
        probed = m_probedVideoDimensions;
    }
    if (probed) {
        DeviceCaptureLogs::session().info("device capture resolved dimensions from first frame: %dx%d",
            { publicField("width", probed->width), publicField("height", probed->height) });
        return promise->setValue(*probed);
    }
    VideoDimensions active;
    m_sessionQueue.sync([&] {
        if (m_input)
            active = m_input->activeFormatDimensions();
    });
    if (active.isPositive()) {
        DeviceCaptureLogs::session().info("device capture resolved dimensions from activeFormat: %dx%d",
            { publicField("width", active.width), publicField("height", active.height) });
        return promise->setValue(active);
    }
    m_main.postAfter(dimensionPollSeconds, [weak = weak_from_this(), promise, deadline, cancel] {
        if (auto self = weak.lock())
            self->pollDimensions(promise, deadline, cancel);
        else
            promise->setError(std::make_exception_ptr(CancellationError()));
    });
}

}
