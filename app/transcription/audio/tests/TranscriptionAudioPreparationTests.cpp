#include "app/transcription/audio/TranscriptionAudioPreparation.h"

#include "app/transcription/audio/TranscriptionPCM.h"
#include "app/transcription/audio/tests/AudioPreparationFixture.h"
#include "platform/fs/ScratchDirectory.h"
#include "platform/error/CancellationError.h"
#include "services/transcription/engine/tests/RecordedSpeech.h"
#include "tests/support/FaultInjectingFileSystem.h"
#include "tests/support/FileModes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <numeric>
#include <regex>
#include <sys/stat.h>

namespace transcriptionAudioPreparationTests {

using namespace kestrovane;
using namespace kestrovane::test;
using Kind = TranscriptionEngineFailure::Kind;

namespace {

float largestMagnitude(const std::vector<float>& samples)
{
    float peak = 0;
    for (float sample : samples)
        peak = std::max(peak, std::fabs(sample));
    return peak;
}

struct ExpectedSpan {
    double audioStart;
    double audioEnd;
    double sourceStart;
    double sourceEnd;
};

void expectSpans(const TranscriptAudioMap& map, const std::vector<ExpectedSpan>& expected)
{
    ASSERT_EQ(map.spans().size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        SCOPED_TRACE(index);
        const auto& span = map.spans()[index];
        EXPECT_NEAR(span.audioRange.start(), expected[index].audioStart, 1e-9);
        EXPECT_NEAR(span.audioRange.end(), expected[index].audioEnd, 1e-9);
        EXPECT_NEAR(span.sourceRange.start(), expected[index].sourceStart, 1e-9);
        EXPECT_NEAR(span.sourceRange.end(), expected[index].sourceEnd, 1e-9);
    }
}

// The media file's bytes, to show that a preparation only reads it.
struct MediaBytes {
    std::filesystem::path path;
    std::string before = readFile(path);

