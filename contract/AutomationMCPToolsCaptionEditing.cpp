#include "contract/AutomationJSONSchema.h"
#include "contract/AutomationMCPToolSchemas.h"
#include "contract/AutomationMCPTools.h"
#include "contract/AutomationSchemaFragments.h"

namespace kestrovane::AutomationMCPTools {

namespace {

using namespace AutomationSchemaFragments;
namespace Schemas = AutomationMCPToolSchemas;
namespace JSONSchema = AutomationJSONSchema;
using Object = AutomationJSONValue::Object;

const Names& captionActions()
{
    static const Names actions { "set_text", "set_timing", "split", "merge", "remove", "add", "show", "accept_pending",
        "discard_pending" };
    return actions;
}

const AutomationJSONValue& captionEditID()
{
    static const AutomationJSONValue schema
        = uuidString("Logical caption UUID from inspect_project captions, including captions without visible occurrences.");
    return schema;
}

const AutomationJSONValue& captionRecognitionID()
{
    static const AutomationJSONValue schema = uuidString(
        "Adopted recognition UUID from the caption page. Required for add to bind its decoded-audio clock.");
    return schema;
}

const AutomationJSONValue& pendingCaptionRecognitionID()
{
    static const AutomationJSONValue schema = uuidString(
        "Pending candidate UUID from pendingRecognitionId. Accept/discard refuses if this candidate changed.");
    return schema;
}

const AutomationJSONValue& captionEditText()
{
    static const AutomationJSONValue schema = boundedString(1, 512,
        "Nonblank input text, at most 512 Unicode scalars and no control characters. Stored text and merge results "
        "retain their larger document limits.");
    return schema;
}

const AutomationJSONValue& captionAudioStart()
{
    static const AutomationJSONValue schema = JSONSchema::number({
        .description = "Start in adopted decoded recognition audio seconds, including concatenated kept audio. Not "
                       "original source or edited display time.",
        .minimum = 0,
    });
    return schema;
}

const AutomationJSONValue& captionAudioEnd()
{
    static const AutomationJSONValue schema = JSONSchema::number({
        .description = "End on the same decoded-audio clock, greater than audioStart and within recognized audio "
                       "coverage. Add requires at least 0.3 seconds.",
        .exclusiveMinimum = 0,
    });
    return schema;
}

const AutomationJSONValue& captionSplitOffset()
{
    static const AutomationJSONValue schema = JSONSchema::integer({
        .description = "Positive extended-grapheme offset inside the full logical text. Both halves must contain text "
                       "and retain at least 0.1 seconds.",
        .minimum = 1,
    });
    return schema;
}

const AutomationJSONValue& replaceManualEdits()
{
    static const AutomationJSONValue schema = typed("boolean",
        "accept_pending only; defaults false. True explicitly permits replacing manual edits, including edits "
        "committed from pending input.");
    return schema;
}

Object captionEditProperties()
{
    return {
        { "projectId", Schemas::projectID() },
        { "id", captionEditID() },
        { "text", captionEditText() },
        { "audioStart", captionAudioStart() },
        { "audioEnd", captionAudioEnd() },
        { "offset", captionSplitOffset() },
        { "recognitionId", captionRecognitionID() },
        { "pendingRecognitionId", pendingCaptionRecognitionID() },
        { "visible", typed("boolean", "show only: caption rendering visibility; SRT export remains independent.") },
        { "replaceManualEdits", replaceManualEdits() },
        { "path", Schemas::filePath() },
    };
}

// One closed alternative admitting exactly the named properties, taken unchanged from the
// published ones.
AutomationJSONValue action(std::string name, const Names& required, const Names& optional = {})
{
    const Object published = captionEditProperties();
    Object properties;
    for (const Names* names : { &required, &optional }) {
        for (const auto& property : *names)
            properties[property] = published.at(property);
    }
    return Schemas::mutatingProjectActionObject(std::move(name), { .properties = std::move(properties), .required = required });
}

AutomationJSONValue captionEditActionSchema()
{
    return JSONSchema::oneOf(
        {
            action("set_text", { "id", "text" }),
            action("set_timing", { "id", "audioStart", "audioEnd" }),
            action("split", { "id", "offset" }),
            action("merge", { "id" }),
            action("remove", { "id" }),
            action("add", { "recognitionId", "text", "audioStart", "audioEnd" }),
            action("show", { "visible" }),
            action("accept_pending", { "pendingRecognitionId" }, { "replaceManualEdits" }),
            action("discard_pending", { "pendingRecognitionId" }),
            action("export_srt", { "path" }),
        },
        "One exact caption edit or synchronous SRT export.");
}

AutomationMCPToolDefinition editCaptionsDefinition()
{
    Names actions = captionActions();
    actions.push_back("export_srt");
    auto input = Schemas::publishedActionInput({
        .actions = actions,
        .actionDescription = "set_text/set_timing/split/merge/remove target id; add requires recognitionId and audio "
                             "bounds; show requires visible; pending actions require pendingRecognitionId; export_srt "
                             "requires path.",
        .properties = captionEditProperties(),
        .required = { "projectId" },
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "project", Schemas::freeObject() },
            { "op", stringEnum(captionActions()) },
            { "changed", typed("boolean") },
            { "recognitionId", captionRecognitionID() },
            { "resolvedPendingRecognitionId", nullable(pendingCaptionRecognitionID()) },
            { "affectedCaptionIds",
                JSONSchema::array(captionEditID(),
                    "Existing IDs targeted by the edit, including removed IDs. Merge lists first then removed next; "
                    "split lists its retained first ID.") },
            { "createdCaptionIds",
                JSONSchema::array(captionEditID(),
                    "New IDs: one for add or the second split half. Never the selection neighbour after removal.") },
            { "path", Schemas::filePath() },
            { "cueCount", JSONSchema::integer({ .minimum = 0 }) },
            { "estimatedCueCount", JSONSchema::integer({ .minimum = 0 }) },
        },
        .successRequired = { "operationId", "projectId" },
        .successAnyOf = {
            Schemas::successShape({ .required = { "project", "op", "changed", "recognitionId", "resolvedPendingRecognitionId",
                                        "affectedCaptionIds", "createdCaptionIds" } }),
            Schemas::successShape({ .required = { "path", "cueCount", "estimatedCueCount" } }),
        },
    });
    return AutomationMCPToolDefinition::make(AutomationMCPToolName::editCaptions, "Edit Captions",
        "Edit logical adopted captions by stable ID, including hidden or repeated captions. Timing is decoded "
        "recognition AUDIO seconds, not source or display time. Split offset counts grapheme clusters; merge uses the "
        "next document entry. Each edit commits pending input and creates its own Undo step. Pending accept defaults "
        "to preserving manual edits and requires the inspected candidate ID. export_srt synchronously overwrites one "
        "leased file using edited display timing, regardless of caption visibility; no job is created. Recover lost "
        "mutations by operationId, never retry as a new operation.",
        input, captionEditActionSchema(), output, { false, true, false, false },
        { AutomationWireCommand::editCaptions, AutomationWireCommand::captionsExport });
}

}

const ToolList& captionEditingTools()
{
    static const ToolList tools { editCaptionsDefinition() };
    return tools;
}

}
