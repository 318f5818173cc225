#include "app/model/tracks/VideoMosaicTrack.h"

#include "app/model/annotations/MosaicFilter.h"
#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "platform/image/ImageFormat.h"

namespace videoMosaicTrackTests {

using namespace kestrovane;
using Region = VideoMosaicTrack::Region;

namespace {

// Every pixel differs from its neighbours, so any filtering shows.
ExtentImage noisyFrame(int width, int height, Point origin = {})
{
    QImage image(width, height, imagePixelFormat);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 11) % 256, (x * 7 + y * 53) % 256, (x * y) % 256, 255));
    return ExtentImage(image, origin);
}

Annotation mosaicAnnotation(Point start, Point end, std::optional<VideoAnnotationTiming> timing)
{
    Annotation annotation;
    annotation.id = Uuid::random();
    annotation.kind = Annotation::Mosaic { start, end };
    annotation.videoTiming = std::move(timing);
    return annotation;
}

VideoAnnotationTiming timing(const Clip& clip, double start, double end)
{
    VideoAnnotationTiming timing;
    timing.clipID = clip.id;
    timing.sourceStart = start;
    timing.sourceEnd = end;
    return timing;
}

}

TEST(VideoMosaicTrack, TakesTimedMosaicsWithAreaInAnnotationOrder)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults, 10);
    project.clips = { testClip(0, 10) };
    const Clip& clip = project.clips[0];
    Annotation arrow = mosaicAnnotation({ 0.1, 0.1 }, { 0.2, 0.2 }, timing(clip, 1, 2));
    arrow.kind = Annotation::Arrow { { 0.1, 0.1 }, { 0.2, 0.2 } };
    project.annotations = {
        mosaicAnnotation({ 0.6, 0.7 }, { 0.2, 0.1 }, timing(clip, 2, 5)),
        mosaicAnnotation({ 0.1, 0.1 }, { 0.3, 0.3 }, std::nullopt),
        mosaicAnnotation({ 0.1, 0.1 }, { 0.1, 0.4 }, timing(clip, 2, 5)),
        mosaicAnnotation({ 0.1, 0.1 }, { 0.3, 0.3 }, timing(clip, 20, 30)),
        arrow,
        mosaicAnnotation({ 0, 0 }, { 1, 1 }, timing(clip, 6, 7)),
    };
    project.videoMosaicStyle = MosaicStyle::blur;
    project.videoMosaicBlockSize = 15;
    VideoMosaicTrack track(project);
    ASSERT_EQ(track.regions.size(), 2u);
    EXPECT_EQ(track.regions[0].rect.x, 0.2);
    EXPECT_EQ(track.regions[0].rect.y, 0.1);
    EXPECT_DOUBLE_EQ(track.regions[0].rect.width, 0.4);
    EXPECT_DOUBLE_EQ(track.regions[0].rect.height, 0.6);
    EXPECT_EQ(track.regions[0].lowerBound, 2);
    EXPECT_EQ(track.regions[0].upperBound, 5);
    EXPECT_EQ(track.regions[1].rect, Rect(0, 0, 1, 1));
    EXPECT_EQ(track.style, MosaicStyle::blur);
    EXPECT_EQ(track.blockSize, 15);
}

TEST(VideoMosaicTrack, ARegionIsActiveFromItsLowerBoundUpToItsUpperBound)
{
    VideoMosaicTrack track({ { { 0.1, 0.1, 0.2, 0.2 }, 2, 5 } }, MosaicStyle::pixelate, 10);
    struct Case {
        std::vector<double> times;
        std::size_t active;
    };
    const Case cases[] = { { { 2 }, 1 }, { { 4.999 }, 1 }, { { 5 }, 0 }, { { 1.999 }, 0 }, { {}, 0 }, { { 7, 3 }, 1 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.times.empty() ? -1 : testCase.times[0]);
        EXPECT_EQ(track.rects(testCase.times).size(), testCase.active);
    }
}

