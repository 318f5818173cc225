#include "app/render/export/gif/GifFrameEncoding.h"

#include "app/render/ExportFrameCompositor.h"
#include "app/render/export/core/ExportCompositionBuilder.h"
#include "app/render/export/core/ExportProgressCoordinator.h"
#include "app/render/export/gif/GifFrameSchedule.h"
#include "app/render/export/gif/tests/GifShownFrames.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/durable/ExportError.h"
#include "platform/exec/Clock.h"
#include "platform/exec/WorkerPool.h"
#include "platform/image/GifFileDestination.h"
#include "platform/log/Log.h"
#include "platform/media/readers/CompositionFrameGenerator.h"
#include "platform/media/core/MediaError.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/ScreenLikeSource.h"
#include "tests/support/TemporaryDirectory.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <numeric>
#include <stdexcept>

namespace gifFrameEncodingTests {

using namespace kestrovane;
using test::TemporaryDirectory;

namespace {

MediaTime seconds(double value)
{
    return MediaTime::makeWithSeconds(value, 600);
}

// A clip at 15 frames per second, frame k a field whose red grows with k.
CompositionTrack clipTrack(const std::filesystem::path& path, double duration)
{
    test::GeneratedClip clip;
    clip.frameTimes = test::evenFrameTimes(duration, 15);
    clip.lastFrameDuration = 1.0 / 15;
    clip.paint = [](std::size_t index, RgbaPicture& picture) {
        test::fillPicture(picture, static_cast<int>(5 * index % 256), 90, 200);
        test::fillRectangle(picture, 0, 0, 16, 9, 255, 255, 255);
    };
    test::writeClip(path, clip);
    return { path.string(), 0, { { { seconds(0), seconds(duration) }, { seconds(0), seconds(duration) } } } };
}

// The mean over the area of the difference of each channel, in levels of 255.
double meanChannelError(const QImage& shown, const QImage& expected, const QRect& area)
{
    const QImage a = shown.convertToFormat(QImage::Format_RGB32);
    const QImage b = expected.convertToFormat(QImage::Format_RGB32);
    double total = 0;
    const QRect inside = area.intersected(a.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = inside.left(); x <= inside.right(); ++x) {
            total += std::abs(qRed(rowA[x]) - qRed(rowB[x])) + std::abs(qGreen(rowA[x]) - qGreen(rowB[x]))
                + std::abs(qBlue(rowA[x]) - qBlue(rowB[x]));
        }
    }
    return total / (3.0 * inside.width() * inside.height());
}

// The largest mean error of any tile of side × side pixels: a few rows or a corner left as they were
// hardly move the mean of the whole picture, but stand out in their tile.
double worstTileError(const QImage& shown, const QImage& expected, int side)
{
    double worst = 0;
    for (int top = 0; top < shown.height(); top += side) {
        for (int left = 0; left < shown.width(); left += side)
            worst = std::max(worst, meanChannelError(shown, expected, QRect(left, top, side, side)));
    }
    return worst;
}

struct EncodingRun {
    TemporaryDirectory folder;
    std::vector<LogRecord> logs;
    ScopedLogCapture capture { [this](const LogRecord& record) { logs.push_back(record); } };
    ManualClock clock;
    std::vector<double> progressValues;
    // Told of every progress value after it is recorded, on the pass's thread.
    std::function<void()> afterProgress = [] {};
    ExportProgressCoordinator progress { "gif", [this](double value) {
                                            progressValues.push_back(value);
                                            afterProgress();
                                        },
        clock };
    std::atomic<bool> cancelled = false;
    ExportCancellationCoordinator cancellation { [this] { return cancelled.load(); } };
    GifFrameInputs inputs { {}, { 64, 36 }, QTransform(), { 64, 36 },
        ExportFrameCompositor::makeFrameRenderResources(test::plainProject(), { 64, 36 }, { 64, 36 }, { 64, 36 }, std::nullopt,
            BlurBackgroundExportMode::followReduced, 0) };
    // Last, so that its threads are joined before what the passes refer to goes away.
    WorkerPool pool { 1 };

    static std::vector<MediaTime> frameTimes(std::int64_t count, double frameRate) { return GifFrameSchedule::frameTimes(count, frameRate); }

