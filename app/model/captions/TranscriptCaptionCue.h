#pragma once

#include "app/model/captions/TranscriptTimeRange.h"
#include "platform/uuid/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrovane {

// One caption, or the part of it that falls in one uninterrupted stretch of the edited timeline, placed
// in display time. Computed, never stored.
struct TranscriptCaptionCue {
    enum class SplitBasis {
        // The whole caption; the text is the caption's own.
        complete,
        // Part of a caption with word timings; the text is taken word by word.
        wordTimings,
        // Part of a caption without word timings; the text is cut in proportion to time.
        estimated,
    };

    // Stable while the caption and the clips are unchanged; editing the caption's text keeps it.
    struct ID {
        Uuid recognitionID;
        Uuid captionID;
        Uuid firstClipID;
        // The piece's position among its caption's merged pieces; pieces left without text keep theirs.
        std::int64_t pieceIndex = 0;

        bool operator==(const ID&) const = default;
    };

    ID id;
    Uuid captionID;
    std::string text;
    TranscriptTimeRange audioRange;
    TranscriptTimeRange displayRange;
    // The clips the cue lies in, in timeline order; never empty, no two neighbours equal.
    std::vector<Uuid> clipIDs;
    SplitBasis splitBasis = SplitBasis::complete;

    bool operator==(const TranscriptCaptionCue&) const;
};

}

template<>
struct std::hash<kestrovane::TranscriptCaptionCue::ID> {
    std::size_t operator()(const kestrovane::TranscriptCaptionCue::ID&) const noexcept;
};
