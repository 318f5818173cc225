#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "contract/AutomationMCPToolSchemas.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <string>

namespace kestrovane {

namespace {

constexpr std::string_view noneStyleName = "none";

// The contract's style names joined by ", ", those to leave out skipped.
std::string styleNames(bool withNone)
{
    std::string names;
    for (const auto& name : AutomationMCPToolSchemas::cursorStyles()) {
        if (!withNone && name == noneStyleName)
            continue;
        if (!names.empty())
            names += ", ";
        names += name;
    }
    return names;
}

void requireSomething(const AutomationCursorRequest& request)
{
    if (!request.visible && !request.style && !request.scale)
        throw AutomationCommandError::editFailed("edit.cursor needs at least one of \"visible\" (whether the recorded cursor is drawn), \"style\" ("
            + styleNames(true) + ") or \"scale\" (cursor size, 1 = the recorded size)");
}

void requireRecordedCursor(const EditorViewModel& editor)
{
    if (editor.project->mediaKind != MediaKind::video)
        throw AutomationCommandError::editFailed(
            "edit.cursor needs a video project; this is a screenshot project. A screenshot has no recorded cursor to draw");
    if (!editor.look().hasCursorData())
        throw AutomationCommandError::editFailed("this recording has no cursor track, so there is no cursor to show, restyle or resize: the "
                                                 "positions are captured while recording, and a project without them renders no cursor "
                                                 "whatever these settings say");
}

}

CursorStyle AppStateAutomation::automationCursorStyle(std::string_view text)
{
    const auto wanted = lowercasedEnglishPOSIX(trimmedWhitespaceAndNewlines(text));
    for (const auto& name : AutomationMCPToolSchemas::cursorStyles()) {
        if (lowercasedEnglishPOSIX(name) != wanted)
            continue;
        if (auto style = enumFromRawValue<CursorStyle>(name))
            return *style;
    }
    throw AutomationCommandError::editFailed("\"style\" must be one of: " + styleNames(true) + " (got " + std::string(text) + ")");
}

double AppStateAutomation::automationFiniteCursorScale(double scale)
{
    return automationLookNumber(scale, "scale");
}

AutomationProjectInfo AppStateAutomation::automationSetCursor(const AutomationCursorRequest& request, EditorViewModel& editor)
{
    requireSomething(request);
    requireRecordedCursor(editor);
    std::optional<CursorStyle> style;
    if (request.style)
        style = automationCursorStyle(*request.style);
    if (request.scale)
        automationFiniteCursorScale(*request.scale);
    const bool showing = request.visible == true;
    if (showing && style == CursorStyle::none)
        throw AutomationCommandError::editFailed("\"style\": \"none\" hides the cursor, so it contradicts \"visible\": true \u2014 send a drawable style ("
            + styleNames(false) + ") to show the cursor, or \"style\": \"none\" on its own to hide it");

    // Showing a cursor whose style draws nothing would change nothing visible: it gets the arrow.
    if (showing && style.value_or(editor.project->cursorStyle) == CursorStyle::none)
        style = CursorStyle::defaultArrow;
    automationPerformCursorEdit(editor, [&] {
        if (style)
            editor.look().applyCursorStyleSelection(*style);
        if (request.visible)
            editor.look().setCursorEnabled(*request.visible);
        if (request.scale)
            editor.look().setCursorScale(*request.scale);
    });
    return automationProjectInfo(editor);
}

}
