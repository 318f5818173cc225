#include "mcp-tool/kit/KestrovaneToolInputValidator.h"

#include "contract/AutomationContractRegistry.h"
#include "contract/tests/ContractSchemaValidator.h"
#include "mcp-tool/kit/tests/ToolCallFixtures.h"

#include <gtest/gtest.h>

namespace kestrovaneToolInputValidatorCrossCheckTests {

using namespace kestrovane;
using namespace kestrovane::mcp;
using kestrovane::mcp::test::validationSchema;
using kestrovane::mcp::test::withIDs;

namespace {

using Value = AutomationJSONValue;
using Object = Value::Object;
using Tool = AutomationMCPToolName;

// The walker's verdict on a call's arguments as the mapper asks for it: NUL first, then the schema.
bool walkerPasses(const Value& arguments, const Value& schema)
{
    try {
        KestrovaneToolInputValidator::requireNoNul(arguments, "$");
        KestrovaneToolInputValidator::validate(arguments, schema, "$");
        return true;
    } catch (const KestrovaneBridgeError&) {
        return false;
    }
}

// Values that each break one rule a schema may hold for the value replaced: its kind, a bound of
// either side, wholeness, a length, the UUID form, and NUL.
std::vector<Value> breakingReplacements(const Value& value)
{
    using namespace std::string_literals;
    if (const std::string* text = value.string()) {
        return { 12, "", std::string(1100, 'x'), "e621e1f8-c36c-495a-93fc-0c247a3e6e5", "{" + *text + "}", *text + "\0"s };
    }
    if (value.number())
        return { "1", -1e9, 1e9, 0.5, -0.0, true };
    if (value.boolean())
        return { "true", nullptr };
    if (value.object())
        return { Value::Array {}, "object" };
    return { Object {} };
}

// Every value one change away from a valid one: a member added, removed or replaced, also inside
// nested objects.
void collectVariants(const Value& value, std::vector<Value>& variants, int depth = 0)
{
    const Object* object = value.object();
    if (!object || depth > 2)
        return;
    Object added = *object;
    added["unexpected"] = 1;
    variants.push_back(added);
    for (const auto& [name, member] : *object) {
        Object removed = *object;
        removed.erase(name);
        variants.push_back(removed);
        for (Value replacement : breakingReplacements(member)) {
            Object replaced = *object;
            replaced[name] = std::move(replacement);
            variants.push_back(replaced);
        }
        std::vector<Value> nested;
        collectVariants(member, nested, depth + 1);
        for (Value& variant : nested) {
            Object replaced = *object;
            replaced[name] = std::move(variant);
            variants.push_back(replaced);
        }
    }
}

}

TEST(KestrovaneToolInputValidatorCrossCheck, TheWalkerAndTheReferenceValidatorAgreeOnEveryToolsArguments)
{
    struct ToolCalls {
        Tool tool;
        std::vector<std::string> valid;
    };
    const ToolCalls calls[] = {
        { Tool::status, { "{}", R"({"includeServerIdentity": true})", R"({"operationId": "$P"})" } },
        { Tool::listCaptureTargets, { "{}", R"({"app": "Terminal", "minSize": 0, "onScreenOnly": true})" } },
        { Tool::capture,
            { R"({"action": "record"})", R"({"action": "record", "target": {"kind": "main_display"}, "keystrokes": false})",
                R"({"action": "screenshot", "target": {"kind": "windowArea", "id": 7, "rect": {"x": 0, "y": 0, "width": 10, "height": 5}}})",
                R"({"action": "record", "target": {"kind": "area", "rect": {"x": -5, "y": 0, "width": 1, "height": 1}}})",
                R"({"action": "screenshot", "target": {"kind": "display", "id": 4294967295}, "excludeTitleBar": true})" } },
        { Tool::controlRecording, { R"({"action": "pause"})", R"({"action": "mark", "label": "intro"})" } },
        { Tool::openProject, { R"({"path": "~/Demo.kestrovane"})" } },
        { Tool::inspectProject,
            { R"({"action": "info"})", R"({"action": "captions", "projectId": "$P", "limit": 500, "offset": 0})",
                R"({"action": "preview", "projectId": "$P", "at": 0, "maxWidth": 64})" } },
        { Tool::saveProject, { R"({"projectId": "$P"})", R"({"projectId": "$P", "path": "Copy"})" } },
        { Tool::closeProject, { R"({"projectId": "$P", "discardCapture": true})" } },
        { Tool::editTimeline,
            { R"({"action": "zoom_add", "projectId": "$P", "at": 0, "duration": 1, "level": 4, "focus": {"x": 1, "y": 0}})",
                R"({"action": "trim", "projectId": "$P", "id": "$J", "start": 0})",
                R"({"action": "split", "projectId": "$P", "at": 1.5})", R"({"action": "speed", "projectId": "$P", "id": "$J", "speed": 8})" } },
        { Tool::listStyles, { "{}", R"({"projectId": "$P"})" } },
        { Tool::editStyle,
            { R"({"action": "apply_preset", "projectId": "$P", "preset": "Clean"})",
                R"({"action": "background_mesh", "projectId": "$P", "index": 2})",
                R"({"action": "border", "projectId": "$P", "preset": "Fine"})", R"({"action": "look", "projectId": "$P", "padding": 0.5})",
                R"({"action": "cursor", "projectId": "$P", "style": "circle", "scale": 0.5})",
                R"({"action": "crop", "projectId": "$P", "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})" } },
        { Tool::editScreenshot,
            { R"({"action": "annotate", "projectId": "$P", "kind": "rectangle", "rect": {"x": 0, "y": 0, "width": 0.5, "height": 0.5}, "color": "#ff0000"})",
                R"({"action": "annotate", "projectId": "$P", "kind": "text", "at": {"x": 0.1, "y": 0.1}, "text": "Hi"})",
                R"({"action": "remove_annotation", "projectId": "$P", "id": "$J"})", R"({"action": "remove_mosaic", "projectId": "$P", "index": 0})" } },
        { Tool::configureExport,
            { R"({"projectId": "$P", "settings": {"format": "gif", "gifLoop": "once"}})",
                R"({"projectId": "$P", "settings": {"mediaKind": "screenshot", "width": 100}})" } },
        { Tool::export_,
            { R"({"action": "start", "projectId": "$P", "jobId": "$J", "path": "out.mp4", "settings": {"quality": 100}})",
                R"({"action": "status", "projectId": "$P", "jobId": "$J"})" } },
        { Tool::history, { R"({"action": "redo", "projectId": "$P", "steps": 1})" } },
        { Tool::editVideoAnnotations,
            { R"({"action": "add", "projectId": "$P", "kind": "ellipse", "start": 0, "end": 1, "rect": {"x": 0, "y": 0, "width": 1, "height": 1}})",
                R"({"action": "remove", "projectId": "$P", "id": "$J"})" } },
        { Tool::editCaptions,
            { R"({"action": "set_text", "projectId": "$P", "id": "$J", "text": "Hello"})",
                R"({"action": "split", "projectId": "$P", "id": "$J", "offset": 1})",
                R"({"action": "export_srt", "projectId": "$P", "path": "captions.srt"})" } },
        { Tool::generateCaptions, { R"({"action": "start", "projectId": "$P", "jobId": "$J"})" } },
    };
    std::size_t toolsCovered = 0;
    for (const auto& entry : calls) {
        SCOPED_TRACE(rawValue(entry.tool));
        ++toolsCovered;
        const Value& schema = validationSchema(entry.tool);
        std::size_t refused = 0;
        for (const std::string& text : entry.valid) {
            const Value arguments = Value::parse(withIDs(text));
            SCOPED_TRACE(arguments.serialized());
            EXPECT_TRUE(walkerPasses(arguments, schema));
            EXPECT_EQ(ContractSchemaValidator::violation(entry.tool, ContractSchemaValidator::Schema::validation, arguments), std::nullopt);
            std::vector<Value> variants;
            collectVariants(arguments, variants);
                for (const Value& variant : variants) {
                const auto reference = ContractSchemaValidator::violation(entry.tool, ContractSchemaValidator::Schema::validation, variant);
                const bool walker = walkerPasses(variant, schema);
                EXPECT_EQ(walker, !reference) << variant.serialized() << " reference: " << reference.value_or("passes");
                refused += walker ? 0 : 1;
            }
        }
        // Each tool's table must break its schema somewhere, or the agreement proves nothing.
        EXPECT_GT(refused, 0u);
    }
    EXPECT_EQ(toolsCovered, AutomationContractRegistry::tools().size());
}

}
