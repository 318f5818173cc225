#include "app/editor/EditorSourceMediaProbe.h"

#include "platform/media/tests/GeneratedClip.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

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
