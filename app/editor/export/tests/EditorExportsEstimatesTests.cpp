#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/model/export/ExportEncoding.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

constexpr std::int64_t largestCount = std::numeric_limits<std::int64_t>::max();
constexpr ExportResolution everyResolution[] = { ExportResolution::half, ExportResolution::twoThirds, ExportResolution::one, ExportResolution::two };

// The durations of the source as the editor's media loading publishes them.
struct SourceDurations {
    std::optional<double> loaded;
    std::optional<double> reconciled;
};

// A video with no padding (canvas scale 1, automatic aspect, no frame), so the render size of `one` is
// the source size.
std::shared_ptr<EditorViewModel> openVideo(EditorSurroundings& surroundings, std::vector<Clip> clips, std::optional<Size> source,
    bool hasAudio = true, SourceDurations durations = {})
{
    Project project = makeProject(*surroundings.preferences.defaults);
    project.look.canvasScale = 1;
    project.clips = std::move(clips);
    auto editor = surroundings.open(project);
    editor->sourcePixelSize.set(source);
    editor->hasAudioTrack.set(hasAudio);
    editor->timeline().noteSourceMediaDuration(durations.loaded);
    if (durations.reconciled) {
        // The clips were fitted to the reconciled length, then put back as they stood.
        const auto clipsAsOpened = editor->project->clips;
        editor->timeline().applyActualDuration(durations.reconciled);
        editor->updateProject([&](Project& restored) { restored.clips = clipsAsOpened; });
    }
    return editor;
}

std::shared_ptr<EditorViewModel> openMinuteAtFullHD(EditorSurroundings& surroundings, std::vector<Clip> clips, SourceDurations durations = {})
{
    auto editor = openVideo(surroundings, std::move(clips), Size { 1920, 1080 }, true, durations);
    editor->exports().exportVideoQualityPercent().set(70);
    return editor;
}

const char* const limitMessage
    = "This GIF is too large to export. Shorten the video or lower the GIF quality/resolution. Exporting as MP4 avoids this limit.";
const char* const audioNote = "GIF doesn\u2019t include audio. Export as MP4 to keep the sound.";

}

TEST(EditorViewModelExportEstimates, BeforeTheSourceSizeIsKnownThereIsNoPlanRangeOrLimit)
{
    EditorSurroundings surroundings;
    const auto editor = openVideo(surroundings, { clipOver(0, 1e6) }, std::nullopt, false);
    editor->exports().exportFormat().set(ExportFormat::gif);
    const char* const labels[] = { "0.5x", "0.67x", "1x", "2x" };
    for (std::size_t index = 0; index < std::size(everyResolution); ++index) {
        SCOPED_TRACE(labels[index]);
        EXPECT_EQ(editor->exports().videoExportRenderPlan(everyResolution[index]), std::nullopt);
        EXPECT_EQ(editor->exports().videoResolutionMenuLabel(everyResolution[index]), labels[index]);
        EXPECT_EQ(editor->exports().estimatedVideoFileSizeRange(everyResolution[index], 70), std::nullopt);
        EXPECT_EQ(editor->exports().estimatedGifFileSizeRange(everyResolution[index], 55), std::nullopt);
    }
    EXPECT_EQ(editor->exports().estimatedFileSizeRange(), std::nullopt);
    EXPECT_EQ(editor->exports().formatEstimatedFileSize(editor->exports().estimatedFileSizeRange()), std::nullopt);
    EXPECT_EQ(editor->exports().exportLimitWarningMessage(), std::nullopt);
    EXPECT_EQ(editor->exports().exportReadinessNotice(), std::nullopt);
}

