#include "mcp-tool/kit/KestrovaneToolRequestMapper.h"

#include "mcp-tool/kit/KestrovaneBridgeError.h"
#include "mcp-tool/kit/KestrovaneProcessDirectories.h"
#include "mcp-tool/kit/KestrovaneToolInputValidator.h"
#include "mcp-tool/kit/KestrovaneToolSchemas.h"
#include "platform/fs/PosixError.h"
#include "platform/paths/Paths.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <span>
#include <unistd.h>
#include <vector>

namespace kestrovane::mcp {

namespace {

using Value = AutomationJSONValue;
using Fields = KestrovaneToolRequestMapper::Fields;
using Tool = AutomationMCPToolName;
using enum AutomationWireCommand;

[[noreturn]] void fail(std::string message)
{
    throw KestrovaneBridgeError(KestrovaneBridgeError::Code::invalidArguments, std::move(message));
}

struct ActionRoute {
    std::string_view action;
    AutomationWireCommand command;
};

// A tool whose "action" word picks the command; any other word gets the tool's own message.
struct ActionTool {
    Tool tool;
    std::vector<ActionRoute> routes;
    std::string_view otherAction;
};

const std::vector<ActionTool>& actionTools()
{
    static const std::vector<ActionTool> tools {
        { Tool::capture, { { "record", recordStart }, { "screenshot", shot } }, "capture action must be record or screenshot." },
        { Tool::controlRecording,
            { { "pause", recordPause }, { "resume", recordResume }, { "stop", recordStop }, { "mark", recordMark } },
            "control_recording action must be pause, resume, stop, or mark." },
        { Tool::inspectProject,
            { { "info", projectInfo }, { "text", projectText }, { "captions", projectCaptions }, { "preview", projectPreview } },
            "inspect_project action must be info, text, captions, or preview." },
        { Tool::editTimeline,
            { { "zoom_add", editZoomAdd }, { "zoom_remove", editZoomRemove }, { "zoom_level", editZoomLevel },
                { "trim", editTrim }, { "split", editSplit }, { "speed", editSpeed } },
            "edit_timeline action is not supported." },
        { Tool::editStyle,
            { { "apply_preset", editStyle }, { "background_color", editBackground }, { "background_mesh", editBackground },
                { "background_gradient", editBackground }, { "border", editBorder }, { "look", editLook },
                { "cursor", editCursor }, { "keystrokes", editKeystrokes }, { "aspect", editAspect }, { "crop", editCrop } },
            "edit_style action is not supported." },
        { Tool::editScreenshot,
            { { "annotate", editAnnotate }, { "remove_annotation", editAnnotateRemove }, { "mosaic", editMosaic },
                { "remove_mosaic", editMosaicRemove } },
            "edit_screenshot action is not supported." },
        { Tool::export_, { { "start", exportStart }, { "status", exportStatus }, { "cancel", exportCancel } },
            "export action must be start, status, or cancel." },
        { Tool::generateCaptions, { { "start", captionsGenerate }, { "status", captionsStatus }, { "cancel", captionsCancel } },
            "generate_captions action must be start, status, or cancel." },
    };
    return tools;
}

// The tools whose arguments go to the wire as they are, "action" included when they have one.
constexpr std::array<std::pair<Tool, AutomationWireCommand>, 6> unchangedTools { {
    { Tool::listCaptureTargets, recordTargets },
    { Tool::listStyles, styleOptions },
    { Tool::closeProject, projectClose },
    { Tool::history, editHistory },
    { Tool::openProject, projectOpen },
    { Tool::saveProject, projectSave },
} };

// The background actions whose "index" names a mesh or a gradient on the wire.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> backgroundIndexKeys { {
    { "background_mesh", "mesh" },
    { "background_gradient", "gradient" },
} };

// The export setting keys of each media kind; "mediaKind" itself is allowed with either.
constexpr std::array<std::string_view, 5> videoSettingKeys { "format", "resolution", "quality", "gifQuality", "gifLoop" };
constexpr std::array<std::string_view, 4> screenshotSettingKeys { "format", "scale", "width", "quality" };

bool contains(std::span<const std::string_view> keys, std::string_view key)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

