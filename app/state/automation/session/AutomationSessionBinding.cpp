#include "app/state/automation/session/AutomationSessionBinding.h"

#include "platform/fs/PathResolution.h"
#include "platform/text/TextTrimming.h"

namespace kestrovane {

namespace {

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
constexpr std::string_view arrivingPrefix = "another automation project is still opening";
constexpr std::string_view notOpenPrefix = "projectId is not open: ";

}

std::string_view AutomationSessionBinding::failureCode(std::string_view refusal)
{
    if (refusal.starts_with(notOpenPrefix))
        return "project_not_open";
    if (refusal == stillOpeningMessage || refusal.starts_with(arrivingPrefix))
        return "project_opening";
    if (refusal == projectIDRequiredMessage || refusal == invalidProjectIDMessage)
        return "invalid_arguments";
    return "command_failed";
}

void AutomationSessionBinding::write(std::optional<Uuid> projectID, bool registrationPending, bool awaitingRecordingOutput,
    std::optional<Url> awaitedSourceURL)
{
    m_projectID = projectID;
    m_isProjectRegistrationPending = registrationPending;
    m_isAwaitingRecordingOutput = awaitingRecordingOutput;
    m_sourceURLAwaitingReplacement = std::move(awaitedSourceURL);
}

void AutomationSessionBinding::pinProject(const Uuid& projectID)
{
    write(projectID, false, false, std::nullopt);
}

void AutomationSessionBinding::awaitProjectRegistration(const Uuid& projectID)
{
    write(projectID, true, false, std::nullopt);
}

void AutomationSessionBinding::restoreProjectSelection(const std::optional<Uuid>& projectID)
{
    write(projectID, false, false, std::nullopt);
}

void AutomationSessionBinding::awaitProject(const Url& sourceURL)
{
    write(std::nullopt, false, false, symlinkResolvedFileUrl(sourceURL));
}

void AutomationSessionBinding::awaitRecordingOutput()
{
    write(std::nullopt, false, true, std::nullopt);
}

bool AutomationSessionBinding::projectRegistrationIsPending() const
{
    return m_isProjectRegistrationPending || m_isAwaitingRecordingOutput || m_sourceURLAwaitingReplacement.has_value();
}

std::string AutomationSessionBinding::projectArrivingMessage(const std::optional<Uuid>& arriving)
{
    std::string message(arrivingPrefix);
    if (arriving)
        message += ": " + arriving->string();
    return message + "; retry once status reports it open";
}

std::string AutomationSessionBinding::projectNotOpenMessage(const Uuid& requested, const std::optional<Uuid>& selected,
    const std::vector<Uuid>& open)
{
    std::string message = std::string(notOpenPrefix) + requested.string();
    if (open.empty())
        message += "; no project is open (status.openProjectIds is empty)";
    else
        message += "; open projects: " + joinedIdentifiers(open);
    if (selected)
        message += "; selected: " + selected->string();
    return message;
}

std::optional<std::string> AutomationSessionBinding::projectPreconditionFailure(const std::optional<std::string>& requestedProjectID,
    bool allowsInitialFrontmostSelection, const std::function<bool(const Uuid&)>& isProjectOpen,
    const std::function<std::vector<Uuid>()>& openProjectIDs)
{
    const std::string_view trimmed = requestedProjectID ? trimmedWhitespaceAndNewlines(*requestedProjectID) : std::string_view {};
    if (trimmed.empty()) {
        if (allowsInitialFrontmostSelection && !m_projectID && !projectRegistrationIsPending())
            return std::nullopt;
        return std::string(projectIDRequiredMessage);
    }
    const auto requested = Uuid::fromString(trimmed);
    if (!requested)
        return std::string(invalidProjectIDMessage);
    const bool open = isProjectOpen(*requested);
    const bool pending = projectRegistrationIsPending();
    if (open && pending)
        return m_projectID == requested ? std::nullopt : std::optional(projectArrivingMessage(m_projectID));
    if (open) {
        if (m_projectID != requested)
            pinProject(*requested);
        return std::nullopt;
    }
    if (pending)
        return std::string(stillOpeningMessage);
    return projectNotOpenMessage(*requested, m_projectID, openProjectIDs());
}

}
