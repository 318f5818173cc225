#include "app/editor/media/EditorSourceMediaProbe.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <sys/stat.h>

namespace editorSourceMediaProbeTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Metrics = EditorSourceMediaProbe::Metrics;

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

}

TEST(EditorSourceMediaProbe, MetricsGiveTheUprightSizeTheSoundAndTheLength)
{
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> write;
        std::optional<Size> size;
        bool hasAudio;
        bool hasVideoTrack;
        bool hasDuration;
    };
    const std::vector<Case> cases {
        { "video with sound", [](const auto& path) { writeRecordingSegment(path, 64, 36, 1, { .frameCount = 6 }); }, Size { 64, 36 }, true,
            true, true },
        { "video turned a quarter",
            [](const auto& path) {
                writeClip(path, { .width = 64, .height = 36, .frameTimes = evenFrameTimes(0.2, 30), .clockwiseRotationDegrees = 90 });
            },
            Size { 36, 64 }, false, true, true },
        { "sound only", [](const auto& path) { writeAudioOnlyClip(path, 0.5); }, std::nullopt, true, false, true },
        { "no file", [](const auto&) {}, std::nullopt, false, false, false },
        { "not media", [](const auto& path) { writeBytes(path, "this is not a movie"); }, std::nullopt, false, false, false },
    };
    int index = 0;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto path = folder / ("source" + std::to_string(index++) + ".mov");
        testCase.write(path);

        const auto probe = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), true);

        EXPECT_EQ(probe.videoTrack.has_value(), testCase.hasVideoTrack);
        EXPECT_EQ(!probe.audioTracks.empty(), testCase.hasAudio);
        const auto metrics = probe.metrics();
        ASSERT_EQ(metrics.has_value(), testCase.size.has_value());
        EXPECT_EQ(probe.loadMetrics(), metrics);
        if (!metrics)
            continue;
        EXPECT_EQ(metrics->size, *testCase.size);
        EXPECT_DOUBLE_EQ(metrics->aspectRatio, testCase.size->width / testCase.size->height);
        EXPECT_EQ(metrics->hasAudio, testCase.hasAudio);
        ASSERT_EQ(metrics->durationSeconds.has_value(), testCase.hasDuration);
        EXPECT_GT(*metrics->durationSeconds, 0);
    }
}

TEST(EditorSourceMediaProbe, WithoutRenderMetadataTheMetricsAreLoadedOnDemand)
{
    TemporaryDirectory folder;
    const auto path = folder / "source.mov";
    writeClip(path, { .width = 48, .height = 32, .frameTimes = evenFrameTimes(0.2, 30) });

    const auto probe = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), false);

    EXPECT_TRUE(probe.videoTrack);
    EXPECT_EQ(probe.naturalSize, std::nullopt);
    EXPECT_EQ(probe.metrics(), std::nullopt);
    const auto metrics = probe.loadMetrics();
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->size, (Size { 48, 32 }));
    // Loading the metrics leaves the probe as it was.
    EXPECT_EQ(probe.naturalSize, std::nullopt);
}

TEST(EditorSourceMediaProbe, AStoppedProbeReadsNothing)
{
    TemporaryDirectory folder;
    const auto path = folder / "source.mov";
    writeClip(path, { .width = 48, .height = 32, .frameTimes = evenFrameTimes(0.2, 30) });
    std::stop_source stop;
    stop.request_stop();

    const auto probe = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), true, stop.get_token());

    EXPECT_FALSE(probe.videoTrack);
    EXPECT_EQ(probe.duration, std::nullopt);
    EXPECT_EQ(probe.loadMetrics(), std::nullopt);
}

