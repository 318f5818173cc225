#include "app/automation/export/AutomationExportSettingsText.h"

#include "app/state/automation/AutomationCommandError.h"
#include "platform/text/UnicodeCaseMapping.h"

namespace kestrovane::AutomationExportSettingsText {

bool matchesIgnoringCase(std::string_view text, std::string_view name)
{
    return lowercasedEnglishPOSIX(text) == lowercasedEnglishPOSIX(name);
}

ExportFormat format(std::string_view trimmed, const FormatChoices& choices)
{
    const auto named = [&](std::span<const ExportFormat> formats) -> const ExportFormat* {
        for (const auto& candidate : formats) {
            if (matchesIgnoringCase(trimmed, rawValue(candidate)))
                return &candidate;
        }
        return nullptr;
    };
    if (const auto* found = named(choices.accepted))
        return *found;
    const auto expected = " (expected one of: " + joined(choices.accepted, [](ExportFormat f) { return std::string(rawValue(f)); }) + ")";
    if (named(choices.otherKind))
        throw AutomationCommandError::editFailed("\"format\" " + std::string(trimmed) + " is " + std::string(choices.otherKindSentence) + expected);
    throw AutomationCommandError::editFailed("unknown export format: " + std::string(trimmed) + expected);
}

}