void moveField(Fields& fields, const std::string& from, const std::string& to)
{
    auto member = fields.find(from);
    if (member == fields.end())
        return;
    Value value = std::move(member->second);
    fields.erase(member);
    fields[to] = std::move(value);
}

// The member under key is exactly that text: no reader, so an absent or non-text value is just "not it".
bool isRawText(const Fields& fields, const std::string& key, std::string_view text)
{
    auto member = fields.find(key);
    return member != fields.end() && member->second.string() && *member->second.string() == text;
}

}

KestrovaneToolRequestMapper::KestrovaneToolRequestMapper(std::string currentDirectory, std::string homeDirectory,
    OperationIDGenerator operationIDGenerator)
    : m_currentDirectory(std::move(currentDirectory))
    , m_homeDirectory(std::move(homeDirectory))
    , m_operationIDGenerator(std::move(operationIDGenerator))
{
}

KestrovaneToolRequestMapper KestrovaneToolRequestMapper::forCurrentProcess()
{
    return KestrovaneToolRequestMapper(KestrovaneProcessDirectories::current(), KestrovaneProcessDirectories::home());
}

KestrovaneToolRequest KestrovaneToolRequestMapper::map(std::string_view toolName, const Fields& arguments) const
{
    const std::optional<Tool> tool = enumFromRawValue<Tool>(toolName);
    const KestrovaneCompiledSchema* schema = tool ? KestrovaneToolSchemas::input(*tool) : nullptr;
    if (!schema)
        throw KestrovaneBridgeError::unknownTool(toolName);

    const Value argumentsValue(arguments);
    KestrovaneToolInputValidator::requireNoNul(argumentsValue, "$");
    KestrovaneToolInputValidator::validate(argumentsValue, *schema, "$");

    KestrovaneToolRequest request = mapTool(*tool, arguments);
    validateControlCharacters(request);
    validateBindings(request);
    validateWireSize(request);
    return request;
}

KestrovaneToolRequest KestrovaneToolRequestMapper::mapTool(Tool tool, const Fields& arguments) const
{
    switch (tool) {
    case Tool::status:
        return mapStatus(arguments);
    case Tool::configureExport:
        return mapExportConfiguration(arguments);
    case Tool::editCaptions:
        return mapCaptionEdit(arguments);
    case Tool::editVideoAnnotations: {
        Fields fields = arguments;
        const bool adds = isRawText(fields, "action", "add");
        fields.erase("action");
        return make(tool, adds ? editVideoAnnotate : editVideoAnnotateRemove, std::move(fields));
    }
    default:
        break;
    }
    for (const auto& [unchangedTool, command] : unchangedTools) {
        if (unchangedTool != tool)
            continue;
        Fields fields = arguments;
        if (tool == Tool::openProject)
            replacePath(fields, true, AutomationFilePathPurpose::existingInput);
        else if (tool == Tool::saveProject)
            replacePath(fields, false, AutomationFilePathPurpose::projectSave);
        return make(tool, command, std::move(fields));
    }
    return mapAction(tool, arguments);
}

KestrovaneToolRequest KestrovaneToolRequestMapper::mapStatus(const Fields& arguments) const
{
    if (auto operationID = arguments.find("operationId"); operationID != arguments.end())
        return make(Tool::status, operationStatus, Fields { { "operationId", operationID->second } });
    bool includeServerIdentity = false;
    if (auto flag = arguments.find("includeServerIdentity"); flag != arguments.end()) {
        if (!flag->second.boolean())
            fail("includeServerIdentity must be a Boolean.");
        includeServerIdentity = *flag->second.boolean();
    }
    return { Tool::status, status, Fields { { "cmd", std::string(rawValue(status)) } }, includeServerIdentity };
}

