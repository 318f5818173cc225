#include "app/screenshots/capture/ScreenshotCaptureService.h"

#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/error/CancellationError.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/geometry/RectDescription.h"
#include "platform/log/Log.h"

#include <QImage>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

const Log& captureServiceLog()
{
    static const Log log("ScreenshotService");
    return log;
}

template<typename T>
Future<T> refused(std::exception_ptr error)
{
    Promise<T> promise;
    promise.setError(std::move(error));
    return promise.future();
}

double backingScale(double scale)
{
    return std::isfinite(scale) ? std::max(1.0, scale) : 1;
}

void removeTemporaryFile(const std::filesystem::path& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

}

ScreenshotCaptureService::ScreenshotCaptureService(Environment environment)
    : m_environment(std::move(environment))
{
}

ScreenshotCaptureResult ScreenshotCaptureService::result(const Capture& capture)
{
    return ScreenshotCaptureResult { capture.image, capture.url, capture.sourcePixelScale, std::nullopt, std::nullopt };
}

Future<ScreenshotCaptureResult> ScreenshotCaptureService::toolFirst(Future<Capture> tool, const char* fallbackMessage,
    std::function<Future<ScreenshotCaptureResult>()> fallBack)
{
    auto promise = std::make_shared<Promise<ScreenshotCaptureResult>>();
    auto future = promise->future();
    tool.whenSettled([promise, fallbackMessage, fallBack = std::move(fallBack)](std::optional<Capture> capture, std::exception_ptr error) {
        if (!error)
            return promise->setValue(result(*capture));
        captureServiceLog().error(fallbackMessage, { privateField("error", errorDescription(error)) });
        fallBack().whenSettled([promise](std::optional<ScreenshotCaptureResult> still, std::exception_ptr stillError) {
            if (stillError)
                promise->setError(stillError);
            else
                promise->setValue(std::move(*still));
        });
    });
    return future;
}

Future<ScreenshotCaptureResult> ScreenshotCaptureService::captureDisplayPreview(const Display& screen)
{
    try {
        m_environment.lease.requireReadyForNewOperation();
    } catch (...) {
        return refused<ScreenshotCaptureResult>(std::current_exception());
    }
    const double scale = backingScale(screen.backingScaleFactor);
    const Rect rect = ScreenCoordinateHelpers::pixelAlignedRect(screen.frame, scale);
    auto inProcess = [inProcess = m_environment.inProcess, displayID = screen.displayID]() mutable {
        return inProcess.captureDisplayPreviewInProcess(displayID);
    };
    if (!m_environment.toolReadsTheScreen)
        return inProcess();
    return toolFirst(m_environment.systemBackend.captureSystemRect(rect, scale, screen.displayID),
        "System display screenshot failed, falling back to the in-process capture: %{private}s", std::move(inProcess));
}

Future<ScreenshotCaptureResult> ScreenshotCaptureService::captureAreaPreview(const Rect& selected, std::optional<DisplayID> preferredDisplayID)
{
    try {
        m_environment.lease.requireReadyForNewOperation();
    } catch (...) {
        return refused<ScreenshotCaptureResult>(std::current_exception());
    }
    Rect rect = selected.standardized();
    std::optional<double> expectedScale;
    std::optional<DisplayID> displayID = preferredDisplayID;
    if (const auto resolved = ScreenCoordinateHelpers::resolvedAreaCaptureRect(selected, preferredDisplayID, m_environment.screens())) {
        const auto& geometry = resolved->geometry;
        captureServiceLog().info(
            "captureArea selectedRect(NS)=%{private}s alignedRect(NS)=%{private}s sourceRect(local)=%{private}s sourceRect(quartz)=%{private}s displayID=%u",
            { privateField("selectedRect", rectDescription(selected)), privateField("alignedRect", rectDescription(geometry.alignedCocoaRect)),
                privateField("localRect", rectDescription(geometry.localDisplayRect)), privateField("quartzRect", rectDescription(geometry.quartzRect)),
                publicField("displayID", std::uint64_t(resolved->displayID)) });
        rect = geometry.alignedCocoaRect;
        expectedScale = backingScale(resolved->screen.backingScaleFactor);
        displayID = resolved->displayID;
    } else {
        captureServiceLog().error("captureArea could not resolve display for rect %{private}s", { privateField("rect", rectDescription(selected)) });
    }
    auto inProcess = [inProcess = m_environment.inProcess, rect, displayID]() mutable { return inProcess.captureAreaPreviewInProcess(rect, displayID); };
    if (!m_environment.toolReadsTheScreen)
        return inProcess();
    return toolFirst(m_environment.systemBackend.captureSystemRect(rect, expectedScale, displayID),
        "System area screenshot failed, falling back to the in-process capture: %{private}s", std::move(inProcess));
}

