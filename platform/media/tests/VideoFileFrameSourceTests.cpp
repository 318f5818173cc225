#include "platform/error/CancellationError.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/readers/VideoFileFrameSource.h"
#include "platform/media/tests/FeedingPipe.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <chrono>
#include <filesystem>
#include <future>
#include <limits>
#include <stop_token>

namespace kestrovane::videoFileFrameSourceTests {
namespace {

using test::GeneratedClip;
using test::TemporaryDirectory;

std::array<int, 3> pixelAt(const RgbaPicture& picture, int x, int y)
{
    const std::uint8_t* pixel = picture.bytes.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
    return { pixel[0], pixel[1], pixel[2] };
}

// Frames at sparse times, each a flat grey whose level is 40 × (index + 1).
GeneratedClip sparseGreyClip()
{
    return { .width = 32, .height = 18, .frameTimes = { 0, 0.5, 2.0 },
        .paint = [](std::size_t index, RgbaPicture& picture) {
            int level = 40 * static_cast<int>(index + 1);
            test::fillPicture(picture, level, level, level);
        },
        .lastFrameDuration = 0.5 };
}

MediaError::Code openFailure(const std::filesystem::path& path)
{
    try {
        VideoFileFrameSource::open(path.string());
    } catch (const MediaError& error) {
        return error.mediaCode();
    }
    ADD_FAILURE() << "opened " << path;
    return MediaError::Code::decodeFailed;
}

TEST(VideoFileFrameSourceTests, OpensAClipAndReportsItsVideoAndDuration)
{
    TemporaryDirectory folder;
    test::writeClip(folder / "clip.mov", sparseGreyClip());

    auto source = VideoFileFrameSource::open((folder / "clip.mov").string());

    EXPECT_TRUE(source->hasVideo());
    EXPECT_NEAR(source->duration(), 2.5, 1e-3);
}

TEST(VideoFileFrameSourceTests, GivesTheFrameOnScreenAtEachTime)
{
    TemporaryDirectory folder;
    test::writeClip(folder / "clip.mov", sparseGreyClip());
    struct Case {
        double time;
        int level;
    };
    // Out of order on purpose: going back in time seeks, going forward decodes on.
    const std::vector<Case> cases = { { 0, 40 }, { 0.49, 40 }, { 0.5, 80 }, { 1.99, 80 }, { 2.0, 120 }, { 9, 120 },
        { 0.2, 40 }, { -1, 40 }, { 0.75, 80 }, { 2.2, 120 }, { 0.5, 80 } };
    auto source = VideoFileFrameSource::open((folder / "clip.mov").string());
    RgbaPicture picture;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.time);
        source->readPicture(testCase.time, picture);
        ASSERT_EQ(picture.width, 32);
        ASSERT_EQ(picture.height, 18);
        EXPECT_EQ(pixelAt(picture, 5, 5), (std::array { testCase.level, testCase.level, testCase.level }));
    }
}

TEST(VideoFileFrameSourceTests, LongJumpsForwardAndBackGiveTheSameFramesAsAWalk)
{
    TemporaryDirectory folder;
    GeneratedClip clip { .width = 16, .height = 16, .frameTimes = test::evenFrameTimes(12, 10),
        .paint = [](std::size_t index, RgbaPicture& picture) {
            test::fillPicture(picture, static_cast<int>(index % 256), static_cast<int>(index / 256), 0);
        } };
    test::writeClip(folder / "long.mov", clip);
    auto source = VideoFileFrameSource::open((folder / "long.mov").string());
    RgbaPicture picture;
    for (double time : { 0.05, 11.55, 6.0, 0.3, 9.95, 9.91, 3.14 }) {
        SCOPED_TRACE(time);
        source->readPicture(time, picture);
        int index = static_cast<int>(std::floor(time * 10 + 1e-9));
        EXPECT_EQ(pixelAt(picture, 3, 3), (std::array { index % 256, index / 256, 0 }));
    }
}

