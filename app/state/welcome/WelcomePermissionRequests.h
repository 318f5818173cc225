#pragma once

#include "app/state/permissions/AccessibilityPermissionStatus.h"
#include "app/state/permissions/PermissionProbe.h"
#include "app/state/permissions/ScreenRecordingPermissionStatus.h"
#include "platform/signal/Connection.h"
#include "platform/signal/Signal.h"
#include "platform/text/Localizer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrovane {

// The welcome flow's two permission rows, screen recording and input access: their statuses, the
// titles of their actions, the requests behind those actions and the note that asks for a relaunch
// once screen recording was found allowed after the user left to grant it. No X11 desktop asks the
// user for either: a request probes again, and what a probe cannot find is explained by the help the
// settings action opens. The statuses are read afresh whenever asked to, never polled. Main thread
// only.
class WelcomePermissionRequests {
public:
    using RecorderStatus = ScreenRecorderControl::PermissionStatus;

    // What the rows read and open.
    struct Platform {
        // The screen-capture preflight and whether the user's input may be followed.
        PermissionProbe probe;
        // The screen recorder's published status.
        std::function<RecorderStatus()> recorderPermissionStatus;
        // Calls the slot with every status the recorder publishes, as long as the connection lives. The
        // slot may run before the published status reads as the new one.
        std::function<Connection(std::function<void(RecorderStatus)> slot)> observeRecorderPermissionStatus;
        // Probes the recorder's status again; the completion runs on the main thread once the new status
        // is published.
        std::function<void(std::function<void()> completion)> refreshRecorderPermissionStatus;
        // Shows how to grant the permission of a privacy path.
        std::function<void(std::string_view path)> openSystemSettings;
        // Shows the desktop's own dialog for the screen (a Wayland desktop's portal); the completion runs
        // on the main thread once the answer is published. Unset where nothing asks the user and a request
        // is a fresh probe.
        std::function<void(std::function<void()> completion)> requestScreenCapture;
        // Why this desktop cannot let the screen be captured at all; none where it can.
        std::function<std::optional<std::string>()> screenCaptureUnavailableReason;
    };

    static constexpr const char* inputWithheldNote = "Clicks and keystrokes can\u2019t be recorded on this desktop (Wayland)";

    static constexpr std::string_view screenCaptureSettingsPath = "Privacy_ScreenCapture";
    static constexpr std::string_view accessibilitySettingsPath = "Privacy_Accessibility";

    // Screen recording starts as needing access until the first synchronisation; input access is
    // read at once. Every status the recorder publishes from then on reads both rows again.
    explicit WelcomePermissionRequests(Platform, const Localizer& = Localizer::shared());
    WelcomePermissionRequests(const WelcomePermissionRequests&) = delete;
    WelcomePermissionRequests& operator=(const WelcomePermissionRequests&) = delete;

    // After every change of what the rows show.
    const Signal<>& didChange() const { return m_didChange; }

    const ScreenRecordingPermissionStatus& screenRecordingPermissionStatus() const { return m_screenRecording; }
    const AccessibilityPermissionStatus& accessibilityPermissionStatus() const { return m_accessibility; }
    // "Open Settings" while not allowed, "Allow" while it needs access, none otherwise.
    std::optional<std::string> screenRecordingActionTitle() const;
    // As for screen recording, except that a row not allowed reads "Allow" until its first request.
    std::optional<std::string> accessibilityActionTitle() const;
    bool requiresScreenRecordingRelaunch() const { return m_requiresScreenRecordingRelaunch; }
    bool screenRecordingFlowStarted() const { return m_screenRecordingFlowStarted; }
    bool accessibilityPromptRequested() const { return m_accessibilityPromptRequested; }
    bool bothAllowed() const;
    // Whether onboarding may go on: the screen and the input each allowed, or unavailable on this desktop,
    // where nothing can be granted (the rows say why, and the toolbar offers what works without them).
    bool bothSettled() const;
    // What a row says in place of its explanation, in the user's language: why the desktop cannot capture
    // the screen, that its dialog refused the share, or that it withholds clicks and keystrokes; none
    // where the explanation stands.
    std::optional<std::string> screenRecordingNote() const;
    std::optional<std::string> accessibilityNote() const;

    // Reads both statuses again: screen recording is allowed when the preflight says so, else it
    // follows the recorder's status.
    void syncPermissionState();
    // Where the desktop asks for the screen itself, shows its dialog, also after a refusal (it asks
    // afresh each time). Elsewhere opens the settings help while not allowed, and otherwise probes the
    // recorder again and reads.
    void requestScreenRecordingAccess();
    // The first request probes again; a later one on a row still not allowed opens the settings help.
    void requestAccessibilityAccess();
    void openSystemSettings(std::string_view path);

    // The reactions of the welcome view: the application became active while the permissions step
    // shows; onboarding completed.
    void handleApplicationDidBecomeActive();
    void endScreenRecordingFlow();

private:
    void syncPermissionState(RecorderStatus);
    // Allow while the permission needs access, the given title while it is not allowed, none otherwise.
    std::optional<std::string> actionTitle(PermissionDisplayStatus, std::string_view notAllowedTitle) const;
    // Runs the completion on the main thread after the recorder's status was probed again, while this lives.
    void refreshRecorderPermissionStatus(std::function<void(WelcomePermissionRequests&)> completion);
    // The same after the desktop's dialog was answered.
    void askTheDesktop(std::function<void(WelcomePermissionRequests&)> completion);
    // The completion, to run on the main thread while this lives.
    std::function<void()> whileAlive(std::function<void(WelcomePermissionRequests&)> completion);

    Platform m_platform;
    const Localizer& m_localizer;
    Signal<> m_didChange;
    ScreenRecordingPermissionStatus m_screenRecording;
    AccessibilityPermissionStatus m_accessibility;
    bool m_screenRecordingFlowStarted = false;
    bool m_requiresScreenRecordingRelaunch = false;
    bool m_accessibilityPromptRequested = false;
    std::shared_ptr<int> m_lifetime = std::make_shared<int>();
    Connection m_recorderStatusObservation;
};

}
