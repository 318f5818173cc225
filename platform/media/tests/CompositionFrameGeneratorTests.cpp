#include "platform/media/readers/CompositionFrameGenerator.h"
#include "platform/media/readers/CompositionVideoReader.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <cstdlib>
#include <string>
#include <vector>

namespace compositionFrameGeneratorTests {

using namespace kestrovane;
using test::TemporaryDirectory;

namespace {

MediaTime seconds(double value)
{
    return MediaTime::makeWithSeconds(value, 600);
}

// Ten frames at 10 per second, frame k a field of red 20 × k, so a picture names its frame.
CompositionTrack numberedTrack(const std::filesystem::path& path)
{
    test::GeneratedClip clip;
    clip.frameTimes = test::evenFrameTimes(1, 10);
    clip.lastFrameDuration = 0.1;
    clip.paint = [](std::size_t index, RgbaPicture& picture) { test::fillPicture(picture, static_cast<int>(20 * index), 0, 0); };
    test::writeClip(path, clip);
    return { path.string(), 0, { { { seconds(0), seconds(1) }, { seconds(0), seconds(1) } } } };
}

// The frame a generated picture was decoded from, or −1 for a failed request.
int frameNumber(const GeneratedVideoFrame& frame)
{
    if (!frame.succeeded())
        return -1;
    return qRed(frame.image.pixel(frame.image.width() / 2, frame.image.height() / 2)) / 20;
}

// A 0.3 s lossless clip of two coloured halves in `folder`, coded with `colorOptions`, as one segment.
// The colour options of a limited-range BT.709 clip, as the recorder writes them.
const char* const bt709 = "-pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709";

// The full-range red, green and blue of limited-range BT.709 luma and chroma.
std::array<double, 3> limitedBt709(int luma, int cb, int cr)
{
    const double y = 1.164383 * (luma - 16);
    return { y + 1.792741 * (cr - 128), y - 0.213249 * (cb - 128) - 0.532909 * (cr - 128), y + 2.112402 * (cb - 128) };
}

// Sparse frames, as a screen recording writes them when its screen changes: 32 × 18, at 0, 0.1, 0.4,
// 0.5 and 0.9 s, the last on screen until 1 s; frame k a field of red 40 × k.
std::filesystem::path writtenSparseClip(const TemporaryDirectory& folder)
{
    test::GeneratedClip clip;
    clip.width = 32;
    clip.height = 18;
    clip.frameTimes = { 0, 0.1, 0.4, 0.5, 0.9 };
    clip.lastFrameDuration = 0.1;
    clip.paint = [](std::size_t index, RgbaPicture& picture) { test::fillPicture(picture, static_cast<int>(40 * index), 0, 0); };
    const auto path = folder / "sparse.mov";
    test::writeClip(path, clip);
    return path;
}

// The frames of the sparse clip, cut at `trackEnd`, that a generator gives for the times; -1 for a
// failed request.
std::vector<int> sparseFramesAt(const std::filesystem::path& clip, double trackEnd, const std::vector<double>& times, double tolerance)
{
    const CompositionTrack track { clip.string(), 0, { { { seconds(0), seconds(trackEnd) }, { seconds(0), seconds(trackEnd) } } } };
    std::vector<MediaTime> requested;
    for (double time : times)
        requested.push_back(seconds(time));
    auto generator = CompositionFrameGenerator::open(track, requested, seconds(tolerance));
    std::vector<int> frames;
    while (auto frame = generator->next())
        frames.push_back(frame->succeeded() ? qRed(frame->image.pixel(frame->image.width() / 2, frame->image.height() / 2)) / 40 : -1);
    return frames;
}

CompositionTrack halvesTrack(const TemporaryDirectory& folder, const char* colorOptions)
{
    const auto path = folder / "halves.mp4";
    test::writeYuvHalvesClip(path, colorOptions, 10, 0.3);
    return { path.string(), 0, { { { seconds(0), seconds(0.3) }, { seconds(0), seconds(0.3) } } } };
}

}

TEST(CompositionFrameGenerator, GivesTheNearestFrameWithinTheToleranceInOneForwardRead)
{
    TemporaryDirectory folder;
    const CompositionTrack track = numberedTrack(folder / "numbered.mov");
    struct Case {
        const char* name;
        std::vector<double> times;
        double tolerance;
        std::vector<int> frames;
    };
    const std::vector<Case> cases {
        { "exact and nearest", { 0, 0.1, 0.32, 0.48, 0.9 }, 0.05, { 0, 1, 3, 5, 9 } },
        { "one frame for neighbouring times", { 0.2, 0.21, 0.24 }, 0.05, { 2, 2, 2 } },
        { "between frames after a gap in the times, the frame on screen; later times still served", { 0.1, 0.45, 0.5 }, 0.02, { 1, 4, 5 } },
        { "past the end", { 0.8, 2.0 }, 0.05, { 8, -1 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<MediaTime> times;
        for (double time : test.times)
            times.push_back(seconds(time));
        auto generator = CompositionFrameGenerator::open(track, times, seconds(test.tolerance));
        std::vector<int> frames;
        while (auto frame = generator->next()) {
            frames.push_back(frameNumber(*frame));
            EXPECT_EQ(frame->requestedTime, times[frames.size() - 1]);
            if (frame->succeeded()) {
                EXPECT_EQ(frame->image.size(), QSize(64, 36));
                EXPECT_NEAR(frame->actualTime.seconds(), 0.1 * frames.back(), 1e-6);
            } else {
                EXPECT_THROW(std::rethrow_exception(frame->error), MediaError);
            }
        }
        EXPECT_EQ(frames, test.frames);
    }
}

TEST(CompositionFrameGenerator, AStillPictureServesTheTimesUntilTheNextFrameButNotPastTheEnd)
{
    // A screen recording writes a frame only when the screen changes: a burst, then a still second;
    // or it ends on a still screen, its last frame lasting to the track's end at 1.1 s; its first
    // frame may come a moment after its start, and shows from the start.
    struct Case {
        const char* name;
        std::vector<double> frameTimes;
        double lastFrameDuration;
        std::vector<int> frames;
    };
    const std::vector<Case> cases {
        { "one frame, then still", { 0, 0.05, 1.0 }, 0.1, { 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, -1 } },
        { "a burst read past its request, then still", { 0, 0.02, 0.04, 1.0 }, 0.1, { 0, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, -1 } },
        { "ends on a still screen", { 0, 0.05 }, 1.05, { 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -1 } },
        { "the first frame comes a moment after the start", { 0.12, 0.15, 1.0 }, 0.1, { 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, -1 } },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TemporaryDirectory folder;
        test::GeneratedClip clip;
        clip.frameTimes = test.frameTimes;
        clip.lastFrameDuration = test.lastFrameDuration;
        clip.paint = [](std::size_t index, RgbaPicture& picture) { test::fillPicture(picture, static_cast<int>(20 * index), 0, 0); };
        test::writeClip(folder / "still.mov", clip);
        const CompositionTrack track { (folder / "still.mov").string(), 0, { { { seconds(0), seconds(1.1) }, { seconds(0), seconds(1.1) } } } };
        // A GIF's frame times: every 0.1 s with half an interval's tolerance; the last lies past the end.
        std::vector<MediaTime> times;
        for (int index = 0; index <= 11; ++index)
            times.push_back(seconds(0.1 * index + (index == 11 ? 0.2 : 0)));
        auto generator = CompositionFrameGenerator::open(track, times, seconds(0.05));
        std::vector<int> frames;
        while (auto frame = generator->next()) {
            frames.push_back(frameNumber(*frame));
            if (frame->succeeded())
                EXPECT_NEAR(frame->actualTime.seconds(), test.frameTimes[static_cast<std::size_t>(frames.back())], 1e-3) << "stamped with its own time";
            else
                EXPECT_THROW(std::rethrow_exception(frame->error), MediaError);
        }
        EXPECT_EQ(frames, test.frames);
    }
}

TEST(CompositionFrameGenerator, AStretchAskedForAfterAGapStartsWithThePictureOnScreenThere)
{
    // A size trial asks for stretches of a schedule: the first time of a stretch may lie in a still
    // second of the recording, long after the frame on screen there and before the next.
    struct Case {
        const char* name;
        std::vector<double> times;
        std::vector<int> frames;
    };
    const std::vector<Case> cases {
        { "a stretch in the middle of a still screen", { 0.22, 0.3 }, { 1, 1 } },
        { "stretches after gaps", { 0.0, 0.3, 0.8, 0.9 }, { 0, 1, 3, 4 } },
        { "a stretch on a frame of its own", { 0.5, 0.6 }, { 3, 3 } },
    };
    TemporaryDirectory folder;
    const auto path = writtenSparseClip(folder);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(sparseFramesAt(path, 1, test.times, 0.05), test.frames);
    }
}

TEST(CompositionFrameGenerator, AStillEndShowsTheLastFrameThoughNoRequestLiesNearIt)
{
    // A palette's samples are spread out: no request lies within the tolerance of a recording's last
    // frame, read while an earlier one was served, and the still screen after it is asked for later.
    struct Case {
        const char* name;
        double trackEnd;
        std::vector<double> times;
        std::vector<int> frames;
    };
    const std::vector<Case> cases {
        { "the recording's own end", 1.0, { 0.0, 0.2, 0.7, 0.95 }, { 0, 1, 3, 4 } },
        { "cut between two frames", 0.8, { 0.0, 0.2, 0.7, 0.75 }, { 0, 1, 3, 3 } },
        // A GIF's last frame at the track's end itself, where its count was rounded up.
        { "asked for at the cut itself", 0.8, { 0.0, 0.2, 0.7, 0.8 }, { 0, 1, 3, 3 } },
        { "asked for at the recording's own end", 1.0, { 0.0, 0.2, 0.7, 1.0 }, { 0, 1, 3, 4 } },
    };
    TemporaryDirectory folder;
    const auto path = writtenSparseClip(folder);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(sparseFramesAt(path, test.trackEnd, test.times, 0.02), test.frames);
    }
}

TEST(CompositionFrameGenerator, ScalesDownKeepingTheAspectAndStopsWhenCancelled)
{
    TemporaryDirectory folder;
    const CompositionTrack track = numberedTrack(folder / "numbered.mov");
    auto generator = CompositionFrameGenerator::open(track, { seconds(0.3), seconds(0.6), seconds(0.9) }, seconds(0.05), 16);
    auto first = generator->next();
    ASSERT_TRUE(first && first->succeeded());
    EXPECT_EQ(first->image.size(), QSize(16, 9));
    EXPECT_EQ(frameNumber(*first), 3);
    generator->cancelAll();
    EXPECT_FALSE(generator->next());
}

TEST(CompositionFrameGenerator, TheReaderConvertsOnlyTheFramesAskedForAtTheSizeAsked)
{
    TemporaryDirectory folder;
    const CompositionTrack track = numberedTrack(folder / "numbered.mov");
    auto reader = CompositionVideoReader::open(track, true);
    // Every third frame, at a quarter of each side.
    const auto request = [](const CompositionVideoFrame& frame) -> std::optional<PictureSize> {
        if (std::lround(frame.presentationTime.seconds() * 10) % 3 != 0)
            return std::nullopt;
        return PictureSize { frame.width / 4, frame.height / 4 };
    };
    std::vector<int> converted;
    int read = 0;
    while (auto frame = reader->readNextFrame(request)) {
        const int number = static_cast<int>(std::lround(frame->presentationTime.seconds() * 10));
        ++read;
        EXPECT_EQ(frame->width, 64);
        EXPECT_EQ(frame->height, 36);
        if (!frame->picture)
            continue;
        converted.push_back(number);
        ASSERT_EQ(frame->picture->width, 16);
        ASSERT_EQ(frame->picture->height, 9);
        // BGRA: the red of the frame's field, as the full-size picture has it.
        EXPECT_NEAR(frame->picture->bytes[(4 * 16 + 8) * 4 + 2], 20 * number, 2) << "frame " << number;
    }
    EXPECT_EQ(read, 10);
    EXPECT_EQ(converted, (std::vector<int> { 0, 3, 6, 9 }));
}

TEST(CompositionFrameGenerator, AReaderThatLooksAheadTellsUntilWhenEachPictureShowsAndReadsTheSameFrames)
{
    // Sparse frames in two segments: the second plays source 0.5 ... 1 s from composition 2 s. The time
    // a picture shows until crosses the seam.
    TemporaryDirectory folder;
    const auto path = writtenSparseClip(folder);
    const CompositionTrack track { path.string(), 0,
        { { { seconds(0), seconds(0.45) }, { seconds(0), seconds(0.45) } }, { { seconds(0.5), seconds(0.5) }, { seconds(2), seconds(0.5) } } } };
    struct Read {
        std::vector<CompositionVideoFrame> frames;
        // Each picture as converted, its frame's own let go before the next read.
        std::vector<BgraFrame> pictures;
    };
    const auto readAll = [&](bool looksAhead) {
        auto reader = CompositionVideoReader::open(track, true);
        reader->holdsAtOnce(2, 0);
        if (looksAhead)
            reader->looksAhead();
        // Every other picture at half its sides, the rest as decoded, from one pool of two.
        int asked = 0;
        const auto request = [&](const CompositionVideoFrame& frame) {
            return asked++ % 2 ? PictureSize { frame.width / 2, frame.height / 2 } : PictureSize { frame.width, frame.height };
        };
        Read read;
        while (auto frame = reader->readNextFrame(request)) {
            EXPECT_TRUE(frame->picture);
            if (frame->picture)
                read.pictures.push_back(*frame->picture);
            frame->picture.reset();
            read.frames.push_back(*frame);
        }
        EXPECT_EQ(reader->poolMisses(), 0u) << "looks ahead " << looksAhead;
        return read;
    };
    const Read ahead = readAll(true);
    const Read plain = readAll(false);
    ASSERT_EQ(ahead.frames.size(), 5u);
    ASSERT_EQ(plain.frames.size(), 5u);
    ASSERT_EQ(ahead.pictures.size(), 5u);
    ASSERT_EQ(plain.pictures.size(), 5u);
    const double times[] = { 0, 0.1, 0.4, 2, 2.4 };
    for (std::size_t index = 0; index < 5; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index));
        const CompositionVideoFrame& frame = ahead.frames[index];
        EXPECT_NEAR(frame.presentationTime.seconds(), times[index], 1e-9);
        EXPECT_EQ(MediaTime::compare(frame.presentationTime, plain.frames[index].presentationTime), 0);
        EXPECT_FALSE(plain.frames[index].nextPresentationTime);
        if (index + 1 < 5) {
            ASSERT_TRUE(frame.nextPresentationTime);
            EXPECT_EQ(MediaTime::compare(*frame.nextPresentationTime, ahead.frames[index + 1].presentationTime), 0);
        } else {
            EXPECT_FALSE(frame.nextPresentationTime);
        }
        // The same picture at the size asked, the frame's own and not the next one's.
        const BgraFrame& picture = ahead.pictures[index];
        EXPECT_EQ(picture.width, index % 2 ? 16 : 32);
        EXPECT_EQ(picture.bytes, plain.pictures[index].bytes);
        EXPECT_NEAR(picture.row(picture.height / 2)[4 * (picture.width / 2) + 2], 40 * static_cast<int>(index), 2);
    }
}

