#include "app/ui/export/ExportProgressText.h"

#include "platform/text/AbbreviatedDurationFormatter.h"
#include "platform/text/Localizer.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

namespace {

std::string localized(std::string_view english)
{
    return Localizer::shared().localizedString(english);
}

}

double ExportProgressText::shownProgress(double progress)
{
    return std::isfinite(progress) ? std::clamp(progress, 0.0, 1.0) : 0.0;
}

std::string ExportProgressText::phaseCaption(ExportFormat format, double progress, bool isRetryingWithFallbackEncoder)
{
    if (isRetryingWithFallbackEncoder)
        return localized("Retrying with a different encoder…");
    if (isImageFormat(format))
        return localized("Exporting the image…");
    const double shown = shownProgress(progress);
    if (format == ExportFormat::gif) {
        if (shown < 0.1)
            return localized("Building the color palette…");
        return localized(shown >= 0.97 ? "Finishing up…" : "Exporting the GIF…");
    }
    return localized(shown >= 0.95 ? "Finishing up…" : "Exporting the video…");
}

std::string ExportProgressText::percentText(double progress)
{
    // Held to 0...1 first, so the conversion is always defined.
    const auto percent = static_cast<long long>(shownProgress(progress) * 100);
    return std::to_string(percent) + "%";
}

std::optional<std::string> ExportProgressText::estimatedRemainingText(std::optional<double> seconds)
{
    if (!seconds || !std::isfinite(*seconds) || *seconds < 0)
        return std::nullopt;
    const auto& localizer = Localizer::shared();
    const std::string duration = AbbreviatedDurationFormatter::text(*seconds, localizer, AbbreviatedDurationFormatter::Units::minutesSeconds);
    return fillPlaceholders(localizer.localizedString("About %@ left"), { duration });
}

double ExportProgressText::fillFraction(double progress, double barWidth)
{
    const double dot = barWidth > 0 ? std::min(barHeight / barWidth, 1.0) : 0.0;
    return std::max(std::min(shownProgress(progress), 1.0), dot);
}

}
