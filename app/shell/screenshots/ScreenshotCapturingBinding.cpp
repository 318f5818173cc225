#include "app/shell/screenshots/ScreenshotCapturingBinding.h"

#include "app/screenshots/capture/DesktopStillCapture.h"
#include "app/screenshots/capture/X11ScreencaptureTool.h"
#include "app/state/windows/KestrovaneWindowID.h"
#include "platform/exec/MainExecutor.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

namespace kestrovane {

namespace {

ScreenshotCaptureResult asResult(const ScreenshotCaptureResult& result)
{
    return result;
}

ScreenshotCaptureResult asResult(const ScreenshotCaptureService::Capture& capture)
{
    return ScreenshotCaptureService::result(capture);
}

}

ScreenshotCapturingBinding::ScreenshotCapturingBinding(ScreenshotCaptureService service, MainExecutor& mainExecutor)
    : m_service(std::move(service))
    , m_mainExecutor(mainExecutor)
{
}

std::shared_ptr<ScreenshotCapturingBinding> ScreenshotCapturingBinding::onX11Display(X11Services services)
{
    const double scale = services.desktopScale;
    auto tool = std::make_shared<X11ScreencaptureTool>(X11ScreencaptureTool::Environment {
        // The tool reads the screens on its worker, where the toolkit's are not to be asked.
        .screens = [scale] { return ScreenCoordinateHelpers::currentScreens(scale); },
        .selector = std::move(services.selector),
        .mainExecutor = services.mainExecutor,
        .displayName = services.displayName,
    });
    ScreenshotServiceSystemBackend systemBackend({ std::move(tool), services.history, services.mainExecutor, services.workers, services.lease,
        services.screens, services.temporaryRoot });
    const auto stills = DesktopStillCapture::make([scale] { return scale; }, services.displayName);
    ScreenshotServiceInProcess inProcess({
        .stills = stills.stills,
        .history = services.history,
        .mainExecutor = services.mainExecutor,
        .workers = services.workers,
        .lease = services.lease,
        .screens = services.screens,
        .captureSurfaceSuppression = std::move(services.captureSurfaceSuppression),
        .processID = static_cast<std::int64_t>(getpid()),
        .applicationID = std::string(KestrovaneWindowID::applicationID),
        .hidesOwnWindows = stills.hidesOwnWindows(),
    });
    return std::make_shared<ScreenshotCapturingBinding>(ScreenshotCaptureService({ std::move(systemBackend), std::move(inProcess), services.history,
                                                            services.mainExecutor, services.workers, services.lease, services.screens,
                                                            stills.backend == CaptureBackend::x11 }),
        services.mainExecutor);
}

std::vector<ScreenCoordinateHelpers::Screen> ScreenshotCapturingBinding::captureScreens(const std::vector<DisplayScreen>& screens,
    const std::optional<DisplayScreen>& mainScreen)
{
    const std::optional<DisplayScreen> primary = mainScreen ? mainScreen : (screens.empty() ? std::nullopt : std::optional(screens.front()));
    const double height = primary ? primary->frame.standardized().height : 0;
    std::vector<ScreenCoordinateHelpers::Screen> list;
    for (const auto& screen : screens) {
        if (!screen.displayID)
            continue;
        const Rect frame = screen.frame.standardized();
        list.push_back({ *screen.displayID, frame, Rect { frame.x, height - frame.maxY(), frame.width, frame.height }, screen.backingScaleFactor,
            primary && primary->displayID == screen.displayID });
    }
    return list;
}

// Settled work is answered from the main queue too, so that no answer comes before the call returns.
template<typename T>
void ScreenshotCapturingBinding::deliver(const Future<T>& future, Answer answer)
{
    future.whenSettled([&executor = m_mainExecutor, answer = std::move(answer)](std::optional<T> value, std::exception_ptr error) {
        std::optional<ScreenshotCaptureResult> result;
        if (value)
            result = asResult(*value);
        executor.post([answer, result = std::move(result), error] { answer(result, error); });
    });
}

void ScreenshotCapturingBinding::captureInteractiveAreaSelection(std::optional<double> fallbackSourcePixelScale, Answer answer)
{
    deliver(m_service.captureInteractiveAreaSelection(fallbackSourcePixelScale), std::move(answer));
}

void ScreenshotCapturingBinding::captureAreaPreview(Rect rect, std::optional<std::uint32_t> preferredDisplayID, Answer answer)
{
    deliver(m_service.captureAreaPreview(rect, preferredDisplayID), std::move(answer));
}

void ScreenshotCapturingBinding::captureDisplayPreview(const DisplayScreen& screen, Answer answer)
{
    deliver(m_service.captureDisplayPreview({ screen.displayID, screen.frame, screen.backingScaleFactor }), std::move(answer));
}

void ScreenshotCapturingBinding::captureWindowPreview(const nlohmann::json& window, std::optional<WindowCaptureCrop> crop, Answer answer)
{
    deliver(m_service.captureWindowPreview(window, crop), std::move(answer));
}

void ScreenshotCapturingBinding::captureWindowChosenByDesktop(Answer answer)
{
    deliver(m_service.captureWindowChosenByDesktop(), std::move(answer));
}

void ScreenshotCapturingBinding::captureWindowWithSystemScreenshot(const nlohmann::json& window, Answer answer)
{
    deliver(m_service.systemBackend().captureWindowWithSystemScreenshot(window), std::move(answer));
}

}
