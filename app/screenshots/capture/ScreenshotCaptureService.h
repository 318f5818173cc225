#pragma once

#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/screenshots/capture/ScreenshotServiceInProcess.h"
#include "app/screenshots/capture/ScreenshotServiceSystemBackend.h"
#include "app/storage/history/ScreenshotCaptureResult.h"
#include "platform/capture/WindowCaptureCrop.h"
#include "platform/exec/Future.h"
#include "platform/geometry/Rect.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stop_token>

namespace kestrovane {

class SharedRecoveryProcessLease;

// Where every still capture of the application enters: a whole display, an area, one window, or an
// area the user selects. Each entry point first requires the lease ready (its error passes unchanged,
// with nothing logged or captured), then tries its backends in turn, each at most once: the
// screenshot tool first for displays and areas, with the in-process stills as the fall-back; the
// in-process still first for windows, with the tool as the fall-back only without a crop; the tool
// alone for the selection. The error of the last backend tried is the one passed on. A tool capture
// is in the History on return; an in-process one holds a reserved name and its persistence.
// Entry points start and settle on the main thread; the work runs off it.
class ScreenshotCaptureService {
public:
    using DisplayID = ScreenCoordinateHelpers::DisplayID;
    using Capture = ScreenshotServiceSystemBackend::Capture;

    // A screen as the caller sees it: frame in global bottom-left points.
    struct Display {
        // None for a screen without a display number.
        std::optional<DisplayID> displayID;
        Rect frame;
        double backingScaleFactor = 1;
    };

    struct Environment {
        ScreenshotServiceSystemBackend systemBackend;
        ScreenshotServiceInProcess inProcess;
        // Where the selection's file goes once it is loaded.
        ScreenshotService history;
        MainExecutor& mainExecutor;
        WorkerPool& workers;
        SharedRecoveryProcessLease& lease;
        // The screens now, in the desktop's order.
        std::function<std::vector<ScreenCoordinateHelpers::Screen>()> screens;
        // Whether the screenshot tool can read the screen: not on a Wayland desktop, whose X server
        // (XWayland) shows none of it, so that displays and areas go to the in-process still alone.
        bool toolReadsTheScreen = true;
    };

    explicit ScreenshotCaptureService(Environment);

    Future<ScreenshotCaptureResult> captureDisplayPreview(const Display&);
    // The selected rectangle in global bottom-left points, and the display it was made on.
    Future<ScreenshotCaptureResult> captureAreaPreview(const Rect&, std::optional<DisplayID> preferredDisplayID);
    // A window of the listing, cropped when asked.
    Future<ScreenshotCaptureResult> captureWindowPreview(const nlohmann::json& window, const std::optional<WindowCaptureCrop>&);
    // The window the desktop's own dialog chooses: one frame of its cast, through the in-process still.
    Future<ScreenshotCaptureResult> captureWindowChosenByDesktop();
    // The user's selection, moved into the History; its scale from the file, else the fallback.
    // The temporary file is removed on every failure, a stop after the tool finished included.
    Future<Capture> captureInteractiveAreaSelection(std::optional<double> fallbackSourcePixelScale, std::stop_token = {});

    // A tool capture as a result: complete, with no persistence and no captured window area.
    static ScreenshotCaptureResult result(const Capture&);

    ScreenshotServiceSystemBackend& systemBackend() { return m_environment.systemBackend; }
    ScreenshotServiceInProcess& inProcess() { return m_environment.inProcess; }

private:
    // The tool's capture, or, after its failure is logged with the message, the fall-back's.
    Future<ScreenshotCaptureResult> toolFirst(Future<Capture> tool, const char* fallbackMessage, std::function<Future<ScreenshotCaptureResult>()> fallBack);
    void finishSelection(const std::filesystem::path& output, std::optional<double> fallbackSourcePixelScale, std::stop_token,
        std::shared_ptr<Promise<Capture>>) const;

    Environment m_environment;
};

}