    // The palette pass on the run's pool, waited for.
    std::optional<GifPalette> buildPalette(const CompositionTrack& track, const std::vector<MediaTime>& times)
    {
        std::promise<std::optional<GifPalette>> result;
        GifFrameEncoding::buildSharedGIFPalette(pool, track, times, seconds(0.5 / 15), inputs, cancellation, progress, {},
            [&](std::optional<GifPalette> palette, std::exception_ptr failure) {
                if (failure)
                    result.set_exception(failure);
                else
                    result.set_value(std::move(palette));
            });
        return awaited(result);
    }

    // The encoding pass on the run's pool, waited for.
    GifEncodingTotals encode(CompositionFrameGenerator& generator, std::int64_t frameCount, GifFileDestination& destination,
        const std::optional<GifPalette>& palette, double frameRate = 15)
    {
        std::promise<GifEncodingTotals> result;
        std::vector<std::int64_t> frames(static_cast<std::size_t>(frameCount));
        std::iota(frames.begin(), frames.end(), std::int64_t { 0 });
        GifFrameEncoding::encodeGIFFrames(pool, generator, std::move(frames), frameRate, destination, palette, inputs, cancellation, progress, clock,
            [&](GifEncodingTotals totals, std::exception_ptr failure) {
                if (failure)
                    result.set_exception(failure);
                else
                    result.set_value(totals);
            });
        return awaited(result);
    }

    template<typename Value>
    static Value awaited(std::promise<Value>& result)
    {
        auto future = result.get_future();
        if (future.wait_for(std::chrono::seconds(120)) != std::future_status::ready)
            throw std::runtime_error("the pass never ended");
        return future.get();
    }

    std::vector<std::string> messagesContaining(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const auto& record : logs) {
            if (record.category == "VideoExporter" && record.message.find(text) != std::string::npos)
                found.push_back(record.message);
        }
        return found;
    }
};

}

TEST(GifFrameEncoding, SharedPaletteThenEveryFrameMappedAndAppendedWithItsDelay)
{
    EncodingRun run;
    const auto track = clipTrack(run.folder / "clip.mov", 3);
    const auto times = EncodingRun::frameTimes(45, 15);
    const auto palette = run.buildPalette(track, times);
    ASSERT_TRUE(palette);
    EXPECT_GE(palette->colorCount(), 2u);
    ASSERT_FALSE(run.progressValues.empty());
    // Sampling owns the first tenth of the progress; the coordinator may coalesce its last small step.
    EXPECT_GT(run.progressValues.back(), 0.05);
    EXPECT_LE(run.progressValues.back(), 0.1 + 1e-12);
    const double sampled = run.progressValues.size();

    const auto path = run.folder / "out.gif";
    auto destination = GifFileDestination::create(path, 64, 36);
    ASSERT_TRUE(destination);
    destination->setColorTable({ palette->red, palette->green, palette->blue, palette->lookup });
    auto generator = CompositionFrameGenerator::open(track, times, seconds(0.5 / 15));
    const auto totals = run.encode(*generator, 45, *destination, palette);
    ASSERT_TRUE(destination->finalize());
    EXPECT_EQ(totals.framesAppended, 45);
    EXPECT_GT(run.progressValues.size(), sampled);
    EXPECT_NEAR(run.progressValues.back(), 0.97, 1e-9) << "the last frame reports its share in full";

    const auto checkpoints = run.messagesContaining("GIF export frame checkpoint");
    ASSERT_EQ(checkpoints.size(), 2u);
    EXPECT_EQ(checkpoints[0].rfind("GIF export frame checkpoint completed=30/45 lastFrame=", 0), 0u);
    EXPECT_EQ(checkpoints[1].rfind("GIF export frame checkpoint completed=45/45 lastFrame=", 0), 0u);

    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    ASSERT_TRUE(gif);
    ASSERT_EQ(DGifSlurp(gif), GIF_OK);
    EXPECT_EQ(gif->ImageCount, 45);
    ASSERT_TRUE(gif->SColorMap);
    for (std::size_t index = 0; index < palette->colorCount(); ++index) {
        const GifColorType color = gif->SColorMap->Colors[index];
        EXPECT_EQ((std::array<int, 3> { color.Red, color.Green, color.Blue }),
            (std::array<int, 3> { palette->red[index], palette->green[index], palette->blue[index] }));
    }
    for (int index = 0; index < gif->ImageCount; ++index) {
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(gif, index, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, GifFrameSchedule::delayHundredths(index, 15));
    }
    DGifCloseFile(gif, &error);
}