TEST(CompositionFrameGenerator, EachSegmentStartsWithThePictureOnScreenAtItsStartAsAPlayerShowsIt)
{
    // A segment that starts between two of the sparse frames starts with the earlier one, shown from
    // the segment's start; one that starts at a frame, or past the source's end, has none before it.
    TemporaryDirectory folder;
    const auto path = writtenSparseClip(folder);
    const auto segment = [](double sourceStart, double sourceLength, double at, double length) {
        return CompositionSegment { { seconds(sourceStart), seconds(sourceLength) }, { seconds(at), seconds(length) } };
    };
    struct Shown {
        int frame;
        double at;
        bool operator==(const Shown&) const = default;
    };
    struct Case {
        const char* name;
        std::vector<CompositionSegment> segments;
        std::vector<Shown> shown;
    };
    const std::vector<Case> cases {
        { "trimmed between two frames", { segment(0.25, 0.75, 0, 0.75) }, { { 1, 0 }, { 2, 0.15 }, { 3, 0.25 }, { 4, 0.65 } } },
        { "trimmed at a frame", { segment(0.4, 0.2, 0, 0.2) }, { { 2, 0 }, { 3, 0.1 } } },
        { "a second segment starting between two frames", { segment(0, 0.2, 0, 0.2), segment(0.45, 0.3, 0.2, 0.3) },
            { { 0, 0 }, { 1, 0.1 }, { 2, 0.2 }, { 3, 0.25 } } },
        { "within one frame's showing", { segment(0.15, 0.2, 0, 0.2) }, { { 1, 0 } } },
        { "trimmed and twice as fast", { segment(0.25, 0.75, 0, 0.375) }, { { 1, 0 }, { 2, 0.075 }, { 3, 0.125 }, { 4, 0.325 } } },
        { "within the last frame's showing", { segment(0.95, 0.05, 0, 0.05) }, { { 4, 0 } } },
        { "past the source's end", { segment(1.5, 0.2, 0, 0.2) }, {} },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        for (const bool looksAhead : { false, true }) {
            SCOPED_TRACE(looksAhead ? "looking ahead" : "one frame at a time");
            auto reader = CompositionVideoReader::open({ path.string(), 0, test.segments }, true);
            if (looksAhead)
                reader->looksAhead();
            std::vector<Shown> shown;
            std::vector<std::optional<MediaTime>> nextTimes;
            while (auto frame = reader->readNextFrame()) {
                ASSERT_TRUE(frame->picture);
                const BgraFrame& picture = *frame->picture;
                const int red = picture.row(picture.height / 2)[4 * (picture.width / 2) + 2];
                shown.push_back({ static_cast<int>(std::lround(red / 40.0)), std::round(frame->presentationTime.seconds() * 1000) / 1000 });
                nextTimes.push_back(frame->nextPresentationTime);
            }
            EXPECT_EQ(shown, test.shown);
            for (std::size_t index = 0; looksAhead && index < shown.size(); ++index) {
                if (index + 1 == shown.size()) {
                    EXPECT_FALSE(nextTimes[index]);
                } else {
                    ASSERT_TRUE(nextTimes[index]);
                    EXPECT_NEAR(nextTimes[index]->seconds(), shown[index + 1].at, 1e-3);
                }
            }
        }
    }
}

