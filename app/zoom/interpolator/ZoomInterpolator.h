#pragma once

#include "app/model/recording/CursorRecording.h"
#include "app/model/timeline/Clip.h"
#include "app/zoom/core/ZoomInterpolatorCameraMath.h"
#include "app/zoom/interpolator/ZoomInterpolatorBoundarySpring.h"
#include "app/zoom/interpolator/ZoomInterpolatorBridgedGaps.h"
#include "app/zoom/interpolator/ZoomInterpolatorSpanSources.h"
#include "app/zoom/planning/ZoomInterpolatorCursorVisibility.h"

#include <cstddef>
#include <optional>
#include <vector>

// The camera of any frame from a project's zoom spans. Nothing is kept between calls, so frames can be
// rendered in any order and give the same picture. Times are seconds on the source timeline.
namespace kestrovane::ZoomInterpolator {

// Spans made ready for the camera once per render and held for its length.
struct PlaybackPlan {
    std::vector<ZoomSpan> spans;

    static PlaybackPlan empty() { return {}; }

    bool operator==(const PlaybackPlan&) const = default;
};

bool spansAreSortedByStartTime(const std::vector<ZoomSpan>&);

// The spans by start (stable, sorted only when out of order), each list in time order, follow paths kept
// only under a current plan. Every other operation expects spans prepared this way.
std::vector<ZoomSpan> preparedSpans(const std::vector<ZoomSpan>&);

// The camera at a time: a bridged gap first, then the first span containing the time, then the entry or
// exit spring of a span, else the whole frame. Damping and glide are accepted and play no part.
CameraState targetState(double time, const std::vector<ZoomSpan>& spans, double springResponse, double springDamping, double glideAmount,
    double assistAmount, const CursorRecording*);

// The camera at a time of a movie made of those clips, as targetState gives it, except that a span's
// entry never reaches back before the start of the clip its start lies in: the picture a trim or a cut
// shows first is not already magnified by a span set later, and the camera arrives at the span's start
// (sooner, where the clip leaves less than the whole entry) as it does elsewhere.
CameraState targetStateInClips(double time, const std::vector<ZoomSpan>& spans, const std::vector<Clip>& clips, double springResponse,
    double springDamping, double glideAmount, double assistAmount, const CursorRecording*);

// The span's own camera at its start (entry) or end (exit).
CameraState boundaryCameraState(const ZoomSpan&, BoundaryPhase, double glideAmount, double springResponse, double springDamping,
    double assistAmount, const CursorRecording*);

// A follow path that starts (entry) or ends (exit) far from the unzoomed view lengthens that boundary,
// up to 2.2 s.
double followPathAdjustedBoundaryDuration(const ZoomSpan&, BoundaryPhase, double nominal);

// How long the span at an index spends entering and exiting when the list plays; 0 outside the list.
double estimatedBoundaryCost(std::size_t index, const std::vector<ZoomSpan>&, double assistAmount);

}