TEST(VideoMosaicTrack, WorkRectanglePadsBlurAndAlignsPixelsToTheGrid)
{
    double fullHD = MosaicFilter::effectiveBlockSize(20, { 1920, 1080 });
    EXPECT_DOUBLE_EQ(fullHD, 21.6);
    Rect unionRect { 100.5, 200, 50, 40 };
    EXPECT_EQ(VideoMosaicTrack::workRect(unionRect, MosaicStyle::blur, fullHD), Rect(65, 165, 121, 110));
    Rect grid = VideoMosaicTrack::workRect(unionRect, MosaicStyle::pixelate, fullHD);
    EXPECT_DOUBLE_EQ(grid.minX(), 4 * 21.6 - 21.6);
    EXPECT_DOUBLE_EQ(grid.minY(), 9 * 21.6 - 21.6);
    EXPECT_DOUBLE_EQ(grid.maxX(), 7 * 21.6 + 21.6);
    EXPECT_DOUBLE_EQ(grid.maxY(), 12 * 21.6 + 21.6);

    double small = MosaicFilter::effectiveBlockSize(10, { 200, 100 });
    EXPECT_EQ(small, 1);
    EXPECT_EQ(VideoMosaicTrack::workRect({ 10, 10, 5, 5 }, MosaicStyle::blur, small), Rect(2, 2, 21, 21));
    EXPECT_EQ(VideoMosaicTrack::workRect({ 10, 10, 5, 5 }, MosaicStyle::pixelate, small), Rect(4, 4, 16, 16));
}

TEST(VideoMosaicTrack, OnlyPixelsInsideTheRectanglesChange)
{
    ExtentImage frame = noisyFrame(200, 100, { 0, 0 });
    for (auto style : { MosaicStyle::pixelate, MosaicStyle::blur }) {
        SCOPED_TRACE(std::string(rawValue(style)));
        VideoMosaicTrack track({ { { 0.1, 0.2, 0.25, 0.3 }, 0, 1 } }, style, 40);
        ExtentImage result = track.applyingAllRegions(frame);
        ASSERT_EQ(result.extent(), frame.extent());
        // Normalised (0.1, 0.2, 0.25, 0.3) is columns 20..69 and rows 20..49 of the top-down image.
        int changedInside = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                bool inside = x >= 20 && x < 70 && y >= 20 && y < 50;
                bool same = result.pixels().pixel(x, y) == frame.pixels().pixel(x, y);
                if (!inside)
                    ASSERT_TRUE(same) << x << "," << y;
                else if (!same)
                    ++changedInside;
            }
        }
        EXPECT_GT(changedInside, 50 * 30 * 9 / 10);
    }
}

TEST(VideoMosaicTrack, PixelBlocksFollowTheGridFromTheOrigin)
{
    ExtentImage frame = noisyFrame(1920, 1080);
    VideoMosaicTrack track({ { { 0.05, 0.05, 0.1, 0.1 }, 0, 1 } }, MosaicStyle::pixelate, 20);
    ExtentImage result = track.applyingAllRegions(frame);
    // The region covers columns 96..287 and rows 54..161. Blocks start at multiples of 21.6 and a
    // pixel's centre decides its block: columns 108..129 lie in 108 … 129.6, columns 130..150 in the next.
    auto at = [&](int x) { return result.pixels().pixel(x, 100); };
    EXPECT_EQ(at(108), at(129));
    EXPECT_NE(at(107), at(108));
    EXPECT_NE(at(130), at(129));
    EXPECT_EQ(at(130), at(150));
}

TEST(VideoMosaicTrack, TimesSelectTheRegionsApplied)
{
    ExtentImage frame = noisyFrame(64, 48);
    VideoMosaicTrack track({ { { 0.25, 0.25, 0.5, 0.5 }, 2, 5 } }, MosaicStyle::pixelate, 100);
    auto changed = [&](const ExtentImage& image) { return image.pixels() != frame.pixels(); };
    EXPECT_TRUE(changed(track.applying(frame, 9, 3)));
    EXPECT_TRUE(changed(track.applying(frame, 3, std::nullopt)));
    EXPECT_FALSE(changed(track.applying(frame, 9, 1)));
    EXPECT_FALSE(changed(track.applying(frame, std::nullopt, std::nullopt)));
}