TEST(CompositionFrameGenerator, TheReaderMarksPicturesOpaqueOnlyWhenTheStreamHasNoAlpha)
{
    for (const bool keepsAlpha : { false, true }) {
        TemporaryDirectory folder;
        test::GeneratedClip clip;
        clip.frameTimes = test::evenFrameTimes(0.2, 10);
        clip.keepsAlpha = keepsAlpha;
        // A half-transparent field, whose alpha only the RGBA file keeps.
        clip.paint = [](std::size_t, RgbaPicture& picture) {
            for (std::size_t at = 0; at < picture.bytes.size(); at += 4) {
                picture.bytes[at] = 200;
                picture.bytes[at + 3] = 128;
            }
        };
        const auto path = folder / "field.mov";
        test::writeClip(path, clip);
        auto reader = CompositionVideoReader::open({ path.string(), 0, { { { seconds(0), seconds(0.2) }, { seconds(0), seconds(0.2) } } } }, true);
        int read = 0;
        while (auto frame = reader->readNextFrame()) {
            ++read;
            ASSERT_TRUE(frame->picture);
            EXPECT_EQ(frame->opaque, !keepsAlpha);
            bool everyPixelOpaque = true;
            for (int y = 0; y < frame->picture->height; ++y)
                for (int x = 0; x < frame->picture->width; ++x)
                    everyPixelOpaque = everyPixelOpaque && frame->picture->row(y)[4 * x + 3] == 255;
            EXPECT_EQ(everyPixelOpaque, !keepsAlpha);
        }
        EXPECT_EQ(read, 2) << "alpha " << keepsAlpha;
    }
}

