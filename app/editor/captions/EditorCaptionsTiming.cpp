#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/CaptionTimingEditor.h"
#include "app/model/captions/TranscriptError.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace kestrovane {

namespace {

// The shortest a cue may be dragged to; a cue that is already shorter may keep its length.
constexpr double minimumCaptionDisplayLength = 0.05;
// Lets a length that equals the minimum up to rounding pass.
constexpr double captionLengthTolerance = 0.000001;

}

// The cue, when captions are idle and it is still on the timeline.
std::optional<TranscriptCaptionCue> EditorCaptions::timeableCaptionCue(const TranscriptCaptionCue::ID& cueID) const
{
    if (isCaptionGenerationBusy() || !m_core.project->transcript)
        return std::nullopt;
    std::vector<TranscriptCaptionCue> cues;
    try {
        cues = makeTranscriptCaptionCues();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const auto found = std::ranges::find_if(cues, [&](const TranscriptCaptionCue& cue) { return cue.id == cueID; });
    if (found == cues.end())
        return std::nullopt;
    return *found;
}

std::optional<TranscriptTimeRange> EditorCaptions::captionTimingBounds(const TranscriptCaptionCue::ID& cueID) const
{
    const auto cue = timeableCaptionCue(cueID);
    if (!cue)
        return std::nullopt;
    try {
        return CaptionTimingEditor::context(*cue, *m_core.project->transcript, m_core.project->clips).bounds;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool EditorCaptions::setCaptionDisplayTiming(const TranscriptCaptionCue::ID& cueID, double start, double end)
{
    // Typed text becomes its own step before the timing step.
    finishCaptionTextEditing();
    const auto cue = timeableCaptionCue(cueID);
    if (!cue)
        return false;
    try {
        const double currentLength = cue->displayRange.end() - cue->displayRange.start();
        const double minimumLength = std::min(minimumCaptionDisplayLength, currentLength);
        const bool valid = std::isfinite(start) && std::isfinite(end) && start >= 0 && end > start
            && end - start + captionLengthTolerance >= minimumLength;
        if (!valid)
            throw TranscriptError(TranscriptError::Kind::invalidTimeRange);
        const TranscriptTimeRange audioRange = CaptionTimingEditor::audioRange(*cue, start, end, *m_core.project->transcript, m_core.project->clips);
        updateTranscriptTiming(cue->captionID, audioRange);
    } catch (const std::exception&) {
        m_session->errorMessage.set(captionTimingFailedMessage());
        return false;
    }
    clearCaptionEditErrorMessage();
    return true;
}

}
