#pragma once

#include "app/model/captions/TranscriptionAudioTrack.h"
#include "platform/error/Error.h"
#include "platform/fs/Url.h"

#include <exception>
#include <functional>
#include <stop_token>
#include <variant>
#include <vector>

namespace kestrovane {

class MainExecutor;

// Lists the audio tracks of a media file, the caption sources. Called on a worker thread. While it
// works it checks the token and then throws CancellationError; it throws
// TranscriptionEngineFailure::invalidMedia for a URL that is not a file URL and for a file with more
// than 64 audio tracks.
using TranscriptionAudioTrackLoader = std::function<std::vector<TranscriptionAudioTrack>(const Url&, std::stop_token)>;

// The tracks a load found, or the error it ended with.
using TranscriptionAudioTracksOutcome = std::variant<std::vector<TranscriptionAudioTrack>, std::exception_ptr>;

// This build cannot list the audio tracks of a media file: the transcription client is not part of it.
class TranscriptionAudioTracksUnavailable : public Error {
public:
    TranscriptionAudioTracksUnavailable();
};

// The application's loader while the transcription client is missing: it refuses a URL that is not a
// file as invalid media, like every loader, and everything else as unavailable. It never reports tracks
// it has not read.
std::vector<TranscriptionAudioTrack> unavailableTranscriptionAudioTracks(const Url&, std::stop_token);

// Runs the load through runInBackground and hands its outcome to `loaded` on the executor.
void loadTranscriptionAudioTracksInBackground(MainExecutor&, const std::function<void(std::function<void()>)>& runInBackground,
    std::function<std::vector<TranscriptionAudioTrack>(std::stop_token)> load, std::stop_token,
    std::function<void(TranscriptionAudioTracksOutcome)> loaded);

}
