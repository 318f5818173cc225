#include "app/render/export/ExportSizeTrial.h"

#include "app/model/export/ExportSettings.h"
#include "app/model/project/Project.h"
#include "app/render/export/tests/SizeTrialTestSupport.h"
#include "app/render/tests/RenderTestSupport.h"
#include "platform/media/tests/GeneratedClip.h"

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
        test::paintDocumentWindow(picture, static_cast<int>(index) * scroll);
        const int step = static_cast<int>(index);
        test::fillRectangle(picture, 560 + (step % 8) * 3, 300, 16, 16, 30, 120, 220);
        test::fillRectangle(picture, 200 + step * 2, 120 + (step % 30), 10, 16, 0, 0, 0);
    };
    test::writeClip(path, clip);
}

using Preset = test::SizeTrialChoice;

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

struct TrialHarness : test::SizeTrialHarness {
    Project projectOf(const std::filesystem::path& recording) const
    {
        Project project { Url::fileUrl(recording.string()), clipSeconds, test::NoStoredPreferences() };
        return project;
    }

    std::optional<std::int64_t> estimate(const Project& project, const Preset& preset) { return SizeTrialHarness::estimate(project, preset, clipSeconds); }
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
            const Preset named { std::string(content) + " " + preset.name, preset.format, preset.resolution, preset.qualityPercent };
            SCOPED_TRACE(named.name);
            const auto estimated = harness.estimate(project, named);
            const std::int64_t exported = harness.exportedBytes(project, named);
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
        const std::int64_t exported = harness.exportedBytes(project, preset);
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
    const std::int64_t exported = harness.exportedBytes(project, preset);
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
