#pragma once

#include "app/editor/captions/CaptionInsertionDraft.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/model/captions/TranscriptDocument.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

// One row of the caption list: a caption of the document, or the caption being added.
struct CaptionRowItem {
    Uuid id;
    bool isInsertionDraft = false;
    bool operator==(const CaptionRowItem&) const = default;
};

// The rows in document order; an open draft that is not a caption's goes before the first caption
// whose audio starts strictly later than the draft's, else last.
std::vector<CaptionRowItem> captionRows(const TranscriptDocument&, const std::optional<CaptionInsertionDraft>&);

// What every row's state is read from at one refresh.
struct CaptionRowContext {
    std::optional<Uuid> selectedCaptionID;
    std::optional<TranscriptCaptionCue::ID> selectedCueID;
    std::optional<CaptionInsertionDraft> draft;
    // Each caption's cues in timeline order, grouped once per refresh.
    std::map<Uuid, std::vector<TranscriptCaptionCue>> cuesByCaption;
    bool mappingFailed = false;
    // In display seconds.
    double playhead = 0;
    bool isPlaying = false;
    TranscriptEditorSession::Phase phase = TranscriptEditorSession::Phase::idle;
    std::int64_t focusRequestID = 0;
    std::optional<Uuid> focusTargetID;
    std::optional<std::string> language;
    std::optional<Uuid> recognitionID;

    // Groups the cues by their caption; cues of one caption keep their order.
    static std::map<Uuid, std::vector<TranscriptCaptionCue>> group(const std::vector<TranscriptCaptionCue>&);
};

struct CaptionRowState {
    bool isInsertionDraft = false;
    bool isSelected = false;
    std::optional<TranscriptCaptionCue> cue;
    double playhead = 0;
    std::optional<std::string> language;
    std::optional<Uuid> recognitionID;
    bool isPlaying = false;
    bool isBusy = false;
    bool mappingFailed = false;
    std::int64_t focusRequestID = 0;
    bool requestsTextFocus = false;
    bool isFocusHandoffPending = false;
    bool operator==(const CaptionRowState&) const = default;
};

// A row's state: the insertion row is always selected, caption rows never while a draft is open;
// the cue shown is the selected one when it is this caption's, else its first; a row plays only while
// playback runs and the playhead lies in one of its cues (finite, forward ranges only).
CaptionRowState captionRowState(const CaptionRowItem&, const CaptionRowContext&);

}