TEST(GifFrameEncoding, FailuresOfTheFramePassAreLoggedAndThrown)
{
    struct Case {
        const char* name;
        double clipDuration;
        std::int64_t requestedFrames;
        std::int64_t frameCount;
        ExportError::Kind kind;
    };
    // The clip ends at 0.73 s: frame 12 at 0.800 s has no picture near it.
    const std::vector<Case> cases {
        { "generation failure", 0.75, 20, 20, ExportError::Kind::unknown },
        { "sequence ends early", 2, 5, 8, ExportError::Kind::unknown },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EncodingRun run;
        const auto track = clipTrack(run.folder / "clip.mov", test.clipDuration);
        auto destination = GifFileDestination::create(run.folder / "out.gif", 64, 36);
        ASSERT_TRUE(destination);
        auto generator = CompositionFrameGenerator::open(track, EncodingRun::frameTimes(test.requestedFrames, 15), seconds(0.5 / 15));
        bool generationFailed = false;
        try {
            run.encode(*generator, test.frameCount, *destination, std::nullopt);
            ADD_FAILURE() << "no failure";
        } catch (const MediaError&) {
            generationFailed = true;
        } catch (const ExportError& error) {
            EXPECT_EQ(error.kind(), test.kind);
        }
        const auto failures = run.messagesContaining("GIF frame generation failed at ");
        EXPECT_EQ(generationFailed, std::string(test.name) == "generation failure");
        if (generationFailed) {
            ASSERT_EQ(failures.size(), 1u);
            EXPECT_EQ(failures[0].rfind("GIF frame generation failed at 0.800s: domain=MediaError code=", 0), 0u);
        } else {
            EXPECT_TRUE(failures.empty());
        }
    }
}

TEST(GifFrameEncoding, CancellationEndsEitherPassBeforeAnyFrameIsAppended)
{
    EncodingRun run;
    const auto track = clipTrack(run.folder / "clip.mov", 1);
    const auto times = EncodingRun::frameTimes(15, 15);
    run.cancelled = true;
    try {
        run.buildPalette(track, times);
        ADD_FAILURE() << "sampling went on";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::cancelled);
    }
    auto destination = GifFileDestination::create(run.folder / "out.gif", 64, 36);
    auto generator = CompositionFrameGenerator::open(track, times, seconds(0.5 / 15));
    try {
        run.encode(*generator, 15, *destination, std::nullopt);
        ADD_FAILURE() << "encoding went on";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::cancelled);
    }
    EXPECT_FALSE(generator->next()) << "the generator's requests were dropped";
}

TEST(GifFrameEncoding, NoPaletteWhenEverySampleFails)
{
    EncodingRun run;
    const CompositionTrack missing { (run.folder / "missing.mov").string(), 0, { { { seconds(0), seconds(1) }, { seconds(0), seconds(1) } } } };
    EXPECT_FALSE(run.buildPalette(missing, EncodingRun::frameTimes(15, 15)));
    EXPECT_FALSE(run.buildPalette(missing, {}));
}

