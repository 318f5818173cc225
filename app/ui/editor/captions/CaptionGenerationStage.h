#pragma once

#include "app/editor/captions/TranscriptEditorSession.h"
#include "app/model/captions/TranscriptionModelEntry.h"

#include <optional>
#include <string>
#include <vector>

namespace kestrovane {

class TranscriptionModelStore;

// What the caption generation panel shows of the caption session and the speech-model store, read
// into plain values so that the panel's decision can be made and tested without either.
struct CaptionGenerationInputs {
    TranscriptEditorSession::Phase phase = TranscriptEditorSession::Phase::idle;
    std::optional<double> progress;
    std::optional<std::string> errorMessage;
    bool sourcesLoaded = false;
    bool hasAudioTracks = false;
    bool hasAudioReadError = false;
    std::vector<TranscriptionModelEntry> entries;
    TranscriptionModelOperationState modelState = TranscriptionModelOperationState::idle;
    std::optional<double> modelProgress;
    bool hasModelError = false;
    bool hasCheckedAvailability = false;
    bool isModelOperationRunning = false;
    // The catalogue's recommended model, whose entry in any status but notDownloaded asks for repair.
    std::string recommendedModelID;

    static CaptionGenerationInputs read(const TranscriptEditorSession&, const TranscriptionModelStore&);

    bool operator==(const CaptionGenerationInputs&) const = default;
};

// The one state the panel shows, in the order of its decision.
enum class CaptionGenerationStage { noAudio, audioUnavailable, checkingModel, preparingModel, modelUnavailable, needsModel, generating, ready };

// The first that holds: no audio track in loaded sources; the sources could not be read; a running
// generation (whatever the store shows meanwhile, so that it can always be seen and cancelled); the
// first model check still to come; some model available; a model operation running; the recommended
// model present but unusable; else no model set up.
CaptionGenerationStage captionGenerationStage(const CaptionGenerationInputs&);

// The progress text of a generation in the phase: "Preparing audio…", "Generating captions…" or
// "Cancelling…", as a localization key.
const char* captionGenerationLabel(TranscriptEditorSession::Phase);

// Generation may start: nothing runs, no model is being fetched, added or removed, the sources are
// loaded with an audio track, and some model is available.
bool canGenerateCaptions(const CaptionGenerationInputs&);

// Generation is preparing, recognising or being cancelled.
bool isCaptionGenerationRunning(TranscriptEditorSession::Phase);

}
