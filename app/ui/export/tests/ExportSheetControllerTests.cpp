#include "app/ui/export/ExportSheetController.h"

#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace ExportSheetControllerTests {

// Output paths are claimed in a registry the whole process shares: each claim here names its own.
Url uniqueOutputURL()
{
    return Url::fileUrl("/tmp/export-sheet-" + Uuid::random().string() + ".mp4");
}

// A sheet over an editor of the media kind, with a recording exporter and the preview requests kept.
struct SheetRig {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;
    std::shared_ptr<RecordingVideoExporter> exporter = std::make_shared<RecordingVideoExporter>();
    std::optional<double> screenScale = 2.0;
    // Each request's size, with the image width the editor held when it came.
    std::vector<std::pair<Size, std::int64_t>> previewRequests;
    std::unique_ptr<ExportSheetController> sheet;

    explicit SheetRig(MediaKind mediaKind, std::optional<ExportFormat> format = std::nullopt)
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.mediaKind = mediaKind;
        editor = surroundings.open(std::move(project));
        editor->sourcePixelSize.set(Size { 1000, 500 });
        if (format)
            editor->exports().exportFormat().set(*format);
        surroundings.executor.runUntilIdle();
        sheet = std::make_unique<ExportSheetController>(editor, ExportSheetController::Environment {
            .mainExecutor = &surroundings.executor,
            .userDefaults = surroundings.preferences.defaults,
            .exporter = exporter,
            .screenScale = [this] { return screenScale; },
            .generateScreenshotThumbnail = [this](Size size) { previewRequests.push_back({ size, *editor->exports().imageExportWidthPx() }); },
            .startExport = {},
        });
    }

    void turn() { surroundings.executor.runUntilIdle(); }

    // A run of the sheet in progress, holding its export lease and an output path.
    void startRun(bool preparing)
    {
        auto& state = sheet->runState();
        state.isExporting = true;
        if (editor->project->mediaKind == MediaKind::screenshot)
            state.imageExportLease = editor->exports().imageExportOwnership().begin(ImageExportOwner::exportSheet());
        else
            state.videoExportLease = editor->exports().videoExportOwnership().begin(VideoExportOwner::exportSheet(*state.videoDefaultsSessionID));
        sheet->runOutputPathLease = editor->exports().outputPath().beginExportOutputPath(uniqueOutputURL());
        if (preparing)
            sheet->exportPreparationTask.emplace();
    }

    bool runLeaseHeld() const
    {
        const auto& state = sheet->state();
        if (state.videoExportLease)
            return editor->exports().videoExportOwnership().owns(*state.videoExportLease);
        return state.imageExportLease && editor->exports().imageExportOwnership().owns(*state.imageExportLease);
    }
};

}

using namespace ExportSheetControllerTests;

TEST(ExportSheetController, ShowingMakesTheFormatFitTheMediaKind)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        ExportFormat held;
        ExportFormat shown;
    };
    const std::vector<Case> cases {
        { "a video holding PNG", MediaKind::video, ExportFormat::png, ExportFormat::mp4 },
        { "a video holding JPEG", MediaKind::video, ExportFormat::jpeg, ExportFormat::mp4 },
        { "a video holding GIF", MediaKind::video, ExportFormat::gif, ExportFormat::gif },
        { "a screenshot holding MP4", MediaKind::screenshot, ExportFormat::mp4, ExportFormat::png },
        { "a screenshot holding GIF", MediaKind::screenshot, ExportFormat::gif, ExportFormat::png },
        { "a screenshot holding JPEG", MediaKind::screenshot, ExportFormat::jpeg, ExportFormat::jpeg },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SheetRig rig(testCase.mediaKind, testCase.held);
        rig.sheet->handleAppear();
        rig.turn();
        EXPECT_EQ(*rig.editor->exports().exportFormat(), testCase.shown);
    }
}

