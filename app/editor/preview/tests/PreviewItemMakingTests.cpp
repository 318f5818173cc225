#include "app/editor/preview/PreviewItemMaking.h"

#include "app/storage/durable/ExportError.h"
#include "platform/error/CancellationError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/playback/PreviewPlayerItem.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <mutex>
#include <stdexcept>

namespace previewItemMakingTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

Clip clipOf(double sourceStart, double sourceEnd, double speed = 1)
{
    Clip clip;
    clip.sourceStart = sourceStart;
    clip.sourceEnd = sourceEnd;
    clip.availableStart = 0;
    clip.availableEnd = 2;
    clip.startTime = 0;
    clip.endTime = sourceEnd - sourceStart;
    clip.speedMultiplier = speed;
    return clip;
}

// A main executor on a clock that stands still, a worker, and the editor log lines, as a preview
// item is made.
struct Making {
    TemporaryDirectory folder;
    TestPreferences preferences;
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool workers { 1, "preview-test" };
    std::vector<std::pair<std::vector<std::int32_t>, float>> audioMixRequests;
    std::mutex logLock;
    std::vector<std::string> editorLog;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        std::scoped_lock lock(logLock);
        if (record.category == "EditorViewModel")
            editorLog.push_back(record.message);
    } };

    PreviewItemServices services()
    {
        return { &executor, &workers, [this](const std::vector<std::int32_t>& ids, float mix) {
                    audioMixRequests.emplace_back(ids, mix);
                    return std::optional<AudioMix>(AudioMix {});
                } };
    }

    // A 2 s clip of 16 × 16 pictures with a tone beside them, starting with them or later.
    Url writeSource(const std::string& name, bool withTone = true, double toneStart = 0)
    {
        const auto path = folder / name;
        GeneratedClip clip { .width = 16, .height = 16, .frameTimes = evenFrameTimes(2, 10) };
        if (withTone)
            clip.tone = GeneratedClip::Tone { .seconds = 2, .startOffset = toneStart };
        writeClip(path, clip);
        return Url::fileUrl(path.string());
    }

    Project projectOn(const Url& source, std::vector<Clip> clips)
    {
        Project project(source, 2, preferences.defaults);
        project.clips = std::move(clips);
        return project;
    }

    // Waits for the result on the main executor, as the application's event loop would deliver it.
    std::pair<std::optional<MadePreviewItem>, std::exception_ptr> settle(const Future<MadePreviewItem>& future)
    {
        EXPECT_TRUE(executor.runUntil([&] { return future.isSettled(); }, 60));
        std::pair<std::optional<MadePreviewItem>, std::exception_ptr> result;
        future.whenSettled([&](std::optional<MadePreviewItem> item, std::exception_ptr error) {
            result = { std::move(item), error };
        });
        return result;
    }
};

}

TEST(PreviewItemMaking, AProjectBecomesOneCompositionWithTheNoiseMixOnItsSound)
{
    Making making;
    const auto source = making.writeSource("source.mov");
    const auto project = making.projectOn(source, { clipOf(0, 1, 2), clipOf(1.5, 2) });

    auto future = makePreviewItem(project, std::nullopt, making.services());
    // Nothing is delivered before the main executor runs.
    EXPECT_FALSE(future.isSettled());
    auto [made, error] = making.settle(future);

    ASSERT_FALSE(error);
    ASSERT_TRUE(made);
    ASSERT_TRUE(made->item);
    EXPECT_EQ(made->item->status(), PreviewPlayerItem::Status::unknown);
    const auto& composition = std::get<MediaComposition>(made->item->asset());
    ASSERT_EQ(composition.tracks.size(), 2u);
    EXPECT_EQ(composition.tracks[0].segments.size(), 2u);
    ASSERT_TRUE(made->loopDuration);
    EXPECT_NEAR(made->loopDuration->seconds(), 1.5, 1e-9);
    EXPECT_TRUE(made->hasAudio);
    ASSERT_TRUE(made->actualDuration);
    EXPECT_NEAR(*made->actualDuration, 2, 0.05);
    EXPECT_EQ(made->structureSignature, PreviewStructureSignature(project));
    ASSERT_EQ(making.audioMixRequests.size(), 1u);
    EXPECT_EQ(making.audioMixRequests[0].first, (std::vector<std::int32_t> { 2 }));
    EXPECT_EQ(making.audioMixRequests[0].second, 1.0f);
    ASSERT_TRUE(made->item->audioMix());
    EXPECT_EQ(making.editorLog, (std::vector<std::string> { "makePreviewItem timings sourceMedia=0.00ms composition=0.00ms total=0.00ms clips=2 "
                                                            "audioTracks=1 reusedSourceMedia=false" }));
}

TEST(PreviewItemMaking, ASilentSourceGetsNoAudioMix)
{
    Making making;
    const auto source = making.writeSource("silent.mov", false);

    auto [made, error] = making.settle(makePreviewItem(making.projectOn(source, { clipOf(0, 1) }), std::nullopt, making.services()));

    ASSERT_TRUE(made);
    EXPECT_FALSE(made->hasAudio);
    EXPECT_TRUE(making.audioMixRequests.empty());
    EXPECT_EQ(made->item->audioMix(), std::nullopt);
}