    void expectUnchanged() const { EXPECT_EQ(readFile(path), before) << path; }
};

}

TEST(TranscriptionAudioPreparation, RefusesUnusableTrackIdentifiersBeforeTheMediaIsOpened)
{
    AudioPreparationFixture fixture;
    // The file does not exist: only the checks of the request can answer.
    const auto missing = Url::fileUrl((fixture.media / "missing.mov").string());
    std::vector<std::int32_t> tooMany(65);
    std::iota(tooMany.begin(), tooMany.end(), 1);
    struct Case {
        const char* name;
        Url media;
        std::vector<std::int32_t> ids;
    };
    const std::vector<Case> cases {
        { "a duplicate", missing, { 2, 2 } },
        { "an identifier of 0", missing, { 0 } },
        { "a negative identifier", missing, { 3, -1 } },
        { "no identifier", missing, {} },
        { "65 identifiers", missing, tooMany },
        { "a URL of no file", *Url::fromString("https://example.com/talk.mov"), { 1 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto run = fixture.prepare(testCase.media, testCase.ids);
        EXPECT_EQ(run.failure(), Kind::invalidMedia);
        EXPECT_TRUE(run.progress.empty());
    }
    // Nothing was swept or made: the checks come before the work folder.
    EXPECT_FALSE(std::filesystem::exists(fixture.workRoot()));

    const auto media = fixture.clip("two.mov", { .tracks = { floatTrack(1), floatTrack(1) } });
    const auto run = fixture.prepare(media, { 2, 3 });
    EXPECT_EQ(run.failure(), Kind::missingAudioTrack);
    EXPECT_TRUE(fixture.workFolders().empty());
}

TEST(TranscriptionAudioPreparation, WritesASingleTrackUnchangedIntoAPrivateCanonicalFile)
{
    AudioPreparationFixture fixture;
    const auto media = fixture.clip("ramp.mov", { .tracks = { floatTrack(2, rampSample) } });
    const MediaBytes bytes { *media.localFilePath() };

    const auto run = fixture.prepare(media, { 1 });
    ASSERT_TRUE(run.prepared) << (run.failure() ? static_cast<int>(*run.failure()) : -1);
    const auto samples = preparedSamples(*run.prepared);
    ASSERT_EQ(samples.size(), 32000u);
    for (std::size_t frame = 0; frame < samples.size(); ++frame)
        ASSERT_EQ(samples[frame], rampSample(static_cast<std::int64_t>(frame), 0)) << frame;
    EXPECT_DOUBLE_EQ(run.prepared->duration(), 2);
    expectSpans(run.prepared->audioMap(), { { 0, 2, 0, 2 } });

    // The file passes the check the job makes before it is sent, and its length is the map's.
    const auto input = TranscriptionPCM::readRecognitionInput(run.prepared->audioURL(), {});
    EXPECT_EQ(input.frameCount, 32000);
    EXPECT_DOUBLE_EQ(static_cast<double>(input.frameCount) / preparedRate, run.prepared->audioMap().spans().back().audioRange.end());

    const std::filesystem::path audio = *run.prepared->audioURL().localFilePath();
    const auto workFolder = audio.parent_path();
    EXPECT_EQ(audio.filename(), "audio.wav");
    EXPECT_EQ(workFolder.parent_path(), fixture.workRoot());
    EXPECT_TRUE(std::regex_match(workFolder.filename().string(),
        std::regex("kestrovane-transcription-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << workFolder;
    EXPECT_EQ(modeOf(fixture.workRoot()), 0700u);
    EXPECT_EQ(modeOf(workFolder), 0700u);
    EXPECT_EQ(modeOf(audio), 0600u);
    bytes.expectUnchanged();

    run.prepared->cleanup();
    EXPECT_FALSE(std::filesystem::exists(workFolder));
}

TEST(TranscriptionAudioPreparation, AToneMixedWithASilentTrackKeepsTheTonesPeak)
{
    AudioPreparationFixture fixture;
    const auto tone = sineTone(440, preparedRate, 0.3f);
    const auto media = fixture.clip("mixed.mov", { .tracks = { floatTrack(1, tone), floatTrack(1) } });

    const auto run = fixture.prepare(media, { 1, 2 });
    ASSERT_TRUE(run.prepared);
    const auto samples = preparedSamples(*run.prepared);
    ASSERT_EQ(samples.size(), 16000u);
    // The mix averaged the two to a peak of 0.15; the level was restored afterwards.
    EXPECT_NEAR(largestMagnitude(samples), 0.3f, 1e-6);
    for (std::size_t frame = 0; frame < samples.size(); frame += 97)
        ASSERT_NEAR(samples[frame], tone(static_cast<std::int64_t>(frame), 0), 1e-6) << frame;
    EXPECT_EQ(TranscriptionPCM::readRecognitionInput(run.prepared->audioURL(), {}).frameCount, 16000);
}

TEST(TranscriptionAudioPreparation, ReadsOnlyTheKeptRangesAndMapsEachToItsSource)
{
    AudioPreparationFixture fixture;
    const auto media = fixture.clip("ramp.mov", { .tracks = { floatTrack(2, rampSample) } });
    struct Case {
        const char* name;
        std::optional<std::vector<TranscriptTimeRange>> kept;
        std::vector<ExpectedSpan> spans;
    };
    const std::vector<Case> cases {
        { "no kept ranges: the whole of the track", std::nullopt, { { 0, 2, 0, 2 } } },
        { "two ranges around a cut", std::vector { TranscriptTimeRange(0, 0.5), TranscriptTimeRange(1, 1.5) },
            { { 0, 0.5, 0, 0.5 }, { 0.5, 1, 1, 1.5 } } },
        { "a range past the end of the track", std::vector { TranscriptTimeRange(1.25, 3) }, { { 0, 0.75, 1.25, 2 } } },
    };
    std::vector<PreparationRun> runs;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto& run = runs.emplace_back(fixture.prepare(media, { 1 }, testCase.kept));
        ASSERT_TRUE(run.prepared);
        expectSpans(run.prepared->audioMap(), testCase.spans);
        // Each prepared frame is the source frame its span maps it to.
        const auto samples = preparedSamples(*run.prepared);
        for (const auto& span : testCase.spans) {
            const auto audioFrame = static_cast<std::size_t>(std::llround(span.audioStart * preparedRate));
            const auto sourceFrame = std::llround(span.sourceStart * preparedRate);
            for (std::size_t offset = 0; offset < 10; ++offset)
                EXPECT_EQ(samples.at(audioFrame + offset), rampSample(sourceFrame + static_cast<std::int64_t>(offset), 0));
        }
    }

    const auto outside = fixture.prepare(media, { 1 }, std::vector { TranscriptTimeRange(5, 6) });
    EXPECT_EQ(outside.failure(), Kind::invalidAudio);
    EXPECT_EQ(fixture.workFolders().size(), 3u) << "the runs that succeeded keep their folders, the failed one leaves none";
}

TEST(TranscriptionAudioPreparation, ReportsGrowingWholePercentagesOnAWorkerAndOneOnlyOnSuccess)
{
    AudioPreparationFixture fixture;
    // Ten seconds come in blocks of about two: each block reports its percentage.
    const auto media = fixture.clip("long.mov", { .tracks = { floatTrack(10, rampSample) } });
    const auto run = fixture.prepare(media, { 1 });
    ASSERT_TRUE(run.prepared);
    ASSERT_GE(run.progress.size(), 4u);
    EXPECT_EQ(run.progress.front(), 0);
    EXPECT_EQ(run.progress.back(), 1);
    EXPECT_FALSE(run.progressOnCallingThread);
    for (std::size_t index = 1; index < run.progress.size(); ++index) {
        EXPECT_GT(run.progress[index], run.progress[index - 1]);
        const double percent = run.progress[index] * 100;
        EXPECT_NEAR(percent, std::round(percent), 1e-9);
    }
    EXPECT_EQ(std::count(run.progress.begin(), run.progress.end(), 0.99), 1);

    // A run that fails at its very end, when the file is flushed, reports no completion.
    FaultInjectingFileSystem failing;
    failing.fail(FileCall::sync, EIO, -1);
    const auto failed = fixture.prepare(media, { 1 }, std::nullopt, {}, {}, failing);
    EXPECT_EQ(failed.failure(), Kind::storageUnavailable);
    ASSERT_FALSE(failed.progress.empty());
    EXPECT_EQ(std::count(failed.progress.begin(), failed.progress.end(), 1.0), 0);
    EXPECT_EQ(failed.progress.back(), 0.99);
    EXPECT_EQ(fixture.workFolders().size(), 1u) << "only the run that succeeded keeps its folder";
}

TEST(TranscriptionAudioPreparation, AStopEndsTheRunWithACancellationAndLeavesNoFolder)
{
    AudioPreparationFixture fixture;
    const auto media = fixture.clip("long.mov", { .tracks = { floatTrack(10, rampSample), floatTrack(10) } });

    // Stopped while the blocks are read: the first percentage past 0 asks for it.
    const auto stopped = fixture.prepare(media, { 1, 2 }, std::nullopt, {}, [](double fraction, std::stop_source& stop) {
        if (fraction > 0)
            stop.request_stop();
    });
    EXPECT_TRUE(stopped.error);
    EXPECT_THROW(std::rethrow_exception(stopped.error), CancellationError);
    EXPECT_EQ(std::count(stopped.progress.begin(), stopped.progress.end(), 1.0), 0);
    EXPECT_TRUE(std::filesystem::exists(fixture.workRoot()));
    EXPECT_TRUE(fixture.workFolders().empty());

    // Stopped before the call: nothing is made at all, not even the root.
    std::filesystem::remove_all(fixture.workRoot());
    std::stop_source already;
    already.request_stop();
    const auto early = fixture.prepare(media, { 1 }, std::nullopt, already);
    EXPECT_THROW(std::rethrow_exception(early.error), CancellationError);
    EXPECT_TRUE(early.progress.empty());
    EXPECT_FALSE(std::filesystem::exists(fixture.workRoot()));
}

TEST(TranscriptionAudioPreparation, DamagedMediaFailsAsUnreadableAndOnlyEverIsRead)
{
    AudioPreparationFixture fixture;
    const auto whole = fixture.clip("whole.mov", { .tracks = { floatTrack(4, rampSample) }, .indexFirst = true });
    const auto bytes = readFile(*whole.localFilePath());
    const auto truncated = fixture.media / "truncated.mov";
    writeFile(truncated, bytes.substr(0, bytes.size() / 2));
    const auto garbage = fixture.media / "garbage.mov";
    writeFile(garbage, std::string(4096, 'x'));
    const auto folderPath = fixture.media / "folder.mov";
    std::filesystem::create_directory(folderPath);

    struct Case {
        const char* name;
        std::filesystem::path path;
        std::vector<Kind> accepted;
    };
    const std::vector<Case> cases {
        { "a file cut short", truncated, { Kind::audioReadFailed, Kind::invalidMedia } },
        { "bytes of no movie", garbage, { Kind::audioReadFailed } },
        { "a folder", folderPath, { Kind::audioReadFailed } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto before = std::filesystem::is_regular_file(testCase.path) ? readFile(testCase.path) : std::string();
        const auto run = fixture.prepare(Url::fileUrl(testCase.path.string()), { 1 });
        ASSERT_TRUE(run.failure());
        EXPECT_NE(std::find(testCase.accepted.begin(), testCase.accepted.end(), *run.failure()), testCase.accepted.end())
            << static_cast<int>(*run.failure());
        EXPECT_EQ(std::count(run.progress.begin(), run.progress.end(), 1.0), 0);
        EXPECT_TRUE(fixture.workFolders().empty());
        if (std::filesystem::is_regular_file(testCase.path)) {
            EXPECT_EQ(readFile(testCase.path), before);
        }
    }
}

TEST(TranscriptionAudioPreparation, DecodesResamplesAndDownmixesAnAACTrack)
{
    AudioPreparationFixture fixture;
    ClipAudioTrack aac { .coding = ClipAudioTrack::Coding::aac,
        .sampleRate = 44100,
        .channels = 2,
        .frameCount = 2 * 44100,
        .sample = sineTone(440, 44100, 0.3f) };
    const auto media = fixture.clip("aac.mov", { .tracks = { aac } });

    const auto run = fixture.prepare(media, { 1 });
    ASSERT_TRUE(run.prepared) << (run.failure() ? static_cast<int>(*run.failure()) : -1);
    EXPECT_NEAR(run.prepared->duration(), 2, 0.05);
    const auto samples = preparedSamples(*run.prepared);
    // The two equal channels average to the tone itself, give or take the codec.
    EXPECT_NEAR(largestMagnitude(samples), 0.3f, 0.03);
    const auto input = TranscriptionPCM::readRecognitionInput(run.prepared->audioURL(), {});
    EXPECT_DOUBLE_EQ(static_cast<double>(input.frameCount) / preparedRate, run.prepared->audioMap().spans().back().audioRange.end());
    // A sine's RMS is its peak over √2.
    EXPECT_NEAR(input.signal.rmsAmplitude, 0.3 / std::sqrt(2.0), 0.02);
}

TEST(TranscriptionAudioPreparation, RecordedSpeechBesideASilentTrackComesOutAsRecorded)
{
    const auto speech = recordedSpeech("goforward.raw");
    if (!speech)
        GTEST_SKIP() << recordedSpeechMissing("goforward.raw");
    AudioPreparationFixture fixture;
    const auto frames = static_cast<std::int64_t>(speech->size());
    const auto media = fixture.clip("speech.mov",
        { .tracks = { floatTrack(static_cast<double>(frames) / preparedRate),
              { .frameCount = frames, .sample = [&](std::int64_t frame, int) { return (*speech)[static_cast<std::size_t>(frame)]; } } } });

    const auto run = fixture.prepare(media, { 1, 2 });
    ASSERT_TRUE(run.prepared);
    const auto samples = preparedSamples(*run.prepared);
    ASSERT_EQ(samples.size(), speech->size());
    for (std::size_t frame = 0; frame < samples.size(); ++frame)
        ASSERT_NEAR(samples[frame], (*speech)[frame], 1e-6) << frame;
    EXPECT_NEAR(TranscriptionPCM::readRecognitionInput(run.prepared->audioURL(), {}).signal.peakAmplitude, largestMagnitude(*speech), 1e-6);
}

TEST(TranscriptionAudioPreparation, SweepsItsOwnRootOfWorkFoldersADayOld)
{
    AudioPreparationFixture fixture;
    const auto media = fixture.clip("tone.mov", { .tracks = { floatTrack(1, rampSample) } });
    const auto first = fixture.prepare(media, { 1 });
    ASSERT_TRUE(first.prepared);
    const auto old = fixture.workRoot() / "kestrovane-transcription-LEFT-BY-A-CRASH";
    const auto young = fixture.workRoot() / "kestrovane-transcription-STILL-IN-USE";
    std::filesystem::create_directory(old);
    writeFile(old / "audio.wav", std::string(44, '\0'));
    std::filesystem::create_directory(young);
    const auto now = std::filesystem::file_time_type::clock::now();
    std::filesystem::last_write_time(old, now - std::chrono::seconds(86'401));
    std::filesystem::last_write_time(young, now - std::chrono::seconds(86'000));

    const auto second = fixture.prepare(media, { 1 });
    ASSERT_TRUE(second.prepared);
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(young));
    EXPECT_TRUE(std::filesystem::exists(*first.prepared->audioURL().localFilePath()));
}

TEST(TranscriptionAudioPreparation, RefusesAWorkRootThatIsNotPrivateAndNamesIt)
{
    using Reason = ScratchDirectoryError::Reason;
    struct Case {
        const char* name;
        std::function<void(const AudioPreparationFixture&)> plant;
        Reason reason;
    };
    const std::vector<Case> cases {
        { "a link to another folder",
            [](const AudioPreparationFixture& fixture) {
                std::filesystem::create_directory(fixture.folder / "elsewhere");
                std::filesystem::create_directory_symlink(fixture.folder / "elsewhere", fixture.workRoot());
            },
            Reason::notAFolder },
        { "a plain file", [](const AudioPreparationFixture& fixture) { writeFile(fixture.workRoot(), "mine"); }, Reason::notAFolder },
        { "a folder anyone may write to",
            [](const AudioPreparationFixture& fixture) {
                std::filesystem::create_directory(fixture.workRoot());
                ::chmod(fixture.workRoot().c_str(), 0777);
            },
            Reason::writableByOthers },
        { "a folder of another user",
            [](const AudioPreparationFixture& fixture) {
                std::filesystem::create_directory(fixture.workRoot());
                ::chmod(fixture.workRoot().c_str(), 0700);
                ASSERT_EQ(::chown(fixture.workRoot().c_str(), ::geteuid() + 4321, ::getegid()), 0) << "the tests run as root";
            },
            Reason::anotherOwner },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AudioPreparationFixture fixture;
        const auto media = fixture.clip("tone.mov", { .tracks = { floatTrack(1, rampSample) } });
        testCase.plant(fixture);
        const auto run = fixture.prepare(media, { 1 });
        try {
            if (run.error)
                std::rethrow_exception(run.error);
            ADD_FAILURE() << "prepared in a folder that is not private";
        } catch (const ScratchDirectoryError& refused) {
            EXPECT_EQ(refused.reason(), testCase.reason);
            EXPECT_EQ(refused.folder(), fixture.workRoot());
        } catch (...) {
            ADD_FAILURE() << "no refusal of the folder";
        }
        EXPECT_TRUE(run.progress.empty());
        if (std::filesystem::exists(fixture.folder / "elsewhere")) {
            EXPECT_TRUE(std::filesystem::is_empty(fixture.folder / "elsewhere"));
        }
    }
}

// Another local user can make names in the shared temporary folder, never in this user's runtime folder.
TEST(TranscriptionAudioPreparation, WorksInThePrivateRuntimeFolderWhenThereIsOne)
{
    AudioPreparationFixture fixture;
    const auto runtime = AudioPreparationFixture::makeFolder(fixture.folder / "runtime");
    ::chmod(runtime.c_str(), 0700);
    fixture.environment.set("XDG_RUNTIME_DIR", runtime.string());
    // What another user left in the temporary folder, or in the cache's scratch place, is of no concern.
    writeFile(fixture.temporary / ("kestrovane-" + std::to_string(::geteuid())), "made first by someone else");
    writeFile(fixture.workRoot(), "not a folder");
    const auto media = fixture.clip("tone.mov", { .tracks = { floatTrack(1, rampSample) } });

    const auto run = fixture.prepare(media, { 1 });
    ASSERT_TRUE(run.prepared) << (run.failure() ? static_cast<int>(*run.failure()) : -1);
    const std::filesystem::path audio = *run.prepared->audioURL().localFilePath();
    EXPECT_EQ(audio.parent_path().parent_path(), runtime / "kestrovane");
    EXPECT_EQ(modeOf(runtime / "kestrovane"), 0700u);
}

}
