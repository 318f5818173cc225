#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/state/recorders/ScreenRecorderControl.h"
#include "app/state/windows/EditorWindowStoring.h"
#include "app/state/windows/WindowSystem.h"
#include "platform/error/ErrorDescription.h"
#include "platform/exec/Clock.h"
#include "platform/log/Log.h"
#include "platform/log/LogField.h"

#include <algorithm>
#include <optional>

namespace kestrovane {

namespace {

bool isRecording(const std::shared_ptr<ScreenRecorderControl>& recorder)
{
    return recorder && recorder->isRecording();
}

bool isRecording(const std::shared_ptr<DeviceRecorderControl>& recorder)
{
    return recorder && recorder->isRecording();
}

}

AutomationRecordingStatus AppStateAutomation::automationRecordingStatus()
{
    settlePendingProjectBinding();

    const auto& screen = screenRecorder();
    const auto& device = deviceCaptureRecorder();
    const bool screenRecords = isRecording(screen);
    const bool deviceRecords = isRecording(device);
    const auto& session = automationSessionContext;
    const auto& windows = environment().editorWindows;
    auto openSessions = windows.registeredSessionIDs();

    AutomationRecordingStatus status;
    status.isRecording = screenRecords || deviceRecords;
    if (screenRecords) {
        const auto active = screen->activeRecording();
        status.isPaused = screen->isPaused();
        status.source = AutomationRecordingStatus::Source::screen;
        status.keystrokes = active.activeRecordingRecordsKeystrokes;
        status.startedAt = active.recordingStartTime;
        status.target = liveScreenRecordingTarget(active);
    } else if (deviceRecords) {
        status.isPaused = device->isPaused();
        status.source = AutomationRecordingStatus::Source::device;
        status.target = RecordingTargetInfo { .kind = RecordingTargetInfo::Kind::device };
    }
    const auto& binding = automationBinding();
    if (binding.projectID()) {
        const bool hasEditor = std::find(openSessions.begin(), openSessions.end(), *binding.projectID()) != openSessions.end();
        if (hasEditor || binding.isProjectRegistrationPending())
            status.projectID = binding.projectID()->string();
    }
    status.isEditorOpen = windows.hasVisibleEditorWindow();
    status.recordedSeconds = automationRecordedContentSeconds(environment().clock.wallNow());
    if (status.isRecording)
        status.markers = session.recordingMarkers.markers;
    status.openProjectIDs.reserve(openSessions.size());
    for (const auto& sessionID : openSessions)
        status.openProjectIDs.push_back(sessionID.string());
    std::sort(status.openProjectIDs.begin(), status.openProjectIDs.end());
    status.isProjectPending = automationBinding().projectRegistrationIsPending();
    status.rescuePending = automationPendingRescueExists();
    return status;
}

// Once the awaited editor exists the session is pinned to it, so that polling the status after a
// stop is enough to learn the new project.
void AppStateAutomation::settlePendingProjectBinding()
{
    auto& binding = automationBinding();
    const auto& windows = environment().editorWindows;
    if (binding.sourceURLAwaitingReplacement()) {
        if (auto editor = windows.editorViewModel(*binding.sourceURLAwaitingReplacement())) {
            binding.pinProject(editor->editorSessionID);
            return;
        }
    }
    if (binding.projectRegistrationIsPending() && binding.projectID() && windows.editorViewModel(*binding.projectID()))
        binding.pinProject(*binding.projectID());
}

RecordingTargetInfo AppStateAutomation::liveScreenRecordingTarget(const ScreenRecorderControl::ActiveRecording& active) const
{
    const auto displayID = screenRecorder()->activeRecordingTargetDisplayID();
    if (active.contentFilterStyle == CaptureContentFilter::Style::window) {
        RecordingTargetInfo target { .kind = RecordingTargetInfo::Kind::window, .windowId = active.activeRecordingWindowID,
            .app = active.activeRecordingWindowApp, .title = active.activeRecordingWindowTitle, .displayId = displayID };
        if (active.windowSourceRect) {
            target.kind = RecordingTargetInfo::Kind::windowArea;
            target.windowArea = automationStandardizedRect(*active.windowSourceRect);
        }
        return target;
    }
    RecordingTargetInfo target { .kind = RecordingTargetInfo::Kind::display, .displayId = displayID };
    if (active.areaCocoaRect) {
        // The window system's y grows upwards from the primary display's bottom; agents count down
        // from its top.
        const auto area = active.areaCocoaRect->standardized();
        const auto& windowSystem = environment().windowSystem;
        const auto primary = windowSystem ? windowSystem->mainScreen() : std::nullopt;
        const double primaryTop = primary ? primary->frame.maxY() : 0;
        target.kind = RecordingTargetInfo::Kind::area;
        target.area = AutomationRectInfo { area.minX(), primaryTop - area.maxY(), area.width, area.height };
    }
    return target;
}

bool AppStateAutomation::automationPendingRescueExists() const
{
    try {
        std::optional<RecordingRescueStore> screenStore;
        if (const auto& screen = screenRecorder()) {
            screenStore = screen->rescueStore();
            if (screenStore->peekPendingNotice())
                return true;
        }
        const auto& device = deviceCaptureRecorder();
        if (!device)
            return false;
        // Where both stores read the same journal, defaults and folders, the peek just made answered for both.
        const auto deviceStore = device->rescueStore();
        return !(screenStore && deviceStore.peeksTheSameAs(*screenStore)) && deviceStore.peekPendingNotice().has_value();
    } catch (const std::exception& error) {
        automationLogger().error("[auto] pending rescue status is uncertain: " + std::string(redactedLogValue),
            { privateField("error", errorDescription(error)) });
        return true;
    }
}

}
