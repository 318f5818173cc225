#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kestrovane {

// The text of a SubRip subtitle file and what it holds.
struct CaptionSRTDocument {
    std::string text;
    // Written cues whose text was cut in proportion to time rather than by word timings.
    std::size_t estimatedCueCount = 0;
    std::size_t cueCount = 0;

    bool operator==(const CaptionSRTDocument&) const = default;
};

// Turns cues into SubRip text: UTF-8, line feeds only, numbered blocks in display time with
// millisecond times, markup characters escaped.
namespace CaptionSRTSerializer {

// Times at or beyond ten 365-day years cannot be written.
inline constexpr double timeLimit = 315360000;

// Orders the cues by display start (equal starts keep their order); a cue whose text cleans to nothing
// takes no block and no number. Throws CaptionOutputError::invalidTime, before anything is produced,
// for a cue whose times cannot be written.
CaptionSRTDocument serialize(const std::vector<TranscriptCaptionCue>& cues);

}

}
