#include "app/automation/AppStateAutomation.h"

#include "app/editor/look/appearance/BorderPreset.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/look/EditorLook.h"
#include "app/model/look/CanvasPolishPreset.h"
#include "app/model/presets/UserStylePreset.h"
#include "platform/json/EnumRawValues.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeCaseMapping.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace kestrovane {

namespace {

using ProjectCompletion = AutomationHandlerCompletion<AutomationProjectInfo>;
using ProjectResult = AutomationHandlerResult<AutomationProjectInfo>;

// Finds the editor, then runs the handler's checks and change and answers the snapshot; whatever
// the lookup, the checks or the change throw becomes the handler's failure. The state is alive while
// the lookup answers with an editor, so the snapshot may be taken through it.
void withEditor(AppStateAutomation& state, std::function<AutomationProjectInfo(EditorViewModel&)> edit, ProjectCompletion completion)
{
    state.automationEditorViewModel([edit = std::move(edit), completion = std::move(completion)](AutomationHandlerResult<EditorViewModel*> found) {
        auto result = [&] {
            try {
                return ProjectResult::success(edit(*found.take()));
            } catch (...) {
                return ProjectResult::failure(std::current_exception());
            }
        }();
        completion(std::move(result));
    });
}

bool equalIgnoringCase(std::string_view left, std::string_view right)
{
    return lowercasedEnglishPOSIX(left) == lowercasedEnglishPOSIX(right);
}

template<typename Enum>
std::optional<Enum> caseIgnoringMatch(std::string_view id)
{
    for (const auto& entry : EnumRawValues<Enum>::cases) {
        if (equalIgnoringCase(entry.rawValue, id))
            return entry.value;
    }
    return std::nullopt;
}

template<typename Enum>
std::string joinedRawValues(std::string_view separator)
{
    std::string joined;
    for (const auto& entry : EnumRawValues<Enum>::cases) {
        if (!joined.empty())
            joined += separator;
        joined += entry.rawValue;
    }
    return joined;
}

const UserStylePreset* chosenSavedStyle(std::string_view id, const std::vector<UserStylePreset>& saved)
{
    const auto first = [&](auto matches) {
        const auto found = std::find_if(saved.begin(), saved.end(), matches);
        return found == saved.end() ? nullptr : &*found;
    };
    if (const auto uuid = Uuid::fromString(id)) {
        if (const auto* byID = first([&](const UserStylePreset& preset) { return preset.id == *uuid; }))
            return byID;
    }
    if (const auto* byName = first([&](const UserStylePreset& preset) { return preset.name == id; }))
        return byName;
    return first([&](const UserStylePreset& preset) { return equalIgnoringCase(preset.name, id); });
}

// The background a request chose, read before the edit step so that a refusal changes nothing.
using BackgroundChoice = std::variant<RGBAColor, CanvasMeshGradient, std::vector<RGBAColor>>;

BackgroundChoice backgroundChoice(const std::optional<std::string>& color, std::optional<double> meshIndex, std::optional<double> gradientIndex,
    const EditorViewModel& editor)
{
    const int given = int(color.has_value()) + int(meshIndex.has_value()) + int(gradientIndex.has_value());
    if (given == 0)
        throw AutomationCommandError::editFailed("edit.background needs one of \"color\" (a #RRGGBB hex), \"mesh\" or \"gradient\" "
                                                 "(an index into the recommended backgrounds style.options reports)");
    if (given > 1)
        throw AutomationCommandError::editFailed("edit.background accepts at most one of \"color\", \"mesh\" or \"gradient\"");
    if (color)
        return AppStateAutomation::automationHexColor(*color);
    if (meshIndex) {
        const auto& meshes = *editor.look().recommendedMeshGradients();
        return meshes[AppStateAutomation::automationRecommendedIndex(*meshIndex, meshes.size(), "mesh", "mesh backgrounds")];
    }
    const auto& gradients = *editor.look().recommendedGradients();
    return gradients[AppStateAutomation::automationRecommendedIndex(*gradientIndex, gradients.size(), "gradient", "gradient backgrounds")];
}

void applyBackground(EditorViewModel& editor, const BackgroundChoice& choice)
{
    std::visit(
        [&](const auto& value) {
            using Value = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Value, RGBAColor>) {
                editor.look().setCanvasBackgroundMode(CanvasBackgroundMode::solid);
                editor.look().setCanvasBackground(value);
            } else if constexpr (std::is_same_v<Value, CanvasMeshGradient>) {
                editor.look().applyMeshGradientBackground(value);
            } else {
                editor.look().applyLinearGradientBackground(value);
            }
        },
        choice);
    editor.look().revealBackgroundPaddingIfNeeded();
}

}

std::string AppStateAutomation::automationStyleIdentifier(std::string_view text, std::string_view field)
{
    const auto trimmed = trimmedWhitespaceAndNewlines(text);
    if (trimmed.empty())
        throw AutomationCommandError::editFailed("\"" + std::string(field) + "\" must not be empty");
    return std::string(trimmed);
}

void AppStateAutomation::automationApplyStyle(const std::string& preset, ProjectCompletion completion)
{
    withEditor(*this, [this, preset](EditorViewModel& editor) {
        const auto preferences = automationPreferences();
        const auto saved = preferences ? UserStylePresetStore::load(*preferences) : std::vector<UserStylePreset> {};
        return automationApplyStyle(preset, editor, saved);
    }, std::move(completion));
}