TEST(ExportSheetController, AVideoSheetHoldsOneSettingsSessionPerShowing)
{
    SheetRig rig(MediaKind::video);
    rig.sheet->handleAppear();
    const auto first = rig.sheet->state().videoDefaultsSessionID;
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(rig.editor->exports().exportSheetSessionID(), *first);
    EXPECT_EQ(rig.editor->exports().exportSheetManuallyEditedSessionID(), std::nullopt);
    rig.editor->exports().markExportSheetSettingsEdited({ VideoExportDefaultField::resolution });
    rig.sheet->handleAppear();
    EXPECT_EQ(rig.sheet->state().videoDefaultsSessionID, first) << "no second session";
    EXPECT_FALSE(rig.editor->exports().exportSheetEditedVideoDefaultFields().empty()) << "the session goes on";

    rig.sheet->handleDisappear();
    EXPECT_EQ(rig.sheet->state().videoDefaultsSessionID, std::nullopt);
    EXPECT_NE(rig.editor->exports().exportSheetSessionID(), *first) << "ended";
    EXPECT_TRUE(rig.editor->exports().exportSheetEditedVideoDefaultFields().empty());
    rig.sheet->handleAppear();
    ASSERT_TRUE(rig.sheet->state().videoDefaultsSessionID.has_value());
    EXPECT_NE(*rig.sheet->state().videoDefaultsSessionID, *first);
    EXPECT_EQ(rig.editor->exports().exportSheetSessionID(), *rig.sheet->state().videoDefaultsSessionID);

    SheetRig screenshot(MediaKind::screenshot);
    const auto session = screenshot.editor->exports().exportSheetSessionID();
    screenshot.sheet->handleAppear();
    EXPECT_EQ(screenshot.sheet->state().videoDefaultsSessionID, std::nullopt);
    EXPECT_EQ(screenshot.editor->exports().exportSheetSessionID(), session);
}

TEST(ExportSheetController, ThePreviewIsAskedForAScreenshotOnlyAtTheScreensScale)
{
    SheetRig rig(MediaKind::screenshot);
    rig.screenScale = 4.0;
    rig.sheet->handleAppear();
    rig.turn();
    ASSERT_EQ(rig.previewRequests.size(), 1u) << "once, and nothing for the values shown";
    EXPECT_EQ(rig.previewRequests[0].first, (Size { 1476, 504 })) << "the scale limited to 3";

    SheetRig video(MediaKind::video);
    video.sheet->handleAppear();
    video.turn();
    EXPECT_TRUE(video.previewRequests.empty());
}

TEST(ExportSheetController, APresetChangeSyncsTheImageWidthBeforeThePreviewAndAnImageFormatSyncsItWithoutOne)
{
    SheetRig rig(MediaKind::screenshot);
    rig.sheet->handleAppear();
    rig.turn();
    rig.previewRequests.clear();
    rig.editor->exports().imageExportWidthPx().set(77);
    rig.editor->look().exportPreset().set(ExportPreset::square1x1);
    rig.turn();
    ASSERT_EQ(rig.previewRequests.size(), 1u);
    EXPECT_NE(rig.previewRequests[0].second, 77) << "synced before the preview was asked for";

    rig.editor->exports().imageExportWidthPx().set(77);
    rig.editor->exports().exportFormat().set(ExportFormat::jpeg);
    rig.turn();
    EXPECT_NE(*rig.editor->exports().imageExportWidthPx(), 77);
    EXPECT_EQ(rig.previewRequests.size(), 1u) << "no new preview";
}

TEST(ExportSheetController, SwitchingAVideoToGIFFillsInTheMissingGIFQualityAndBackToMP4Nothing)
{
    SheetRig rig(MediaKind::video);
    rig.sheet->handleAppear();
    rig.turn();
    const auto before = rig.editor->exports().currentVideoExportDefaultsBaseline();

    rig.editor->exports().exportFormat().set(ExportFormat::gif);
    rig.turn();
    const auto withGIF = rig.editor->exports().currentVideoExportDefaultsBaseline();
    EXPECT_NE(withGIF.gifQualityPercent, before.gifQualityPercent) << "the recommended quality, nothing being remembered";

    rig.editor->exports().exportFormat().set(ExportFormat::mp4);
    rig.turn();
    auto expected = withGIF;
    expected.format = ExportFormat::mp4;
    EXPECT_EQ(rig.editor->exports().currentVideoExportDefaultsBaseline(), expected);
}