TEST(CompositionFrameGenerator, APictureAskedForAtAnotherSizeKeepsItsColoursAndLayout)
{
    // Clips of two halves: losslessly coded YUV, limited-range BT.709 and full-range BT.601, resized in
    // their own format before the conversion, and RGB frames, resampled as they are converted. Each
    // must keep the colours and the place of each half that the picture converted at its own size has.
    struct Case {
        const char* name;
        std::function<CompositionTrack(const TemporaryDirectory&)> track;
    };
    const auto yuvHalves = [](const char* colorOptions) { return [=](const TemporaryDirectory& folder) { return halvesTrack(folder, colorOptions); }; };
    const Case cases[] = {
        { "limited-range BT.709", yuvHalves("-pix_fmt yuv420p -color_range tv -colorspace bt709 -color_primaries bt709 -color_trc bt709") },
        { "full-range BT.601", yuvHalves("-pix_fmt yuvj420p -color_range pc -colorspace smpte170m") },
        { "RGB", [](const TemporaryDirectory& folder) {
             test::GeneratedClip clip;
             clip.frameTimes = test::evenFrameTimes(0.3, 10);
             clip.paint = [](std::size_t, RgbaPicture& picture) {
                 test::fillRectangle(picture, 0, 0, picture.width / 2, picture.height, 0x30, 0x80, 0xC0);
                 test::fillRectangle(picture, picture.width / 2, 0, picture.width / 2, picture.height, 0xE0, 0x80, 0x20);
             };
             const auto path = folder / "halves.mov";
             test::writeClip(path, clip);
             return CompositionTrack { path.string(), 0, { { { seconds(0), seconds(0.3) }, { seconds(0), seconds(0.3) } } } };
         } },
    };
    const PictureSize sizes[] = { { 16, 9 }, { 54, 31 }, { 96, 54 } };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryDirectory folder;
        const CompositionTrack track = example.track(folder);
        auto whole = CompositionVideoReader::open(track, true)->readNextFrame();
        ASSERT_TRUE(whole && whole->picture);
        const auto colour = [](const BgraFrame& picture, double x, double y) {
            const std::uint8_t* pixel = picture.row(static_cast<int>(y * picture.height)) + 4 * static_cast<int>(x * picture.width);
            return std::array<int, 3> { pixel[2], pixel[1], pixel[0] };
        };
        const auto left = colour(*whole->picture, 0.25, 0.5);
        const auto right = colour(*whole->picture, 0.75, 0.5);
        // The halves are far apart, so a lost matrix or range, or swapped halves, show.
        EXPECT_GT(std::abs(left[0] - right[0]), 100);
        for (const PictureSize size : sizes) {
            SCOPED_TRACE(std::to_string(size.width) + " × " + std::to_string(size.height));
            auto reader = CompositionVideoReader::open(track, true);
            auto frame = reader->readNextFrame([&](const CompositionVideoFrame&) { return size; });
            ASSERT_TRUE(frame && frame->picture);
            ASSERT_EQ(frame->picture->width, size.width);
            ASSERT_EQ(frame->picture->height, size.height);
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(colour(*frame->picture, 0.2, 0.5)[channel], left[channel], 2);
                EXPECT_NEAR(colour(*frame->picture, 0.8, 0.5)[channel], right[channel], 2);
            }
        }
        // One reader asked for another size from frame to frame, as an export asks for a picture at its
        // decoded size while the camera magnifies it and at its placed size after: each conversion made
        // again for a new size is told the picture's colours again.
        auto reader = CompositionVideoReader::open(track, true);
        const PictureSize turns[] = { { whole->width, whole->height }, sizes[0], sizes[1] };
        for (const PictureSize size : turns) {
            SCOPED_TRACE("in turn " + std::to_string(size.width) + " × " + std::to_string(size.height));
            auto frame = reader->readNextFrame([&](const CompositionVideoFrame&) { return size; });
            ASSERT_TRUE(frame && frame->picture);
            ASSERT_EQ(frame->picture->width, size.width);
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(colour(*frame->picture, 0.2, 0.5)[channel], left[channel], 2);
                EXPECT_NEAR(colour(*frame->picture, 0.8, 0.5)[channel], right[channel], 2);
            }
        }
    }
}

