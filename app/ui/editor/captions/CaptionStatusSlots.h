#pragma once

#include "app/editor/captions/TranscriptEditorSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class EditorViewModel;
struct TranscriptCaptionCue;

// What the status card of the caption list is read from at one refresh.
struct CaptionStatusInputs {
    TranscriptEditorSession::Phase phase = TranscriptEditorSession::Phase::idle;
    std::optional<double> progress;
    std::optional<std::string> errorMessage;
    bool hasAudioReadError = false;
    bool hasPendingRecognition = false;
    bool hasManualEdits = false;
    bool hasUncaptionedKeptAudio = false;
    bool mappingFailed = false;
    // Cues, not captions: a caption cut into two estimated pieces counts two.
    std::int64_t estimatedCueCount = 0;
    std::optional<std::string> subtitleExportMessage;
    bool hasCaptions = true;
    bool hasCaptionDraft = false;

    // From the editor with a transcript, its session and the tab's cue mapping.
    static CaptionStatusInputs read(const EditorViewModel&, const std::vector<TranscriptCaptionCue>& cues, bool mappingFailed);
};

// The status card's slots, in their fixed order; of audioRetry and error, and of timingUnmatched and
// estimated, at most one shows.
enum class CaptionStatusSlot {
    progress,
    audioRetry,
    error,
    pendingResult,
    uncovered,
    timingUnmatched,
    estimated,
    exportFeedback,
    noCaptions,
};

std::vector<CaptionStatusSlot> captionStatusSlots(const CaptionStatusInputs&);

// Whether the card shows at all: generation running, an error, a pending result, a failed mapping,
// estimated cues, no captions, an export message or kept audio without captions.
bool hasTranscriptStatus(const CaptionStatusInputs&);

// "Check caption timing at edit points (3)." for 3.
std::string cutWarningMessage(std::int64_t count);

}
