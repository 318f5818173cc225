#include "app/automation/router/AutomationCommandRouter.h"

#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"

#include <nlohmann/json.hpp>

namespace kestrovane::AutomationCommandRouter {

namespace {

using Identity = RequestedExportJobIdentity;
nlohmann::json identityMembers(const Uuid& projectID, const Uuid& jobID)
{
    return { { "projectId", projectID.string() }, { "jobId", jobID.string() } };
}

std::string identityReply(nlohmann::json reply, const Uuid& projectID, const Uuid& jobID)
{
    reply.update(identityMembers(projectID, jobID));
    return json(reply);
}

std::optional<Uuid> identityPart(const nlohmann::json& object, std::string_view key)
{
    const auto text = identifier(object, key);
    return text ? Uuid::fromString(*text) : std::nullopt;
}

// Records the failure for the job, so that its status reads failed with the same message.
std::string startFailure(AutomationCommandHandlers& handlers, const Identity& identity, const std::exception_ptr& error)
{
    const auto message = errorDescription(error);
    handlers.automationRecordExportStartFailure(identity.projectID, identity.jobID, message);
    logger().error("[auto] export.start FAILED", { privateField("error", message) });
    return identityReply({ { "ok", false }, { "code", failureCode(error) }, { "error", message } }, identity.projectID, identity.jobID);
}

// Runs one step of the builder; a handler that refuses where nothing else is expected of it gets the
// generic failure reply.
template<typename Step>
void guarded(const Completion& completion, Step step)
{
    try {
        step();
    } catch (...) {
        completion(failure(std::current_exception()));
    }
}

void startClaimed(const nlohmann::json& object, AutomationCommandHandlers& handlers, SharedRecoveryProcessLease& lease, const Identity& identity,
    const std::string& rawPath, const std::string& outputPath, Completion completion)
{
    AutomationExportSettingsRequest settings;
    try {
        settings = exportSettingsRequest(object);
    } catch (...) {
        completion(startFailure(handlers, identity, std::current_exception()));
        return;
    }
    handlers.automationStartClaimedExport(outputPath, settings, identity.projectID, identity.jobID, lease,
        [&handlers, identity, rawPath, outputPath, completion = std::move(completion)](AutomationHandlerResult<AutomationExportJobIdentity> result) {
            guarded(completion, [&] {
                AutomationExportJobIdentity bound;
                try {
                    bound = result.take();
                } catch (...) {
                    completion(startFailure(handlers, identity, std::current_exception()));
                    return;
                }
                logger().info("[auto] export.start OK —", { privateField("path", rawPath) });
                const auto recorded = handlers.automationRequestedExportOutputPath(bound.projectID, bound.jobID);
                completion(exportStartSuccessResponse(bound, recorded ? *recorded : outputPath));
            });
        });
}

void startExportJob(const nlohmann::json& object, AutomationCommandHandlers& handlers, SharedRecoveryProcessLease& lease, Completion completion)
{
    const auto identity = requestedExportJobIdentity(object);
    if (!identity) {
        completion(missingExportJobIdentityResponse("export.start"));
        return;
    }
    const auto rawPath = identifier(object, "path");
    const auto outputPath = rawPath ? std::optional(canonicalExportOutputPath(*rawPath)) : std::nullopt;
    guarded(completion, [&] {
        AutomationExportJobClaimResult claim;
        try {
            claim = handlers.automationClaimExportJob(identity->projectID, identity->jobID, outputPath);
        } catch (...) {
            completion(startFailure(handlers, *identity, std::current_exception()));
            return;
        }
        if (claim.existing) {
            completion(identityReply({ { "ok", false }, { "code", "export_job_consumed" },
                                         { "error",
                                             "jobId was already consumed by an earlier export.start; inspect export.status for that exact job. A new "
                                             "export requires a fresh jobId, while an exact replay must preserve the original operationId and all "
                                             "arguments." } },
                claim.existing->projectID, claim.existing->jobID));
            return;
        }
        // From here on the id is consumed, whatever follows.
        if (!outputPath) {
            completion(startFailure(handlers, *identity,
                std::make_exception_ptr(AutomationCommandError::editFailed("export.start requires a non-empty \"path\""))));
            return;
        }
        startClaimed(object, handlers, lease, *identity, *rawPath, *outputPath, completion);
    });
}

void reportExportJob(const nlohmann::json& object, AutomationCommandHandlers& handlers, const Completion& completion)
{
    const auto identity = requestedExportJobIdentity(object);
    if (!identity)
        return completion(missingExportJobIdentityResponse("export.status"));
    guarded(completion, [&] {
        const auto status = handlers.automationExportStatus(identity->projectID, identity->jobID);
        completion(status ? exportStatusResponse(*status, *identity) : exportJobMismatchResponse(*identity));
    });
}

void cancelExportJob(const nlohmann::json& object, AutomationCommandHandlers& handlers, const Completion& completion)
{
    const auto identity = requestedExportJobIdentity(object);
    if (!identity)
        return completion(missingExportJobIdentityResponse("export.cancel"));
    guarded(completion, [&] {
        const auto cancelled = handlers.automationCancelExport(identity->projectID, identity->jobID);
        if (!cancelled)
            return completion(exportJobMismatchResponse(*identity));
        logger().info("[auto] export.cancel OK");
        completion(identityReply({ { "ok", true }, { "cancelled", *cancelled } }, identity->projectID, identity->jobID));
    });
}

}

void exportCommandResponse(std::string_view cmd, const nlohmann::json& object, AutomationCommandHandlers& handlers,
    SharedRecoveryProcessLease& lease, Completion completion)
{
    if (cmd == "export.start")
        return startExportJob(object, handlers, lease, std::move(completion));
    if (cmd == "export.status")
        return reportExportJob(object, handlers, completion);
    if (cmd == "export.cancel")
        return cancelExportJob(object, handlers, completion);
    completion(refusal("unknown export command: " + std::string(cmd)));
}

std::optional<RequestedExportJobIdentity> requestedExportJobIdentity(const nlohmann::json& object)
{
    const auto projectID = identityPart(object, "projectId");
    const auto jobID = identityPart(object, "jobId");
    if (!projectID || !jobID)
        return std::nullopt;
    return RequestedExportJobIdentity { *projectID, *jobID };
}

std::string canonicalExportOutputPath(std::string_view path)
{
    return automationNormalizedPath(path, AutomationFilePathPurpose::general);
}

std::string exportStartSuccessResponse(const AutomationExportJobIdentity& identity, const std::optional<std::string>& outputPath)
{
    nlohmann::json reply { { "ok", true }, { "started", true } };
    if (outputPath)
        reply["path"] = *outputPath;
    return identityReply(std::move(reply), identity.projectID, identity.jobID);
}

std::string missingExportJobIdentityResponse(std::string_view command)
{
    return refusal(std::string(command) + " requires projectId and a caller-generated jobId UUID");
}

std::string exportJobMismatchResponse(const RequestedExportJobIdentity& identity)
{
    return identityReply(
        { { "ok", false }, { "code", "export_job_unknown" },
            { "error", "Kestrovane has no running export job with this projectId and jobId; export jobs are not retained across Kestrovane restarts" },
            { "details",
                "This is terminal: stop polling this job. Do not start another export automatically — inspect the destination path first, then use "
                "a fresh jobId if a new export is justified." } },
        identity.projectID, identity.jobID);
}

std::string exportStatusResponse(const AutomationExportStatus& status, const RequestedExportJobIdentity& identity)
{
    const bool unverified = status.code == "outcome_unknown";
    auto reply = AutomationExportStatus::encode(status);
    reply["ok"] = !unverified;
    if (unverified)
        reply["error"] = status.message.value_or("The export outcome could not be verified safely.");
    return identityReply(std::move(reply), identity.projectID, identity.jobID);
}

}
