#include "app/render/export/ExportSizeTrial.h"

#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "app/render/export/VideoExporter.h"
#include "app/render/export/tests/ExportRunTestSupport.h"
#include "app/render/tests/RenderTestSupport.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"
#include "platform/media/tests/GeneratedClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrovane {

namespace {

constexpr int clipWidth = 640;
constexpr int clipHeight = 360;
constexpr double clipSeconds = 6;

void fillRect(RgbaPicture& picture, int left, int top, int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    for (int y = std::max(top, 0); y < std::min(top + height, picture.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(left + width, picture.width); ++x) {
            std::uint8_t* pixel = picture.bytes.data() + (static_cast<std::size_t>(y) * picture.width + x) * 4;
            pixel[0] = red;
            pixel[1] = green;
            pixel[2] = blue;
            pixel[3] = 255;
        }
    }
}

// A desktop as people record it: a window with a side bar and lines of text that stay, or scroll by
// `scroll` pixels a frame, and a small spinner and a pointer that move; at 30 frames a second unless
// other times are given.
void writeScreenClip(const std::filesystem::path& path, std::vector<double> frameTimes = test::evenFrameTimes(clipSeconds, 30), int scroll = 0)
{
    test::GeneratedClip clip;
    clip.width = clipWidth;
    clip.height = clipHeight;
    clip.frameTimes = std::move(frameTimes);
    clip.lastFrameDuration = clipSeconds - clip.frameTimes.back();
    clip.paint = [scroll](std::size_t index, RgbaPicture& picture) {
        fillRect(picture, 0, 0, clipWidth, clipHeight, 236, 236, 240);
        fillRect(picture, 0, 0, clipWidth, 28, 60, 64, 72);
        fillRect(picture, 0, 28, 150, clipHeight - 28, 214, 218, 226);
        const int scrolled = static_cast<int>(index) * scroll;
        for (int line = scrolled / 21; line < scrolled / 21 + 15; ++line) {
            const int top = 48 + line * 21 - scrolled;
            if (top < 28)
                continue;
            const int width = 180 + (line * 97) % 260;
            for (int word = 0; word < width; word += 34)
                fillRect(picture, 170 + word, top, 28 - (line + word) % 9, 9, 40, 40, 48);
            fillRect(picture, 16, top, 100 - (line * 13) % 40, 9, 90, 96, 110);
        }
        const int step = static_cast<int>(index);
        fillRect(picture, 560 + (step % 8) * 3, 300, 16, 16, 30, 120, 220);
        fillRect(picture, 200 + step * 2, 120 + (step % 30), 10, 16, 0, 0, 0);
    };
    test::writeClip(path, clip);
}

struct Preset {
    const char* name;
    ExportFormat format;
    ExportResolution resolution;
    double qualityPercent;
};

Preset presetOf(VideoExportProfile profile, const char* name)
{
    const auto chosen = settings(profile, Size { clipWidth, clipHeight });
    return { name, ExportFormat::mp4, chosen.resolution, chosen.qualityPercent };
}

Preset presetOf(GIFExportProfile profile, const char* name)
{
    const auto chosen = settings(profile, Size { clipWidth, clipHeight });
    return { name, ExportFormat::gif, chosen.resolution, chosen.qualityPercent };
}

struct TrialHarness {
    TrialHarness() { test::isolatedRecoveryLease(); }

    Project projectOf(const std::filesystem::path& recording) const
    {
        Project project { Url::fileUrl(recording.string()), clipSeconds, test::NoStoredPreferences() };
        return project;
    }

    std::optional<std::int64_t> estimate(const Project& project, const Preset& preset)
    {
        ExportSizeTrial trial({ { &main, &pool }, folder / "scratch" });
        std::optional<std::optional<std::int64_t>> measured;
        trial.measure(project, ExportPreset::automatic, preset.format, scaleFactor(preset.resolution), preset.qualityPercent, clipSeconds,
            [&](std::optional<std::int64_t> bytes) { measured = bytes; });
        EXPECT_TRUE(main.runUntil([&] { return measured.has_value(); }, 120));
        return measured ? *measured : std::nullopt;
    }

    std::int64_t exportedBytes(const Project& project, const Preset& preset, const std::string& name)
    {
        VideoExporter exporter({ &main, &pool });
        test::ExportOutcome outcome;
        const Url output = Url::fileUrl((folder / name).string());
        exporter.exportProject(project, ExportPreset::automatic, preset.format, scaleFactor(preset.resolution), preset.qualityPercent,
            preset.qualityPercent, 0, output, std::nullopt, nullptr, {}, {}, outcome.completion());
        EXPECT_TRUE(main.runUntil([&] { return outcome.calls > 0; }, 300));
        main.runUntilIdle();
        return outcome.exported ? static_cast<std::int64_t>(std::filesystem::file_size(output.path())) : 0;
    }

    test::TemporaryDirectory folder;
    SystemClock clock;
    MainExecutor main { clock };
    WorkerPool pool { 2 };
};

}

