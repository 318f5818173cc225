#pragma once

#include "app/model/captions/CaptionTextRules.h"
#include "platform/uuid/Uuid.h"

#include <string>

namespace kestrovane {

// The caret in a caption's text, with what it was placed in: the caption, the recognition it belonged
// to and its text at that moment. A split at the caret goes ahead only while all three still hold.
struct CaptionCaretSnapshot {
    Uuid captionID;
    Uuid recognitionID;
    std::string text;
    CaptionTextOffset offset;

    bool operator==(const CaptionCaretSnapshot&) const = default;
};

}
