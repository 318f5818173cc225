#include "app/capture/errors/RecordingError.h"
#include "app/capture/device/session/DeviceCaptureLogs.h"
#include "app/capture/device/session/DeviceCaptureTexts.h"
#include "app/capture/device/session/DeviceCaptureSessionController.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

namespace kestrovane {

namespace deviceCaptureSessionStill {

QImage stillImage(const BgraFrame& frame)
{
    QImage image(frame.width, frame.height, QImage::Format_ARGB32);
    if (image.isNull())
        return image;
    auto rowBytes = static_cast<std::size_t>(frame.width) * 4;
    for (int y = 0; y < frame.height; ++y)
        std::memcpy(image.scanLine(y), frame.row(y), rowBytes);
    return image;
}

}

using namespace deviceCaptureSessionStill;

Future<QImage> DeviceCaptureSessionController::captureStillFrame(const std::string& deviceUniqueID, double settleSeconds, double timeoutSeconds,
    std::stop_token cancel)
{
    auto promise = std::make_shared<Promise<QImage>>();
    auto future = promise->future();
    configure(deviceUniqueID).whenSettled([weak = weak_from_this(), promise, settleSeconds, timeoutSeconds, cancel](auto, std::exception_ptr error) {
        auto self = weak.lock();
        if (error || !self)
            return promise->setError(error ? error : std::make_exception_ptr(CancellationError()));
        {
            std::scoped_lock lock(self->m_stillFrameLock);
            self->m_isCapturingStillFrame = true;
            self->m_stillSettleSeconds = (std::isnan(settleSeconds) || settleSeconds < 0) ? 0 : settleSeconds;
            self->m_firstValidStillFrameInstant.reset();
            self->m_capturedStillFrame.reset();
        }
        self->startRunning().whenSettled([weak, promise, timeoutSeconds, cancel](auto, std::exception_ptr) {
            auto self = weak.lock();
            if (!self)
                return promise->setError(std::make_exception_ptr(CancellationError()));
            self->pollStillFrame(promise, self->m_main.clock().continuousNow() + timeoutSeconds, cancel);
        });
    });
    return future;
}

template<typename T>
void DeviceCaptureSessionController::stopThenSettle(std::shared_ptr<Promise<T>> promise, std::function<void(Promise<T>&)> settle)
{
    stopRunning().whenSettled([promise, settle = std::move(settle)](auto, std::exception_ptr) { settle(*promise); });
}

void DeviceCaptureSessionController::pollStillFrame(std::shared_ptr<Promise<QImage>> promise, double deadline, std::stop_token cancel)
{
    if (!(m_main.clock().continuousNow() < deadline)) {
        bool receivedFrame = false;
        {
            std::scoped_lock lock(m_stillFrameLock);
            receivedFrame = m_firstValidStillFrameInstant.has_value();
        }
        bool deviceLost = false;
        {
            std::scoped_lock lock(m_lostLock);
            deviceLost = m_didReportLost;
        }
        auto error = std::make_exception_ptr(RecordingError::recordingFailed(localized(DeviceCaptureTexts::noVideo)));
        return stopThenSettle<QImage>(promise, [receivedFrame, deviceLost, error](Promise<QImage>& promise) {
            DeviceCaptureLogs::breadcrumb("still frame timeout", { { "received_frame", receivedFrame }, { "device_lost", deviceLost } });
            promise.setError(error);
        });
    }
    if (cancel.stop_requested())
        return stopThenSettle<QImage>(promise, [](Promise<QImage>& promise) { promise.setError(std::make_exception_ptr(CancellationError())); });
    std::optional<QImage> captured;
    {
        std::scoped_lock lock(m_stillFrameLock);
        captured = m_capturedStillFrame;
    }
    if (captured) {
        return stopThenSettle<QImage>(promise, [image = *captured](Promise<QImage>& promise) {
            DeviceCaptureLogs::session().info("device still frame captured: %ldx%ld",
                { publicField("width", image.width()), publicField("height", image.height()) });
            promise.setValue(image);
        });
    }
    m_main.postAfter(stillPollSeconds, [weak = weak_from_this(), promise, deadline, cancel] {
        if (auto self = weak.lock())
            self->pollStillFrame(promise, deadline, cancel);
        else
            promise->setError(std::make_exception_ptr(CancellationError()));
    });
}

// On the delivery thread: the first valid frame starts the settle time, and the first frame at least
// the settle time after it becomes the still. The copy happens outside the lock.
void DeviceCaptureSessionController::collectStillFrameIfNeeded(const std::shared_ptr<const BgraFrame>& frame)
{
    double settleSeconds = 0;
    {
        std::scoped_lock lock(m_stillFrameLock);
        if (!m_isCapturingStillFrame || m_capturedStillFrame)
            return;
        settleSeconds = m_stillSettleSeconds;
    }
    if (!frame || frame->width <= 0 || frame->height <= 0 || frame->bytes.empty())
        return;
    double now = m_main.clock().continuousNow();
    double first = now;
    {
        std::scoped_lock lock(m_stillFrameLock);
        if (!m_firstValidStillFrameInstant)
            m_firstValidStillFrameInstant = now;
        first = *m_firstValidStillFrameInstant;
    }
    if (now - first < settleSeconds)
        return;
    QImage image = stillImage(*frame);
    if (image.isNull())
        return;
    std::scoped_lock lock(m_stillFrameLock);
    if (m_isCapturingStillFrame && !m_capturedStillFrame)
        m_capturedStillFrame = std::move(image);
}

}