TEST(VideoFileFrameSourceTests, FitsPicturesIntoTheMaximumSideKeepingTheirShape)
{
    TemporaryDirectory folder;
    struct Case {
        const char* name;
        int width;
        int height;
        int maximumSide;
        int expectedWidth;
        int expectedHeight;
    };
    const std::vector<Case> cases = {
        { "wide and large", 800, 200, 384, 384, 96 },
        { "tall and large", 100, 500, 384, 77, 384 },
        { "small stays as it is", 64, 36, 384, 64, 36 },
        { "no limit", 800, 200, 0, 800, 200 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto path = folder / (std::string(testCase.name) + ".mov");
        test::writeClip(path, { .width = testCase.width, .height = testCase.height, .frameTimes = { 0 },
            .paint = [](std::size_t, RgbaPicture& picture) { test::fillPicture(picture, 0, 255, 0); } });
        auto source = VideoFileFrameSource::open(path.string(), { .maximumPictureSide = testCase.maximumSide });
        RgbaPicture picture;
        source->readPicture(0, picture);
        EXPECT_EQ(picture.width, testCase.expectedWidth);
        EXPECT_EQ(picture.height, testCase.expectedHeight);
        EXPECT_EQ(pixelAt(picture, picture.width / 2, picture.height / 2), (std::array { 0, 255, 0 }));
    }
}

TEST(VideoFileFrameSourceTests, TurnsRotatedPicturesUpright)
{
    TemporaryDirectory folder;
    struct Case {
        int degrees;
        int width;
        int height;
        // Where the stored picture's top-left marker shows.
        int markerX;
        int markerY;
    };
    const std::vector<Case> cases = { { 90, 36, 64, 35, 0 }, { 180, 64, 36, 63, 35 }, { 270, 36, 64, 0, 63 }, { 0, 64, 36, 0, 0 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.degrees);
        auto path = folder / ("rotated" + std::to_string(testCase.degrees) + ".mov");
        test::writeClip(path, { .width = 64, .height = 36, .frameTimes = { 0 },
            .paint = [](std::size_t, RgbaPicture& picture) { test::fillRectangle(picture, 0, 0, 1, 1, 255, 0, 0); },
            .clockwiseRotationDegrees = testCase.degrees });
        auto source = VideoFileFrameSource::open(path.string(), { .maximumPictureSide = 384 });
        RgbaPicture picture;
        source->readPicture(0, picture);
        ASSERT_EQ(picture.width, testCase.width);
        ASSERT_EQ(picture.height, testCase.height);
        EXPECT_EQ(pixelAt(picture, testCase.markerX, testCase.markerY), (std::array { 255, 0, 0 }));
        EXPECT_EQ(pixelAt(picture, testCase.width / 2, testCase.height / 2), (std::array { 0, 0, 0 }));
    }
}

TEST(VideoFileFrameSourceTests, RefusesFilesThatAreNotVideos)
{
    TemporaryDirectory folder;
    auto text = folder.write("notes.mov", "These are notes, not a movie.\n");
    EXPECT_EQ(openFailure(folder / "missing.mov"), MediaError::Code::openFailed);
    EXPECT_EQ(openFailure(text), MediaError::Code::openFailed);
}

TEST(VideoFileFrameSourceTests, ATruncatedClipFailsWithAMediaError)
{
    TemporaryDirectory folder;
    auto path = folder / "truncated.mov";
    test::writeClip(path, sparseGreyClip());
    auto fullSize = std::filesystem::file_size(path);
    for (auto keep : { fullSize / 8, fullSize / 2, fullSize - 16 }) {
        SCOPED_TRACE(keep);
        test::writeClip(path, sparseGreyClip());
        std::filesystem::resize_file(path, keep);
        // Damage may show when the file opens or only when a picture is asked for; either way it is a
        // media error, never a crash or a picture of another size.
        try {
            auto source = VideoFileFrameSource::open(path.string());
            RgbaPicture picture;
            for (double time : { 0.0, 0.6, 2.1 }) {
                try {
                    source->readPicture(time, picture);
                    EXPECT_EQ(picture.width, 32);
                    EXPECT_EQ(picture.height, 18);
                } catch (const MediaError&) {
                }
            }
        } catch (const MediaError& error) {
            // The container is recognised, so the file is a damaged movie.
            EXPECT_EQ(error.mediaCode(), MediaError::Code::damaged);
        }
    }
}

TEST(VideoFileFrameSourceTests, AnAudioOnlyFileOpensWithoutVideo)
{
    TemporaryDirectory folder;
    test::writeAudioOnlyClip(folder / "sound.mov", 1.0);

    auto source = VideoFileFrameSource::open((folder / "sound.mov").string());

    EXPECT_FALSE(source->hasVideo());
    EXPECT_NEAR(source->duration(), 1.0, 0.01);
    RgbaPicture picture;
    try {
        source->readPicture(0, picture);
        FAIL() << "read a picture from a file without video";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.mediaCode(), MediaError::Code::noVideoStream);
        EXPECT_EQ(error.code(), "mediaNoVideoStream");
    }
}

TEST(VideoFileFrameSourceTests, AClipWithoutFramesHasNoLengthAndNoPicture)
{
    TemporaryDirectory folder;
    test::writeEmptyVideoClip(folder / "empty.mov");

    std::unique_ptr<VideoFileFrameSource> source;
    try {
        source = VideoFileFrameSource::open((folder / "empty.mov").string());
    } catch (const MediaError&) {
        return;
    }
    EXPECT_FALSE(source->duration() > 0);
    RgbaPicture picture;
    EXPECT_THROW(source->readPicture(0, picture), MediaError);
}

