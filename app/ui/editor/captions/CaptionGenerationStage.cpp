#include "app/ui/editor/captions/CaptionGenerationStage.h"

#include "app/transcription/models/TranscriptionModelStore.h"

#include <algorithm>

namespace kestrovane {

namespace {

using Phase = TranscriptEditorSession::Phase;
using State = TranscriptionModelOperationState;

bool isCheckingAvailability(const CaptionGenerationInputs& inputs)
{
    const bool quiet = inputs.modelState == State::idle || inputs.modelState == State::checking || inputs.modelState == State::cancelling;
    return !inputs.hasCheckedAvailability && !inputs.hasModelError && quiet;
}

bool hasAvailableModel(const CaptionGenerationInputs& inputs)
{
    return std::ranges::any_of(inputs.entries, [](const TranscriptionModelEntry& entry) { return entry.status == TranscriptionModelStatus::available; });
}

bool needsModelRepair(const CaptionGenerationInputs& inputs)
{
    return std::ranges::any_of(inputs.entries, [&inputs](const TranscriptionModelEntry& entry) {
        return entry.id == inputs.recommendedModelID && entry.status != TranscriptionModelStatus::notDownloaded;
    });
}

}

CaptionGenerationInputs CaptionGenerationInputs::read(const TranscriptEditorSession& session, const TranscriptionModelStore& models)
{
    return {
        .phase = *session.phase,
        .progress = *session.progress,
        .errorMessage = *session.errorMessage,
        .sourcesLoaded = *session.sourcesLoaded,
        .hasAudioTracks = !session.availableAudioTrackIDs->empty(),
        .hasAudioReadError = session.hasAudioReadError(),
        .entries = models.entries(),
        .modelState = models.state(),
        .modelProgress = models.progress(),
        .hasModelError = models.error().has_value(),
        .hasCheckedAvailability = models.hasCheckedAvailability(),
        .isModelOperationRunning = models.isOperationRunning(),
        .recommendedModelID = models.repository() ? models.repository()->recommended().id : TranscriptionModelStore::recommended().id,
    };
}

bool canGenerateCaptions(const CaptionGenerationInputs& inputs)
{
    const bool storeBusy = inputs.modelState == State::downloading || inputs.modelState == State::importing || inputs.modelState == State::removing;
    return inputs.phase == Phase::idle && !storeBusy && inputs.sourcesLoaded && inputs.hasAudioTracks && hasAvailableModel(inputs);
}

bool isCaptionGenerationRunning(Phase phase)
{
    return phase == Phase::preparing || phase == Phase::recognizing || phase == Phase::cancelling;
}

CaptionGenerationStage captionGenerationStage(const CaptionGenerationInputs& inputs)
{
    if (inputs.sourcesLoaded && !inputs.hasAudioTracks)
        return CaptionGenerationStage::noAudio;
    if (inputs.hasAudioReadError)
        return CaptionGenerationStage::audioUnavailable;
    if (isCaptionGenerationRunning(inputs.phase))
        return CaptionGenerationStage::generating;
    if (isCheckingAvailability(inputs))
        return CaptionGenerationStage::checkingModel;
    if (hasAvailableModel(inputs))
        return CaptionGenerationStage::ready;
    if (inputs.isModelOperationRunning)
        return CaptionGenerationStage::preparingModel;
    if (needsModelRepair(inputs))
        return CaptionGenerationStage::modelUnavailable;
    return CaptionGenerationStage::needsModel;
}

const char* captionGenerationLabel(Phase phase)
{
    switch (phase) {
    case Phase::recognizing:
        return "Generating captions\u2026";
    case Phase::cancelling:
        return "Cancelling\u2026";
    case Phase::idle:
    case Phase::loadingAudio:
    case Phase::preparing:
        break;
    }
    return "Preparing audio\u2026";
}

}
