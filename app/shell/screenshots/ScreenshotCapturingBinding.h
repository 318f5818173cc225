#pragma once

#include "app/screenshots/capture/ScreenshotCaptureService.h"
#include "app/state/windows/DisplayScreen.h"
#include "app/state/screenshots/ScreenshotCapturing.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class CaptureSurfaceSuppressionCoordinator;
class InteractiveAreaSelector;
class MainExecutor;

// The state's screenshot captures as the application takes them: through the capture service, with
// the screenshot tool and the in-process stills behind it. Every answer comes once, on the main
// thread, after the call has returned.
class ScreenshotCapturingBinding final : public ScreenshotCapturing {
public:
    // What the captures on an X display are made of.
    struct X11Services {
        MainExecutor& mainExecutor;
        WorkerPool& workers;
        SharedRecoveryProcessLease& lease;
        ScreenshotService history;
        // The screens in the toolkit's points, read on the main thread.
        std::function<std::vector<ScreenCoordinateHelpers::Screen>()> screens;
        // The toolkit's pixels per point, which the window listing's points are in too.
        double desktopScale = 1;
        std::shared_ptr<CaptureSurfaceSuppressionCoordinator> captureSurfaceSuppression;
        // Shows the frozen desktop for an interactive selection.
        std::shared_ptr<InteractiveAreaSelector> selector;
        // This user's scratch folder (Paths::scratchDirectory()), where the tool's files go.
        std::filesystem::path temporaryRoot;
        // DISPLAY when empty.
        std::string displayName = {};
    };

    ScreenshotCapturingBinding(ScreenshotCaptureService, MainExecutor&);

    // The screenshot tool run in process and the in-process stills, on the display (DISPLAY when the
    // name is empty); our windows are this process's and those of our application id.
    static std::shared_ptr<ScreenshotCapturingBinding> onX11Display(X11Services);

    void captureInteractiveAreaSelection(std::optional<double> fallbackSourcePixelScale, Answer) override;
    void captureAreaPreview(Rect, std::optional<std::uint32_t> preferredDisplayID, Answer) override;
    void captureDisplayPreview(const DisplayScreen&, Answer) override;
    void captureWindowPreview(const nlohmann::json& window, std::optional<WindowCaptureCrop>, Answer) override;
    void captureWindowWithSystemScreenshot(const nlohmann::json& window, Answer) override;
    void captureWindowChosenByDesktop(Answer) override;

    // The screens with a display number, in the capture paths' terms: the frame as it is, the display
    // bounds flipped against the main screen's height (the first screen's without a main one).
    static std::vector<ScreenCoordinateHelpers::Screen> captureScreens(const std::vector<DisplayScreen>&, const std::optional<DisplayScreen>& mainScreen);

private:
    template<typename T>
    void deliver(const Future<T>&, Answer);

    ScreenshotCaptureService m_service;
    MainExecutor& m_mainExecutor;
};

}
