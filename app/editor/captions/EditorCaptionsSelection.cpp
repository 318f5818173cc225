#include "app/editor/captions/EditorCaptions.h"

#include "app/editor/core/EditorCore.h"
#include "app/editor/core/ScopedFlag.h"
#include "app/editor/captions/TranscriptEditorSession.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>

namespace kestrovane {

namespace {

// Request counters wrap at the integer maximum instead of overflowing.
void raise(PublishedProperty<std::int64_t>& counter)
{
    counter.set(static_cast<std::int64_t>(static_cast<std::uint64_t>(*counter) + 1));
}

const TranscriptCaptionCue* cueWithID(const std::vector<TranscriptCaptionCue>& cues, const TranscriptCaptionCue::ID& id)
{
    const auto found = std::ranges::find_if(cues, [&](const TranscriptCaptionCue& cue) { return cue.id == id; });
    return found != cues.end() ? &*found : nullptr;
}

}

// Committing the composition may make the caption field commit again through the registry; the flag
// answers that inner commit at once instead of refusing it as re-entry.
bool EditorCaptions::finishCaptionInput()
{
    auto& session = (*m_session);
    if (session.isFinishingComposition)
        return true;
    ScopedFlag finishing(session.isFinishingComposition);

    // A copy: the field may uninstall its operation while it runs.
    const auto commitComposition = session.commitComposition;
    if (commitComposition && !commitComposition())
        return false;
    if (!finishCaptionDraftIfNeeded())
        return false;
    finishCaptionAppearanceEditing();
    finishCaptionTextEditing();
    return true;
}

std::vector<TranscriptCaptionCue> EditorCaptions::captionCuesOrNone(const Uuid& captionID) const
{
    std::vector<TranscriptCaptionCue> cues;
    try {
        cues = makeTranscriptCaptionCues();
    } catch (const std::exception&) {
        return {};
    }
    std::erase_if(cues, [&](const TranscriptCaptionCue& cue) { return cue.captionID != captionID; });
    return cues;
}

const TranscriptCaptionCue* EditorCaptions::captionCueNearestPlayhead(const std::vector<TranscriptCaptionCue>& cues) const
{
    if (cues.empty())
        return nullptr;
    const double playhead = m_host.playbackDisplayTime();
    const TranscriptCaptionCue* nearest = nullptr;
    double nearestDistance = 0;
    for (const auto& cue : cues) {
        const double distance = std::abs(cue.displayRange.start() - playhead);
        // Only a strictly nearer cue replaces an earlier one, so the first wins a tie.
        if (!nearest || distance < nearestDistance) {
            nearest = &cue;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void EditorCaptions::selectCaption(const Uuid& captionID, const std::optional<TranscriptCaptionCue::ID>& cueID, bool seek,
    bool revealInInspector)
{
    if (!finishCaptionInput())
        return;
    const auto& transcript = m_core.project->transcript;
    if (!transcript
        || std::ranges::none_of(transcript->captions(), [&](const TranscriptCaption& caption) { return caption.id == captionID; }))
        return;

    auto& session = (*m_session);
    const auto cues = captionCuesOrNone(captionID);
    const TranscriptCaptionCue* chosen = nullptr;
    if (cueID) {
        chosen = cueWithID(cues, *cueID);
        if (!chosen)
            return;
    } else {
        // A cue already selected inside this caption stays selected.
        if (*session.selectedCueID)
            chosen = cueWithID(cues, **session.selectedCueID);
        if (!chosen)
            chosen = captionCueNearestPlayhead(cues);
    }

    m_host.clearTimelineSelection();
    session.selectedCueID.set(chosen ? std::optional(chosen->id) : std::nullopt);
    session.selectedCaptionID.set(captionID);
    raise(session.selectionRequestID);
    if (revealInInspector)
        raise(session.inspectorRevealRequestID);
    if (!seek || !chosen)
        return;

    // 1/30 s into the cue, or its middle when it is shorter.
    const TranscriptTimeRange range = chosen->displayRange;
    m_host.pauseAndSeek(range.start() + std::min((range.end() - range.start()) * 0.5, 1.0 / 30));
}

void EditorCaptions::clearCaptionSelection()
{
    if (!finishCaptionInput())
        return;
    auto& session = (*m_session);
    session.selectedCueID.set(std::nullopt);
    session.selectedCaptionID.set(std::nullopt);
    raise(session.selectionRequestID);
}

// Entering never waits for the caption input; leaving commits it first and stays when it cannot.
void EditorCaptions::setCaptionEditingMode(bool enabled)
{
    auto& session = (*m_session);
    if (enabled) {
        session.isCaptionMode.set(m_core.project->mediaKind == MediaKind::video);
        m_host.leaveSplitMode();
        return;
    }
    if (!finishCaptionInput())
        return;
    session.isCaptionMode.set(false);
}

// A clip edit may have cut the selected cue away or split it; the selection moves to the caption's cue
// nearest the playhead. A caption left without any cue keeps its old cue id.
void EditorCaptions::resolveCaptionSelectionAfterClipChange()
{
    auto& session = (*m_session);
    if (!*session.selectedCueID || !*session.selectedCaptionID)
        return;
    const auto cues = captionCuesOrNone(**session.selectedCaptionID);
    if (cues.empty() || cueWithID(cues, **session.selectedCueID))
        return;
    session.selectedCueID.set(captionCueNearestPlayhead(cues)->id);
}

void EditorCaptions::editCaptionText(const Uuid& captionID, const TranscriptCaptionCue::ID& cueID)
{
    if (isCaptionGenerationBusy())
        return;
    selectCaption(captionID, cueID, true, true);
    auto& session = (*m_session);
    if (*session.selectedCueID == std::optional(cueID))
        raise(session.textEditingRequestID);
}

void EditorCaptions::setCaptionCompositionHandler(const Uuid& captionID, std::function<bool()> handler, bool isComposing)
{
    auto& session = (*m_session);
    const bool hadMarkedText = session.hasMarkedCaptionText;
    if (handler) {
        session.compositionCaptionID = captionID;
        session.commitComposition = std::move(handler);
        session.hasMarkedCaptionText = isComposing;
    } else if (session.compositionCaptionID == captionID) {
        // Only the field that registered may withdraw; another caption's field leaves it in place.
        session.compositionCaptionID.reset();
        session.commitComposition = nullptr;
        session.hasMarkedCaptionText = false;
    }
    if (session.hasMarkedCaptionText != hadMarkedText)
        m_core.objectWillChange().emit();
}

}
