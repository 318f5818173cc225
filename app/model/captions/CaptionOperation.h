#pragma once

#include "app/model/captions/CaptionCaretSnapshot.h"
#include "app/model/captions/CaptionTextRules.h"
#include "app/model/captions/TranscriptTimeRange.h"
#include "platform/uuid/Uuid.h"

#include <optional>
#include <string>
#include <variant>

namespace kestrovane {

// One change of whole captions, as the captions inspector and automation ask for it. Audio ranges and
// audio times are on the recognised audio's time line; display times on the edited timeline.
struct CaptionOperation {
    // Before the character at the offset; at the audio time when one is given.
    struct Split {
        Uuid id;
        CaptionTextOffset offset;
        std::optional<double> audioTime;
        bool operator==(const Split&) const = default;
    };
    struct SplitAtCaret {
        CaptionCaretSnapshot caret;
        bool operator==(const SplitAtCaret&) const = default;
    };
    struct SplitAtPlayhead {
        Uuid id;
        double displayTime = 0;
        bool operator==(const SplitAtPlayhead&) const = default;
    };
    // With the caption that follows it.
    struct Merge {
        Uuid id;
        bool operator==(const Merge&) const = default;
    };
    struct Delete {
        Uuid id;
        bool operator==(const Delete&) const = default;
    };
    struct Add {
        std::string text;
        double atDisplay = 0;
        bool operator==(const Add&) const = default;
    };
    struct SetText {
        Uuid id;
        std::string text;
        bool operator==(const SetText&) const = default;
    };
    struct SetTiming {
        Uuid id;
        TranscriptTimeRange audioRange;
        bool operator==(const SetTiming&) const = default;
    };
    // At an explicit range of the named recognition, which must still be the current one.
    struct AddAudio {
        std::string text;
        TranscriptTimeRange audioRange;
        Uuid recognitionID;
        bool operator==(const AddAudio&) const = default;
    };
    // Turns the captions on or off.
    struct Show {
        bool enabled = false;
        bool operator==(const Show&) const = default;
    };
    // Makes the pending recognition with this id the current one.
    struct AcceptPending {
        Uuid id;
        bool replaceManualEdits = false;
        bool operator==(const AcceptPending&) const = default;
    };
    struct DiscardPending {
        Uuid id;
        bool operator==(const DiscardPending&) const = default;
    };

    std::variant<Split, SplitAtCaret, SplitAtPlayhead, Merge, Delete, Add, SetText, SetTiming, AddAudio, Show, AcceptPending,
        DiscardPending>
        value;

    bool operator==(const CaptionOperation&) const = default;
};

}