TEST(CompositionFrameGenerator, APlanarAreaIsHandedOutInItsPlanesOnlyWhereThatIsExact)
{
    struct Case {
        const char* name;
        const char* colorOptions;
        PictureSize size;
        PictureRect area;
        bool planar;
    };
    // Widths of whole blocks of 16, where the whole picture's conversion is right to its last pixel.
    const Case cases[] = {
        { "limited-range BT.709, even area", bt709, { 48, 30 }, { 4, 6, 30, 16 }, true },
        { "limited-range BT.709, area of the whole", bt709, { 48, 30 }, { 0, 0, 48, 30 }, true },
        { "limited-range BT.709, area at the right edge", bt709, { 48, 30 }, { 20, 2, 28, 26 }, true },
        { "area on an odd column", bt709, { 48, 30 }, { 3, 6, 30, 16 }, true },
        { "area on an odd row", bt709, { 48, 30 }, { 4, 5, 30, 16 }, true },
        { "area on an odd column and row", bt709, { 48, 30 }, { 17, 13, 30, 16 }, true },
        { "odd width", bt709, { 48, 30 }, { 4, 6, 29, 16 }, false },
        { "odd height", bt709, { 48, 30 }, { 4, 6, 30, 15 }, false },
        { "area past the picture", bt709, { 48, 30 }, { 20, 6, 30, 16 }, false },
        { "not resized", bt709, { 64, 36 }, { 4, 6, 30, 16 }, false },
        { "full-range BT.601", "-pix_fmt yuvj420p -color_range pc -colorspace smpte170m", { 48, 30 }, { 4, 6, 30, 16 }, false },
        { "untagged", "-pix_fmt yuv420p", { 48, 30 }, { 4, 6, 30, 16 }, false },
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryDirectory folder;
        const CompositionTrack track = halvesTrack(folder, example.colorOptions);
        auto whole = CompositionVideoReader::open(track, true)->readNextFrame([&](const CompositionVideoFrame&) { return example.size; });
        PictureSize request = example.size;
        request.planarArea = example.area;
        auto reader = CompositionVideoReader::open(track, true);
        // Several frames, so that pooled planes handed out before are not written over while held.
        std::vector<CompositionVideoFrame> frames;
        for (int index = 0; index < 3; ++index) {
            auto frame = reader->readNextFrame([&](const CompositionVideoFrame&) { return request; });
            ASSERT_TRUE(frame && frame->picture);
            frames.push_back(*frame);
        }
        ASSERT_TRUE(whole && whole->picture);
        for (const CompositionVideoFrame& frame : frames) {
            const BgraFrame& picture = *frame.picture;
            const Yuv420Inset& inset = frame.planarInset;
            ASSERT_EQ(!inset.isEmpty(), example.planar);
            const auto withinArea = [&](int x, int y) {
                return example.planar && x >= inset.left && x < inset.left + inset.width && y >= inset.top && y < inset.top + inset.height;
            };
            if (example.planar) {
                EXPECT_EQ(inset.left, example.area.left);
                EXPECT_EQ(inset.top, example.area.top);
                EXPECT_EQ(inset.width, example.area.width);
                EXPECT_EQ(inset.height, example.area.height);
                EXPECT_EQ(inset.shiftedColumns, (example.area.left & 1) != 0);
                EXPECT_EQ(inset.shiftedRows, (example.area.top & 1) != 0);
            }
            for (int y = 0; y < picture.height; ++y) {
                for (int x = 0; x < picture.width; ++x) {
                    const std::uint8_t* expected = whole->picture->row(y) + 4 * x;
                    if (!withinArea(x, y)) {
                        // Around the area, the picture as the whole conversion gives it.
                        for (int channel = 0; channel < 4; ++channel)
                            ASSERT_NEAR(picture.row(y)[4 * x + channel], expected[channel], 1) << x << "," << y << " channel " << channel;
                        continue;
                    }
                    const int insetX = x - inset.left;
                    const int insetY = y - inset.top;
                    // The planes are the resized picture's own, from the chroma sample of the area's corner.
                    const int chroma = ((y >> 1) - (inset.top >> 1)) * inset.strides[1] + (x >> 1) - (inset.left >> 1);
                    const auto rgb = limitedBt709(inset.planes[0][insetY * inset.strides[0] + insetX], inset.planes[1][chroma], inset.planes[2][chroma]);
                    for (int channel = 0; channel < 3; ++channel)
                        ASSERT_NEAR(rgb[static_cast<std::size_t>(channel)], expected[2 - channel], 3) << x << "," << y;
                }
            }
        }
    }
}

