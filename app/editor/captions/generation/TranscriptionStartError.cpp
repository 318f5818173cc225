#include "app/editor/captions/generation/TranscriptionStartError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

std::string_view TranscriptionStartError::englishMessage(Kind kind)
{
    switch (kind) {
    case Kind::busy:
        return "Wait for caption generation to finish.";
    case Kind::notReady:
        return "Wait for the audio to finish loading, then try again.";
    case Kind::noAudio:
        return "No audio in the parts you kept.";
    case Kind::modelNotReady:
        return "Check speech models in Caption Settings.";
    case Kind::modelMissing:
        return "Download a speech model first.";
    case Kind::unfinishedInput:
        return "Finish the current edit, then try again.";
    }
    return "Wait for the audio to finish loading, then try again.";
}

TranscriptionStartError::TranscriptionStartError(Kind kind)
    : Error("transcriptionStart." + std::string(rawValue(kind)), Localizer::shared().localizedString(englishMessage(kind)))
    , m_kind(kind)
{
}

}
