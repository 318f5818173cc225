#pragma once

#include "app/model/export/ExportSettings.h"

#include <span>
#include <string>
#include <string_view>

namespace kestrovane::AutomationExportSettingsText {

// The formats of each project kind, in the order refusals list them.
inline constexpr ExportFormat videoFormats[] = { ExportFormat::mp4, ExportFormat::gif };
inline constexpr ExportFormat stillFormats[] = { ExportFormat::png, ExportFormat::jpeg };

// Names of choices match in any letter case, by full Unicode lower-casing of both sides.
bool matchesIgnoringCase(std::string_view text, std::string_view name);

// The texts of a list of choices joined by ", ", as the refusals list what may be sent instead.
template<typename Range, typename Text>
std::string joined(const Range& choices, Text text)
{
    std::string list;
    for (const auto& choice : choices) {
        if (!list.empty())
            list += ", ";
        list += text(choice);
    }
    return list;
}

// The formats of one project kind, and how a format of the other kind is refused.
struct FormatChoices {
    std::span<const ExportFormat> accepted;
    std::span<const ExportFormat> otherKind;
    // Completes "\"format\" <text> is a ... (expected one of: ...)", e.g. "a video format and the
    // open editor holds a screenshot project".
    std::string_view otherKindSentence;
};

// The accepted format the trimmed text names; refused with the other kind's sentence when it names
// one of those, else as unknown. Both refusals list the accepted formats.
ExportFormat format(std::string_view trimmed, const FormatChoices&);

}
