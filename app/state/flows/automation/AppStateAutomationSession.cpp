#include "app/state/AppState.h"

#include "app/state/flows/recording/RecordingCompletionFlow.h"
#include "app/state/windows/EditorWindowStoring.h"

namespace kestrovane {

std::optional<std::string> AppState::automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
    bool allowsInitialFrontmostSelection)
{
    const auto& editorWindows = m_environment.editorWindows;
    return m_automationBinding.projectPreconditionFailure(
        requestedProjectID, allowsInitialFrontmostSelection, [&](const Uuid& projectID) { return editorWindows.hasSession(projectID); },
        [&] { return editorWindows.registeredSessionIDs(); });
}

bool AppState::automationAdoptInFlightRecordingCompletion(bool isFinalizingStop, bool hasCompletedRecordingAwaitingOwnership,
    const std::optional<Uuid>& fallbackProjectID)
{
    if (!isFinalizingStop && !hasCompletedRecordingAwaitingOwnership)
        return false;
    auto& session = automationSessionContext;
    if (!session.hasAdoptedRecordingCompletion) {
        session.hasAdoptedRecordingCompletion = true;
        // A second adoption keeps the project recorded at the first.
        if (!session.hasRecordingCompletionFallback) {
            session.hasRecordingCompletionFallback = true;
            session.recordingCompletionFallbackProjectID = fallbackProjectID ? fallbackProjectID : m_automationBinding.projectID();
        }
    }
    m_automationBinding.awaitRecordingOutput();
    m_recordingCompletion->setAutomationClaim({ .owned = true, .quiet = true });
    return true;
}

void AppState::automationDiscardTrackedRecordingCompletion()
{
    m_recordingCompletion->setAutomationClaim({});
    auto& session = automationSessionContext;
    session.hasAdoptedRecordingCompletion = false;
    session.hasRecordingCompletionFallback = false;
    session.recordingCompletionFallbackProjectID.reset();
}

bool AppState::automationResolveRecordingCompletionFailure(bool initiallyOwned)
{
    auto& session = automationSessionContext;
    if (session.hasAdoptedRecordingCompletion)
        m_recordingCompletion->setAutomationClaim({ .owned = false, .quiet = m_recordingCompletion->automationClaim().quiet });
    else if (!initiallyOwned)
        return false;
    std::optional<Uuid> fallback;
    if (session.hasRecordingCompletionFallback)
        fallback = session.recordingCompletionFallbackProjectID;
    session.hasAdoptedRecordingCompletion = false;
    session.hasRecordingCompletionFallback = false;
    session.recordingCompletionFallbackProjectID.reset();
    m_automationBinding.restoreProjectSelection(fallback);
    return true;
}

}
