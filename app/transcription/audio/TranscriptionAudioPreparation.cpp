#include "app/transcription/audio/TranscriptionAudioPreparation.h"

#include "app/model/captions/KeptSourceRanges.h"
#include "app/transcription/audio/AudioReadCancellation.h"
#include "app/transcription/audio/TranscriptionAudioMapBuilder.h"
#include "app/transcription/audio/TranscriptionAudioRangeReading.h"
#include "app/transcription/audio/TranscriptionPCM.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/OpenFlags.h"
#include "platform/fs/PosixError.h"
#include "platform/fs/ScratchDirectory.h"
#include "platform/media/readers/MediaAudioStreams.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/readers/MixedAudioRangeReader.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>

namespace kestrovane {

namespace {

using Failure = TranscriptionEngineFailure::Kind;

constexpr std::string_view audioFileName = "audio.wav";
constexpr double preparedFrameRate = TranscriptionPCMLayout::sampleRate;

// The local path of the media, once the track ids are known to be usable: all before the media is
// opened.
std::string checkedMediaPath(const Url& mediaURL, const std::vector<std::int32_t>& audioTrackIDs)
{
    const auto path = mediaURL.isFileUrl() ? mediaURL.localFilePath() : std::nullopt;
    if (!path || audioTrackIDs.empty() || audioTrackIDs.size() > TranscriptionAudioPreparation::maximumTrackCount)
        throw TranscriptionEngineFailure(Failure::invalidMedia);
    const std::set<std::int32_t> distinct(audioTrackIDs.begin(), audioTrackIDs.end());
    if (distinct.size() != audioTrackIDs.size() || *distinct.begin() < 1)
        throw TranscriptionEngineFailure(Failure::invalidMedia);
    return *path;
}

// The requested tracks in the file's order.
std::vector<MediaAudioStream> selectedTracks(const std::vector<MediaAudioStream>& streams, const std::vector<std::int32_t>& audioTrackIDs)
{
    const std::set<std::int32_t> requested(audioTrackIDs.begin(), audioTrackIDs.end());
    std::vector<MediaAudioStream> selected;
    std::copy_if(streams.begin(), streams.end(), std::back_inserter(selected), [&](const auto& stream) { return requested.contains(stream.trackID); });
    if (selected.size() < requested.size())
        throw TranscriptionEngineFailure(Failure::missingAudioTrack);
    return selected;
}

// The span that the tracks' time ranges cover together, from no earlier than 0.
std::pair<double, double> mixedSourceRange(const std::vector<MediaAudioStream>& tracks)
{
    if (tracks.empty() || tracks.size() > TranscriptionAudioPreparation::maximumTrackCount)
        throw TranscriptionEngineFailure(Failure::invalidMedia);
    double start = INFINITY;
    double end = -INFINITY;
    for (const auto& track : tracks) {
        const double trackEnd = track.startTime + track.duration;
        if (!std::isfinite(track.startTime) || !std::isfinite(trackEnd) || !std::isfinite(track.duration) || !(track.duration > 0)
            || !(trackEnd > std::max(track.startTime, 0.0)))
            throw TranscriptionEngineFailure(Failure::invalidMedia);
        start = std::min(start, track.startTime);
        end = std::max(end, trackEnd);
    }
    return { std::max(0.0, start), end };
}

// Reports whole percentages of the kept duration written, each only when it grows, 99 % and more at
// most once, as 0.99: the last step, the gain and the header, is still to come.
class PercentProgress {
public:
    PercentProgress(const TranscriptionAudioPreparation::Progress& progress, double totalSeconds)
        : m_progress(progress)
        , m_totalSeconds(totalSeconds)
    {
    }

    void start() { report(0); }

    void update(std::int64_t framesWritten)
    {
        const double percent = std::floor(static_cast<double>(framesWritten) / preparedFrameRate / m_totalSeconds * 100);
        if (percent >= 99) {
            if (!std::exchange(m_reportedLast, true))
                report(0.99);
        } else if (percent > m_lastPercent) {
            m_lastPercent = percent;
            report(percent / 100);
        }
    }

    void finish() { report(1); }

private:
    void report(double fraction) const
    {
        if (m_progress)
            m_progress(fraction);
    }

