#pragma once

#include "app/model/project/ProjectMarker.h"
#include "platform/error/Error.h"
#include "platform/time/Iso8601.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

struct RecordingTimelineCut;

// The markers automation placed during the recording in progress. A plain value used on the main
// thread; it lives only in memory.
struct AutomationRecordingMarkerLog {
    // Why a marker was not added; the log is unchanged after either.
    class Failure : public Error {
    public:
        enum class Case { labelTooLong, tooManyMarkers };

        Failure(Case, int limit);

        Case failureCase() const { return m_case; }
        int limit() const { return m_limit; }

        bool operator==(const Failure& other) const { return m_case == other.m_case && m_limit == other.m_limit; }

    private:
        Case m_case;
        int m_limit;
    };

    static constexpr std::size_t maximumLabelScalars = 120;
    static constexpr std::size_t maximumMarkers = 200;
    // How close to the edge of a dropped span a marker may lie and still be kept at that edge.
    static constexpr double edgeTolerance = 1.0 / 30.0;

    std::vector<ProjectMarker> markers;

    // The label trimmed of white space and line breaks; none for no label or one that trims to
    // nothing. Throws labelTooLong when more than 120 scalars remain.
    static std::optional<std::string> normalizedLabel(const std::optional<std::string>&);

    // Adds a marker at the recorded content time and returns it. The count is checked before the
    // label, so a full log refuses even a label that is too long; a time that is negative or not
    // finite is stored as 0.
    ProjectMarker append(const std::optional<std::string>& label, double at, Iso8601::Instant wallClock);

    // Moves every marker onto the kept timeline of the cut, in list order; a marker with a time that
    // is not finite, or that lies well inside a dropped span, is dropped. Label and wall clock stay.
    void applyTimelineCut(const RecordingTimelineCut&);

    bool operator==(const AutomationRecordingMarkerLog&) const = default;
};

}