Future<ScreenshotCaptureResult> ScreenshotCaptureService::captureWindowPreview(const nlohmann::json& window, const std::optional<WindowCaptureCrop>& crop)
{
    try {
        m_environment.lease.requireReadyForNewOperation();
    } catch (...) {
        return refused<ScreenshotCaptureResult>(std::current_exception());
    }
    auto promise = std::make_shared<Promise<ScreenshotCaptureResult>>();
    auto future = promise->future();
    m_environment.inProcess.captureWindowPreviewInProcess(window, crop)
        .whenSettled([promise, window, cropped = crop.has_value(), systemBackend = m_environment.systemBackend](std::optional<ScreenshotCaptureResult> still,
                         std::exception_ptr error) mutable {
            if (!error)
                return promise->setValue(std::move(*still));
            // A crop the tool cannot honour: the in-process error stands.
            if (cropped)
                return promise->setError(error);
            captureServiceLog().error("In-process window screenshot failed, falling back to screencapture: %{private}s",
                { privateField("error", errorDescription(error)) });
            systemBackend.captureWindowWithSystemScreenshot(window).whenSettled([promise](std::optional<Capture> capture, std::exception_ptr toolError) {
                if (toolError)
                    promise->setError(toolError);
                else
                    promise->setValue(result(*capture));
            });
        });
    return future;
}

Future<ScreenshotCaptureResult> ScreenshotCaptureService::captureWindowChosenByDesktop()
{
    try {
        m_environment.lease.requireReadyForNewOperation();
    } catch (...) {
        return refused<ScreenshotCaptureResult>(std::current_exception());
    }
    // A window filter that names no window: the desktop's dialog chooses. Its size comes only with its
    // picture, which a window still keeps as it is; the main screen's frame stands for the bounds.
    CaptureContentFilter filter;
    filter.style = CaptureContentFilter::Style::window;
    if (const auto main = ScreenCoordinateHelpers::mainScreen(m_environment.screens())) {
        filter.contentRect = { 0, 0, main->frame.width, main->frame.height };
        filter.pointPixelScale = backingScale(main->backingScaleFactor);
    }
    return m_environment.inProcess.capturePreviewInProcess(filter, std::nullopt);
}

Future<ScreenshotCaptureService::Capture> ScreenshotCaptureService::captureInteractiveAreaSelection(std::optional<double> fallbackSourcePixelScale,
    std::stop_token stop)
{
    std::filesystem::path output;
    try {
        m_environment.lease.requireReadyForNewOperation();
        output = m_environment.systemBackend.temporaryOutputURL();
    } catch (...) {
        return refused<Capture>(std::current_exception());
    }
    auto promise = std::make_shared<Promise<Capture>>();
    auto future = promise->future();
    m_environment.systemBackend.runInteractiveScreencapture(output, stop)
        .whenSettled([service = *this, promise, output, fallbackSourcePixelScale, stop](std::optional<std::filesystem::path>, std::exception_ptr error) {
            if (error) {
                removeTemporaryFile(output);
                return promise->setError(error);
            }
            service.finishSelection(output, fallbackSourcePixelScale, stop, promise);
        });
    return future;
}

// Loads the selection off the main thread and moves it into the History on it; a stop is looked at
// before and after the load.
void ScreenshotCaptureService::finishSelection(const std::filesystem::path& output, std::optional<double> fallbackSourcePixelScale, std::stop_token stop,
    std::shared_ptr<Promise<Capture>> promise) const
{
    const auto fail = [promise, output](std::exception_ptr error) {
        removeTemporaryFile(output);
        promise->setError(std::move(error));
    };
    m_environment.workers.submit([service = *this, output, fallbackSourcePixelScale, stop, fail, promise] {
        std::optional<ScreenshotServiceSystemBackend::LoadedImage> loaded;
        std::exception_ptr error;
        try {
            CancellationError::throwIfRequested(stop);
            loaded = ScreenshotServiceSystemBackend::loadCapturedImage(output, std::nullopt, fallbackSourcePixelScale);
            CancellationError::throwIfRequested(stop);
        } catch (...) {
            error = std::current_exception();
        }
        service.m_environment.mainExecutor.post([service, output, loaded, error, stop, fail, promise] {
            if (error)
                return fail(error);
            try {
                CancellationError::throwIfRequested(stop);
                const auto url = service.m_environment.history.moveCapturedFileToHistory(output, *loaded->image, loaded->sourcePixelScale,
                    &service.m_environment.lease);
                captureServiceLog().info("Interactive screenshot captured: %s", { privateField("file", url.filename().string()) });
                promise->setValue(Capture { loaded->image, url, loaded->sourcePixelScale });
            } catch (...) {
                fail(std::current_exception());
            }
        });
    });
}

}
