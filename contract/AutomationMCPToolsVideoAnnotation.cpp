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

const AutomationJSONValue& videoAnnotationText()
{
    static const AutomationJSONValue schema
        = boundedString(1, 512, "Video annotation text: 1–512 Unicode scalars, no control characters.");
    return schema;
}

const AutomationJSONValue& videoAnnotationStart()
{
    static const AutomationJSONValue schema = JSONSchema::number({
        .description = "Inclusive start in original source-media seconds; finite and at least zero.",
        .minimum = 0,
    });
    return schema;
}

const AutomationJSONValue& videoAnnotationEnd()
{
    static const AutomationJSONValue schema = JSONSchema::number({
        .description = "Exclusive end in original source-media seconds; greater than start, within available source bounds.",
        .exclusiveMinimum = 0,
    });
    return schema;
}

const AutomationJSONValue& videoAnnotationEntrance()
{
    static const AutomationJSONValue schema
        = stringEnum({ "auto", "fade", "none" }, "Entrance motion; defaults to none. Mosaic permits only none.");
    return schema;
}

Object videoAnnotationPublishedProperties()
{
    return {
        { "projectId", Schemas::projectID() },
        { "id", Schemas::annotationID() },
        { "kind",
            stringEnum({ "rectangle", "roundedRectangle", "ellipse", "highlight", "arrow", "line", "text", "number", "mosaic" },
                "Annotation kind: rectangle, roundedRectangle, ellipse, highlight and timed privacy mosaic require "
                "rect; arrow and line require from/to; text and number require at. Text also requires text.") },
        { "start", videoAnnotationStart() },
        { "end", videoAnnotationEnd() },
        { "entrance", videoAnnotationEntrance() },
        { "rect", Schemas::normalizedRect() },
        { "from", Schemas::point(normalizedPointDescription) },
        { "to", Schemas::point(normalizedPointDescription) },
        { "at", Schemas::point(normalizedPointDescription) },
        { "text", videoAnnotationText() },
        { "color", Schemas::color() },
        { "width",
            described(strokeWidth(), "Stroke, font or badge size as a fraction of image height; omitted for highlight/mosaic.") },
    };
}

// One "add" alternative: its kinds, its geometry and whether it takes color and width. A mosaic
// takes no entrance motion at all.
AutomationJSONValue add(const Names& kinds, Object geometry, const Names& required, bool styled)
{
    Object properties = std::move(geometry);
    properties["kind"] = stringEnum(kinds);
    properties["start"] = videoAnnotationStart();
    properties["end"] = videoAnnotationEnd();
    properties["entrance"] = kinds == Names { "mosaic" } ? stringConstant("none") : videoAnnotationEntrance();
    if (styled) {
        properties["color"] = Schemas::color();
        properties["width"] = strokeWidth();
    }
    Names allRequired { "kind", "start", "end" };
    allRequired.insert(allRequired.end(), required.begin(), required.end());
    return Schemas::mutatingProjectActionObject("add", { .properties = std::move(properties), .required = std::move(allRequired) });
}

AutomationJSONValue videoAnnotationActionSchema()
{
    Object rect { { "rect", Schemas::normalizedRect() } };
    return JSONSchema::oneOf(
        {
            add({ "rectangle", "roundedRectangle", "ellipse" }, rect, { "rect" }, true),
            add({ "highlight" }, rect, { "rect" }, false),
            add({ "mosaic" }, rect, { "rect" }, false),
            add({ "arrow", "line" }, { { "from", Schemas::point(normalizedPointDescription) }, { "to", Schemas::point(normalizedPointDescription) } },
                { "from", "to" }, true),
            add({ "text" }, { { "at", Schemas::point(normalizedPointDescription) }, { "text", videoAnnotationText() } }, { "at", "text" }, true),
            add({ "number" }, { { "at", Schemas::point(normalizedPointDescription) } }, { "at" }, true),
            Schemas::mutatingProjectActionObject("remove",
                { .properties = { { "id", Schemas::annotationID() } }, .required = { "id" } }),
        },
        "One timed video annotation edit with exact source timing and kind-specific geometry.");
}

AutomationMCPToolDefinition editVideoAnnotationsDefinition()
{
    auto input = Schemas::publishedActionInput({
        .actions = { "add", "remove" },
        .actionDescription = "add requires kind, start, end and kind-specific geometry; remove requires id only.",
        .properties = videoAnnotationPublishedProperties(),
        .required = { "projectId" },
    });
    auto output = Schemas::output({
        .properties = {
            { "projectId", Schemas::projectID() },
            { "annotationId", Schemas::annotationID() },
            { "project", Schemas::freeObject() },
        },
        .successRequired = { "operationId", "projectId", "annotationId", "project" },
    });
    return AutomationMCPToolDefinition::make(AutomationMCPToolName::editVideoAnnotations, "Edit Video Annotations",
        "Add or remove one timed annotation in an exact video editor. Geometry uses normalized 0–1 source-image "
        "fractions, origin top-left. start/end are original SOURCE seconds, not edited display time: exact endpoints "
        "are retained across cuts and every repeated clip shows its occurrence. The range must be inside available "
        "source bounds and intersect a kept clip. Pending input commits first. Each command is one Undo step. Mosaic "
        "uses no entrance motion. A lost response must be recovered with operationId, never retried as a new mutation.",
        input, videoAnnotationActionSchema(), output, { false, true, false, false },
        { AutomationWireCommand::editVideoAnnotate, AutomationWireCommand::editVideoAnnotateRemove });
}

}

const ToolList& videoAnnotationTools()
{
    static const ToolList tools { editVideoAnnotationsDefinition() };
    return tools;
}

}
