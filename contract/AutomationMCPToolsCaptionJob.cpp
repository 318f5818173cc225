#include "contract/AutomationJSONSchema.h"
#include "contract/AutomationMCPToolSchemas.h"
#include "contract/AutomationMCPTools.h"
#include "contract/AutomationSchemaFragments.h"

namespace kestrovane::AutomationMCPTools {

namespace {

using namespace AutomationSchemaFragments;
namespace Schemas = AutomationMCPToolSchemas;
namespace JSONSchema = AutomationJSONSchema;

const AutomationJSONValue& captionJobID()
{
    static const AutomationJSONValue schema = uuidString(
        "Caller-generated UUID for one caption job. Never reuse for another start; retained for this app process "
        "lifetime, including failures.");
    return schema;
}

AutomationJSONValue captionJobNullable(AutomationJSONValue schema)
{
    return nullable(std::move(schema));
}

AutomationMCPToolDefinition generateCaptionsDefinition()
{
    const Names actions { "start", "status", "cancel" };
    auto input = Schemas::publishedActionInput({
        .actions = actions,
        .actionDescription = "start consumes a new jobId; status reads its retained state; cancel requests "
                             "cancellation of that exact job.",
        .properties = { { "projectId", Schemas::projectID() }, { "jobId", captionJobID() } },
        .required = { "projectId", "jobId" },
    });
    AutomationJSONValue::Array alternatives;
    for (const auto& action : actions)
        alternatives.push_back(Schemas::projectActionObject(action, { .properties = { { "jobId", captionJobID() } }, .required = { "jobId" } }));
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "jobId", captionJobID() },
            { "state", stringEnum({ "preparing", "generating", "cancelling", "completed", "failed", "cancelled" }) },
            { "runId",
                captionJobNullable(uuidString(
                    "Local transcription run UUID, null before launch. Distinct from mutation operationId and caller jobId.")) },
            { "progress", captionJobNullable(JSONSchema::number({ .minimum = 0, .maximum = 1 })) },
            { "disposition", captionJobNullable(stringEnum({ "adopted", "staged" })) },
            { "captionsEnabled", captionJobNullable(typed("boolean")) },
        },
        .successRequired = { "projectId", "jobId", "state", "runId", "progress", "disposition", "captionsEnabled" },
    });
    return AutomationMCPToolDefinition::make(AutomationMCPToolName::generateCaptions, "Generate Captions",
        "Generate captions locally using an already installed speech model. Never downloads a model. Supply a fresh "
        "caller-owned jobId for start; every attempt consumes it, including preparation failures. Poll status using "
        "the exact projectId/jobId even after the editor closes. Cancel requests stop only that run and remains "
        "cancelling until native cleanup finishes. First adoption enables captions; later generations stage a "
        "pending replacement. Completed disposition/visibility are captured at installation. Recover lost "
        "start/cancel by operationId or inspect the existing job; never start a new job automatically.",
        input, JSONSchema::oneOf(std::move(alternatives)), output, { false, false, false, false },
        { AutomationWireCommand::captionsGenerate, AutomationWireCommand::captionsStatus, AutomationWireCommand::captionsCancel });
}

}

const ToolList& captionJobTools()
{
    static const ToolList tools { generateCaptionsDefinition() };
    return tools;
}

}
