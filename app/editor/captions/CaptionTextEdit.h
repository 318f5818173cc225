#pragma once

#include "app/model/captions/TranscriptDocument.h"
#include "platform/uuid/Uuid.h"

namespace kestrovane {

// Caption text being typed and not yet filed as an undo step: the transcript before the first keystroke
// and after the latest one.
struct CaptionTextEdit {
    Uuid projectID;
    Uuid captionID;
    TranscriptDocument before;
    TranscriptDocument after;
};

}
