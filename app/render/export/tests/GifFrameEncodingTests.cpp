#include "app/render/export/GifFrameEncoding.h"

#include "app/render/ExportFrameCompositor.h"
#include "app/render/export/ExportProgressCoordinator.h"
#include "app/render/export/GifFrameSchedule.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/durable/ExportError.h"
#include "platform/exec/Clock.h"
#include "platform/image/GifFileDestination.h"
#include "platform/log/Log.h"
#include "platform/media/CompositionFrameGenerator.h"
#include "platform/media/MediaError.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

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

struct EncodingRun {
    TemporaryDirectory folder;
    std::vector<LogRecord> logs;
    ScopedLogCapture capture { [this](const LogRecord& record) { logs.push_back(record); } };
    ManualClock clock;
    std::vector<double> progressValues;
    ExportProgressCoordinator progress { "gif", [this](double value) { progressValues.push_back(value); }, clock };
    bool cancelled = false;
    ExportCancellationCoordinator cancellation { [this] { return cancelled; } };
    GifFrameInputs inputs { {}, { 64, 36 }, QTransform(), { 64, 36 },
        ExportFrameCompositor::makeFrameRenderResources(test::plainProject(), { 64, 36 }, { 64, 36 }, { 64, 36 }, std::nullopt,
            BlurBackgroundExportMode::followReduced, 0) };

    static std::vector<MediaTime> frameTimes(std::int64_t count, double frameRate)
    {
        std::vector<MediaTime> times;
        for (std::int64_t index = 0; index < count; ++index)
            times.push_back(seconds(static_cast<double>(index) * GifFrameSchedule::frameInterval(frameRate)));
        return times;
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
    const auto palette = GifFrameEncoding::buildSharedGIFPalette(track, times, seconds(0.5 / 15), run.inputs, run.cancellation, run.progress);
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
    const auto totals = GifFrameEncoding::encodeGIFFrames(*generator, 45, 15, *destination, palette, run.inputs, run.cancellation, run.progress, run.clock);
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
            GifFrameEncoding::encodeGIFFrames(*generator, test.frameCount, 15, *destination, std::nullopt, run.inputs, run.cancellation, run.progress, run.clock);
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
        GifFrameEncoding::buildSharedGIFPalette(track, times, seconds(0.5 / 15), run.inputs, run.cancellation, run.progress);
        ADD_FAILURE() << "sampling went on";
    } catch (const ExportError& error) {
        EXPECT_EQ(error.kind(), ExportError::Kind::cancelled);
    }
    auto destination = GifFileDestination::create(run.folder / "out.gif", 64, 36);
    auto generator = CompositionFrameGenerator::open(track, times, seconds(0.5 / 15));
    try {
        GifFrameEncoding::encodeGIFFrames(*generator, 15, 15, *destination, std::nullopt, run.inputs, run.cancellation, run.progress, run.clock);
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
    EXPECT_FALSE(GifFrameEncoding::buildSharedGIFPalette(missing, EncodingRun::frameTimes(15, 15), seconds(0.5 / 15), run.inputs, run.cancellation,
        run.progress));
    EXPECT_FALSE(GifFrameEncoding::buildSharedGIFPalette(missing, {}, seconds(0.5 / 15), run.inputs, run.cancellation, run.progress));
}