TEST(VideoFileFrameSourceTests, RefusesTimesThatAreNotNumbers)
{
    TemporaryDirectory folder;
    test::writeClip(folder / "clip.mov", sparseGreyClip());
    auto source = VideoFileFrameSource::open((folder / "clip.mov").string());
    RgbaPicture picture;
    for (double time : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() }) {
        try {
            source->readPicture(time, picture);
            ADD_FAILURE() << "read a picture at " << time;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.mediaCode(), MediaError::Code::invalidTime);
        }
    }
    source->readPicture(1e300, picture);
    EXPECT_EQ(pixelAt(picture, 0, 0), (std::array { 120, 120, 120 }));
}

TEST(VideoFileFrameSourceTests, ANameWithAColonIsStillALocalFile)
{
    TemporaryDirectory folder;
    test::writeClip(folder / "http:clip.mov", sparseGreyClip());

    auto source = VideoFileFrameSource::open((folder / "http:clip.mov").string());

    EXPECT_TRUE(source->hasVideo());
}

TEST(VideoFileFrameSourceTests, ExactReadGivesTheFramesOwnTimeFittedIntoABoxAndStopsWhenAsked)
{
    TemporaryDirectory folder;
    auto path = folder / "turned.mov";
    GeneratedClip clip = sparseGreyClip();
    clip.clockwiseRotationDegrees = 90;
    test::writeClip(path, clip);
    auto source = VideoFileFrameSource::open(path.string());
    ASSERT_EQ(source->orientedSize(), (VideoFileFrameSource::PictureSize { 18, 32 }));
    struct Case {
        const char* name;
        double time;
        VideoFileFrameSource::PictureSize box;
        double frameTime;
        int level;
        VideoFileFrameSource::PictureSize size;
    };
    const std::vector<Case> cases = {
        { "within the second frame", 1.2, {}, 0.5, 80, { 18, 32 } },
        { "a negative time reads at 0", -4, {}, 0, 40, { 18, 32 } },
        { "a box half as high", 2.1, { 0, 16 }, 2.0, 120, { 9, 16 } },
        { "a box that is wider than needed", 0.1, { 100, 8 }, 0, 40, { 5, 8 } },
        { "a box larger than the picture", 0.6, { 1000, 1000 }, 0.5, 80, { 18, 32 } },
    };
    RgbaPicture picture;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto frameTime = source->readExactPicture(testCase.time, testCase.box, {}, picture);
        ASSERT_TRUE(frameTime);
        EXPECT_NEAR(*frameTime, testCase.frameTime, 1e-6);
        EXPECT_EQ((VideoFileFrameSource::PictureSize { picture.width, picture.height }), testCase.size);
        EXPECT_NEAR(pixelAt(picture, picture.width / 2, picture.height / 2)[0], testCase.level, 2);
    }
    EXPECT_FALSE(source->readExactPicture(2.5, {}, {}, picture));
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(source->readExactPicture(0.5, {}, stop.get_token(), picture), CancellationError);
    // The source still reads after a stopped request.
    auto after = source->readExactPicture(0.5, {}, {}, picture);
    ASSERT_TRUE(after);
    EXPECT_NEAR(*after, 0.5, 1e-6);
}

// A clip of changing noise, so that its frames are large enough to be read in many pieces, with its
// index first so that it plays from a pipe.
GeneratedClip noisyStreamableClip()
{
    return { .frameTimes = test::evenFrameTimes(4, 30),
        .paint = [](std::size_t index, RgbaPicture& picture) {
            std::uint32_t state = static_cast<std::uint32_t>(index) * 2654435761u + 1;
            for (auto& byte : picture.bytes) {
                state = state * 1664525u + 1013904223u;
                byte = static_cast<std::uint8_t>(state >> 24);
            }
        },
        .indexFirst = true };
}

// Waits for the reading thread, which a stop must have ended; should it still be waiting, the pipe
// closes so that it ends and the test fails instead of hanging.
template<typename Result>
Result finished(std::future<Result>& reading, test::FeedingPipe& pipe)
{
    if (reading.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the stop did not end the read";
        pipe.closeWriter();
    }
    return reading.get();
}

