#pragma once

#include "app/screenshots/ScreenshotCaptureService.h"
#include "app/state/DisplayScreen.h"
#include "app/state/ScreenshotCapturing.h"

#include <optional>
#include <vector>

namespace kestrovane {

class MainExecutor;

// The state's screenshot captures as the application takes them: through the capture service, with
// the screenshot tool and the in-process stills behind it. Every answer comes once, on the main
// thread, after the call has returned.
class ScreenshotCapturingBinding final : public ScreenshotCapturing {
public:
    ScreenshotCapturingBinding(ScreenshotCaptureService, MainExecutor&);

    void captureInteractiveAreaSelection(std::optional<double> fallbackSourcePixelScale, Answer) override;
    void captureAreaPreview(Rect, std::optional<std::uint32_t> preferredDisplayID, Answer) override;
    void captureDisplayPreview(const DisplayScreen&, Answer) override;
    void captureWindowPreview(const nlohmann::json& window, std::optional<WindowCaptureCrop>, Answer) override;
    void captureWindowWithSystemScreenshot(const nlohmann::json& window, Answer) override;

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
