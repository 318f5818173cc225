#pragma once

#include "app/model/captions/TranscriptTimeRange.h"
#include "app/model/captions/TranscriptionAudioTrack.h"
#include "app/transcription/audio/PreparedTranscriptionAudio.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Url.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace kestrovane {

// Turns the chosen audio tracks of a recording into the canonical PCM file of a caption job: read over
// the source ranges the timeline keeps, mixed into one channel at 16 kHz, checked, written into a
// private work folder and described by an audio map from prepared to source time. It also lists the
// tracks of a media file that can feed transcription, and sweeps away work folders that earlier runs
// left behind.
//
// Caption generation calls prepare() through this type; a build without transcription, or a test of
// its callers, stands in its own preparation.
class TranscriptionAudioPreparation {
public:
    using Progress = std::function<void(double)>;
    using Result = std::variant<std::shared_ptr<PreparedTranscriptionAudio>, std::exception_ptr>;

    // Every track a preparation may mix, and every audio track a media file may have.
    static constexpr std::size_t maximumTrackCount = 64;

    explicit TranscriptionAudioPreparation(FileSystem& = FileSystem::real());
    virtual ~TranscriptionAudioPreparation() = default;

    // Prepares the tracks with these ids, mixed, over the kept source ranges, on the calling thread,
    // which must be a worker's: the progress function is called there with 0, then with whole
    // percentages as fractions, each larger than the last (99 % or more once, as 0.99), and with 1 on
    // success only. Throws CancellationError once the token is stopped, else a
    // TranscriptionEngineFailure, or the ScratchDirectoryError of a work root that is not this user's
    // alone; every way out but success removes the run's work folder.
    virtual std::shared_ptr<PreparedTranscriptionAudio> prepare(const Url& mediaURL, const std::vector<std::int32_t>& audioTrackIDs,
        const std::vector<TranscriptTimeRange>& keptRanges, const Progress& progress, std::stop_token);

    // The same on the shared worker pool; no kept ranges stands for the whole of the tracks. The
    // completion is called exactly once, on a worker, or at once when the token is already stopped.
    // The file system must outlive the work.
    void prepare(Url mediaURL, std::vector<std::int32_t> audioTrackIDs, std::optional<std::vector<TranscriptTimeRange>> keptRanges,
        Progress progress, std::stop_token, std::function<void(Result)> completion);

    // The audio tracks of a media file that can feed transcription, in the file's order: enabled, with
    // an audio format and a finite, positive time range, each with where its edit list lets it sound.
    // Throws TranscriptionEngineFailure::invalidMedia for a URL that is not a local file's, more than 64
    // audio tracks or a damaged edit list, CancellationError once the token is stopped, and passes on
    // the MediaError of a file that is no movie. Runs on the calling thread.
    static std::vector<TranscriptionAudioTrack> audioTracks(const Url& media, std::stop_token);

    // Removes from the folder the work folders of this user that were last changed more than a day
    // before `now`; never fails.
    static void removeStaleWorkDirectories(const std::filesystem::path& folder, std::chrono::system_clock::time_point now);

private:
    FileSystem& m_fileSystem;
};

}
