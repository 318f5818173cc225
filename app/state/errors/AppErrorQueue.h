#pragma once

#include "app/state/alerts/AppErrorPresentation.h"
#include "platform/signal/PublishedProperty.h"

#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// The errors the application raises, shown one alert at a time: a queue of the recovery warnings and
// the newest ordinary error. While an alert is up, errorMessage and showsError stay empty and false and
// what is raised waits; otherwise they publish the text the next alert would show. Owned by the
// application state, which publishes through its own change signal. Main thread only.
class AppErrorQueue {
public:
    // What the queue needs of the rest of the application state.
    class Host {
    public:
        // Whether the capture layer reads the failure as a refused screen permission.
        virtual bool isCapturePermissionDenied(const std::exception&) const = 0;
        // The screen recorder, when there is one, records that the permission was refused.
        virtual void markScreenPermissionDenied() = 0;

    protected:
        ~Host() = default;
    };

    AppErrorQueue(Signal<>& objectWillChange, Host&);
    AppErrorQueue(const AppErrorQueue&) = delete;
    AppErrorQueue& operator=(const AppErrorQueue&) = delete;

    // The text the next alert would show, the waiting warnings, error and refused opens joined by blank
    // lines.
    const PublishedProperty<std::optional<std::string>>& errorMessage() const { return m_errorMessage; }
    const PublishedProperty<bool>& showsError() const { return m_showsError; }

    // Queues the ordinary error, replacing a waiting one; nothing when the same text is on screen or
    // waiting.
    void showError(const std::string& message);
    // Queues why a file offered for editing did not open, after those waiting: refusals in a row each
    // show, the ones raised while an alert is up listed together in the next one. A text already
    // waiting waits once.
    void showOpenFailure(const std::string& message);
    // Takes everything waiting as the alert to show now; none while one is up or nothing waits.
    std::optional<AppErrorPresentation> beginErrorPresentation();
    // The alert was dismissed: publishes what was raised meanwhile. A presentation that is not the
    // one on screen changes nothing.
    void completeErrorPresentation(const AppErrorPresentation&);
    // A failed capture start or screenshot: a refused screen permission marks the recorder denied and
    // withdraws the waiting error, without an alert; any other error is shown.
    void handleCaptureError(const std::exception&);
    // The same for a failure as it was thrown; one that is no std::exception reads as "The capture
    // failed.". Nothing without a failure.
    void handleCaptureError(const std::exception_ptr&);
    // The screen permission was refused: a waiting capture error gives way to the permission notice
    // and the queue is published again; an error of any other operation stays queued.
    void withdrawPendingCaptureError();
    // Something on screen explains the situation itself: the waiting ordinary error, whatever raised
    // it, goes and the queue is published again.
    void withdrawPendingError();
    // The warnings about recovery records that could not be read; the paths are shown as given.
    void presentUnreadableRecoveryJournal(const std::string& path, const std::vector<std::string>& retainedLegacyPaths);
    // Nothing without paths.
    void presentUnreadableRecordingRecoveryJournals(const std::vector<std::string>& paths);
    void presentUnreadableRecoveryNotices(const std::string& path);
    void presentUnreadableRecordingRescueNotices(const std::string& rescueRootPath, const std::string& journalPath);

    // What waits for the next alert, and the alert on screen.
    const std::vector<std::string>& recoveryWarningMessages() const { return m_recoveryWarningMessages; }
    const std::optional<std::string>& pendingOrdinaryErrorMessage() const { return m_pendingOrdinaryErrorMessage; }
    const std::vector<std::string>& pendingOpenFailureMessages() const { return m_pendingOpenFailureMessages; }
    const std::optional<AppErrorPresentation>& activeErrorPresentation() const { return m_activeErrorPresentation; }

private:
    void showRecoveryWarning(const std::string& message);
    // Publishes the waiting warnings and error; nothing while an alert is up.
    void refreshPendingErrorPresentation();

    Host& m_host;
    PublishedProperty<std::optional<std::string>> m_errorMessage;
    PublishedProperty<bool> m_showsError;
    std::vector<std::string> m_recoveryWarningMessages;
    std::optional<std::string> m_pendingOrdinaryErrorMessage;
    std::vector<std::string> m_pendingOpenFailureMessages;
    // The waiting ordinary error is a failed capture's (handleCaptureError), not another operation's.
    bool m_pendingOrdinaryErrorIsCaptureError = false;
    std::optional<AppErrorPresentation> m_activeErrorPresentation;
};

}
