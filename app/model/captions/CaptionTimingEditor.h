#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/captions/TranscriptDocument.h"
#include "app/model/timeline/Clip.h"
#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace kestrovane {

// Why a caption cannot be retimed from the timeline. It has no wording for people of its own.
class CaptionTimingEditingError : public Error {
public:
    enum class Kind { invalidInput, staleCue, partialPhrase, ambiguousSegment, discontinuousMapping, outOfBounds, tooComplex };

    explicit CaptionTimingEditingError(Kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

template<>
struct EnumRawValues<CaptionTimingEditingError::Kind> {
    using Kind = CaptionTimingEditingError::Kind;
    static constexpr std::string_view typeName = "CaptionTimingEditingError";
    static constexpr RawValueCase<Kind> cases[] = {
        { Kind::invalidInput, "invalidInput" },
        { Kind::staleCue, "staleCue" },
        { Kind::partialPhrase, "partialPhrase" },
        { Kind::ambiguousSegment, "ambiguousSegment" },
        { Kind::discontinuousMapping, "discontinuousMapping" },
        { Kind::outOfBounds, "outOfBounds" },
        { Kind::tooComplex, "tooComplex" },
    };
};

// Moves a caption's edges on the timeline and stores them back in audio time. Only a cue that shows
// its whole caption inside one stretch that plays without a cut can be retimed. The work is bounded
// before it starts; every refusal is a CaptionTimingEditingError.
namespace CaptionTimingEditor {

inline constexpr std::size_t maximumClipCount = 20000;
inline constexpr std::size_t maximumClipSpanPairs = 20000;
inline constexpr std::size_t maximumMappingWork = 1000000;

// One audio-map span clipped to one clip, in the three time bases.
struct Piece {
    TranscriptTimeRange audio;
    TranscriptTimeRange source;
    TranscriptTimeRange display;
};

// Pieces that continue each other exactly in all three times: a stretch that plays without a cut.
struct Run {
    std::vector<Piece> pieces;
};

struct Context {
    Run run;
    // The display range within which the cue may move.
    TranscriptTimeRange bounds;
    TranscriptTimeRange currentAudioRange;
};

Context context(const TranscriptCaptionCue&, const TranscriptDocument&, const std::vector<Clip>&);

// The caption's new audio range for a wanted display range. An edge left where the cue shows it keeps
// its stored value bit for bit.
TranscriptTimeRange audioRange(const TranscriptCaptionCue&, double displayStart, double displayEnd, const TranscriptDocument&, const std::vector<Clip>&);

}

}
