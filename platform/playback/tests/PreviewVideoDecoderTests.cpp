#include "platform/playback/PreviewVideoDecoder.h"

#include "platform/media/MediaError.h"
#include "platform/media/tests/GeneratedClip.h"
#include "platform/playback/tests/IndexClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace kestrovane::PreviewVideoDecoderTests {

using test::TemporaryDirectory;

constexpr int frameCount = test::indexClipFrameCount;
using test::writeIndexClip;

int indexOf(const PreviewVideoOutput::Frame& frame)
{
    return test::indexClipFrameIndex(frame);
}

}

using namespace kestrovane;
using namespace kestrovane::PreviewVideoDecoderTests;

TEST(PreviewVideoDecoder, DecodesEveryFrameInOrderIntoPooledBgraImages)
{
    TemporaryDirectory folder;
    writeIndexClip(folder / "clip.mov");
    auto decoder = PreviewVideoDecoder::open((folder / "clip.mov").string());
    int expected = 0;
    while (const auto frame = decoder->next()) {
        EXPECT_EQ(indexOf(*frame), expected);
        EXPECT_NEAR(frame->itemTime, expected * 0.1, 1e-3);
        EXPECT_EQ(frame->image->format(), QImage::Format_RGB32);
        ++expected;
    }
    EXPECT_EQ(expected, frameCount);
    EXPECT_EQ(decoder->pooledImageCount(), 1u) << "a frame let go is written again";
}

TEST(PreviewVideoDecoder, SeeksLandOnTheFrameTheTargetAsksFor)
{
    TemporaryDirectory folder;
    writeIndexClip(folder / "clip.mov");
    auto decoder = PreviewVideoDecoder::open((folder / "clip.mov").string());
    struct Case {
        const char* name;
        double time;
        double before;
        double after;
        int landsOn;
        int nextIs;
    };
    const std::vector<Case> cases {
        { "exact, on a frame", 0.7, 0, 0, 7, 8 },
        { "exact, between frames: the one on screen", 1.25, 0, 0, 12, 13 },
        { "back to the start", 0, 0, 0, 0, 1 },
        { "tolerant after: the next frame", 0.55, 0, 0.1, 6, 7 },
        { "past the end: the last frame", 30, 0, 0, frameCount - 1, -1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto landed = decoder->seek(*PreviewSeekTarget::make(testCase.time, testCase.before, testCase.after));
        ASSERT_TRUE(landed);
        EXPECT_EQ(indexOf(*landed), testCase.landsOn);
        const auto next = decoder->next();
        EXPECT_EQ(next ? indexOf(*next) : -1, testCase.nextIs);
    }
}

TEST(PreviewVideoDecoder, RefusesWhatIsNoPlayableVideo)
{
    TemporaryDirectory folder;
    writeIndexClip(folder / "clip.mov");
    test::writeAudioOnlyClip(folder / "sound.m4a", 0.5);
    std::ofstream(folder / "notes.mov") << "not a movie";
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::int64_t maximumPixels;
        MediaError::Code code;
    };
    const std::vector<Case> cases {
        { "missing", folder / "missing.mov", PreviewVideoDecoder::defaultMaximumPixels, MediaError::Code::openFailed },
        { "a folder", folder.path(), PreviewVideoDecoder::defaultMaximumPixels, MediaError::Code::openFailed },
        { "not media", folder / "notes.mov", PreviewVideoDecoder::defaultMaximumPixels, MediaError::Code::openFailed },
        { "sound only", folder / "sound.m4a", PreviewVideoDecoder::defaultMaximumPixels, MediaError::Code::noVideoStream },
        { "above the pixel limit", folder / "clip.mov", 16 * 8 - 1, MediaError::Code::unsupportedCodec },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        try {
            PreviewVideoDecoder::open(testCase.path.string(), testCase.maximumPixels);
            ADD_FAILURE() << "opened";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.mediaCode(), testCase.code);
        }
    }
}
