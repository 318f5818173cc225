#include "app/automation/router/tests/CommandCaseTable.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/tests/TemporaryPreferences.h"

#include <gtest/gtest.h>

namespace kestrovane::automationCommandRouterEditCommandsTests {
namespace {

using namespace AutomationCommandRouter;
using enum AutomationWireCommand;
using nlohmann::json;
using namespace test;

const std::string projectIDText = RecordingCommandHandlers::projectID.string();
const std::string spanText = RecordingCommandHandlers::spanID.string();
const json edited { { "ok", true }, { "projectId", projectIDText }, { "project", AutomationProjectInfo::encode(RecordingCommandHandlers::projectSnapshot()) } };
const std::string focusMessage = "edit.zoom.add \"focus\" must be an object {x, y} of 0-1 fractions of the frame (0,0 = top-left)";
const std::string numericAtMessage = "edit.zoom.add requires a numeric \"at\" (source seconds)";

json withSpan()
{
    auto reply = edited;
    reply["spanId"] = spanText;
    return reply;
}

TEST(AutomationCommandRouterEditCommands, TableEditsReadInOrderAndTheFirstRefusalEndsTheCommand)
{
    const std::string exportCall = "automationSetExportSettings mediaKind=[video] format=[] resolution=none quality=0.8 gifQuality=none gifLoop=none "
                                   "scale=none width=1920";
    const std::vector<CommandCase> cases = {
        { "remove a span", editZoomRemove, { { "id", " S1 " } }, { "automationRemoveZoomSpan id=[S1]" }, edited, { okLine("edit.zoom.remove", "span=S1") } },
        { "remove without an id", editZoomRemove, { { "id", "  " } }, {}, refusalReply("edit.zoom.remove requires a non-empty \"id\""), {} },
        { "zoom level", editZoomLevel, { { "id", "S1" }, { "level", "2.5" } }, { "automationSetZoomLevel id=[S1] level=2.5" }, edited,
            { okLine("edit.zoom.level", "span=S1") } },
        { "zoom level without a number", editZoomLevel, { { "id", "S1" }, { "level", true } }, {},
            refusalReply("edit.zoom.level requires a numeric \"level\""), {} },
        { "trim both ends", editTrim, { { "id", "C1" }, { "start", 1 }, { "end", "4.5" } }, { "automationTrimClip id=[C1] start=1 end=4.5" }, edited,
            { okLine("edit.trim", "clip=C1") } },
        { "trim with a word for start", editTrim, { { "id", "C1" }, { "start", "x" } }, {}, editFailedReply("\"start\" must be a number"),
            { failedLine("edit.trim") } },
        { "trim with neither end reaches the handler", editTrim, { { "id", "C1" } }, { "automationTrimClip id=[C1] start=none end=none" },
            editFailedReply("a trim needs at least one of \"start\" or \"end\""), { failedLine("edit.trim") },
            [](auto& h) { h.failures["automationTrimClip"] = std::make_exception_ptr(AutomationCommandError::editFailed("a trim needs at least one of \"start\" or \"end\"")); } },
        { "trim without an id reads no end", editTrim, { { "start", "x" } }, {}, refusalReply("edit.trim requires a non-empty \"id\""), {} },
        { "split", editSplit, { { "at", 3.25 } }, { "automationSplit at=3.25" }, edited, { okLine("edit.split", "at=3.25") } },
        { "split without a time", editSplit, json::object(), {}, refusalReply("edit.split requires a numeric \"at\" (timeline seconds)"), {} },
        { "speed", editSpeed, { { "id", "C1" }, { "speed", 2 } }, { "automationSetClipSpeed id=[C1] speed=2" }, edited, { okLine("edit.speed", "clip=C1") } },
        { "speed without id or speed is refused for the id", editSpeed, json::object(), {}, refusalReply("edit.speed requires a non-empty \"id\""), {} },
        { "speed without a speed", editSpeed, { { "id", "C1" } }, {}, refusalReply("edit.speed requires a numeric \"speed\""), {} },
        { "style", editStyle, { { "preset", "Clean" } }, { "automationApplyStyle preset=[Clean]" }, edited, { okLine("edit.style", "preset=Clean") } },
        { "style without a preset", editStyle, { { "preset", 3 } }, {}, refusalReply("edit.style requires a non-empty \"preset\""), {} },
        { "background with an empty colour passes it on", editBackground, { { "color", "" } }, { "automationSetBackground color=[] mesh=none gradient=none" },
            edited, { okLine("edit.background") } },
        { "background mesh as sent", editBackground, { { "mesh", 1.5 }, { "gradient", "2" } }, { "automationSetBackground color=none mesh=1.5 gradient=2" },
            edited, { okLine("edit.background") } },
        { "background with a numeric colour", editBackground, { { "color", 7 } }, {}, editFailedReply("\"color\" must be a string"),
            { failedLine("edit.background") } },
        { "border", editBorder, { { "preset", " thin " } }, { "automationSetBorder preset=[thin]" }, edited, { okLine("edit.border", "preset=thin") } },
        { "border without a preset", editBorder, json::object(), {}, refusalReply("edit.border requires a non-empty \"preset\""), {} },
        { "look with the shadow off", editLook, { { "shadow", "off" }, { "padding", 12 } },
            { "automationSetLook padding=12 shadow=false shadowOpacity=none shadowRadius=none shadowOffsetY=none cornerRadius=none" }, edited,
            { okLine("edit.look") } },
        { "look with a shadow of 2", editLook, { { "shadow", 2 }, { "cornerRadius", "x" } }, {},
            editFailedReply("\"shadow\" must be a boolean (true/false, on/off, yes/no, or 1/0)"), { failedLine("edit.look") } },
        { "export width as text", editExport, { { "mediaKind", "video" }, { "format", " " }, { "quality", 0.8 }, { "width", "1920" } }, { exportCall }, edited,
            { okLine("edit.export") } },
        { "export with a word for quality", editExport, { { "quality", "high" } }, {}, editFailedReply("\"quality\" must be a number"),
            { failedLine("edit.export") } },
        { "an edit the handler refuses", editStyle, { { "preset", "Clean" } }, { "automationApplyStyle preset=[Clean]" },
            { { "ok", false }, { "code", "no_editor" }, { "error", AutomationCommandError::noEditor().description() }, { "reasonCode", "no_editor" } }, { failedLine("edit.style") },
            [](auto& h) { h.failures["automationApplyStyle"] = std::make_exception_ptr(AutomationCommandError::noEditor()); } },
    };
    test::expectCommandCases(cases);
}

TEST(AutomationCommandRouterEditCommands, AZoomSpanNeedsANumericTimeAndAFocusThatIsAPointWhenThere)
{
    const std::string addedLine = okLine("edit.zoom.add", "span=" + spanText);
    const std::vector<std::string> lookup { "automationEditableViewModel" };
    auto calls = [&](const std::string& added) {
        auto all = lookup;
        all.push_back(added);
        return all;
    };
    const std::vector<CommandCase> cases = {
        { "at as text", editZoomAdd, { { "at", "12.5" } }, calls("automationAddZoomSpan at=12.5 duration=none level=none focus=none"), withSpan(), { addedLine } },
        { "at as a boolean", editZoomAdd, { { "at", true } }, {}, refusalReply(numericAtMessage), {} },
        { "without at", editZoomAdd, { { "focus", { { "x", 0.5 } } } }, {}, refusalReply(numericAtMessage), {} },
        { "null focus", editZoomAdd, { { "at", 1 }, { "focus", nullptr } }, {}, refusalReply(focusMessage), {} },
        { "focus without y", editZoomAdd, { { "at", 1 }, { "focus", { { "x", 0.5 } } } }, {}, refusalReply(focusMessage), {} },
        { "focus past the frame reaches the handler", editZoomAdd, { { "at", 1 }, { "focus", { { "x", 2 }, { "y", "0.25" } } }, { "level", 2 } },
            calls("automationAddZoomSpan at=1 duration=none level=2 focus=[2,0.25]"), withSpan(), { addedLine } },
        { "duration that is no number", editZoomAdd, { { "at", 1 }, { "duration", "long" }, { "level", "x" } }, {},
            editFailedReply("\"duration\" must be a number"), { failedLine("edit.zoom.add") } },
        { "a screenshot project", editZoomAdd, { { "at", 1 } }, lookup, editFailedReply("the open editor is a screenshot project; editing needs a video project"),
            { failedLine("edit.zoom.add") },
            [](auto& h) {
                h.failures["automationEditableViewModel"] = std::make_exception_ptr(
                    AutomationCommandError::editFailed("the open editor is a screenshot project; editing needs a video project"));
            } },
        { "a span the handler refuses", editZoomAdd, { { "at", 1 }, { "duration", 0.1 } },
            calls("automationAddZoomSpan at=1 duration=0.1 level=none focus=none"), editFailedReply("too short"), { failedLine("edit.zoom.add") },
            [](auto& h) { h.failures["automationAddZoomSpan"] = std::make_exception_ptr(AutomationCommandError::editFailed("too short")); } },
    };
    test::expectCommandCases(cases);
}

TEST(AutomationCommandRouterEditCommands, StyleOptionsNameTheRequestedProjectAndTheSavedPresets)
{
    test::TemporaryPreferences preferences;
    UserStylePreset saved;
    saved.id = Uuid::random();
    saved.name = "Launch";
    ASSERT_TRUE(UserStylePresetStore::save({ saved }, *preferences.defaults));
    // The router hands the registered editor on and never looks inside it.
    alignas(16) static unsigned char registeredEditor[16];
    test::RecordingEditorWindows windows;
    windows.registeredEditors[RecordingCommandHandlers::projectID]
        = std::shared_ptr<EditorViewModel>(std::shared_ptr<void>(), reinterpret_cast<EditorViewModel*>(registeredEditor));
    const auto savedCount = std::to_string(UserStylePresetStore::load(*preferences.defaults).size());
    const json options { { "ok", true }, { "builtInStylePresets", json::array({ { { "id", "clean" }, { "name", "Clean" } } }) },
        { "savedStylePresets", json::array() }, { "borderPresets", json::array({ "None" }) } };
    auto withProject = [&](const std::string& id) {
        auto reply = options;
        reply["projectId"] = id;
        return reply;
    };
    const std::string lowerCased = [] {
        auto text = RecordingCommandHandlers::projectID.string();
        for (auto& character : text)
            character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        return text;
    }();
    const auto other = Uuid::random();
    const std::vector<CommandCase> cases = {
        { "without a project", styleOptions, json::object(), { "automationStyleOptions presets=" + savedCount + " editor=none" }, options, {} },
        { "with a registered project, in upper case", styleOptions, { { "projectId", lowerCased } },
            { "automationStyleOptions presets=" + savedCount + " editor=registered" }, withProject(projectIDText), {} },
        { "with a project no editor shows", styleOptions, { { "projectId", other.string() } },
            { "automationStyleOptions presets=" + savedCount + " editor=none" }, withProject(other.string()), {} },
        { "with an identifier that is no UUID", styleOptions, { { "projectId", "current" } },
            { "automationStyleOptions presets=" + savedCount + " editor=none" }, options, {} },
        { "options that cannot be made log nothing", styleOptions, json::object(), { "automationStyleOptions presets=" + savedCount + " editor=none" },
            editFailedReply("no catalogue"), {},
            [](auto& h) { h.failures["automationStyleOptions"] = std::make_exception_ptr(AutomationCommandError::editFailed("no catalogue")); } },
    };
    test::expectCommandCases(cases, [&](RecordingCommandHandlers& handlers) {
        handlers.preferences = preferences.defaults;
        handlers.editorWindows = &windows;
    });
    EXPECT_EQ(savedCount, "1");
}

}
}
