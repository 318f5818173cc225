#include "app/ui/home/view/HomeView.h"

#include "app/ui/home/flows/ToolbarScreenshotFlow.h"

namespace kestrovane {

void HomeView::captureDisplayScreenshot(std::uint32_t displayID, const std::optional<ScreenshotLatencyTrace>& latencyTrace)
{
    m_deviceCapture->screenshots()->captureDisplayScreenshot(displayID, latencyTrace);
}

void HomeView::captureWindowScreenshot(const WindowUnderCursor& window, std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restoreToolbarOnFailure,
    std::set<std::uint64_t> additionalHiddenWindowNumbers, const std::optional<ScreenshotLatencyTrace>& latencyTrace)
{
    m_deviceCapture->screenshots()->captureWindowScreenshot(window, std::move(snapshot), restoreToolbarOnFailure, std::move(additionalHiddenWindowNumbers),
        latencyTrace);
}

void HomeView::captureDeviceScreenshot(const std::string& deviceUniqueID)
{
    m_deviceCapture->screenshots()->captureDeviceScreenshot(deviceUniqueID);
}

std::uint32_t HomeView::fallbackScreenshotTargetDisplayID() const
{
    return m_deviceCapture->screenshots()->fallbackScreenshotTargetDisplayID();
}

// The targets reach the view as it is when they run; a view that is gone starts nothing (the window
// picker, whose choice comes later, ends with the view).
void HomeView::installOwnCaptureOperations()
{
    auto& capture = m_services.capture;
    const std::weak_ptr<HomeView*> self = m_self;
    if (!capture.captureDisplayScreenshot) {
        capture.captureDisplayScreenshot = [self](std::uint32_t displayID, ScreenshotLatencyTrace trace) {
            if (const auto live = self.lock())
                (*live)->captureDisplayScreenshot(displayID, trace);
        };
    }
    if (!capture.startDisplayRecording) {
        capture.startDisplayRecording = [self](std::uint32_t displayID, std::optional<std::string> displayName) {
            if (const auto live = self.lock())
                (*live)->startDisplayRecording(displayID, displayName);
        };
    }
    if (!capture.captureWindowScreenshot) {
        capture.captureWindowScreenshot = [self](const WindowUnderCursor& window, std::optional<StaticScreenshotWindowSnapshot> snapshot,
                                              bool restoreToolbarOnFailure, std::set<std::uint64_t> additional, std::optional<ScreenshotLatencyTrace> trace) {
            if (const auto live = self.lock())
                (*live)->captureWindowScreenshot(window, std::move(snapshot), restoreToolbarOnFailure, std::move(additional), trace);
        };
    }
    if (!capture.captureWindowChosenByDesktop) {
        capture.captureWindowChosenByDesktop = [self](ScreenshotLatencyTrace trace) {
            if (const auto live = self.lock())
                (*live)->m_deviceCapture->screenshots()->captureWindowChosenByDesktop(trace);
        };
    }
    if (!capture.startWindowRecordingChosenByDesktop) {
        capture.startWindowRecordingChosenByDesktop = [self] {
            if (const auto live = self.lock())
                (*live)->startWindowRecordingChosenByDesktop();
        };
    }
    if (!capture.startWindowRecordingByID) {
        capture.startWindowRecordingByID = [self](std::uint32_t windowID, std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restoreToolbarOnFailure) {
            if (const auto live = self.lock())
                (*live)->startWindowRecordingByID(windowID, std::move(snapshot), restoreToolbarOnFailure);
        };
    }
}

}
