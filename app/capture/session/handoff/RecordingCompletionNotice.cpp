#include "app/capture/session/handoff/RecordingCompletionNotice.h"

#include "platform/text/Localizer.h"
#include "platform/text/TextTrimming.h"

#include <string_view>

namespace kestrovane {

std::optional<std::string> combinedRecordingCompletionNotice(const std::optional<std::string>& primary,
    const std::optional<std::string>& segmentLoss, const std::optional<std::string>& partialFailure)
{
    std::string combined;
    for (const auto* text : { &primary, &segmentLoss, &partialFailure }) {
        if (!*text)
            continue;
        const std::string_view trimmed = trimmedWhitespaceAndNewlines(**text);
        if (trimmed.empty())
            continue;
        if (!combined.empty())
            combined += "\n\n";
        combined += trimmed;
    }
    if (combined.empty())
        return std::nullopt;
    return combined;
}

std::string segmentLossNoticeMessage(bool lostOnlyTheEnd, const std::optional<std::filesystem::path>& savedIn)
{
    const Localizer& localizer = Localizer::shared();
    if (!savedIn) {
        return localizer.localizedString(lostOnlyTheEnd ? "The end of the recording may be missing." : "Part of the recording may be missing.");
    }
    return fillPlaceholders(localizer.localizedString(lostOnlyTheEnd ? "The end of the recording may be missing. The damaged part was saved in %@."
                                                                      : "Part of the recording may be missing. The damaged part was saved in %@."),
        { savedIn->string() });
}

}
