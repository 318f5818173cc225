#pragma once

#include "app/model/captions/TranscriptTimeRange.h"

namespace kestrovane {

// The recognised-audio time under the playhead and the audio that plays without a cut around it.
struct CaptionAudioPosition {
    static constexpr double minimumCaptionDuration = 0.3;

    double time = 0;
    TranscriptTimeRange continuousRange;

    // A new caption's range: from `time` for `duration`, never past the uncut audio. Throws
    // CaptionOperationError::invalidTime for a duration that is not positive and finite, and
    // captionTooShort when less than 0.3 s of uncut audio is left.
    TranscriptTimeRange insertionRange(double duration) const;
};

}
