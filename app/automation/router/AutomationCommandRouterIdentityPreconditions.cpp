#include "app/automation/router/AutomationCommandRouter.h"

#include "app/automation/ledgers/AutomationCaptureOwnershipLedger.h"
#include "app/state/automation/session/AutomationSessionBinding.h"
#include "app/state/windows/EditorWindowStoring.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

constexpr std::string_view malformedProjectID = "projectId must be a non-empty UUID string";
constexpr std::string_view stillOpening = "the automation project is still opening";

// The application state's answer; a state that cannot answer refuses with what it says, so that
// nothing is dispatched on an unchecked identity.
std::optional<std::string> applicationStateFailure(AutomationCommandHandlers& handlers, const std::optional<std::string>& requestedProjectID,
    bool allowsInitialFrontmostSelection)
{
    try {
        return handlers.automationProjectPreconditionFailure(requestedProjectID, allowsInitialFrontmostSelection);
    } catch (...) {
        return errorDescription(std::current_exception());
    }
}

std::optional<std::string> bindingFailure(AutomationProjectBinding binding, const nlohmann::json& object, AutomationCommandHandlers& handlers,
    const EditorWindowStoring& editorWindows)
{
    switch (binding) {
    case AutomationProjectBinding::none:
        return std::nullopt;
    case AutomationProjectBinding::optionalExactProject: {
        if (!hasValue(object, "projectId"))
            return std::nullopt;
        const auto requested = identifier(object, "projectId");
        if (!requested)
            return std::string(malformedProjectID);
        if (auto failure = applicationStateFailure(handlers, requested, false))
            return failure;
        // Registered is not yet attached: the options describe the live editor, so wait for it.
        const auto projectID = Uuid::fromString(*requested);
        if (!projectID || !editorWindows.editorViewModel(*projectID))
            return std::string(stillOpening);
        return std::nullopt;
    }
    case AutomationProjectBinding::optionalForInitialSelection:
    case AutomationProjectBinding::required: {
        const auto requested = identifier(object, "projectId");
        if (hasValue(object, "projectId") && !requested)
            return std::string(malformedProjectID);
        return applicationStateFailure(handlers, requested, binding == AutomationProjectBinding::optionalForInitialSelection);
    }
    }
    return std::nullopt;
}

}

std::optional<Uuid> uuidIdentifier(const nlohmann::json& object, std::string_view key)
{
    const auto text = identifier(object, key);
    return text ? Uuid::fromString(*text) : std::nullopt;
}

ProjectOpenTest registeredEditorTest(const EditorWindowStoring& editorWindows)
{
    return [&editorWindows](const Uuid& projectID) {
        const auto sessions = editorWindows.registeredSessionIDs();
        return std::find(sessions.begin(), sessions.end(), projectID) != sessions.end();
    };
}

std::string_view identityPreconditionCode(std::string_view refusal)
{
    if (refusal == malformedProjectID)
        return invalidArgumentsCode;
    if (refusal == stillOpening)
        return "project_opening";
    return AutomationSessionBinding::failureCode(refusal);
}

std::optional<std::string> identityPreconditionFailure(AutomationWireCommand command, const nlohmann::json& object,
    AutomationCommandHandlers& handlers, const EditorWindowStoring& editorWindows, const AutomationCaptureOwnershipLedger& captureOwnershipLedger,
    const ProjectOpenTest& isProjectOpen)
{
    // Job-bound starts need no open project: their job ledgers decide about the pair of ids.
    if (command == AutomationWireCommand::exportStart || command == AutomationWireCommand::captionsGenerate) {
        if (uuidIdentifier(object, "projectId") && uuidIdentifier(object, "jobId"))
            return std::nullopt;
    }
    // A close may still discard the capture of a project whose editor is already gone.
    if (command == AutomationWireCommand::projectClose) {
        if (const auto projectID = uuidIdentifier(object, "projectId")) {
            const auto isOpen = isProjectOpen ? isProjectOpen : registeredEditorTest(editorWindows);
            if (isOpen(*projectID) || captureOwnershipLedger.entry(*projectID))
                return std::nullopt;
        }
    }
    return bindingFailure(metadata(command).projectBinding, object, handlers, editorWindows);
}

}