TEST(EditorSourceMediaProbe, WhatIsNoRegularMovieFileGivesTheEmptyProbeAtOnce)
{
    TemporaryDirectory folder;
    const auto text = folder / "notes.txt";
    writeBytes(text, "just some words\n");
    const auto fifo = folder / "pipe.mov";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto playlist = folder / "list.mov";
    writeClip(folder / "inner.mov", { .width = 16, .height = 16, .frameTimes = evenFrameTimes(0.2, 10) });
    writeBytes(playlist, "ffconcat version 1.0\nfile inner.mov\n");
    struct Case {
        const char* name;
        Url url;
    };
    const std::vector<Case> cases {
        { "a text file", Url::fileUrl(text.string()) },
        { "a missing path", Url::fileUrl((folder / "missing.mov").string()) },
        { "a folder", Url::fileUrl(folder.path().string()) },
        { "a named pipe without a writer", Url::fileUrl(fifo.string()) },
        { "a concatenation list naming another movie", Url::fileUrl(playlist.string()) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto started = std::chrono::steady_clock::now();

        const auto probe = EditorSourceMediaProbe::load(testCase.url, true);

        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        EXPECT_EQ(probe.url, testCase.url);
        EXPECT_FALSE(probe.videoTrack);
        EXPECT_TRUE(probe.audioTracks.empty());
        EXPECT_EQ(probe.duration, std::nullopt);
        EXPECT_EQ(probe.preferredTransform, std::nullopt);
        EXPECT_EQ(probe.loadFirstFrame({ 64, 64 }), std::nullopt);
    }
}

TEST(EditorSourceMediaProbe, ACoverPictureIsNoVideoTrack)
{
    TemporaryDirectory folder;
    const auto path = folder / "song.m4a";
    writeAudioWithCoverArtClip(path, 0.5);

    const auto probe = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), true);

    EXPECT_FALSE(probe.videoTrack);
    EXPECT_EQ(probe.audioTracks.size(), 1u);
    EXPECT_EQ(probe.preferredTransform, std::nullopt);
    EXPECT_EQ(probe.loadRenderMetadata(), std::nullopt);
    EXPECT_EQ(probe.loadFirstFrame({ 64, 64 }), std::nullopt);
}

TEST(EditorSourceMediaProbe, MetricsFollowTheStoredGeometryAndLength)
{
    const auto quarterTurn = AffineTransform { 0, 1, -1, 0, 36, 0 };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        Size natural;
        AffineTransform transform;
        std::optional<MediaTime> duration;
        std::optional<Size> size;
        std::optional<double> durationSeconds;
    };
    const std::vector<Case> cases {
        { "upright", { 64, 36 }, {}, MediaTime::make(1200, 600), Size { 64, 36 }, 2.0 },
        { "a quarter turn gives positive sides", { 64, 36 }, quarterTurn, MediaTime::make(600, 600), Size { 36, 64 }, 1.0 },
        { "a zero duration", { 64, 36 }, {}, MediaTime::zero(), Size { 64, 36 }, std::nullopt },
        { "a negative duration", { 64, 36 }, {}, MediaTime::make(-600, 600), Size { 64, 36 }, std::nullopt },
        { "an indefinite duration", { 64, 36 }, {}, MediaTime::indefiniteTime(), Size { 64, 36 }, std::nullopt },
        { "an infinite duration", { 64, 36 }, {}, MediaTime::positiveInfinityTime(), Size { 64, 36 }, std::nullopt },
        { "no duration", { 64, 36 }, {}, std::nullopt, Size { 64, 36 }, std::nullopt },
        { "a zero side", { 64, 0 }, {}, MediaTime::make(600, 600), std::nullopt, std::nullopt },
        { "a side that is no number", { nan, 36 }, {}, MediaTime::make(600, 600), std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSourceMediaProbe probe;
        probe.duration = testCase.duration;
        probe.naturalSize = testCase.natural;
        probe.preferredTransform = testCase.transform;

        const auto metrics = probe.metrics();

        ASSERT_EQ(metrics.has_value(), testCase.size.has_value());
        if (!metrics)
            continue;
        EXPECT_EQ(metrics->size, *testCase.size);
        EXPECT_DOUBLE_EQ(metrics->aspectRatio, testCase.size->width / testCase.size->height);
        EXPECT_FALSE(metrics->hasAudio);
        EXPECT_EQ(metrics->durationSeconds, testCase.durationSeconds);
    }
}