    const TranscriptionAudioPreparation::Progress& m_progress;
    double m_totalSeconds;
    double m_lastPercent = 0;
    bool m_reportedLast = false;
};

// A scratch folder refused for what someone else did to it is no shortage of storage: it goes on as it
// is, naming the folder, so that the person learns which one to look at.
template<typename Work>
auto orStorageUnavailable(Work work)
{
    try {
        return work();
    } catch (const ScratchDirectoryError&) {
        throw;
    } catch (const PosixError&) {
        throw TranscriptionEngineFailure(Failure::storageUnavailable);
    }
}

// "audio.wav", new, mode 0600, holding a header of zeros: a file left by a crash is never a valid
// canonical file.
FileDescriptor createAudioFile(FileSystem& fileSystem, int folder)
{
    auto file = fileSystem.openAt(folder, std::string(audioFileName), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    fileSystem.changeMode(file.get(), 0600);
    const std::string zeros(TranscriptionPCMLayout::headerByteCount, '\0');
    fileSystem.writeAllAt(file.get(), zeros, 0);
    return file;
}

std::unique_ptr<MixedAudioRangeReader> openReader(const std::string& path, const std::vector<MediaAudioStream>& tracks)
{
    std::vector<int> streamIndexes;
    for (const auto& track : tracks)
        streamIndexes.push_back(track.streamIndex);
    try {
        return MixedAudioRangeReader::open(path, streamIndexes);
    } catch (const MediaError& error) {
        if (error.mediaCode() == MediaError::Code::unsupportedCodec)
            throw TranscriptionEngineFailure(Failure::unsupportedAudioFormat);
        throw;
    }
}

// The preparation itself, from the request's checks to the finished file.
std::shared_ptr<PreparedTranscriptionAudio> prepareWorker(FileSystem& fileSystem, const Url& mediaURL, const std::vector<std::int32_t>& audioTrackIDs,
    const std::optional<std::vector<TranscriptTimeRange>>& keptRanges, AudioReadCancellation& cancellation,
    const TranscriptionAudioPreparation::Progress& progress, std::stop_token stop)
{
    const std::string path = checkedMediaPath(mediaURL, audioTrackIDs);
    cancellation.throwIfCancelled();
    const auto streams = MediaAudioStreams::read(path, stop, MediaAudioStreams::EditSegments::skip);
    if (streams.size() > TranscriptionAudioPreparation::maximumTrackCount)
        throw TranscriptionEngineFailure(Failure::invalidMedia);
    const auto tracks = selectedTracks(streams, audioTrackIDs);
    cancellation.throwIfCancelled();
    const auto [availableStart, availableEnd] = mixedSourceRange(tracks);
    const TranscriptTimeRange available(availableStart, availableEnd);
    const auto ranges = KeptSourceRanges::forPreparation(keptRanges, available);
    double keptSeconds = 0;
    for (const auto& range : ranges)
        keptSeconds += range.duration();

    auto root = orStorageUnavailable([&] { return TranscriptionWorkDirectory::openRoot(fileSystem); });
    TranscriptionWorkDirectory::removeStale(fileSystem, root.descriptor.get(), std::chrono::system_clock::now());
    // From here every way out but success removes the folder, and closes the file first: it is
    // declared after the folder.
    auto folder = orStorageUnavailable([&] { return std::make_unique<TranscriptionWorkDirectory>(fileSystem, root.descriptor.get(), root.path); });
    const FileDescriptor file = orStorageUnavailable([&] { return createAudioFile(fileSystem, folder->descriptor()); });

    TranscriptionAudioMapBuilder builder;
    float peak = 0;
    PercentProgress percent(progress, keptSeconds);
    percent.start();
    const auto reader = openReader(path, tracks);
    for (const auto& range : ranges) {
        cancellation.throwIfCancelled();
        TranscriptionAudioRangeReading::readRange(range, *reader, cancellation, [&](const TranscriptionAudioRangeReading::DecodedAudioBlock& block) {
            peak = std::max(peak, block.peak);
            const auto frames = static_cast<std::int64_t>(block.samples.size());
            const auto end = static_cast<off_t>(TranscriptionPCMLayout::headerByteCount + static_cast<std::size_t>(builder.frameCount()) * 4);
            builder.append(frames, block.sourceStart, static_cast<double>(frames) / preparedFrameRate);
            orStorageUnavailable([&] {
                fileSystem.writeAllAt(file.get(), { reinterpret_cast<const char*>(block.samples.data()), block.samples.size_bytes() }, end);
            });
            percent.update(builder.frameCount());
        });
    }

    cancellation.throwIfCancelled();
    const std::int64_t frameCount = builder.frameCount();
    if (frameCount == 0)
        throw TranscriptionEngineFailure(Failure::invalidAudio);
    TranscriptAudioMap audioMap(builder.spans());
    TranscriptionPCM::restoreMixGain(file.get(), frameCount, static_cast<int>(tracks.size()), peak, stop, fileSystem);
    orStorageUnavailable([&] {
        const auto header = TranscriptionPCMLayout::header(frameCount);
        fileSystem.writeAllAt(file.get(), { reinterpret_cast<const char*>(header.data()), header.size() }, 0);
        fileSystem.sync(file.get());
    });
    cancellation.throwIfCancelled();
    percent.finish();
    const Url audioURL = Url::fileUrl((folder->path() / audioFileName).string());
    return std::make_shared<PreparedTranscriptionAudio>(audioURL, std::move(audioMap), static_cast<double>(frameCount) / preparedFrameRate, std::move(folder));
}

// The preparation with its failures told apart: a stop wins over whatever the work ended with, and
// what is neither a stop, a transcription failure nor a refused work root (a transcript time-range or
// audio-map error, a file or media error) is a failed read.
std::shared_ptr<PreparedTranscriptionAudio> runPreparation(FileSystem& fileSystem, const Url& mediaURL, const std::vector<std::int32_t>& audioTrackIDs,
    const std::optional<std::vector<TranscriptTimeRange>>& keptRanges, const TranscriptionAudioPreparation::Progress& progress, std::stop_token stop)
{
    AudioReadCancellation cancellation;
    std::stop_callback cancelOnStop(stop, [&cancellation] { cancellation.cancel(); });
    CancellationError::throwIfRequested(stop);
    try {
        return prepareWorker(fileSystem, mediaURL, audioTrackIDs, keptRanges, cancellation, progress, stop);
    } catch (const CancellationError&) {
        throw;
    } catch (const TranscriptionEngineFailure&) {
        CancellationError::throwIfRequested(stop);
        throw;
    } catch (const ScratchDirectoryError&) {
        CancellationError::throwIfRequested(stop);
        throw;
    } catch (...) {
        CancellationError::throwIfRequested(stop);
        throw TranscriptionEngineFailure(Failure::audioReadFailed);
    }
}

}

TranscriptionAudioPreparation::TranscriptionAudioPreparation(FileSystem& fileSystem)
    : m_fileSystem(fileSystem)
{
}

std::shared_ptr<PreparedTranscriptionAudio> TranscriptionAudioPreparation::prepare(const Url& mediaURL, const std::vector<std::int32_t>& audioTrackIDs,
    const std::vector<TranscriptTimeRange>& keptRanges, const Progress& progress, std::stop_token stop)
{
    return runPreparation(m_fileSystem, mediaURL, audioTrackIDs, keptRanges, progress, std::move(stop));
}

void TranscriptionAudioPreparation::prepare(Url mediaURL, std::vector<std::int32_t> audioTrackIDs,
    std::optional<std::vector<TranscriptTimeRange>> keptRanges, Progress progress, std::stop_token stop, std::function<void(Result)> completion)
{
    if (stop.stop_requested())
        return completion(std::make_exception_ptr(CancellationError()));
    WorkerPool::shared().submit([&fileSystem = m_fileSystem, mediaURL = std::move(mediaURL), audioTrackIDs = std::move(audioTrackIDs),
                                    keptRanges = std::move(keptRanges), progress = std::move(progress), stop = std::move(stop),
                                    completion = std::move(completion)] {
        Result result = std::exception_ptr();
        try {
            result = runPreparation(fileSystem, mediaURL, audioTrackIDs, keptRanges, progress, stop);
        } catch (...) {
            result = std::current_exception();
        }
        completion(std::move(result));
    });
}

void TranscriptionAudioPreparation::removeStaleWorkDirectories(const std::filesystem::path& folder, std::chrono::system_clock::time_point now)
{
    auto& fileSystem = FileSystem::real();
    try {
        const auto opened = fileSystem.openAt(AT_FDCWD, folder.string(), folderOpenFlags);
        TranscriptionWorkDirectory::removeStale(fileSystem, opened.get(), now);
    } catch (...) {
        // A folder that cannot be opened has nothing to sweep.
    }
}

}
