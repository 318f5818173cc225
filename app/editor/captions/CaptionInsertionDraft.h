#pragma once

#include "app/model/captions/TranscriptTimeRange.h"
#include "platform/uuid/Uuid.h"

#include <string>

namespace kestrovane {

// A new caption being typed at a place on the timeline before it exists in the transcript. Its id
// becomes the caption's when it is inserted; only the text changes meanwhile.
struct CaptionInsertionDraft {
    Uuid id;
    Uuid projectID;
    Uuid recognitionID;
    TranscriptTimeRange audioRange;
    std::string text;

    bool operator==(const CaptionInsertionDraft&) const = default;
};

}
