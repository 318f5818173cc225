#include "app/ui/editor/captions/CaptionRowItem.h"

#include "app/ui/editor/captions/CaptionGenerationStage.h"

#include <algorithm>
#include <cmath>

namespace kestrovane {

std::vector<CaptionRowItem> captionRows(const TranscriptDocument& document, const std::optional<CaptionInsertionDraft>& draft)
{
    const auto& captions = document.captions();
    std::vector<CaptionRowItem> rows;
    rows.reserve(captions.size() + 1);
    const bool insertion = draft && std::ranges::none_of(captions, [&draft](const TranscriptCaption& caption) { return caption.id == draft->id; });
    bool placed = !insertion;
    for (const auto& caption : captions) {
        if (!placed && caption.audioRange.start() > draft->audioRange.start()) {
            rows.push_back({ draft->id, true });
            placed = true;
        }
        rows.push_back({ caption.id, false });
    }
    if (!placed)
        rows.push_back({ draft->id, true });
    return rows;
}

std::map<Uuid, std::vector<TranscriptCaptionCue>> CaptionRowContext::group(const std::vector<TranscriptCaptionCue>& cues)
{
    std::map<Uuid, std::vector<TranscriptCaptionCue>> grouped;
    for (const auto& cue : cues)
        grouped[cue.captionID].push_back(cue);
    return grouped;
}

namespace {

bool contains(const TranscriptTimeRange& range, double time)
{
    const double start = range.start();
    const double end = range.end();
    return std::isfinite(start) && std::isfinite(end) && std::isfinite(time) && start < end && start <= time && time < end;
}

}

CaptionRowState captionRowState(const CaptionRowItem& item, const CaptionRowContext& context)
{
    CaptionRowState state;
    state.isInsertionDraft = item.isInsertionDraft;
    state.isSelected = item.isInsertionDraft || (!context.draft && context.selectedCaptionID == item.id);
    const auto group = context.cuesByCaption.find(item.id);
    const std::vector<TranscriptCaptionCue>* cues = group != context.cuesByCaption.end() ? &group->second : nullptr;
    if (cues && !cues->empty()) {
        const auto selected = context.selectedCueID
            ? std::ranges::find_if(*cues, [&context](const TranscriptCaptionCue& cue) { return cue.id == *context.selectedCueID; })
            : cues->end();
        state.cue = selected != cues->end() ? *selected : cues->front();
    }
    state.playhead = context.playhead;
    state.language = context.language;
    state.recognitionID = context.recognitionID;
    state.isPlaying = context.isPlaying && cues
        && std::ranges::any_of(*cues, [&context](const TranscriptCaptionCue& cue) { return contains(cue.displayRange, context.playhead); });
    state.isBusy = isCaptionGenerationRunning(context.phase);
    state.mappingFailed = context.mappingFailed;
    state.focusRequestID = context.focusRequestID;
    state.requestsTextFocus = state.isSelected && context.focusTargetID == item.id;
    state.isFocusHandoffPending = context.focusTargetID.has_value();
    return state;
}

}
