#pragma once

#include "app/model/captions/TextBoundaryProviding.h"
#include "app/model/captions/TranscriptAudioMap.h"
#include "app/model/captions/TranscriptCaption.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/timeline/ClipTimelineMap.h"

#include <optional>
#include <vector>

namespace kestrovane {

struct CaptionAudioPosition;

// Carries captions from recognised-audio time through the audio map and the clips onto the edited
// timeline, in display time: the clips play end to end from 0 in list order, each for its source length
// divided by its speed. Every operation is a pure function of its arguments.
namespace CaptionTimelineMapper {

using Spans = std::vector<TranscriptAudioMap::Span>;

// Carries t from [a0, a1] to [b0, b1] so that the endpoints land exactly on the other side's endpoints.
double interpolated(double t, double a0, double a1, double b0, double b1);

// The clip layout after the clip checks; throws CaptionTimelineMappingError (duplicateClip, invalidClip).
std::vector<ClipTimelineMap::Entry> position(const std::vector<Clip>&);

// Throws CaptionTimelineMappingError::invalidAudioMap for an empty list or spans that overlap.
void validate(const Spans&);

// The cues of the captions on the display timeline, ordered by display start, then caption order,
// then piece. Checks the clips, then the audio map, then each caption in turn.
std::vector<TranscriptCaptionCue> cues(const std::vector<TranscriptCaption>&, const Uuid& recognitionID, const Spans&,
    const std::vector<Clip>&, const TextBoundaryProviding&);
std::vector<TranscriptCaptionCue> cues(const std::vector<TranscriptCaption>&, const Uuid& recognitionID, const TranscriptAudioMap&,
    const std::vector<Clip>&, const TextBoundaryProviding&);

// Which recognised-audio time plays at a display time, and the uncut audio around it; none when no
// mapped audio plays there. Throws CaptionOperationError::invalidTime for a negative or non-finite
// time, CaptionTimelineMappingError for bad clips or spans, TranscriptError::invalidTimeRange when a
// mapped range is unusable.
std::optional<CaptionAudioPosition> audioPosition(double displayTime, const Spans&, const std::vector<Clip>&);
std::optional<CaptionAudioPosition> audioPosition(double displayTime, const TranscriptAudioMap&, const std::vector<Clip>&);

}

}
