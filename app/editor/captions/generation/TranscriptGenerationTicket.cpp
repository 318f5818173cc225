#include "app/editor/captions/generation/TranscriptGenerationTicket.h"

namespace kestrovane {

bool TranscriptGenerationTicket::canStage(const std::optional<TranscriptDocument>& onto) const
{
    if (onto == baseline)
        return true;
    if (!allowsAudioTrackReplacement || !baseline || !onto)
        return false;
    // A second result must not push aside a replacement the user has not decided on yet.
    if (onto->pendingRecognition())
        return false;
    return onto->acceptsReplacementSource(source);
}

}
