#include "app/model/captions/TranscriptCaptionCue.h"

#include "app/model/captions/TranscriptText.h"
#include "app/model/coding/HashCombine.h"

namespace kestrovane {

bool TranscriptCaptionCue::operator==(const TranscriptCaptionCue& other) const
{
    return id == other.id && captionID == other.captionID && audioRange == other.audioRange && displayRange == other.displayRange
        && clipIDs == other.clipIDs && splitBasis == other.splitBasis && TranscriptText::equal(text, other.text);
}

}

std::size_t std::hash<kestrovane::TranscriptCaptionCue::ID>::operator()(const kestrovane::TranscriptCaptionCue::ID& id) const noexcept
{
    std::size_t seed = 0;
    kestrovane::hashCombine(seed, id.recognitionID);
    kestrovane::hashCombine(seed, id.captionID);
    kestrovane::hashCombine(seed, id.firstClipID);
    kestrovane::hashCombine(seed, id.pieceIndex);
    return seed;
}
