#include "contract/AutomationJSONSchema.h"
#include "contract/AutomationMCPToolSchemas.h"
#include "contract/AutomationMCPTools.h"
#include "contract/AutomationSchemaFragments.h"

namespace kestrovane::AutomationMCPTools {

namespace {

using namespace AutomationSchemaFragments;
namespace Schemas = AutomationMCPToolSchemas;
namespace JSONSchema = AutomationJSONSchema;

const AutomationJSONValue& historySteps()
{
    static const AutomationJSONValue schema = JSONSchema::integer({
        .description = "Maximum steps to perform, from 1 through 10; defaults to 1. Stops early on empty history or an "
                       "unfinished edit.",
        .minimum = 1,
        .maximum = 10,
    });
    return schema;
}

AutomationMCPToolDefinition historyDefinition()
{
    const Names actions { "undo", "redo" };
    auto input = Schemas::publishedActionInput({
        .actions = actions,
        .actionDescription = "undo reverses prior edits; redo reapplies undone edits. Both may affect manual edits.",
        .properties = { { "projectId", Schemas::projectID() }, { "steps", historySteps() } },
        .required = { "projectId" },
    });
    // One closed object rather than a one-of: both actions take the same fields.
    auto validation = Schemas::inputObject({
        .properties = {
            { "action", stringEnum(actions) },
            { "projectId", Schemas::projectID() },
            { "steps", historySteps() },
        },
        .required = { "action", "projectId" },
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "project", Schemas::freeObject() },
            { "action", stringEnum(actions) },
            { "requestedSteps", JSONSchema::integer({ .minimum = 1, .maximum = 10 }) },
            { "completedSteps", JSONSchema::integer({ .minimum = 0, .maximum = 10 }) },
            { "actionNames",
                JSONSchema::array(typed("string"),
                    "Native action names in execution order, including empty names for unnamed steps.") },
            { "stopReason", stringEnum({ "completed", "empty", "blocked" }) },
            { "snapshotUnavailable",
                typed("boolean",
                    "Only on outcome_unknown: history progress is known, but the fresh project snapshot could not be "
                    "encoded.") },
            { "actionNamesTruncated",
                typed("boolean",
                    "Only on snapshotUnavailable: oversized native names were shortened; count and order remain exact.") },
        },
        .successRequired = { "operationId", "projectId", "project", "action", "requestedSteps", "completedSteps",
            "actionNames", "stopReason" },
    });
    return AutomationMCPToolDefinition::make(AutomationMCPToolName::history, "Project History",
        "Undo or redo 1 to 10 steps in one exact editor, including the user's manual edits. Pending input is "
        "committed first, as with the app's Undo/Redo. Returns performed action names in order and a fresh project "
        "snapshot. Stops when history is empty or an unfinished edit blocks a step. An empty history is successful; "
        "history_blocked is a known failure that retains any completed steps and committed input, with no rollback. "
        "Even completedSteps 0 does not promise the document was unchanged. A lost response must be recovered with "
        "operationId, never retried as a new mutation.",
        input, validation, output, { false, true, false, false }, { AutomationWireCommand::editHistory });
}

}

const ToolList& historyTools()
{
    static const ToolList tools { historyDefinition() };
    return tools;
}

}