TEST(EditorViewModelExportEstimates, TheMenuShowsEachResolutionsFrameSizeAndItsName)
{
    EditorSurroundings surroundings;
    const auto editor = openVideo(surroundings, { clipOver(0, 10) }, Size { 1920, 1080 });
    const char* const labels[] = { "960\u00D7540 (540p)", "1280\u00D7720 (720p)", "1920\u00D71080 (Original)", "3840\u00D72160 (4K)" };
    for (std::size_t index = 0; index < std::size(everyResolution); ++index) {
        SCOPED_TRACE(labels[index]);
        EXPECT_EQ(editor->exports().videoResolutionMenuLabel(everyResolution[index]), labels[index]);
    }

    const auto half = editor->exports().videoExportRenderPlan(ExportResolution::half);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->croppedRawSourceSize, (Size { 1920, 1080 }));
    EXPECT_EQ(half->resolutionScale, 0.5);
    EXPECT_EQ(half->scaledRawSourceSize, (Size { 960, 540 }));
    EXPECT_EQ(half->scaledRenderSourceSize, (Size { 960, 540 }));
    ASSERT_TRUE(half->autoPaddingLayout);
    EXPECT_EQ(half->renderSize, half->autoPaddingLayout->outputSize);
    EXPECT_EQ(editor->exports().videoExportRenderPlan(ExportResolution::twoThirds)->resolutionScale, 0.6666666666666666);

    // The crop narrows the rendered source but not the raw one; a fixed aspect has no padded layout.
    Project cropped = *editor->project;
    cropped.videoCropRect = CodableRect { 0, 0, 0.5, 1 };
    editor->project.set(cropped);
    editor->look().exportPreset().set(ExportPreset::square1x1);
    const auto square = editor->exports().videoExportRenderPlan(ExportResolution::one);
    ASSERT_TRUE(square);
    EXPECT_EQ(square->croppedRawSourceSize, (Size { 960, 1080 }));
    EXPECT_EQ(square->scaledRawSourceSize, (Size { 1920, 1080 }));
    EXPECT_EQ(square->autoPaddingLayout, std::nullopt);
    EXPECT_EQ(square->renderSize, (Size { 960, 960 }));

    // A 4K source at twice its size is held at the encoder's largest frame.
    editor->look().exportPreset().set(ExportPreset::automatic);
    Project uncropped = *editor->project;
    uncropped.videoCropRect.reset();
    editor->project.set(uncropped);
    editor->sourcePixelSize.set(Size { 3840, 2160 });
    EXPECT_EQ(editor->exports().videoResolutionMenuLabel(ExportResolution::two), "3840\u00D72160 (4K)");
}

TEST(EditorViewModelExportEstimates, OnAPaddedCardOriginalIsNotClaimedAndNoTwoChoicesShareAName)
{
    struct Case {
        const char* name;
        double canvasScale;
        std::vector<std::string> labels;
    };
    const std::vector<Case> cases {
        { "the recording alone", 1,
            { "960\u00D7540 (540p)", "1280\u00D7720 (720p)", "1920\u00D71080 (Original)", "3840\u00D72160 (4K)" } },
        { "a card padded around the recording", 0.74,
            { "852\u00D7540 (540p)", "1136\u00D7720 (720p)", "1702\u00D71080 (Card at original scale)", "3404\u00D72160 (4K)" } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        EditorSurroundings surroundings;
        const auto editor = openVideo(surroundings, { clipOver(0, 10) }, Size { 1920, 1080 });
        editor->updateProject([&](Project& changed) { changed.look.canvasScale = entry.canvasScale; });
        std::set<std::string> distinct;
        for (std::size_t index = 0; index < std::size(everyResolution); ++index) {
            const std::string label = editor->exports().videoResolutionMenuLabel(everyResolution[index]);
            EXPECT_EQ(label, entry.labels.at(index));
            distinct.insert(label);
        }
        EXPECT_EQ(distinct.size(), std::size(everyResolution));
    }
}

TEST(EditorViewModelExportEstimates, ResolutionNamesGoByTheShorterOrLongerSideElseTheScale)
{
    struct Case {
        ExportResolution resolution;
        Size renderSize;
        const char* label;
    };
    const Case cases[] = {
        { ExportResolution::one, { 100, 50 }, "Original" },
        { ExportResolution::half, { 3840, 100 }, "4K" },
        { ExportResolution::half, { 2160, 2160 }, "4K" },
        { ExportResolution::two, { 2560, 1440 }, "1440p" },
        { ExportResolution::half, { 1080, 1920 }, "1080p" },
        { ExportResolution::twoThirds, { 1280, 10 }, "720p" },
        { ExportResolution::half, { 960, 540 }, "540p" },
        { ExportResolution::half, { 1298, 732 }, "720p" },
        { ExportResolution::twoThirds, { 1730, 976 }, "0.67x" },
        { ExportResolution::half, { 854, 400 }, "480p" },
        { ExportResolution::half, { 640, 300 }, "360p" },
        { ExportResolution::twoThirds, { 600, 300 }, "0.67x" },
        { ExportResolution::half, { 600, 300 }, "0.5x" },
        { ExportResolution::two, { 600, 300 }, "2x" },
        { ExportResolution::half, { std::nan(""), std::nan("") }, "0.5x" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.label);
        EXPECT_EQ(EditorExports::videoResolutionUserLabel(testCase.resolution, testCase.renderSize), testCase.label);
    }
}

TEST(EditorViewModelExportEstimates, TheMP4RangeIsTheAudioPlusTheBitRateBoundsOverTheEditedDuration)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        SourceDurations durations;
    };
    const Case cases[] = {
        { "one minute", { clipOver(0, 60) }, {} },
        { "speed 2 counts half the source", { clipOver(0, 120, 2) }, {} },
        { "speed 0 counts as 0.0001", { clipOver(0, 0.006, 0) }, {} },
        { "two clips", { clipOver(0, 30), clipOver(40, 70) }, { 200, std::nullopt } },
        { "clips count only up to the loaded source", { clipOver(0, 100) }, { 60, 300 } },
        { "the reconciled duration when none is loaded", { clipOver(0, 100) }, { std::nullopt, 60 } },
        { "no clip inside the source counts whole", { clipOver(20, 80) }, { 10, std::nullopt } },
        { "an unusable source duration", { clipOver(0, 60) }, { std::nan(""), std::nullopt } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openMinuteAtFullHD(surroundings, testCase.clips, testCase.durations);

        const auto range = editor->exports().estimatedVideoFileSizeRange(ExportResolution::one, 70);
        EXPECT_EQ(range, (ExportEncoding::IntegerRange { 6'429'210, 22'836'840 }));
        EXPECT_EQ(editor->exports().estimatedFileSizeRange(), range);
        EXPECT_EQ(editor->exports().formatEstimatedFileSize(range), "~22.8 MB");
    }

    EditorSurroundings surroundings;
    const auto editor = openMinuteAtFullHD(surroundings, { clipOver(0, 20), clipOver(30, 50, 0.5) });
    EXPECT_EQ(editor->exports().estimatedTimelineDuration(40), 40);
    EXPECT_EQ(editor->exports().estimatedTimelineDuration(0), 60);
}