TEST(EditorSourceMediaProbe, TheFirstFrameIsUprightAndFitsTheMaximumSize)
{
    TemporaryDirectory folder;
    const auto path = folder / "turned.mov";
    // A red top half over a blue bottom half, stored on its side: turned upright, red is on the right.
    writeClip(path, { .width = 64,
                        .height = 32,
                        .frameTimes = evenFrameTimes(0.3, 10),
                        .paint =
                            [](std::size_t, RgbaPicture& picture) {
                                fillRectangle(picture, 0, 0, 64, 16, 255, 0, 0);
                                fillRectangle(picture, 0, 16, 64, 16, 0, 0, 255);
                            },
                        .clockwiseRotationDegrees = 90 });
    const auto probe = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), false);

    const auto frame = probe.loadFirstFrame({ 100, 32 });

    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(16, 32));
    EXPECT_EQ(QColor(frame->pixel(12, 16)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(frame->pixel(3, 16)), QColor(0, 0, 255));
    EXPECT_EQ(probe.preferredTransform.has_value(), true);
    const auto metrics = probe.loadMetrics();
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->size, (Size { 32, 64 }));
    EXPECT_LT(metrics->aspectRatio, 1);
}

TEST(EditorSourceMediaProbe, OneOpenServesEveryLoadOfTheProbeAndItsCopies)
{
    TemporaryDirectory folder;
    const auto path = folder / "source.mov";
    writeClip(path, { .width = 32, .height = 16, .frameTimes = evenFrameTimes(0.3, 10) });
    const auto probe = EditorSourceMediaProbe::load(Url::fileUrl(path.string()), false);
    const EditorSourceMediaProbe copy = probe;
    ASSERT_TRUE(probe.openedSource);
    EXPECT_EQ(copy.openedSource, probe.openedSource);

    // Nothing can open the file by its name any more: what the loads read comes from the first open.
    std::filesystem::remove(path);

    const auto metrics = copy.loadMetrics();
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->size, (Size { 32, 16 }));
    EXPECT_EQ(copy.loadRenderMetadata().value_or(std::pair { Size {}, AffineTransform::identity() }).first, (Size { 32, 16 }));
    const auto frame = copy.loadFirstFrame({ 64, 64 });
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(32, 16));
    EXPECT_TRUE(probe.loadFirstFrame({ 16, 16 }).has_value());
    // A probe made by hand has no open, and its loads open the source afresh.
    const EditorSourceMediaProbe byHand { .url = probe.url, .videoTrack = probe.videoTrack };
    EXPECT_FALSE(byHand.loadMetrics());
    EXPECT_FALSE(byHand.loadFirstFrame({ 64, 64 }));
}

TEST(EditorSourceMediaProbe, TheExecutorFormsReadOnAWorkerAndSettleOnTheMainExecutor)
{
    TemporaryDirectory folder;
    const auto path = folder / "source.mov";
    writeClip(path, { .width = 32, .height = 16, .frameTimes = evenFrameTimes(0.3, 10) });
    ManualClock clock;
    MainExecutor main { clock };
    main.bindToCurrentThread();
    WorkerPool workers { 1, "probe-test" };
    const EditorSourceMediaProbe::Executors executors { workers, main };
    std::vector<bool> settledOnMain;
    const auto settle = [&](const auto& future) {
        future.whenSettled([&](auto, std::exception_ptr) { settledOnMain.push_back(main.isCurrent()); });
        EXPECT_TRUE(main.runUntil([&] { return future.isSettled(); }, 10));
        return future.get();
    };

    const auto probe = settle(EditorSourceMediaProbe::load(Url::fileUrl(path.string()), false, executors));
    ASSERT_TRUE(probe.videoTrack);
    EXPECT_FALSE(probe.naturalSize);
    const auto metrics = settle(probe.loadMetrics(executors));
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->size, (Size { 32, 16 }));
    const auto frame = settle(probe.loadFirstFrame({ 16, 16 }, executors));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), QSize(16, 8));
    const auto missing = settle(EditorSourceMediaProbe::load(Url::fileUrl((folder / "missing.mov").string()), true, executors));
    EXPECT_FALSE(missing.videoTrack);
    EXPECT_EQ(settledOnMain, std::vector<bool>(4, true));
}

}