KestrovaneToolRequest KestrovaneToolRequestMapper::mapAction(Tool tool, const Fields& arguments) const
{
    const auto toolEntry = std::find_if(actionTools().begin(), actionTools().end(), [&](const ActionTool& entry) { return entry.tool == tool; });
    const std::string& action = requiredString("action", arguments);
    const auto route = std::find_if(toolEntry->routes.begin(), toolEntry->routes.end(), [&](const ActionRoute& entry) { return entry.action == action; });
    if (route == toolEntry->routes.end())
        fail(std::string(toolEntry->otherAction));

    Fields fields = arguments;
    fields.erase("action");
    if (tool == Tool::capture) {
        auto target = fields.find("target");
        if (target != fields.end()) {
            const Value value = std::move(target->second);
            fields.erase(target);
            flattenCaptureTarget(value, fields);
        }
    }
    for (const auto& [indexAction, key] : backgroundIndexKeys) {
        if (tool == Tool::editStyle && action == indexAction)
            moveField(fields, "index", std::string(key));
    }
    if (route->command == exportStart) {
        replacePath(fields, true, AutomationFilePathPurpose::general);
        if (auto settings = fields.find("settings"); settings != fields.end()) {
            const Value value = std::move(settings->second);
            fields.erase(settings);
            mergeSettings(value, false, fields);
        }
    }
    return make(tool, route->command, std::move(fields));
}

KestrovaneToolRequest KestrovaneToolRequestMapper::mapExportConfiguration(const Fields& arguments) const
{
    Fields fields { { "projectId", required("projectId", arguments) } };
    mergeSettings(required("settings", arguments), true, fields);
    return make(Tool::configureExport, editExport, std::move(fields));
}

KestrovaneToolRequest KestrovaneToolRequestMapper::mapCaptionEdit(const Fields& arguments) const
{
    Fields fields = arguments;
    if (isRawText(fields, "action", "export_srt")) {
        fields.erase("action");
        replacePath(fields, true, AutomationFilePathPurpose::general);
        return make(Tool::editCaptions, captionsExport, std::move(fields));
    }
    moveField(fields, "action", "op");
    return make(Tool::editCaptions, editCaptions, std::move(fields));
}

KestrovaneToolRequest KestrovaneToolRequestMapper::make(Tool tool, AutomationWireCommand command, Fields fields) const
{
    if (metadata(command).mutation != AutomationMutationKind::readOnly)
        fields["operationId"] = m_operationIDGenerator().string();
    fields["cmd"] = std::string(rawValue(command));
    return { tool, command, std::move(fields), false };
}

void KestrovaneToolRequestMapper::flattenCaptureTarget(const Value& target, Fields& fields)
{
    const Fields* members = target.object();
    if (!members)
        fail("target must be an object.");
    const std::string& kind = requiredString("kind", *members);
    // Each kind's wire fields in the order they are added, each taken from the target's member.
    struct Flattened {
        std::string_view kind;
        std::vector<std::pair<std::string_view, std::string_view>> fields;
    };
    static const std::vector<Flattened> kinds {
        { "main_display", {} },
        { "display", { { "displayId", "id" } } },
        { "window", { { "windowId", "id" } } },
        { "area", { { "area", "rect" } } },
        { "windowArea", { { "windowId", "id" }, { "windowArea", "rect" } } },
    };
    const auto entry = std::find_if(kinds.begin(), kinds.end(), [&](const Flattened& candidate) { return candidate.kind == kind; });
    if (entry == kinds.end())
        fail("target kind is not supported.");
    for (const auto& [wireKey, targetKey] : entry->fields)
        fields[std::string(wireKey)] = required(targetKey, *members);
}

void KestrovaneToolRequestMapper::mergeSettings(const Value& settings, bool requireChange, Fields& fields)
{
    const Fields* members = settings.object();
    if (!members)
        fail("settings must be an object.");
    const std::optional<std::string> mediaKind = optionalString("mediaKind", *members);
    const bool video = !mediaKind || *mediaKind == "video";
    const bool screenshot = !mediaKind || *mediaKind == "screenshot";
    if (!video && !screenshot)
        fail("settings.mediaKind must be video or screenshot.");
    auto allowed = [&](std::string_view key) {
        return (video && contains(videoSettingKeys, key)) || (screenshot && contains(screenshotSettingKeys, key));
    };

    std::string unsupported;
    bool changes = false;
    // The object's own order is ascending by code point, the order the message lists names in.
    for (const auto& [key, value] : *members) {
        changes = changes || allowed(key);
        if (!allowed(key) && key != "mediaKind")
            unsupported += (unsupported.empty() ? "" : ", ") + key;
    }
    if (!unsupported.empty())
        fail("settings contains unsupported field(s): " + unsupported + ".");
    if (requireChange && !changes)
        fail("settings must include at least one export setting to change.");
    for (const auto& [key, value] : *members)
        fields[key] = value;
}

}