AutomationProjectInfo AppStateAutomation::automationApplyStyle(std::string_view preset, EditorViewModel& editor,
    const std::vector<UserStylePreset>& savedPresets)
{
    const auto id = automationStyleIdentifier(preset, "preset");
    if (const auto builtIn = caseIgnoringMatch<CanvasPolishPreset>(id)) {
        automationPerformStyleEdit(editor, [&] { editor.look().applyPolishPreset(*builtIn); });
        return automationProjectInfo(editor);
    }
    const auto* chosen = chosenSavedStyle(id, savedPresets);
    if (!chosen)
        throw AutomationCommandError::editFailed(automationUnknownStyleMessage(id, savedPresets));
    automationPerformStyleEdit(editor, [&] { editor.look().applyUserStylePreset(*chosen); });
    return automationProjectInfo(editor);
}

std::string AppStateAutomation::automationUnknownStyleMessage(std::string_view id, const std::vector<UserStylePreset>& saved)
{
    std::string savedPart;
    if (saved.empty()) {
        savedPart = "this computer has no saved styles";
    } else {
        savedPart = "saved styles: ";
        for (std::size_t index = 0; index < saved.size(); ++index) {
            if (index > 0)
                savedPart += ", ";
            savedPart += saved[index].id.string() + " (\"" + saved[index].name + "\")";
        }
    }
    return "unknown style preset: " + std::string(id) + " (built-in ids: " + joinedRawValues<CanvasPolishPreset>(", ") + "; " + savedPart + ")";
}

void AppStateAutomation::automationSetBackground(const std::optional<std::string>& color, std::optional<double> meshIndex,
    std::optional<double> gradientIndex, ProjectCompletion completion)
{
    withEditor(*this, [this, color, meshIndex, gradientIndex](EditorViewModel& editor) {
        const auto choice = backgroundChoice(color, meshIndex, gradientIndex, editor);
        automationPerformStyleEdit(editor, [&] { applyBackground(editor, choice); });
        return automationProjectInfo(editor);
    }, std::move(completion));
}

std::size_t AppStateAutomation::automationRecommendedIndex(double value, std::size_t count, std::string_view field, std::string_view kind)
{
    const std::string quotedField = "\"" + std::string(field) + "\"";
    // Negative zero is not below zero, so it reads as index 0.
    if (!std::isfinite(value) || value < 0 || std::trunc(value) != value)
        throw AutomationCommandError::editFailed(quotedField + " must be a whole index, 0 or greater: " + NumberText::shortest(value));
    if (count == 0)
        throw AutomationCommandError::editFailed("this project has no recommended " + std::string(kind)
            + " yet: they are sampled from the media a moment after the editor opens, so re-read style.options, or send a \"color\" instead");
    if (value < static_cast<double>(count))
        return static_cast<std::size_t>(value);
    throw AutomationCommandError::editFailed(quotedField + " " + NumberText::shortest(value) + " is out of range: this project has "
        + std::to_string(count) + " (indices 0..." + std::to_string(count - 1) + ")");
}

void AppStateAutomation::automationSetBorder(const std::string& preset, ProjectCompletion completion)
{
    withEditor(*this, [this, preset](EditorViewModel& editor) {
        const auto id = automationStyleIdentifier(preset, "preset");
        const auto border = caseIgnoringMatch<BorderPreset>(id);
        if (!border)
            throw AutomationCommandError::editFailed("unknown border preset: " + id + " (expected one of: " + joinedRawValues<BorderPreset>(", ") + ")");
        automationPerformStyleEdit(editor, [&] { editor.look().applyBorderPreset(*border); });
        return automationProjectInfo(editor);
    }, std::move(completion));
}

void AppStateAutomation::automationSetLook(std::optional<double> padding, std::optional<bool> shadow, std::optional<double> shadowOpacity,
    std::optional<double> shadowRadius, std::optional<double> shadowOffsetY, std::optional<double> cornerRadius, ProjectCompletion completion)
{
    withEditor(*this, [=, this](EditorViewModel& editor) {
        if (!padding && !shadow && !shadowOpacity && !shadowRadius && !shadowOffsetY && !cornerRadius)
            throw AutomationCommandError::editFailed("edit.look needs at least one of \"padding\", \"shadow\", \"shadowOpacity\", \"shadowRadius\", "
                                                     "\"shadowOffsetY\" or \"cornerRadius\"");
        const std::pair<const std::optional<double>&, std::string_view> numbers[] = {
            { padding, "padding" },
            { shadowOpacity, "shadowOpacity" },
            { shadowRadius, "shadowRadius" },
            { shadowOffsetY, "shadowOffsetY" },
            { cornerRadius, "cornerRadius" },
        };
        for (const auto& [number, field] : numbers) {
            if (number)
                automationLookNumber(*number, field);
        }
        // The setters adjust their neighbours: an opacity switches the shadow and may give it a radius,
        // offset and padding. What the request names explicitly is applied after that, so it wins, and
        // the padding last of all.
        automationPerformStyleEdit(editor, [&] {
            if (cornerRadius)
                editor.look().setContentCornerRadius(*cornerRadius);
            if (shadowOpacity)
                editor.look().setContentShadowOpacity(*shadowOpacity);
            if (shadowRadius)
                editor.look().setContentShadowRadius(*shadowRadius);
            if (shadowOffsetY)
                editor.look().setContentShadowOffsetY(*shadowOffsetY);
            if (shadow)
                editor.look().setContentShadowEnabled(*shadow);
            if (padding)
                editor.look().setCanvasScale(1 - *padding);
        });
        return automationProjectInfo(editor);
    }, std::move(completion));
}

}
