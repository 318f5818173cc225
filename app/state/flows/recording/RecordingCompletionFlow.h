#pragma once

#include "app/state/recorders/RecordingSource.h"
#include "platform/uuid/Uuid.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

class AppState;
class AppWindow;
struct RecordingCompletionOutcome;

// The road from a finished recording to an editor, for the screen and the device recorder: the
// project is built and shown and the recording handed over, or the recording is rescued and the
// toolbar comes back. Whatever fails on the way, the recording stays with its recorder, is rescued, or
// is owned by an editor; it is never deleted here. Owned by the state, on the main thread.
class RecordingCompletionFlow {
public:
    // Automation's claim on the completion that comes next: the session owns its recording, and the
    // completion shows no user interface.
    struct AutomationClaim {
        bool owned = false;
        bool quiet = false;
        bool operator==(const AutomationClaim&) const = default;
    };
    // What automation holds of the completions it takes over: whether it adopted one already under
    // way, and whether it keeps a project to go back to if the completion fails (none there means no
    // project).
    struct AutomationAdoption {
        bool adopted = false;
        bool hasFallback = false;
        std::optional<Uuid> fallbackProjectID;
        bool operator==(const AutomationAdoption&) const = default;
    };
    // A recording an editor opened whose hand-off could not be acknowledged: retried once each time a
    // recording starts or the application is asked to quit, while an editor still shows it.
    struct UnacknowledgedHandoff {
        RecordingSource source = RecordingSource::screen;
        std::filesystem::path url;
    };

    explicit RecordingCompletionFlow(AppState&);
    RecordingCompletionFlow(const RecordingCompletionFlow&) = delete;
    RecordingCompletionFlow& operator=(const RecordingCompletionFlow&) = delete;

    // The recorders' completions, as their callbacks deliver them.
    void handleRecordingCompletion(const RecordingCompletionOutcome&);
    void handleDeviceRecordingCompletion(const RecordingCompletionOutcome&);

    const AutomationClaim& automationClaim() const { return m_automationClaim; }
    void setAutomationClaim(AutomationClaim claim) { m_automationClaim = claim; }

    // Shows the notice of a finished recording with the recording notice sheet, unless the message is
    // blank or automation owns the recording; `afterDismissed` runs once it is closed.
    void presentNoticeIfNeeded(const std::optional<std::string>& message, bool automationOwned, std::function<void()> afterDismissed);
    // Shows the completion notice of a device recording; a salvaged-segment notice pending at that
    // moment is acknowledged once the notice is dismissed.
    void presentDeviceRecordingCompletionNotice(const std::optional<std::string>& message, bool automationOwned);
    // The first of the key window and the hot-key window that is visible and has no sheet open.
    std::shared_ptr<AppWindow> noticeSheetHostWindow() const;

    // Recording completions automation takes over. Adopting answers true whenever the recorder is
    // finalising or holds a completion nobody took; the session then awaits the recording's output
    // and the completion shows no user interface. The first adoption's fallback project stays.
    bool automationAdoptInFlightRecordingCompletion(bool isFinalizingStop, bool hasCompletedRecordingAwaitingOwnership,
        const std::optional<Uuid>& fallbackProjectID);
    // A retake or delete: automation owns nothing any more; the binding stays.
    void automationDiscardTrackedRecordingCompletion();
    // After a failed completion that automation adopted or owned: the session goes back to the
    // fallback project. False, with nothing changed, when automation had neither.
    bool automationResolveRecordingCompletionFailure(bool initiallyOwned);
    const AutomationAdoption& automationAdoption() const { return m_automationAdoption; }
    // Automation's own stop keeps the project to go back to, unless one is kept already.
    void keepAutomationFallback(const std::optional<Uuid>& projectID);
    // Automation's stop found nothing that will complete: it holds no completion any more.
    void forgetAutomationAdoption() { m_automationAdoption = {}; }

    const std::optional<UnacknowledgedHandoff>& unacknowledgedHandoff() const { return m_unacknowledgedHandoff; }
    void retryUnacknowledgedHandoff();

private:
    // One recorder's side of the road, and one completion as it goes along it.
    struct Road;
    struct Run;

    void handleCompletion(const Road&, const RecordingCompletionOutcome&);
    // Takes automation's claim on the completion that starts now, remembering the session's project to
    // fall back to.
    bool consumeAutomationOwnership();
    // The notice of the finished recording; the salvaged-segment notice pending now is the one it
    // reports, acknowledged once the user closed it.
    void presentCompletionNotice(RecordingSource, const std::optional<std::string>& message, bool quiet);

    AppState& m_state;
    AutomationClaim m_automationClaim;
    AutomationAdoption m_automationAdoption;
    std::optional<UnacknowledgedHandoff> m_unacknowledgedHandoff;
};

}
