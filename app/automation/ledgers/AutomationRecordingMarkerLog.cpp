#include "app/automation/ledgers/AutomationRecordingMarkerLog.h"

#include "app/model/recording/RecordingTimelineCut.h"
#include "platform/text/TextTrimming.h"
#include "platform/text/UnicodeScalars.h"

#include <cmath>
#include <optional>

namespace kestrovane {

namespace {

std::string failureCode(AutomationRecordingMarkerLog::Failure::Case failureCase)
{
    return failureCase == AutomationRecordingMarkerLog::Failure::Case::labelTooLong ? "marker_label_too_long" : "too_many_markers";
}

std::string failureMessage(AutomationRecordingMarkerLog::Failure::Case failureCase, int limit)
{
    if (failureCase == AutomationRecordingMarkerLog::Failure::Case::labelTooLong)
        return "the marker label is longer than " + std::to_string(limit) + " characters";
    return "the recording already holds " + std::to_string(limit) + " markers";
}

// Where the marker lands on the kept timeline; none when it is dropped.
std::optional<double> keptTime(double at, const RecordingTimelineCut& cut)
{
    constexpr double tolerance = AutomationRecordingMarkerLog::edgeTolerance;
    if (!std::isfinite(at))
        return std::nullopt;
    double removed = 0;
    for (std::size_t index = 0; index < cut.droppedSpans.size(); ++index) {
        const auto& span = cut.droppedSpans[index];
        if (at >= span.end) {
            removed += span.end - span.start;
            continue;
        }
        if (at <= span.start)
            break;
        if (at - span.start <= tolerance)
            return span.start - removed;
        if (cut.endsWithDroppedSegment && index + 1 == cut.droppedSpans.size())
            return std::nullopt;
        if (span.end - at <= tolerance)
            return span.start - removed;
        return std::nullopt;
    }
    const double time = at - removed;
    if (time <= cut.keptDuration)
        return time;
    if (!cut.endsWithDroppedSegment || time - cut.keptDuration <= tolerance)
        return cut.keptDuration;
    return std::nullopt;
}

}

AutomationRecordingMarkerLog::Failure::Failure(Case failureCase, int limit)
    : Error(failureCode(failureCase), failureMessage(failureCase, limit))
    , m_case(failureCase)
    , m_limit(limit)
{
}

std::optional<std::string> AutomationRecordingMarkerLog::normalizedLabel(const std::optional<std::string>& label)
{
    if (!label)
        return std::nullopt;
    const auto trimmed = trimmedWhitespaceAndNewlines(*label);
    if (trimmed.empty())
        return std::nullopt;
    // Labels arrive as JSON text and so are well-formed; bytes bound anything else from above.
    if (UnicodeScalars::count(trimmed).value_or(trimmed.size()) > maximumLabelScalars)
        throw Failure(Failure::Case::labelTooLong, static_cast<int>(maximumLabelScalars));
    return std::string(trimmed);
}

ProjectMarker AutomationRecordingMarkerLog::append(const std::optional<std::string>& label, double at, Iso8601::Instant wallClock)
{
    if (markers.size() >= maximumMarkers)
        throw Failure(Failure::Case::tooManyMarkers, static_cast<int>(maximumMarkers));
    ProjectMarker marker { std::isfinite(at) && at >= 0 ? at : 0, normalizedLabel(label), wallClock };
    markers.push_back(marker);
    return marker;
}

void AutomationRecordingMarkerLog::applyTimelineCut(const RecordingTimelineCut& cut)
{
    std::vector<ProjectMarker> mapped;
    mapped.reserve(markers.size());
    for (auto& marker : markers) {
        if (auto time = keptTime(marker.at, cut)) {
            marker.at = *time;
            mapped.push_back(std::move(marker));
        }
    }
    markers = std::move(mapped);
}

}
