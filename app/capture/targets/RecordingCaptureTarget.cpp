#include "app/capture/targets/RecordingCaptureTarget.h"

#include <utility>

namespace kestrovane {

void RecordingCaptureTarget::write(std::optional<CaptureContentFilter> filter)
{
    m_contentFilter = std::move(filter);
    m_areaRect.reset();
    m_areaCocoaRect.reset();
    m_windowSourceRect.reset();
    m_activeRecordingWindowID.reset();
    m_activeRecordingWindowApp.reset();
    m_activeRecordingWindowTitle.reset();
}

void RecordingCaptureTarget::nameWindow(std::optional<Rect> sourceRect, WindowID windowID, std::optional<std::string> app,
    std::optional<std::string> title)
{
    m_windowSourceRect = sourceRect;
    m_activeRecordingWindowID = windowID;
    m_activeRecordingWindowApp = std::move(app);
    m_activeRecordingWindowTitle = std::move(title);
}

void RecordingCaptureTarget::nameArea(Rect sourceRect, Rect alignedRect)
{
    m_areaRect = sourceRect;
    m_areaCocoaRect = alignedRect;
}

std::optional<RecordingCaptureTarget::DisplayID> RecordingCaptureTarget::preferredDisplayID() const
{
    return m_pendingRecordingTargetDisplayID ? m_pendingRecordingTargetDisplayID : m_activeRecordingTargetDisplayID;
}

std::optional<RecordingCaptureTarget::DisplayID> RecordingCaptureTarget::takeStartedDisplayID(std::optional<DisplayID> resolvedDisplayIDFromContext)
{
    std::optional<DisplayID> target;
    if (m_pendingRecordingTargetDisplayID)
        target = std::exchange(m_pendingRecordingTargetDisplayID, std::nullopt);
    else if (m_activeRecordingTargetDisplayID)
        target = m_activeRecordingTargetDisplayID;
    else
        target = resolvedDisplayIDFromContext;
    if (target)
        m_activeRecordingTargetDisplayID = target;
    return target;
}

void RecordingCaptureTarget::clearDisplays()
{
    m_pendingRecordingTargetDisplayID.reset();
    m_activeRecordingTargetDisplayID.reset();
}

}