TEST(EditorViewModelExportEstimates, AnEmptyOrBackwardTimelineCountsATenthOfASecond)
{
    struct Case {
        const char* name;
        std::vector<Clip> clips;
    };
    const Case cases[] = {
        { "no clips", {} },
        { "a clip running backwards", { clipOver(10, 4) } },
        { "an end that is not a number", { clipOver(0, std::nan("")) } },
        { "an endless speed", { clipOver(0, 10, std::numeric_limits<double>::infinity()) } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openMinuteAtFullHD(surroundings, testCase.clips);

        EXPECT_EQ(editor->exports().estimatedVideoFileSizeRange(ExportResolution::one, 70), (ExportEncoding::IntegerRange { 10'715, 38'061 }));
    }
}

TEST(EditorViewModelExportEstimates, OnlyAudibleAudioAddsBytesAndTheGifAudioNote)
{
    struct Case {
        const char* name;
        bool hasAudioTrack;
        bool isMuted;
        double volume;
        bool audible;
    };
    const Case cases[] = {
        { "audible", true, false, 1, true },
        { "no audio track", false, false, 1, false },
        { "muted", true, true, 1, false },
        { "volume 0", true, false, 0, false },
        { "a volume that is 0 in single precision", true, false, 1e-50, false },
        { "a negative volume", true, false, -1, false },
        { "a volume that is not a number", true, false, std::nan(""), false },
        { "a volume beyond single precision", true, false, 1e300, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openVideo(surroundings, { clipOver(0, 60) }, Size { 1920, 1080 }, testCase.hasAudioTrack);
        Project project = *editor->project;
        project.isMuted = testCase.isMuted;
        project.volume = testCase.volume;
        editor->project.set(project);

        const std::int64_t audioBytes = testCase.audible ? 960'000 : 0;
        EXPECT_EQ(editor->exports().estimatedMP4AudioBytes(60), audioBytes);
        EXPECT_EQ(editor->exports().estimatedMP4AudioBytes(0.5), audioBytes / 120);
        EXPECT_EQ(editor->exports().estimatedVideoFileSizeRange(ExportResolution::one, 70)->lower, 5'469'210 + audioBytes);
        editor->exports().exportFormat().set(ExportFormat::gif);
        EXPECT_EQ(editor->exports().gifAudioDropNoticeMessage(), testCase.audible ? std::optional<std::string>(audioNote) : std::nullopt);
        editor->exports().exportFormat().set(ExportFormat::mp4);
        EXPECT_EQ(editor->exports().gifAudioDropNoticeMessage(), std::nullopt);
    }
}

TEST(EditorViewModelExportEstimates, GifRangesFollowTheFrameCountAtTheGifQualityAndImagesHaveNone)
{
    EditorSurroundings surroundings;
    const auto video = openVideo(surroundings, { clipOver(0, 10) }, Size { 640, 360 });
    const ExportEncoding::IntegerRange tenSeconds { 1'096'704, 20'563'200 };
    EXPECT_EQ(video->exports().estimatedGifFileSizeRange(ExportResolution::one, 65), tenSeconds);
    video->exports().exportFormat().set(ExportFormat::gif);
    video->exports().exportGifQualityPercent().set(65);
    EXPECT_EQ(video->exports().estimatedFileSizeRange(), tenSeconds);
    video->exports().exportFormat().set(ExportFormat::mp4);
    EXPECT_EQ(video->exports().estimatedFileSizeRange(), video->exports().estimatedVideoFileSizeRange(ExportResolution::one,
        *video->exports().exportVideoQualityPercent()));
    for (const ExportFormat image : { ExportFormat::png, ExportFormat::jpeg }) {
        video->exports().exportFormat().set(image);
        EXPECT_EQ(video->exports().estimatedFileSizeRange(), std::nullopt);
        EXPECT_EQ(video->exports().exportReadinessNotice(), std::nullopt);
    }

    // A screenshot counts the pixels of its exported image.
    Project shot = makeProject(*surroundings.preferences.defaults);
    shot.mediaKind = MediaKind::screenshot;
    shot.look.canvasScale = 1.5;
    shot.clips = { clipOver(0, 10) };
    const auto screenshot = surroundings.open(shot);
    screenshot->sourcePixelSize.set(Size { 640, 360 });
    screenshot->exports().exportGifQualityPercent().set(65);
    screenshot->exports().imageExportScalePreset().set(ImageExportScalePreset::two);
    screenshot->exports().exportFormat().set(ExportFormat::gif);
    EXPECT_EQ(screenshot->exports().estimatedFileSizeRange(), (ExportEncoding::IntegerRange { 4 * tenSeconds.lower, 4 * tenSeconds.upper }));
    screenshot->exports().exportFormat().set(ExportFormat::png);
    EXPECT_EQ(screenshot->exports().estimatedFileSizeRange(), std::nullopt);
}

TEST(EditorViewModelExportEstimates, AGifBeyondTheFrameOrPixelBudgetIsRefusedWithoutANotice)
{
    struct Case {
        const char* name;
        Size source;
        double qualityPercent;
        double seconds;
        bool refused;
    };
    const Case cases[] = {
        { "2400 frames", { 64, 64 }, 100, 160, false },
        { "2401 frames", { 64, 64 }, 100, 160.01, true },
        { "964 full HD frames", { 1920, 1080 }, 0, 160.6, false },
        { "965 full HD frames", { 1920, 1080 }, 0, 160.7, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openVideo(surroundings, { clipOver(0, testCase.seconds) }, testCase.source);
        editor->exports().exportGifQualityPercent().set(testCase.qualityPercent);
        editor->exports().exportFormat().set(ExportFormat::gif);

        EXPECT_EQ(editor->exports().exportLimitWarningMessage(), testCase.refused ? std::optional<std::string>(limitMessage) : std::nullopt);
        if (testCase.refused)
            EXPECT_EQ(editor->exports().exportReadinessNotice(), std::nullopt);
        else
            EXPECT_EQ(editor->exports().exportReadinessNotice(), (ExportReadinessNotice { audioNote, "info.circle.fill", false }));

        editor->exports().exportFormat().set(ExportFormat::mp4);
        EXPECT_EQ(editor->exports().exportLimitWarningMessage(), std::nullopt);
    }
}

TEST(EditorViewModelExportEstimates, TheLargeExportWarningNeedsAnUpperEstimateAbove200MB)
{
    const double upperBitRate = static_cast<double>(ExportEncoding::mp4ConstantQualityEstimatedBitrateBounds(1920 * 1080, 70).upper);
    struct Case {
        const char* name;
        // Half a byte above the count, so the truncation lands on it.
        double bytes;
        std::int64_t upper;
        bool warns;
    };
    const Case cases[] = {
        { "exactly 200,000,000 bytes", 200'000'000.5, 200'000'000, false },
        { "one byte more", 200'000'001.5, 200'000'001, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openVideo(surroundings, { clipOver(0, testCase.bytes * 8 / upperBitRate) }, Size { 1920, 1080 }, false);
        editor->exports().exportVideoQualityPercent().set(70);
        ASSERT_EQ(editor->exports().estimatedFileSizeRange()->upper, testCase.upper);

        const auto notice = editor->exports().exportReadinessNotice();
        if (testCase.warns)
            EXPECT_EQ(notice,
                (ExportReadinessNotice { "This export may be large. Lower the resolution or quality if sharing is slow.",
                    "exclamationmark.triangle.fill", true }));
        else
            EXPECT_EQ(notice, std::nullopt);
    }
}

TEST(EditorViewModelExportEstimates, TheSizeTextIsTheUpperBoundAsAFileSize)
{
    struct Case {
        std::optional<ExportEncoding::IntegerRange> range;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { ExportEncoding::IntegerRange { 6'429'210, 22'836'840 }, "~22.8 MB" },
        { ExportEncoding::IntegerRange { 0, 999 }, "~999 bytes" },
        { ExportEncoding::IntegerRange { 1, 1'500'000'000 }, "~1.5 GB" },
        { ExportEncoding::IntegerRange { 0, largestCount }, "~9.22 EB" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.value_or("none"));
        EXPECT_EQ(EditorExports::formatEstimatedFileSize(testCase.range), testCase.text);
    }
}

// Clip times come from the project file: huge, negative or meaningless values must give floors and
// saturated counts, never an undefined conversion.
TEST(EditorViewModelExportEstimates, OutsideValuesGiveFloorsAndSaturatedCounts)
{
    constexpr double huge = 1e300;
    const double notANumber = std::nan("");
    struct Case {
        const char* name;
        std::vector<Clip> clips;
        Size source;
        SourceDurations durations;
        double qualityPercent;
        // The expected upper bounds of the MP4 and GIF ranges at `one`, where the case pins them.
        std::optional<std::int64_t> mp4Upper;
        std::optional<std::int64_t> gifUpper;
        bool refusesGif;
    };
    const Case cases[] = {
        { "a huge end without a source duration", { clipOver(0, huge) }, { 1920, 1080 }, {}, 70, largestCount, largestCount, true },
        { "a huge negative start", { clipOver(-huge, 10) }, { 1920, 1080 }, {}, 70, largestCount, largestCount, true },
        { "a huge end within a huge source", { clipOver(0, huge) }, { 1920, 1080 }, { huge, std::nullopt }, 70, largestCount, largestCount,
            true },
        { "an endless source duration", { clipOver(0, huge) }, { 1920, 1080 }, { std::numeric_limits<double>::infinity(), std::nullopt }, 70,
            largestCount, largestCount, true },
        { "an endless clip", { clipOver(0, std::numeric_limits<double>::infinity()) }, { 1920, 1080 }, {}, 70, largestCount, std::nullopt, true },
        { "a speed that is not a number", { clipOver(0, 10, notANumber) }, { 64, 64 }, {}, 70, std::nullopt, std::nullopt, true },
        { "a negative speed", { clipOver(0, 10, -3) }, { 64, 64 }, {}, 70, std::nullopt, std::nullopt, true },
        { "a quality that is not a number", { clipOver(0, 10) }, { 1920, 1080 }, {}, notANumber, std::nullopt, std::nullopt, false },
        { "a huge quality", { clipOver(0, 10) }, { 64, 64 }, {}, huge, std::nullopt, std::nullopt, false },
        { "a negative quality", { clipOver(0, 10) }, { 64, 64 }, {}, -50, std::nullopt, std::nullopt, false },
        { "a huge source", { clipOver(0, 10) }, { huge, huge }, {}, 70, std::nullopt, std::nullopt, true },
        { "an endless source", { clipOver(0, 10) }, { std::numeric_limits<double>::infinity(), 10 }, {}, 70, std::nullopt, std::nullopt, true },
        { "a source that is not a number", { clipOver(0, 10) }, { notANumber, notANumber }, {}, 70, std::nullopt, std::nullopt, false },
        { "a negative source", { clipOver(0, 10) }, { -1920, -1080 }, {}, 70, std::nullopt, std::nullopt, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EditorSurroundings surroundings;
        const auto editor = openVideo(surroundings, testCase.clips, testCase.source, true, testCase.durations);
        editor->exports().exportVideoQualityPercent().set(testCase.qualityPercent);
        editor->exports().exportGifQualityPercent().set(testCase.qualityPercent);

        for (const ExportResolution resolution : everyResolution) {
            EXPECT_FALSE(editor->exports().videoResolutionMenuLabel(resolution).empty());
            for (const auto& range : { editor->exports().estimatedVideoFileSizeRange(resolution, testCase.qualityPercent),
                     editor->exports().estimatedGifFileSizeRange(resolution, testCase.qualityPercent) }) {
                ASSERT_TRUE(range);
                EXPECT_GE(range->lower, 0);
                EXPECT_LE(range->lower, range->upper);
                EXPECT_TRUE(editor->exports().formatEstimatedFileSize(range)->starts_with("~"));
            }
        }
        if (testCase.mp4Upper) {
            EXPECT_EQ(editor->exports().estimatedVideoFileSizeRange(ExportResolution::one, testCase.qualityPercent)->upper, *testCase.mp4Upper);
            EXPECT_EQ(editor->exports().formatEstimatedFileSize(editor->exports().estimatedFileSizeRange()), "~9.22 EB");
        }
        if (testCase.gifUpper) {
            EXPECT_EQ(editor->exports().estimatedGifFileSizeRange(ExportResolution::one, testCase.qualityPercent)->upper, *testCase.gifUpper);
        }
        editor->exports().exportFormat().set(ExportFormat::gif);
        EXPECT_EQ(editor->exports().exportLimitWarningMessage().has_value(), testCase.refusesGif);
        if (testCase.refusesGif)
            EXPECT_EQ(editor->exports().exportReadinessNotice(), std::nullopt);
        else
            EXPECT_TRUE(editor->exports().exportReadinessNotice());
    }
}

namespace {

// Weighs as it is told: keeps each request until the test answers it, and counts cancels.
struct ScriptedSizeMeasurer final : ExportSizeMeasuring {
    struct Request {
        ExportFormat format;
        double resolutionScale;
        double qualityPercent;
        double exportDuration;
        Completion completion;
    };
    void measure(const Project&, ExportPreset, ExportFormat format, double resolutionScale, double qualityPercent, double exportDuration,
        Completion completion) override
    {
        pending = Request { format, resolutionScale, qualityPercent, exportDuration, std::move(completion) };
    }
    void cancel() override
    {
        if (pending)
            ++cancels;
        pending.reset();
    }
    void answer(std::optional<std::int64_t> bytes)
    {
        auto completion = std::move(pending->completion);
        pending.reset();
        completion(bytes);
    }
    std::optional<Request> pending;
    int cancels = 0;
};

std::shared_ptr<EditorViewModel> openMeasuredVideo(EditorSurroundings& surroundings, const std::shared_ptr<ScriptedSizeMeasurer>& measurer)
{
    auto services = surroundings.services();
    services.makeExportSizeMeasurer = [measurer] { return measurer; };
    Project project = makeProject(*surroundings.preferences.defaults);
    project.look.canvasScale = 1;
    project.clips = { clipOver(0, 60) };
    auto editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, services);
    editor->sourcePixelSize.set(Size { 1920, 1080 });
    editor->hasAudioTrack.set(true);
    editor->exports().exportVideoQualityPercent().set(70);
    return editor;
}

}

TEST(EditorViewModelExportEstimates, TrialsWeighTheShownSettingsOneAtATimeAndTheirFiguresReplaceTheFormulas)
{
    EditorSurroundings surroundings;
    const auto measurer = std::make_shared<ScriptedSizeMeasurer>();
    const auto editor = openMeasuredVideo(surroundings, measurer);
    auto& exports = editor->exports();
    const ExportResolution resolution = *exports.exportResolution();

    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, resolution, 70), "Estimating\u2026");
    exports.refreshExportSizeTrials();
    ASSERT_TRUE(measurer->pending);
    EXPECT_EQ(measurer->pending->format, ExportFormat::mp4);
    EXPECT_EQ(measurer->pending->resolutionScale, scaleFactor(resolution));
    EXPECT_EQ(measurer->pending->qualityPercent, 70);
    EXPECT_DOUBLE_EQ(measurer->pending->exportDuration, 60);

    // The trial weighed the sound with the pictures: its figure stands as it is.
    measurer->answer(2'400'000);
    EXPECT_EQ(exports.estimatedFileSizeRange(), (ExportEncoding::IntegerRange { 2'400'000, 2'400'000 }));
    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, resolution, 70), "~2.4 MB");
    EXPECT_FALSE(exports.isEstimatingFileSize());

    // Then the profiles other than the current settings, each once; a failed trial leaves the
    // formula's figure.
    std::set<std::pair<double, double>> profiles;
    for (const auto profile : { VideoExportProfile::smallerFile, VideoExportProfile::recommended, VideoExportProfile::highQuality }) {
        const auto chosen = settings(profile, Size { 1920, 1080 });
        profiles.insert({ scaleFactor(chosen.resolution), chosen.qualityPercent });
    }
    profiles.erase({ scaleFactor(resolution), 70 });
    std::multiset<std::pair<double, double>> profilesWeighed;
    while (measurer->pending) {
        profilesWeighed.insert({ measurer->pending->resolutionScale, measurer->pending->qualityPercent });
        measurer->answer(std::nullopt);
    }
    EXPECT_EQ(profilesWeighed, (std::multiset<std::pair<double, double>>(profiles.begin(), profiles.end())));
    const auto share = settings(VideoExportProfile::smallerFile, Size { 1920, 1080 });
    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, share.resolution, share.qualityPercent),
        EditorExports::formatEstimatedFileSize(exports.estimatedVideoFileSizeRange(share.resolution, share.qualityPercent)));

    // No trial runs beside a video export.
    const auto lease = exports.videoExportOwnership().begin(VideoExportOwner::exportSheet(Uuid::random()));
    ASSERT_TRUE(lease);
    exports.exportVideoQualityPercent().set(32);
    exports.refreshExportSizeTrials();
    EXPECT_FALSE(measurer->pending);
    exports.videoExportOwnership().release(*lease);

    // A trial of settings no longer shown stops; closing the sheet forgets every figure.
    exports.exportVideoQualityPercent().set(33);
    exports.refreshExportSizeTrials();
    ASSERT_TRUE(measurer->pending);
    EXPECT_EQ(measurer->pending->qualityPercent, 33);
    exports.exportVideoQualityPercent().set(34);
    exports.refreshExportSizeTrials();
    EXPECT_EQ(measurer->cancels, 1);
    ASSERT_TRUE(measurer->pending);
    EXPECT_EQ(measurer->pending->qualityPercent, 34);
    exports.stopExportSizeTrials();
    EXPECT_EQ(measurer->cancels, 2);
    exports.exportVideoQualityPercent().set(70);
    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, resolution, 70), "Estimating\u2026");

    // A figure measured for one card preset is not another's.
    exports.refreshExportSizeTrials();
    ASSERT_TRUE(measurer->pending);
    measurer->answer(2'000'000);
    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, resolution, 70), "~2 MB");
    editor->look().setExportPreset(ExportPreset::square1x1);
    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, resolution, 70), "Estimating\u2026");
}

// Where nothing can measure, the formula's figure stands instead of "Estimating…" for good.
TEST(EditorViewModelExportEstimates, WithoutAMeasurerTheFormulasFigureIsShown)
{
    EditorSurroundings surroundings;
    auto services = surroundings.services();
    services.makeExportSizeMeasurer = [] { return std::shared_ptr<ScriptedSizeMeasurer>(); };
    Project project = makeProject(*surroundings.preferences.defaults);
    project.clips = { clipOver(0, 60) };
    auto editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, services);
    editor->sourcePixelSize.set(Size { 1920, 1080 });
    auto& exports = editor->exports();
    exports.refreshExportSizeTrials();
    EXPECT_FALSE(exports.isEstimatingFileSize());
    const ExportResolution resolution = *exports.exportResolution();
    const double quality = *exports.exportVideoQualityPercent();
    EXPECT_EQ(exports.estimatedFileSizeText(ExportFormat::mp4, resolution, quality),
        EditorExports::formatEstimatedFileSize(exports.estimatedVideoFileSizeRange(resolution, quality)));
}