TEST(ExportSheetController, CancelGivesTheRunsClaimsBackAndShowsTheNoticeForTwoAndAHalfSeconds)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        bool preparing;
        int exporterCancels;
    };
    const std::vector<Case> cases {
        { "a video preparing: the exporter is not asked", MediaKind::video, true, 0 },
        { "a video writing: the exporter cancels first", MediaKind::video, false, 1 },
        { "a screenshot", MediaKind::screenshot, false, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SheetRig rig(testCase.mediaKind);
        rig.sheet->handleAppear();
        rig.startRun(testCase.preparing);
        rig.sheet->cancelExport();
        EXPECT_EQ(rig.exporter->cancels, testCase.exporterCancels);
        EXPECT_FALSE(rig.runLeaseHeld());
        EXPECT_FALSE(rig.sheet->state().videoExportLease || rig.sheet->state().imageExportLease);
        EXPECT_EQ(rig.editor->exports().outputPath().exportOutputPathLease(), std::nullopt);
        EXPECT_EQ(rig.sheet->exportPreparationTask, std::nullopt);
        EXPECT_EQ(rig.sheet->state().panel(), ExportSheetPanel::settings);
        EXPECT_TRUE(rig.sheet->state().exportCancelled);
        rig.surroundings.clock.advance(2.49);
        rig.turn();
        EXPECT_TRUE(rig.sheet->state().exportCancelled);
        rig.surroundings.clock.advance(0.01);
        rig.turn();
        EXPECT_FALSE(rig.sheet->state().exportCancelled);
    }
}

TEST(ExportSheetController, ACancelTheExporterRefusesChangesNothingAndOneWhoseRunWasEndedElsewhereReturnsToTheSettings)
{
    {
        SCOPED_TRACE("a completion on its way");
        SheetRig rig(MediaKind::video);
        rig.exporter->acceptedCancels = 0;
        rig.sheet->handleAppear();
        rig.startRun(false);
        rig.sheet->cancelExport();
        EXPECT_EQ(rig.exporter->cancels, 1);
        EXPECT_EQ(rig.sheet->state().panel(), ExportSheetPanel::exporting);
        EXPECT_TRUE(rig.runLeaseHeld());
        EXPECT_NE(rig.editor->exports().outputPath().exportOutputPathLease(), std::nullopt);
        EXPECT_FALSE(rig.sheet->state().exportCancelled);
        rig.editor->exports().outputPath().releaseExportOutputPath(*rig.sheet->runOutputPathLease);
    }
    for (const auto mediaKind : { MediaKind::video, MediaKind::screenshot }) {
        SCOPED_TRACE(mediaKind == MediaKind::video ? "a video run ended elsewhere" : "a screenshot run ended elsewhere");
        SheetRig rig(mediaKind);
        rig.sheet->handleAppear();
        rig.startRun(false);
        if (mediaKind == MediaKind::video)
            rig.editor->exports().videoExportOwnership().release(*rig.sheet->state().videoExportLease);
        else
            rig.editor->exports().imageExportOwnership().release(*rig.sheet->state().imageExportLease);
        rig.sheet->cancelExport();
        EXPECT_EQ(rig.exporter->cancels, 0);
        EXPECT_EQ(rig.sheet->state().panel(), ExportSheetPanel::settings);
        EXPECT_TRUE(rig.sheet->state().exportCancelled);
        EXPECT_EQ(rig.editor->exports().outputPath().exportOutputPathLease(), std::nullopt) << "the run's own path";
    }
}