// The estimate follows what the recording shows: a still desktop and a moving pattern of the same
// size and length make files some ten times apart, and each estimate lands within a factor of two
// of the file the export then writes.
TEST(ExportSizeTrialTests, EstimatesLandWithinAFactorOfTwoOfTheExportedFile)
{
    TrialHarness harness;
    const auto screen = harness.folder / "screen.mov";
    const auto pattern = harness.folder / "pattern.mov";
    writeScreenClip(screen);
    test::writeMovingPatternClip(pattern, { .width = clipWidth, .height = clipHeight, .rate = 30, .seconds = clipSeconds });
    const Preset presets[] = {
        presetOf(VideoExportProfile::smallerFile, "MP4 Share"),
        presetOf(VideoExportProfile::recommended, "MP4 Standard"),
        presetOf(GIFExportProfile::smallerFile, "GIF Share"),
        presetOf(GIFExportProfile::recommended, "GIF Standard"),
        presetOf(GIFExportProfile::highQuality, "GIF Best"),
    };
    for (const auto& [recording, content] : { std::pair { screen, "screen" }, std::pair { pattern, "pattern" } }) {
        const Project project = harness.projectOf(recording);
        for (const Preset& preset : presets) {
            const std::string name = std::string(content) + " " + preset.name;
            SCOPED_TRACE(name);
            const auto estimated = harness.estimate(project, preset);
            const std::int64_t exported = harness.exportedBytes(project, preset, name + (preset.format == ExportFormat::gif ? ".gif" : ".mp4"));
            ASSERT_TRUE(estimated);
            ASSERT_GT(exported, 0);
            const double ratio = static_cast<double>(*estimated) / static_cast<double>(exported);
            EXPECT_GT(ratio, 0.5) << *estimated << " estimated, " << exported << " exported";
            EXPECT_LT(ratio, 2.0) << *estimated << " estimated, " << exported << " exported";
        }
    }
}

// A scrolling document: the stretches a movie's trial joins show far apart moments, and the picture
// coding that jump is no picture of the export, which scrolls a little at a time. Weighed with it,
// the estimate came out half as large again as the file.
TEST(ExportSizeTrialTests, AScrollingDocumentIsEstimatedWithinAThirdOfTheExportedFile)
{
    TrialHarness harness;
    const auto scrolling = harness.folder / "scrolling.mov";
    writeScreenClip(scrolling, test::evenFrameTimes(clipSeconds, 30), 2);
    const Project project = harness.projectOf(scrolling);
    for (const Preset& preset : { presetOf(VideoExportProfile::smallerFile, "MP4 Share"), presetOf(VideoExportProfile::recommended, "MP4 Standard") }) {
        SCOPED_TRACE(preset.name);
        const auto estimated = harness.estimate(project, preset);
        const std::int64_t exported = harness.exportedBytes(project, preset, std::string(preset.name) + ".mp4");
        ASSERT_TRUE(estimated);
        ASSERT_GT(exported, 0);
        const double ratio = static_cast<double>(*estimated) / static_cast<double>(exported);
        EXPECT_GT(ratio, 1 / 1.3) << *estimated << " estimated, " << exported << " exported";
        EXPECT_LT(ratio, 1.3) << *estimated << " estimated, " << exported << " exported";
    }
}

// A screen recording writes a frame only when its screen changes: the GIF trial's stretches fall
// into still seconds, long after the last frame written, and are weighed all the same.
TEST(ExportSizeTrialTests, AStillScreenWrittenOnlyWhenItChangedIsEstimatedWithinAFactorOfTwo)
{
    TrialHarness harness;
    const auto still = harness.folder / "still.mov";
    writeScreenClip(still, { 0, 0.04, 0.08, 3.2, 5.9 });
    const Project project = harness.projectOf(still);
    const Preset preset = presetOf(GIFExportProfile::recommended, "GIF Standard");
    const auto estimated = harness.estimate(project, preset);
    const std::int64_t exported = harness.exportedBytes(project, preset, "still.gif");
    ASSERT_TRUE(estimated) << "the trial weighed nothing";
    ASSERT_GT(exported, 0);
    const double ratio = static_cast<double>(*estimated) / static_cast<double>(exported);
    EXPECT_GT(ratio, 0.5) << *estimated << " estimated, " << exported << " exported";
    EXPECT_LT(ratio, 2.0) << *estimated << " estimated, " << exported << " exported";
}

// The trial samples stretches across the whole timeline, each inside the clip it falls in, and
// leaves a timeline no longer than its stretches as it is.
TEST(ExportSizeTrialTests, SamplesStretchesSpreadOverTheEditedTimeline)
{
    Clip first;
    first.sourceStart = 0;
    first.sourceEnd = 10;
    Clip second;
    second.sourceStart = 20;
    second.sourceEnd = 30;
    second.speedMultiplier = 2;
    const auto samples = ExportSizeTrial::sampleClips({ first, second }, 3, 1);
    ASSERT_EQ(samples.size(), 3u);
    // The timeline is 10 s of the first clip and 5 s of the second: centres at 2.5, 7.5 and 12.5 s.
    struct Expected {
        double sourceStart;
        double sourceEnd;
    };
    const Expected expected[] = { { 2, 3 }, { 7, 8 }, { 24, 26 } };
    double placed = 0;
    for (std::size_t index = 0; index < 3; ++index) {
        SCOPED_TRACE(index);
        EXPECT_DOUBLE_EQ(samples[index].sourceStart, expected[index].sourceStart);
        EXPECT_DOUBLE_EQ(samples[index].sourceEnd, expected[index].sourceEnd);
        EXPECT_DOUBLE_EQ(samples[index].startTime, placed);
        placed = samples[index].endTime;
    }
    EXPECT_EQ(ExportSizeTrial::sampleClips({ first }, 3, 4), std::vector<Clip> { first });
}

}
