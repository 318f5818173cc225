#include "app/model/captions/CaptionOperationError.h"

#include "platform/text/Localizer.h"

namespace kestrovane {

std::string_view CaptionOperationError::englishMessage(Kind kind)
{
    constexpr std::string_view changed = "This caption changed. Select it and try again.";
    constexpr std::string_view placeCursor = "Place the cursor between words or characters to split this caption.";
    constexpr std::string_view cannotMergeText = "These captions can't be merged.";
    constexpr std::string_view noAudioText = "No audio here to caption.";
    switch (kind) {
    case Kind::noTranscript:
    case Kind::noAudio:
        return noAudioText;
    case Kind::unknownCaption:
    case Kind::staleDraft:
    case Kind::staleCaption:
        return changed;
    case Kind::invalidTextOffset:
    case Kind::blankText:
        return placeCursor;
    case Kind::invalidTime:
        return "Place the playhead inside this caption to split it.";
    case Kind::captionTooShort:
        return "There isn't enough time here for a caption.";
    case Kind::noNextCaption:
    case Kind::cannotMerge:
        return cannotMergeText;
    case Kind::invalidCaption:
        return "Caption couldn't be saved.";
    case Kind::busy:
        return "Wait for caption generation to finish.";
    case Kind::unfinishedInput:
        return "Finish the current edit, then try again.";
    case Kind::manualEditsRequireReview:
        return "Replace edited captions?";
    }
    return changed;
}

CaptionOperationError::CaptionOperationError(Kind kind)
    : Error("caption." + std::string(rawValue(kind)), Localizer::shared().localizedString(englishMessage(kind)))
    , m_kind(kind)
{
}

}
