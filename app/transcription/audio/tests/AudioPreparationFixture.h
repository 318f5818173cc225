#pragma once

#include "app/transcription/audio/PreparedTranscriptionAudio.h"
#include "app/transcription/audio/TranscriptionAudioPreparation.h"
#include "app/transcription/audio/TranscriptionWorkDirectory.h"
#include "platform/fs/FileSystem.h"
#include "platform/media/tests/AudioTracksClip.h"
#include "platform/paths/Paths.h"
#include "services/transcription/contract/TranscriptionEngineFailure.h"
#include "services/transcription/contract/TranscriptionPCMLayout.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrovane::test {

// Frames of a clip's sound: the prepared audio runs at the clip's own rate in these tests.
inline constexpr int preparedRate = 16000;

// A sound track of 32-bit float samples at 16 kHz mono, whose samples come through a preparation
// exactly.
inline ClipAudioTrack floatTrack(double seconds, std::function<float(std::int64_t, int)> sample = {})
{
    return { .frameCount = static_cast<std::int64_t>(seconds * preparedRate), .sample = std::move(sample) };
}

// Frame i holds (i mod 1000) / 2000: every sample tells which frame of the source it was, and none
// is louder than 0.5.
inline float rampSample(std::int64_t frame, int)
{
    return static_cast<float>(frame % 1000) / 2000.0f;
}

// The kind of transcription failure the work threw; none when it threw nothing or something else.
inline std::optional<TranscriptionEngineFailure::Kind> failureOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const TranscriptionEngineFailure& failure) {
        return failure.kind();
    } catch (...) {
    }
    return std::nullopt;
}

// What one preparation ended with, and what it reported on the way, from which threads.
struct PreparationRun {
    std::shared_ptr<PreparedTranscriptionAudio> prepared;
    std::exception_ptr error;
    std::vector<double> progress;
    bool progressOnCallingThread = false;

    std::optional<TranscriptionEngineFailure::Kind> failure() const
    {
        return failureOf([this] {
            if (error)
                std::rethrow_exception(error);
        });
    }
};

// A temporary folder and a cache folder of the test's own in place of the user's, and media files
// written into a folder beside them; without a runtime folder, as here unless a test gives one, the
// preparation's work root is the scratch folder in the cache folder.
struct AudioPreparationFixture {
    TemporaryDirectory folder;
    std::filesystem::path temporary = makeFolder(folder / "tmp");
    std::filesystem::path media = makeFolder(folder / "media");
    std::filesystem::path cache = makeFolder(folder / "cache");
    Paths::ScopedOverrides paths { { .temporaryDirectory = temporary, .cacheHome = cache } };
    ScopedEnvironment environment;

    // The cache's own folder is there, as the application's first start leaves it, so that a test can
    // put something in the work root's place.
    AudioPreparationFixture()
    {
        environment.unset("XDG_RUNTIME_DIR");
        makeFolder(cache / "Kestrovane");
    }

    static std::filesystem::path makeFolder(const std::filesystem::path& path)
    {
        std::filesystem::create_directory(path);
        return path;
    }

    std::filesystem::path workRoot() const { return cache / "Kestrovane" / "scratch"; }

    // The work folders in the root, whoever left them.
    std::vector<std::filesystem::path> workFolders() const
    {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(workRoot(), error)) {
            if (entry.path().filename().string().starts_with(TranscriptionWorkDirectory::namePrefix))
                found.push_back(entry.path());
        }
        return found;
    }

    Url clip(const std::string& name, const AudioTracksClip& clip) const
    {
        const auto path = media / name;
        writeAudioTracksClip(path, clip);
        return Url::fileUrl(path.string());
    }

    // The asynchronous preparation, awaited; the progress function may stop the run through `stop`.
    PreparationRun prepare(const Url& mediaURL, std::vector<std::int32_t> trackIDs, std::optional<std::vector<TranscriptTimeRange>> kept = std::nullopt,
        std::stop_source stop = {}, std::function<void(double, std::stop_source&)> onProgress = {}, FileSystem& fileSystem = FileSystem::real())
    {
        TranscriptionAudioPreparation preparation(fileSystem);
        PreparationRun run;
        std::mutex lock;
        const auto caller = std::this_thread::get_id();
        std::promise<TranscriptionAudioPreparation::Result> result;
        preparation.prepare(
            mediaURL, std::move(trackIDs), std::move(kept),
            [&](double fraction) {
                std::lock_guard guard(lock);
                run.progress.push_back(fraction);
                run.progressOnCallingThread = run.progressOnCallingThread || std::this_thread::get_id() == caller;
                if (onProgress)
                    onProgress(fraction, stop);
            },
            stop.get_token(), [&](TranscriptionAudioPreparation::Result outcome) { result.set_value(std::move(outcome)); });
        auto outcome = result.get_future().get();
        if (auto* prepared = std::get_if<std::shared_ptr<PreparedTranscriptionAudio>>(&outcome))
            run.prepared = std::move(*prepared);
        else
            run.error = std::get<std::exception_ptr>(outcome);
        return run;
    }
};

// The samples of a prepared file, after its header.
inline std::vector<float> preparedSamples(const PreparedTranscriptionAudio& prepared)
{
    const auto bytes = readFile(*prepared.audioURL().localFilePath());
    std::vector<float> samples((bytes.size() - TranscriptionPCMLayout::headerByteCount) / 4);
    std::memcpy(samples.data(), bytes.data() + TranscriptionPCMLayout::headerByteCount, samples.size() * 4);
    return samples;
}

}
