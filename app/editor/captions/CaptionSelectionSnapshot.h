#pragma once

#include "app/model/captions/TranscriptCaptionCue.h"
#include "platform/uuid/Uuid.h"

#include <optional>

namespace kestrovane {

// A caption selection, tied to the recognition it was made under: it means nothing under another.
struct CaptionSelectionSnapshot {
    std::optional<Uuid> recognitionID;
    std::optional<Uuid> captionID;
    std::optional<TranscriptCaptionCue::ID> cueID;

    bool operator==(const CaptionSelectionSnapshot&) const = default;
};

}