TEST(ExportSheetController, CancelAndRemovalGiveBackOnlyTheRunsOwnOutputPath)
{
    for (const bool removal : { false, true }) {
        SCOPED_TRACE(removal ? "removal" : "cancel");
        SheetRig rig(MediaKind::video);
        rig.sheet->handleAppear();
        rig.startRun(true);
        // Another holder's path in the editor's slot, the run holding none.
        rig.editor->exports().outputPath().releaseExportOutputPath(*rig.sheet->runOutputPathLease);
        rig.sheet->runOutputPathLease.reset();
        const auto other = rig.editor->exports().outputPath().beginExportOutputPath(uniqueOutputURL());
        ASSERT_TRUE(other.has_value());
        if (removal)
            rig.sheet->handleDisappear();
        else
            rig.sheet->cancelExport();
        EXPECT_FALSE(rig.runLeaseHeld());
        EXPECT_EQ(rig.editor->exports().outputPath().exportOutputPathLease(), other);
        rig.editor->exports().outputPath().releaseExportOutputPath(*other);
    }
}

TEST(ExportSheetController, RemovalCancelsAWritingRunAndTouchesNothingWithoutOne)
{
    {
        SCOPED_TRACE("a video writing");
        SheetRig rig(MediaKind::video);
        rig.sheet->handleAppear();
        rig.startRun(false);
        const auto generation = rig.sheet->state().thumbnailGeneration;
        rig.sheet->handleDisappear();
        EXPECT_EQ(rig.exporter->cancels, 1);
        EXPECT_FALSE(rig.runLeaseHeld());
        EXPECT_EQ(rig.editor->exports().outputPath().exportOutputPathLease(), std::nullopt);
        EXPECT_FALSE(rig.sheet->state().isExporting);
        EXPECT_EQ(rig.sheet->state().thumbnailGeneration, generation + 1) << "a picture still coming is not applied";
    }
    {
        SCOPED_TRACE("no run");
        SheetRig rig(MediaKind::video);
        rig.sheet->handleAppear();
        const auto held = rig.editor->exports().outputPath().beginExportOutputPath(uniqueOutputURL());
        const auto automation = rig.editor->exports().videoExportOwnership().begin(VideoExportOwner::automation(7));
        rig.sheet->handleDisappear();
        EXPECT_EQ(rig.exporter->cancels, 0);
        EXPECT_EQ(rig.editor->exports().outputPath().exportOutputPathLease(), held);
        EXPECT_TRUE(rig.editor->exports().videoExportOwnership().owns(*automation));
        rig.editor->exports().outputPath().releaseExportOutputPath(*held);
    }
}

TEST(ExportSheetController, EscapeAndTheScrimCloseTheSheetOnlyWithoutARun)
{
    SheetRig rig(MediaKind::video);
    rig.sheet->handleAppear();
    EXPECT_TRUE(rig.sheet->canDismissByEscapeOrScrim());
    rig.startRun(false);
    EXPECT_FALSE(rig.sheet->canDismissByEscapeOrScrim());
    rig.sheet->runState().isExporting = false;
    rig.sheet->runState().exportedURL = Url::fileUrl("/tmp/out.mp4");
    EXPECT_TRUE(rig.sheet->canDismissByEscapeOrScrim());
}

TEST(ExportSheetController, TasksLeftBehindDoNothingOnceTheSheetIsGone)
{
    SheetRig rig(MediaKind::video);
    rig.sheet->handleAppear();
    rig.startRun(true);
    rig.sheet->cancelExport();
    const auto before = rig.editor->exports().currentVideoExportDefaultsBaseline();
    rig.sheet.reset();
    rig.surroundings.clock.advance(3);
    rig.turn();
    rig.editor->exports().exportFormat().set(ExportFormat::gif);
    rig.turn();
    EXPECT_EQ(rig.editor->exports().currentVideoExportDefaultsBaseline().gifQualityPercent, before.gifQualityPercent) << "no reaction of the gone sheet";
}
