#include "app/ui/home/view/HomeView.h"

#include "app/ui/home/flows/RecordingStartFlow.h"

namespace kestrovane {

void HomeView::startDisplayRecording(std::uint32_t displayID, const std::optional<std::string>& displayName)
{
    m_deviceCapture->recordingStart()->startDisplayRecording(displayID, displayName);
}

void HomeView::startWindowRecordingByID(std::uint32_t windowID, std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restoreToolbarOnFailure)
{
    m_deviceCapture->recordingStart()->startWindowRecordingByID(windowID, std::move(snapshot), restoreToolbarOnFailure);
}

void HomeView::startWindowRecordingChosenByDesktop()
{
    m_deviceCapture->recordingStart()->startWindowRecordingChosenByDesktop();
}

void HomeView::startAreaRecording(const Rect& rect, std::optional<std::uint32_t> preferredDisplayID, bool restoreMainWindowIfStartFails,
    const Uuid& previewTransitionID)
{
    m_deviceCapture->recordingStart()->startAreaRecording(rect, preferredDisplayID, restoreMainWindowIfStartFails, previewTransitionID);
}

void HomeView::startDeviceRecording(const std::string& deviceUniqueID)
{
    m_deviceCapture->recordingStart()->startDeviceRecording(deviceUniqueID);
}

std::uint32_t HomeView::fallbackRecordingTargetDisplayID() const
{
    return m_deviceCapture->recordingStart()->fallbackRecordingTargetDisplayID();
}

}