TEST(PreviewItemMaking, AProbeIsReusedOnlyForTheSameSource)
{
    Making making;
    const auto source = making.writeSource("source.mov");
    const auto project = making.projectOn(source, { clipOf(0, 1) });
    // A probe that says the source has no video: were the source opened again, it would show video.
    EditorSourceMediaProbe sameSource { .url = source, .duration = MediaTime::make(1200, 600) };
    EditorSourceMediaProbe otherSource { .url = Url::fileUrl((making.folder / "other.mov").string()) };

    auto [reused, reusedError] = making.settle(makePreviewItem(project, sameSource, making.services()));
    ASSERT_TRUE(reused);
    EXPECT_EQ(std::get<PreviewPlayerItem::SourceFile>(reused->item->asset()).path, *source.localFilePath());
    EXPECT_FALSE(reused->hasAudio);
    EXPECT_EQ(reused->actualDuration, std::nullopt);
    EXPECT_EQ(reused->loopDuration, MediaTime::make(1200, 600));
    EXPECT_EQ(reused->structureSignature, PreviewStructureSignature(project));

    auto [probed, probedError] = making.settle(makePreviewItem(project, otherSource, making.services()));
    ASSERT_TRUE(probed);
    EXPECT_TRUE(std::holds_alternative<MediaComposition>(probed->item->asset()));
    EXPECT_TRUE(probed->hasAudio);

    ASSERT_EQ(making.editorLog.size(), 2u);
    EXPECT_EQ(making.editorLog[0],
        "makePreviewItem timings sourceMedia=0.00ms composition=0.00ms total=0.00ms reusedSourceMedia=true noVideo=true");
    EXPECT_EQ(making.editorLog[1],
        "makePreviewItem timings sourceMedia=0.00ms composition=0.00ms total=0.00ms clips=1 audioTracks=1 reusedSourceMedia=false");
}

TEST(PreviewItemMaking, ASourceWithoutVideoPlaysAsThePlainFile)
{
    Making making;
    const auto path = making.folder / "voice.mov";
    writeAudioOnlyClip(path, 1.5);
    const auto project = making.projectOn(Url::fileUrl(path.string()), { clipOf(0, 1.5) });

    auto [made, error] = making.settle(makePreviewItem(project, std::nullopt, making.services()));

    ASSERT_TRUE(made);
    EXPECT_EQ(std::get<PreviewPlayerItem::SourceFile>(made->item->asset()).path, path.string());
    EXPECT_EQ(made->item->orientation(), AffineTransform::identity());
    EXPECT_FALSE(made->hasAudio);
    ASSERT_TRUE(made->loopDuration);
    EXPECT_NEAR(made->loopDuration->seconds(), 1.5, 0.01);
    EXPECT_EQ(made->actualDuration, std::nullopt);
    EXPECT_EQ(made->item->audioMix(), std::nullopt);
}

TEST(PreviewItemMaking, AFailedBuildIsLoggedAndPassedOn)
{
    Making making;
    const auto source = making.writeSource("source.mov");
    const auto failing = [](CompositionTrack&, const MediaTimeRange&, const SourceMediaTrack&, MediaTime) {
        throw std::runtime_error("no room");
    };

    auto [made, error] = making.settle(
        makePreviewItem(making.projectOn(source, { clipOf(0, 1) }), std::nullopt, making.services(), failing));

    EXPECT_FALSE(made);
    ASSERT_TRUE(error);
    try {
        std::rethrow_exception(error);
    } catch (const ExportError& exportError) {
        EXPECT_EQ(exportError.kind(), ExportError::Kind::compositionFailed);
    }
    EXPECT_EQ(making.editorLog, (std::vector<std::string> { "Preview composition build failed: <private>" }));
    EXPECT_TRUE(making.audioMixRequests.empty());
}

TEST(PreviewItemMaking, ACancelledCallerGetsNoItem)
{
    Making making;
    const auto source = making.writeSource("source.mov");
    std::stop_source cancellation;
    bool buildRan = false;
    const auto insert = [&, defaultInsert = EditorPreviewCompositionBuilder::defaultInsertTimeRange()](
                            CompositionTrack& track, const MediaTimeRange& range, const SourceMediaTrack& from, MediaTime at) {
        buildRan = true;
        defaultInsert(track, range, from, at);
    };

    auto future = makePreviewItem(making.projectOn(source, { clipOf(0, 1) }), std::nullopt, making.services(), insert,
        cancellation.get_token());
    cancellation.request_stop();
    auto [made, error] = making.settle(future);

    EXPECT_FALSE(made);
    ASSERT_TRUE(error);
    EXPECT_THROW(std::rethrow_exception(error), CancellationError);
    EXPECT_FALSE(buildRan);
    EXPECT_TRUE(making.editorLog.empty());
}

TEST(PreviewItemMaking, SoundOnAClockOfItsOwnIsReadFromItsOwnStart)
{
    Making making;
    // The sound starts 4 s in, well after the 2 s of pictures end.
    const auto source = making.writeSource("late sound.mov", true, 4);

    auto [made, error] = making.settle(makePreviewItem(
        making.projectOn(source, { clipOf(0.5, 1.5), clipOf(0, 0.5) }), std::nullopt, making.services()));

    ASSERT_TRUE(made);
    EXPECT_TRUE(made->hasAudio);
    const auto& composition = std::get<MediaComposition>(made->item->asset());
    ASSERT_EQ(composition.tracks.size(), 2u);
    const auto& sound = composition.tracks[1].segments;
    ASSERT_EQ(sound.size(), 2u);
    EXPECT_NEAR(sound[0].source.start.seconds(), 4.5, 1e-3);
    EXPECT_NEAR(sound[0].target.start.seconds(), 0, 1e-9);
    EXPECT_NEAR(sound[1].source.start.seconds(), 4, 1e-3);
    EXPECT_NEAR(sound[1].target.start.seconds(), 1, 1e-9);
    EXPECT_NEAR(sound[1].source.duration.seconds(), 0.5, 1e-3);
}

}
