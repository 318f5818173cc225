#include "app/automation/router/AutomationCommandRouter.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

constexpr std::string_view missingProjectIDMessage = "project.close requires the \"projectId\" of an open project";

std::string projectCloseRefusalReply(const AutomationProjectCloseRefusal& refusal)
{
    logger().error("[auto] project.close REFUSED:", { publicField("code", refusal.code()) });
    return json({ { "ok", false }, { "code", refusal.code() }, { "error", refusal.message() } });
}

}

std::string projectCloseResponse(const AutomationProjectCloseResult& result)
{
    nlohmann::json reply { { "ok", true }, { "projectId", result.projectID.string() }, { "closed", result.closed },
        { "discarded", result.discarded } };
    if (result.alreadyClosed)
        reply["alreadyClosed"] = true;
    if (result.trashedPath)
        reply["trashedPath"] = *result.trashedPath;
    if (result.reason)
        reply["reason"] = *result.reason;
    return json(reply);
}

// The discard flag is read before the identifier, so a malformed request is refused before anything
// is looked up.
void projectCloseCommandResponse(const nlohmann::json& object, AutomationCommandHandlers& handlers, Completion completion)
{
    bool discardCapture = false;
    try {
        discardCapture = optionalBooleanArgument(object, "discardCapture").value_or(false);
    } catch (...) {
        completion(refusal(errorDescription(std::current_exception())));
        return;
    }
    const auto text = identifier(object, "projectId");
    const auto projectID = text ? Uuid::fromString(*text) : std::nullopt;
    if (!projectID) {
        completion(json({ { "ok", false }, { "code", "project_not_found" }, { "error", missingProjectIDMessage } }));
        return;
    }
    try {
        const auto result = handlers.automationCloseProject(*projectID, discardCapture);
        logger().info("[auto] project.close OK —", { publicField("closed", result.closed), publicField("discarded", result.discarded) });
        completion(projectCloseResponse(result));
    } catch (const AutomationProjectCloseRefusal& refused) {
        completion(projectCloseRefusalReply(refused));
    } catch (...) {
        completion(failedCommandReply(AutomationWireCommand::projectClose, std::current_exception()));
    }
}

}
