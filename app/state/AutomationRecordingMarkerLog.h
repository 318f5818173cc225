#pragma once

#include "app/model/project/ProjectMarker.h"

#include <vector>

namespace kestrovane {

struct RecordingTimelineCut;

// The markers automation placed during the recording in progress. A plain value used on the main
// thread; it lives only in memory.
struct AutomationRecordingMarkerLog {
    // How close to the edge of a dropped span a marker may lie and still be kept at that edge.
    static constexpr double edgeTolerance = 1.0 / 30.0;

    std::vector<ProjectMarker> markers;

    // Moves every marker onto the kept timeline of the cut, in list order; a marker with a time that
    // is not finite, or that lies well inside a dropped span, is dropped. Label and wall clock stay.
    void applyTimelineCut(const RecordingTimelineCut&);

    bool operator==(const AutomationRecordingMarkerLog&) const = default;
};

}