TEST(GifFrameEncoding, EachPassGivesTheOnlyWorkerBackAfterItsSlice)
{
    struct Case {
        const char* name;
        bool sampling;
        std::size_t reportsBeforeOtherWork;
    };
    // Fifteen samples or frames, each reported: another job submitted at the first report runs after
    // the pass's first slice.
    const std::vector<Case> cases {
        { "palette pass, four samples a slice", true, 4 },
        { "encoding pass, five frames a slice", false, 5 },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EncodingRun run;
        const auto track = clipTrack(run.folder / "clip.mov", 1);
        const auto times = EncodingRun::frameTimes(15, 15);
        std::optional<std::size_t> reportsSeenByOtherWork;
        run.afterProgress = [&] {
            if (run.progressValues.size() == 1)
                run.pool.submit([&] { reportsSeenByOtherWork = run.progressValues.size(); });
        };
        if (test.sampling) {
            EXPECT_TRUE(run.buildPalette(track, times));
        } else {
            auto destination = GifFileDestination::create(run.folder / "out.gif", 64, 36);
            ASSERT_TRUE(destination);
            auto generator = CompositionFrameGenerator::open(track, times, seconds(0.5 / 15));
            EXPECT_EQ(run.encode(*generator, 15, *destination, std::nullopt).framesAppended, 15);
        }
        EXPECT_EQ(run.progressValues.size(), 15u);
        EXPECT_EQ(reportsSeenByOtherWork, test.reportsBeforeOtherWork);
    }
}

}

namespace gifFrameEncodingTests {

TEST(GifFrameEncoding, ScreenLikeSourceDecodesToItsFramesWithinASmallColourError)
{
    // The source draws text with the fonts of the GUI application the test environment runs.
    EncodingRun run;
    const test::ScreenLikeSource source { 640, 360, 15, 2 };
    const auto clip = run.folder / "screen.mov";
    test::writeScreenLikeClip(clip, source);
    const CompositionTrack track { clip.string(), 0, { { { seconds(0), seconds(2) }, { seconds(0), seconds(2) } } } };
    const Size size { 640, 360 };
    run.inputs = { {}, size, QTransform(), size,
        ExportFrameCompositor::makeFrameRenderResources(test::plainProject(), size, size, size, std::nullopt, BlurBackgroundExportMode::followReduced, 0) };
    const auto times = EncodingRun::frameTimes(source.frameCount(), 15);
    const auto palette = run.buildPalette(track, times);
    ASSERT_TRUE(palette);

    // Written as the export writes it: each frame after the first as its changes over the one before.
    const auto path = run.folder / "screen.gif";
    auto destination = GifFileDestination::create(path, 640, 360);
    ASSERT_TRUE(destination);
    destination->setColorTable({ palette->red, palette->green, palette->blue, palette->lookup });
    destination->setStoresOnlyChanges(true);
    auto generator = CompositionFrameGenerator::open(track, times, seconds(0.5 / 15));
    EXPECT_EQ(run.encode(*generator, source.frameCount(), *destination, palette).framesAppended, source.frameCount());
    ASSERT_TRUE(destination->finalize());

    const auto shown = test::shownGifFrames(path);
    ASSERT_EQ(static_cast<int>(shown.size()), source.frameCount());
    const auto sourceFrame = [&](int index) {
        QImage picture(640, 360, QImage::Format_ARGB32_Premultiplied);
        source.paint(picture, index / 15.0);
        return picture;
    };
    const QRect everywhere(0, 0, 640, 360);
    // Levels of 255 on average: the palette's rounding and the dither of antialiased text, not a
    // picture out of place, whose error on the card is near 200.
    const double bound = 2;
    // The worst tile, one of small antialiased text, parts by some 6; the last two changed rows left
    // as they were make theirs part by some 30.
    const double tileBound = 12;
    for (const int index : { 0, 7, 15, 22, 29 }) {
        SCOPED_TRACE("frame " + std::to_string(index));
        const QImage expected = sourceFrame(index);
        const QRect card = source.movingBlockAt(index / 15.0);
        const double whole = meanChannelError(shown[static_cast<std::size_t>(index)], expected, everywhere);
        const double onTheCard = meanChannelError(shown[static_cast<std::size_t>(index)], expected, card);
        const double worstTile = worstTileError(shown[static_cast<std::size_t>(index)], expected, 16);
        EXPECT_LT(whole, bound);
        EXPECT_LT(onTheCard, bound);
        EXPECT_LT(worstTile, tileBound);
    }
    // The card has moved well away, so a frame that kept the first picture there would be far off.
    const QRect firstCard = source.movingBlockAt(0);
    const QRect lastCard = source.movingBlockAt(29 / 15.0);
    ASSERT_FALSE(firstCard.intersects(lastCard));
    EXPECT_GT(meanChannelError(shown[0], sourceFrame(29), lastCard), 10 * bound);
}

}