TEST(CompositionFrameGenerator, APictureAtItsDecodedSizeKeepsItsDecodedPlanesWhenAskedWhereTheEncoderCodesThemAsTheyAre)
{
    struct Case {
        const char* name;
        const char* colorOptions;
        PictureSize size;
        bool kept;
    };
    const Case cases[] = {
        { "limited-range BT.709", bt709, { 64, 36, std::nullopt, true }, true },
        { "not asked for", bt709, { 64, 36, std::nullopt, false }, false },
        { "resized", bt709, { 48, 30, std::nullopt, true }, false },
        { "full-range BT.601", "-pix_fmt yuvj420p -color_range pc -colorspace smpte170m", { 64, 36, std::nullopt, true }, false },
        { "untagged", "-pix_fmt yuv420p", { 64, 36, std::nullopt, true }, false },
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        TemporaryDirectory folder;
        const auto path = folder / "halves.mp4";
        test::writeYuvHalvesClip(path, example.colorOptions, 10, 0.6);
        auto reader = CompositionVideoReader::open({ path.string(), 0, { { { seconds(0), seconds(0.6) }, { seconds(0), seconds(0.6) } } } }, true);
        reader->holdsAtOnce(3, 3);
        // Three held at once, then let go of and three more: the planes' frames go back and are reused.
        for (int round = 0; round < 2; ++round) {
            std::vector<CompositionVideoFrame> frames;
            for (int index = 0; index < 3; ++index) {
                auto frame = reader->readNextFrame([&](const CompositionVideoFrame&) { return example.size; });
                ASSERT_TRUE(frame && frame->picture);
                frames.push_back(*frame);
            }
            for (const CompositionVideoFrame& frame : frames) {
                const Yuv420Inset& planes = frame.decodedPlanes;
                ASSERT_EQ(!planes.isEmpty(), example.kept);
                if (!example.kept)
                    continue;
                EXPECT_EQ(planes.left, 0);
                EXPECT_EQ(planes.top, 0);
                ASSERT_EQ(planes.width, frame.picture->width);
                ASSERT_EQ(planes.height, frame.picture->height);
                ASSERT_TRUE(planes.fits(frame.picture->width, frame.picture->height));
                for (int y = 0; y < planes.height; ++y) {
                    for (int x = 0; x < planes.width; ++x) {
                        const int chroma = (y >> 1) * planes.strides[1] + (x >> 1);
                        const auto rgb = limitedBt709(planes.planes[0][y * planes.strides[0] + x], planes.planes[1][chroma], planes.planes[2][chroma]);
                        for (int channel = 0; channel < 3; ++channel)
                            ASSERT_NEAR(rgb[static_cast<std::size_t>(channel)], frame.picture->row(y)[4 * x + 2 - channel], 3) << x << "," << y;
                    }
                }
            }
        }
        EXPECT_EQ(reader->poolMisses(), 0u);
    }
}

}