TEST(VideoMosaicTrack, RectanglesOutsideTheFrameChangeNothing)
{
    ExtentImage frame = noisyFrame(64, 48, { 10, 20 });
    VideoMosaicTrack track({ { { 1.2, 0.1, 0.3, 0.3 }, 0, 1 }, { { -0.5, -0.5, 0.5, 0.2 }, 0, 1 } }, MosaicStyle::blur, 100);
    ExtentImage result = track.applyingAllRegions(frame);
    EXPECT_EQ(result.pixels(), frame.pixels());
    EXPECT_EQ(result.extent(), frame.extent());
}

TEST(VideoMosaicTrack, MosaickingIntoAKeptBufferGivesTheBytesOfANewFrame)
{
    const ExtentImage frame = noisyFrame(97, 61, { 3, 5 });
    // Overlapping, fractional and partly outside rectangles; the middle time shows the first two.
    VideoMosaicTrack::Scratch scratch;
    for (MosaicStyle style : { MosaicStyle::pixelate, MosaicStyle::blur }) {
        VideoMosaicTrack track({ { { 0.1, 0.15, 0.33, 0.4 }, 0, 2 }, { { 0.3, 0.35, 0.5, 0.3 }, 1, 3 }, { { 0.8, 0.7, 0.4, 0.5 }, 2, 4 } }, style, 90);
        for (double time : { 0.5, 1.5, 2.5, 5.0 }) {
            SCOPED_TRACE(testing::Message() << static_cast<int>(style) << " at " << time);
            track.activeRects(time, std::nullopt, scratch.active);
            EXPECT_EQ(scratch.active, track.rects({ time }));
            const ExtentImage expected = track.applying(frame, time, std::nullopt);
            // The whole frame, then a crop of it, into buffers that held other pixels.
            for (QRect area : { QRect(0, 0, 97, 61), QRect(20, 9, 51, 40) }) {
                QImage target = frame.pixels().copy(area);
                track.applyRectsInto(frame, scratch.active, target, area, scratch);
                EXPECT_EQ(target, expected.pixels().copy(area));
            }
        }
    }
}

TEST(VideoMosaicTrack, PixelatedRegionsFarApartAreMosaickedEachOnItsOwnToTheBytesOfOneFilter)
{
    const ExtentImage frame = noisyFrame(240, 150, { 3, 5 });
    // Two near the top left whose pieces meet, one near the bottom right, one across the frame's right edge.
    VideoMosaicTrack track({ { { 0.05, 0.06, 0.12, 0.1 }, 0, 9 }, { { 0.19, 0.1, 0.1, 0.13 }, 0, 9 }, { { 0.62, 0.63, 0.2, 0.22 }, 0, 9 },
                               { { 0.93, 0.2, 0.2, 0.1 }, 0, 9 } },
        MosaicStyle::pixelate, 60);
    VideoMosaicTrack::Scratch scratch;
    track.activeRects(1, std::nullopt, scratch.active);
    const ExtentImage expected = track.applying(frame, 1, std::nullopt);
    ASSERT_NE(expected.pixels(), frame.pixels());
    for (QRect area : { QRect(0, 0, 240, 150), QRect(20, 9, 181, 120) }) {
        SCOPED_TRACE(testing::Message() << area.x() << ", " << area.y());
        QImage target = frame.pixels().copy(area);
        track.applyRectsInto(frame, scratch.active, target, area, scratch);
        EXPECT_EQ(target, expected.pixels().copy(area));
        EXPECT_EQ(scratch.groupUnions.size(), 3u);
    }
}

}
