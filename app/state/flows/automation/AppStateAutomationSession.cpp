#include "app/state/AppState.h"

#include "app/state/windows/EditorWindowStoring.h"
#include "platform/fs/PathResolution.h"
#include "platform/text/TextTrimming.h"

#include <algorithm>

namespace kestrovane {

namespace {

void writeBinding(AutomationSessionContext& session, std::optional<Uuid> projectID, bool registrationPending, bool awaitingRecordingOutput,
    std::optional<Url> awaitedSourceURL)
{
    session.projectID = projectID;
    session.isProjectRegistrationPending = registrationPending;
    session.isAwaitingRecordingOutput = awaitingRecordingOutput;
    session.sourceURLAwaitingReplacement = std::move(awaitedSourceURL);
}

std::string joinedIdentifiers(const std::vector<Uuid>& identifiers)
{
    std::string joined;
    for (const auto& identifier : identifiers) {
        if (!joined.empty())
            joined += ", ";
        joined += identifier.string();
    }
    return joined;
}

constexpr std::string_view invalidProjectIDMessage = "projectId is not a valid project id";
constexpr std::string_view stillOpeningMessage = "the automation project is still opening";
constexpr std::string_view projectIDRequiredMessage = "projectId is required; use the id returned by open, shot, stop, or project.info";

}

void AppState::automationPinProject(const Uuid& projectID)
{
    writeBinding(automationSessionContext, projectID, false, false, std::nullopt);
}

void AppState::automationAwaitProjectRegistration(const Uuid& projectID)
{
    writeBinding(automationSessionContext, projectID, true, false, std::nullopt);
}

void AppState::automationRestoreProjectSelection(const std::optional<Uuid>& projectID)
{
    writeBinding(automationSessionContext, projectID, false, false, std::nullopt);
}

void AppState::automationAwaitProject(const Url& sourceURL)
{
    writeBinding(automationSessionContext, std::nullopt, false, false, symlinkResolvedFileUrl(sourceURL));
}

void AppState::automationAwaitRecordingOutput()
{
    writeBinding(automationSessionContext, std::nullopt, false, true, std::nullopt);
}

bool AppState::automationProjectRegistrationIsPending() const
{
    const auto& session = automationSessionContext;
    return session.isProjectRegistrationPending || session.isAwaitingRecordingOutput || session.sourceURLAwaitingReplacement.has_value();
}

std::string AppState::automationProjectArrivingMessage(const std::optional<Uuid>& arriving)
{
    std::string message = "another automation project is still opening";
    if (arriving)
        message += ": " + arriving->string();
    return message + "; retry once status reports it open";
}

std::string AppState::automationProjectNotOpenMessage(const Uuid& requested, const std::optional<Uuid>& selected, const std::vector<Uuid>& open)
{
    std::string message = "projectId is not open: " + requested.string();
    if (open.empty())
        message += "; no project is open (status.openProjectIds is empty)";
    else
        message += "; open projects: " + joinedIdentifiers(open);
    if (selected)
        message += "; selected: " + selected->string();
    return message;
}

std::optional<std::string> AppState::automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
    bool allowsInitialFrontmostSelection)
{
    const auto& editorWindows = m_environment.editorWindows;
    return automationProjectPreconditionFailure(
        requestedProjectID, allowsInitialFrontmostSelection, [&](const Uuid& projectID) { return editorWindows.hasSession(projectID); },
        [&] { return editorWindows.registeredSessionIDs(); });
}

std::optional<std::string> AppState::automationProjectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
    bool allowsInitialFrontmostSelection, const std::function<bool(const Uuid&)>& isProjectOpen,
    const std::function<std::vector<Uuid>()>& openProjectIDs)
{
    const auto& session = automationSessionContext;
    const std::string_view trimmed = requestedProjectID ? trimmedWhitespaceAndNewlines(*requestedProjectID) : std::string_view {};
    if (trimmed.empty()) {
        if (allowsInitialFrontmostSelection && !session.projectID && !automationProjectRegistrationIsPending())
            return std::nullopt;
        return std::string(projectIDRequiredMessage);
    }
    const auto requested = Uuid::fromString(trimmed);
    if (!requested)
        return std::string(invalidProjectIDMessage);
    const bool open = isProjectOpen(*requested);
    const bool pending = automationProjectRegistrationIsPending();
    if (open && pending)
        return session.projectID == requested ? std::nullopt : std::optional(automationProjectArrivingMessage(session.projectID));
    if (open) {
        if (session.projectID != requested)
            automationPinProject(*requested);
        return std::nullopt;
    }
    if (pending)
        return std::string(stillOpeningMessage);
    return automationProjectNotOpenMessage(*requested, session.projectID, openProjectIDs());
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
            session.recordingCompletionFallbackProjectID = fallbackProjectID ? fallbackProjectID : session.projectID;
        }
    }
    automationAwaitRecordingOutput();
    automationOwnsNextRecordingCompletion = true;
    automationSuppressesNextRecordingCompletionUI = true;
    return true;
}

void AppState::automationDiscardTrackedRecordingCompletion()
{
    automationOwnsNextRecordingCompletion = false;
    automationSuppressesNextRecordingCompletionUI = false;
    auto& session = automationSessionContext;
    session.hasAdoptedRecordingCompletion = false;
    session.hasRecordingCompletionFallback = false;
    session.recordingCompletionFallbackProjectID.reset();
}

bool AppState::automationResolveRecordingCompletionFailure(bool initiallyOwned)
{
    auto& session = automationSessionContext;
    if (session.hasAdoptedRecordingCompletion)
        automationOwnsNextRecordingCompletion = false;
    else if (!initiallyOwned)
        return false;
    std::optional<Uuid> fallback;
    if (session.hasRecordingCompletionFallback)
        fallback = session.recordingCompletionFallbackProjectID;
    session.hasAdoptedRecordingCompletion = false;
    session.hasRecordingCompletionFallback = false;
    session.recordingCompletionFallbackProjectID.reset();
    automationRestoreProjectSelection(fallback);
    return true;
}

}
