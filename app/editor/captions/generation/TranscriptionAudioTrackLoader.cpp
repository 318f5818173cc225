#include "app/editor/captions/generation/TranscriptionAudioTrackLoader.h"

#include "platform/error/CancellationError.h"
#include "platform/exec/MainExecutor.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"

#include <utility>

namespace kestrovane {

TranscriptionAudioTracksUnavailable::TranscriptionAudioTracksUnavailable()
    : Error("transcription.audioTracksUnavailable", "This build cannot read the audio tracks of a recording.")
{
}

std::vector<TranscriptionAudioTrack> unavailableTranscriptionAudioTracks(const Url& media, std::stop_token cancellation)
{
    CancellationError::throwIfRequested(cancellation);
    if (!media.isFileUrl())
        throw TranscriptionEngineFailure(TranscriptionEngineFailure::Kind::invalidMedia);
    throw TranscriptionAudioTracksUnavailable();
}

void loadTranscriptionAudioTracksInBackground(MainExecutor& executor, const std::function<void(std::function<void()>)>& runInBackground,
    std::function<std::vector<TranscriptionAudioTrack>(std::stop_token)> load, std::stop_token cancellation,
    std::function<void(TranscriptionAudioTracksOutcome)> loaded)
{
    runInBackground([&executor, load = std::move(load), cancellation, loaded = std::move(loaded)]() mutable {
        TranscriptionAudioTracksOutcome outcome;
        try {
            outcome = load(cancellation);
        } catch (...) {
            outcome = std::current_exception();
        }
        executor.post([loaded = std::move(loaded), outcome = std::move(outcome)]() mutable { loaded(std::move(outcome)); });
    });
}

}
