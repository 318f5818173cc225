#include "platform/media/readers/OutputVideoProbe.h"

#include "platform/media/core/MediaError.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace outputVideoProbeTests {

using namespace kestrovane;

TEST(OutputVideoProbeTests, ReadsTheCodeAndLeavesUntaggedColourAbsent)
{
    test::TemporaryDirectory folder;
    auto clip = folder / "clip.mov";
    test::GeneratedClip generated;
    generated.frameTimes = test::evenFrameTimes(0.5, 10);
    generated.lastFrameDuration = 0.1;
    generated.paint = [](std::size_t, RgbaPicture&) {};
    test::writeClip(clip, generated);
    auto format = probeFirstVideoTrackFormat(clip);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->mediaSubType, 0x706E6720u); // 'png '
    EXPECT_EQ(format->colorTags, VideoColorTags {});
    ASSERT_TRUE(format->durationSeconds);
    EXPECT_NEAR(*format->durationSeconds, 0.5, 0.01);

    auto audioOnly = folder / "audio.mov";
    test::writeAudioOnlyClip(audioOnly, 0.2);
    EXPECT_EQ(probeFirstVideoTrackFormat(audioOnly), std::nullopt);
}

TEST(OutputVideoProbeTests, ReadsTheDataRateOfUprightAndTurnedTracks)
{
    test::TemporaryDirectory folder;
    for (const int degrees : { 0, 90, 180, 270 }) {
        SCOPED_TRACE(degrees);
        auto clip = folder / ("turned" + std::to_string(degrees) + ".mov");
        test::writeClip(clip, { .width = 64, .height = 36, .frameTimes = test::evenFrameTimes(0.5, 10),
            .paint = [](std::size_t index, RgbaPicture& picture) { test::fillRectangle(picture, 0, 0, static_cast<int>(index) + 1, 4, 255, 0, 0); },
            .clockwiseRotationDegrees = degrees });
        auto format = probeFirstVideoTrackFormat(clip);
        ASSERT_TRUE(format);
        const auto report = test::ffprobeReport(clip);
        ASSERT_TRUE(report["streams"][0].contains("bit_rate"));
        EXPECT_EQ(format->estimatedDataRate, static_cast<float>(std::stod(report["streams"][0]["bit_rate"].get<std::string>())));
        EXPECT_GT(format->estimatedDataRate, 0);
    }
}

TEST(OutputVideoProbeTests, AFileThatIsNoMovieFailsWithAMediaError)
{
    test::TemporaryDirectory folder;
    auto clip = folder / "clip.mov";
    test::GeneratedClip generated;
    generated.frameTimes = test::evenFrameTimes(0.2, 10);
    generated.paint = [](std::size_t, RgbaPicture&) {};
    test::writeClip(clip, generated);
    auto truncated = folder / "truncated.mov";
    std::filesystem::copy_file(clip, truncated);
    std::filesystem::resize_file(truncated, 40);
    auto garbage = folder / "garbage.mov";
    std::ofstream(garbage) << std::string(4096, '\x5A');

    // A movie cut short is recognised, and damaged; the rest are no movie at all.
    const std::vector<std::pair<std::filesystem::path, MediaError::Code>> cases {
        { truncated, MediaError::Code::damaged }, { garbage, MediaError::Code::openFailed }, { folder / "missing.mov", MediaError::Code::openFailed } };
    for (const auto& [path, code] : cases) {
        SCOPED_TRACE(path.filename().string());
        try {
            probeFirstVideoTrackFormat(path);
            ADD_FAILURE() << "probed a file that is no movie";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.mediaCode(), code);
        }
    }
}

TEST(OutputVideoProbeTests, ReadsTheQuarterTurnsOfTheDisplayMatrix)
{
    struct Case {
        int clockwiseDegrees;
        int quarterTurns;
    };
    const std::vector<Case> cases { { 0, 0 }, { 90, 1 }, { 180, 2 }, { 270, 3 }, { -90, 3 } };
    test::TemporaryDirectory folder;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.clockwiseDegrees);
        auto clip = folder / ("turned" + std::to_string(test.clockwiseDegrees) + ".mov");
        test::GeneratedClip generated;
        generated.frameTimes = test::evenFrameTimes(0.2, 10);
        generated.paint = [](std::size_t, RgbaPicture&) {};
        generated.clockwiseRotationDegrees = test.clockwiseDegrees;
        test::writeClip(clip, generated);
        auto format = probeFirstVideoTrackFormat(clip);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->clockwiseQuarterTurns, test.quarterTurns);
        EXPECT_EQ(format->width, 64) << "the coded size stays as stored";
    }
}

}
