#include "app/automation/AppStateAutomation.h"

#include "app/editor/EditorViewModel.h"
#include "app/model/coding/RGBAColor.h"
#include "platform/text/NumberText.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeScalars.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kestrovane {

namespace {

AutomationCommandError refusal(std::string_view field, std::string_view sentence, double value)
{
    return AutomationCommandError::editFailed("\"" + std::string(field) + "\"" + std::string(sentence) + NumberText::shortest(value));
}

template<typename Element>
Uuid existingID(std::string_view text, std::string_view kind, const std::vector<Element>& elements)
{
    const Uuid id = AppStateAutomation::automationUUID(text, kind);
    if (std::none_of(elements.begin(), elements.end(), [&](const Element& element) { return element.id == id; }))
        throw AutomationCommandError::editFailed("unknown " + std::string(kind) + ": " + std::string(text));
    return id;
}

// The byte length of the first scalars of well-formed UTF-8.
std::size_t byteLengthOfScalars(std::string_view text, std::size_t scalars)
{
    std::size_t bytes = 0;
    for (; scalars > 0; --scalars)
        bytes += UnicodeScalars::sequenceLength(text.substr(bytes));
    return bytes;
}

}

Uuid AppStateAutomation::automationUUID(std::string_view text, std::string_view kind)
{
    if (auto id = Uuid::fromString(trimmedWhitespaceAndNewlines(text)))
        return *id;
    throw AutomationCommandError::editFailed(std::string(kind) + " is not a UUID: " + std::string(text));
}

Uuid AppStateAutomation::automationZoomSpanID(std::string_view text, const EditorViewModel& editor)
{
    return existingID(text, "zoom span id", editor.project->zoomSpans);
}

Uuid AppStateAutomation::automationClipID(std::string_view text, const EditorViewModel& editor)
{
    return existingID(text, "clip id", editor.project->clips);
}

double AppStateAutomation::automationSeconds(double value, std::string_view field)
{
    automationLookNumber(value, field);
    // Negative zero compares equal to zero and so passes.
    if (value < 0)
        throw refusal(field, " must not be negative: ", value);
    return value;
}

double AppStateAutomation::automationPositiveSeconds(double value, std::string_view field)
{
    automationSeconds(value, field);
    if (!(value > 0))
        throw refusal(field, " must be greater than zero: ", value);
    return value;
}

double AppStateAutomation::automationLookNumber(double value, std::string_view field)
{
    if (!std::isfinite(value))
        throw refusal(field, " is not a finite number: ", value);
    return value;
}

RGBAColor AppStateAutomation::automationHexColor(std::string_view text)
{
    std::string_view digits = trimmedWhitespaceAndNewlines(text);
    if (digits.starts_with('#'))
        digits.remove_prefix(1);
    std::string_view colorText = digits;
    std::optional<std::string_view> alphaText;
    if (UnicodeScalars::count(digits) == 8u) {
        const std::size_t split = byteLengthOfScalars(digits, 6);
        colorText = digits.substr(0, split);
        alphaText = digits.substr(split);
    }
    auto color = RGBAColor::fromHex(colorText);
    if (!color)
        throw AutomationCommandError::editFailed("\"color\" is not a hex color: " + std::string(text)
            + " (expected #RRGGBB, or #RRGGBBAA to make the background translucent)");
    if (!alphaText)
        return *color;
    // A general integer reader would also take a sign: the two digits alone make the byte.
    const auto alpha = RGBAColor::hexByte(*alphaText);
    if (!alpha)
        throw AutomationCommandError::editFailed("\"color\" has a bad alpha byte: " + std::string(text)
            + " (the last two digits of #RRGGBBAA must be hex)");
    color->a = *alpha / 255.0;
    return *color;
}

std::string AppStateAutomation::automationHexString(const RGBAColor& color)
{
    auto text = color.hexString();
    // A NaN alpha is not below 1 and so reads as opaque.
    if (!(color.a < 1))
        return text;
    const auto alpha = static_cast<unsigned>(std::round(std::clamp(color.a, 0.0, 1.0) * 255));
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", alpha);
    return text + digits;
}

void AppStateAutomation::automationEditableViewModel(AutomationHandlerCompletion<EditorViewModel*> completion)
{
    using Result = AutomationHandlerResult<EditorViewModel*>;
    automationEditorViewModel([completion = std::move(completion)](Result found) {
        EditorViewModel* editor = nullptr;
        try {
            editor = found.take();
        } catch (...) {
            return completion(Result::failure(std::current_exception()));
        }
        if (editor->project->mediaKind != MediaKind::video)
            return completion(Result::failure(std::make_exception_ptr(
                AutomationCommandError::editFailed("the open editor is a screenshot project; editing needs a video project"))));
        completion(Result::success(editor));
    });
}

}
