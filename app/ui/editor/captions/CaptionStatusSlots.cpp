#include "app/ui/editor/captions/CaptionStatusSlots.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/captions/EditorCaptions.h"
#include "app/model/captions/TranscriptCaptionCue.h"
#include "app/ui/editor/captions/CaptionGenerationStage.h"
#include "platform/text/Localizer.h"

#include <algorithm>

namespace kestrovane {

CaptionStatusInputs CaptionStatusInputs::read(const EditorViewModel& editor, const std::vector<TranscriptCaptionCue>& cues, bool mappingFailed)
{
    const auto& session = editor.captions().transcriptSession();
    const auto& transcript = editor.project->transcript;
    CaptionStatusInputs inputs;
    inputs.phase = *session.phase;
    inputs.progress = *session.progress;
    inputs.errorMessage = *session.errorMessage;
    inputs.hasAudioReadError = session.hasAudioReadError();
    inputs.hasPendingRecognition = transcript && transcript->pendingRecognition().has_value();
    inputs.hasManualEdits = transcript && transcript->hasManualEdits();
    inputs.hasUncaptionedKeptAudio = editor.captions().hasUncaptionedKeptAudio();
    inputs.mappingFailed = mappingFailed;
    inputs.estimatedCueCount = std::ranges::count(cues, TranscriptCaptionCue::SplitBasis::estimated, &TranscriptCaptionCue::splitBasis);
    inputs.subtitleExportMessage = *session.subtitleExportMessage;
    inputs.hasCaptions = transcript && !transcript->captions().empty();
    inputs.hasCaptionDraft = session.captionDraft->has_value();
    return inputs;
}

std::vector<CaptionStatusSlot> captionStatusSlots(const CaptionStatusInputs& inputs)
{
    using Slot = CaptionStatusSlot;
    std::vector<Slot> slots;
    if (isCaptionGenerationRunning(inputs.phase))
        slots.push_back(Slot::progress);
    if (inputs.hasAudioReadError)
        slots.push_back(Slot::audioRetry);
    else if (inputs.errorMessage)
        slots.push_back(Slot::error);
    if (inputs.hasPendingRecognition)
        slots.push_back(Slot::pendingResult);
    if (inputs.hasUncaptionedKeptAudio)
        slots.push_back(Slot::uncovered);
    if (inputs.mappingFailed)
        slots.push_back(Slot::timingUnmatched);
    else if (inputs.estimatedCueCount > 0)
        slots.push_back(Slot::estimated);
    if (inputs.subtitleExportMessage)
        slots.push_back(Slot::exportFeedback);
    if (!inputs.hasCaptions && !inputs.hasCaptionDraft)
        slots.push_back(Slot::noCaptions);
    return slots;
}

bool hasTranscriptStatus(const CaptionStatusInputs& inputs)
{
    return isCaptionGenerationRunning(inputs.phase) || inputs.errorMessage || inputs.hasPendingRecognition || inputs.mappingFailed
        || inputs.estimatedCueCount > 0 || !inputs.hasCaptions || inputs.subtitleExportMessage || inputs.hasUncaptionedKeptAudio;
}

std::string cutWarningMessage(std::int64_t count)
{
    return fillPlaceholders(Localizer::shared().localizedString("Check caption timing at edit points (%lld)."), { std::to_string(count) });
}

}