namespace gifFrameEncodingTests {

TEST(GifFrameEncoding, EveryFrameShowsThePictureOnScreenAtItsTimeAtEveryRateAndSpeed)
{
    // A recording whose pictures each carry their number, played at three speeds: its first second
    // as recorded, the next twice as fast, the next 1.5 s half as fast again. At 60 pictures a second
    // many lie exactly at a frame's time (stored to the millisecond, so some a third of one after it),
    // and count as on screen at it; at 24 most lie between two frames, and a frame shows the one
    // before its time even where the next is nearer.
    struct Part {
        double sourceStart;
        double sourceEnd;
        double speed;
    };
    const std::vector<Part> parts { { 0, 1, 1 }, { 1, 2, 2 }, { 2, 3.5, 1.5 } };
    std::vector<Clip> clips;
    for (const Part& part : parts) {
        Clip played;
        played.sourceStart = part.sourceStart;
        played.sourceEnd = part.sourceEnd;
        played.speedMultiplier = part.speed;
        clips.push_back(played);
    }
    for (const double sourceRate : { 60.0, 24.0 }) {
        EncodingRun run;
        const auto clip = run.folder / "numbered.mov";
        test::NumberedFrames::write(clip, 3.5, sourceRate);
        MediaComposition composition;
        composition.tracks.push_back({ clip.string(), 0, {} });
        ExportCompositionBuilder::layOutClips(composition, clips, 3.5,
            [&](const MediaTimeRange& source, MediaTime at) { composition.tracks[0].insertTimeRange(source, at); });
        const CompositionTrack& track = composition.tracks[0];
        // The picture on screen at a time of the timeline: the latest whose time is not after it.
        const auto pictureAt = [&](double time) {
            double partStart = 0;
            for (const Part& part : parts) {
                const double length = (part.sourceEnd - part.sourceStart) / part.speed;
                if (time < partStart + length - 1e-9 || &part == &parts.back())
                    return static_cast<int>(std::floor((part.sourceStart + (time - partStart) * part.speed) * sourceRate + 1e-6));
                partStart += length;
            }
            return -1;
        };
        const Size size { test::NumberedFrames::width, test::NumberedFrames::height };
        run.inputs = { {}, size, QTransform(), size,
            ExportFrameCompositor::makeFrameRenderResources(test::plainProject(), size, size, size, std::nullopt, BlurBackgroundExportMode::followReduced,
                0) };
        for (const double rate : { 10.0, 15.0, 30.0 }) {
            SCOPED_TRACE(std::to_string(static_cast<int>(sourceRate)) + " pictures a second into " + std::to_string(static_cast<int>(rate)) + " frames");
            // The timeline is 2.5 s long.
            const auto frameCount = static_cast<std::int64_t>(std::ceil(2.5 * rate - 1e-9));
            const auto times = GifFrameSchedule::frameTimes(frameCount, rate);
            const auto palette = run.buildPalette(track, times);
            ASSERT_TRUE(palette);
            const auto path = run.folder / ("numbered-" + std::to_string(static_cast<int>(rate)) + ".gif");
            std::filesystem::remove(path);
            auto destination = GifFileDestination::create(path, size.width, size.height);
            ASSERT_TRUE(destination);
            destination->setColorTable({ palette->red, palette->green, palette->blue, palette->lookup });
            destination->setStoresOnlyChanges(true);
            auto generator = GifFrameEncoding::openFrameGenerator(track, times);
            EXPECT_EQ(run.encode(*generator, frameCount, *destination, palette, rate).framesAppended, frameCount);
            ASSERT_TRUE(destination->finalize());

            const auto shown = test::shownGifFrames(path);
            ASSERT_EQ(static_cast<std::int64_t>(shown.size()), frameCount);
            std::vector<int> expected, read;
            for (std::int64_t index = 0; index < frameCount; ++index) {
                expected.push_back(pictureAt(static_cast<double>(index) / rate));
                read.push_back(test::NumberedFrames::read(shown[static_cast<std::size_t>(index)]));
            }
            EXPECT_EQ(read, expected);
        }
    }
}

}