TEST(VideoFileFrameSourceTests, AStopEndsAnOpenThatWaitsOnAPipeWithACancellation)
{
    TemporaryDirectory folder;
    test::writeClip(folder / "clip.mov", noisyStreamableClip());
    test::FeedingPipe pipe(folder / "stalled.mov");
    // The start of a real file: the open is under way, reading the header, when the stop comes.
    pipe.feed(test::readFile(folder / "clip.mov").substr(0, 40));
    std::stop_source stop;
    auto opening = std::async(std::launch::async, [&] { return VideoFileFrameSource::open(pipe.path().string(), {}, stop.get_token()); });

    pipe.waitUntilTaken();
    stop.request_stop();

    EXPECT_THROW(finished(opening, pipe), CancellationError);
}

TEST(VideoFileFrameSourceTests, AStopLandingMidDecodeEndsTheExactReadWithACancellation)
{
    TemporaryDirectory folder;
    test::writeClip(folder / "clip.mov", noisyStreamableClip());
    const std::string bytes = test::readFile(folder / "clip.mov");
    test::FeedingPipe pipe(folder / "stalled.mov");
    pipe.feed(std::string_view(bytes).substr(0, bytes.size() / 2));
    std::stop_source stop;
    std::promise<void> opened;
    auto reading = std::async(std::launch::async, [&] {
        std::unique_ptr<VideoFileFrameSource> source;
        try {
            source = VideoFileFrameSource::open(pipe.path().string());
        } catch (...) {
            opened.set_exception(std::current_exception());
            throw;
        }
        opened.set_value();
        RgbaPicture picture;
        return source->readExactPicture(3.9, {}, stop.get_token(), picture);
    });
    auto openedFuture = opened.get_future();
    if (openedFuture.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
        pipe.closeWriter();
    ASSERT_NO_THROW(openedFuture.get()) << "the first half of the file did not open";

    // Bytes taken after the open are taken by the exact read, which then waits for the rest.
    pipe.feed(std::string_view(bytes).substr(bytes.size() / 2, bytes.size() / 4));
    pipe.waitUntilTaken();
    stop.request_stop();

    EXPECT_THROW(finished(reading, pipe), CancellationError);
}

TEST(VideoFileFrameSourceTests, PicturesAboveThePixelLimitAreRefused)
{
    TemporaryDirectory folder;
    const auto path = folder / "clip.mov";
    test::writeClip(path, sparseGreyClip());
    // Decoders check the size they allocate, which rounds the width up for alignment.
    constexpr std::int64_t clipPixels = 32 * 18;
    struct Case {
        std::int64_t limit;
        bool decodes;
    };
    for (const Case testCase : { Case { 4 * clipPixels, true }, Case { clipPixels - 1, false }, Case { 0, true } }) {
        SCOPED_TRACE(testCase.limit);
        const auto read = [&] {
            RgbaPicture picture;
            auto source = VideoFileFrameSource::open(path.string(), { .maximumDecodedPixels = testCase.limit });
            return source->readExactPicture(0, {}, {}, picture).has_value() && picture.width == 32 && picture.height == 18;
        };
        // The decoder may refuse the stream as it opens or the picture as it decodes.
        if (testCase.decodes)
            EXPECT_TRUE(read());
        else
            EXPECT_THROW(read(), MediaError);
    }
}

}
}

namespace kestrovane::videoFileFrameSourceTests {
namespace {

TEST(VideoFileFrameSourceTests, APictureFarFromAKeyFrameFailsWhenItNeedsMoreThanItsReadingAllowance)
{
    TemporaryDirectory folder;
    const auto path = folder / "one-key-frame.mp4";
    // Ten seconds at 30 frames a second with a single key frame at the start.
    test::writeYuvHalvesClip(path, "-g 1000 -keyint_min 1000 -sc_threshold 0 -pix_fmt yuv420p", 30, 10);
    struct Case {
        const char* name;
        std::int64_t allowance;
        double time;
        bool decodes;
    };
    const Case cases[] = {
        { "no allowance set", 0, 5, true },
        { "an allowance past the picture", 400, 5, true },
        { "an allowance short of the picture", 40, 5, false },
        { "a picture near the key frame", 40, 0.5, true },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto source = VideoFileFrameSource::open(path.string(), { .maximumPacketsPerPicture = test.allowance });
        RgbaPicture picture;
        if (test.decodes) {
            EXPECT_TRUE(source->readExactPicture(test.time, { 640, 640 }, {}, picture));
            continue;
        }
        try {
            source->readExactPicture(test.time, { 640, 640 }, {}, picture);
            ADD_FAILURE() << "decoded beyond the allowance";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.mediaCode(), MediaError::Code::readLimitExceeded);
            EXPECT_EQ(error.message(), "The video couldn’t be decoded within the reading allowed for one picture.");
        }
        // The source reads again afterwards, from a seek.
        EXPECT_TRUE(source->readExactPicture(0.2, { 640, 640 }, {}, picture));
        EXPECT_EQ(picture.width, 64);
    }
}

}
}
