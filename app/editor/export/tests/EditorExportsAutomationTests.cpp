#include "app/editor/export/automation/AutomationExportError.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/model/export/VideoExportDefaults.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"
#include "app/editor/export/EditorExports.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Phase = AutomationExportPhase;

// Editors whose automation exports go to recording exporters, with output paths in a temporary
// folder and kept files listed with the test.
struct AutomationSurroundings : EditorSurroundings {
    ExporterFactory<RecordingVideoExporter> videoExporters;
    ExporterFactory<RecordingImageExporter> imageExporters;
    TemporaryDirectory folder;
    std::vector<std::vector<std::string>> recoveriesIncluded;

    std::shared_ptr<EditorViewModel> openEditor(MediaKind kind)
    {
        auto services = EditorSurroundings::services();
        services.makeVideoExporter = videoExporters.make();
        services.makeImageExporter = imageExporters.make();
        services.recoveryReview.includeFailure = [](const std::exception&) { return true; };
        services.recoveryReview.includeCurrentExportRecovery = [this](const std::filesystem::path&, const std::vector<std::string>& paths,
                                                                   const std::string&) { recoveriesIncluded.push_back(paths); };
        Project project = annotatedProject(*preferences.defaults, kind);
        project.clips = { clipOver(0, 6) };
        auto editor = EditorViewModel::make(std::move(project), saveQueueID, std::nullopt, false, false, true, services);
        if (kind == MediaKind::screenshot)
            editor->sourceImage.set(std::make_shared<const QImage>(8, 6, QImage::Format_ARGB32_Premultiplied));
        executor.runUntilIdle();
        return editor;
    }

    Url output(const std::string& name) const { return Url::fileUrl((folder / name).string()); }
};

std::string refusal(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& error) {
        return error.message();
    }
    return "no refusal";
}

// Reserves and starts a video export the way the automation handlers do.
std::uint64_t startVideo(AutomationSurroundings& surroundings, EditorViewModel& editor, const std::string& name = "out.mp4")
{
    const auto reservation = editor.exports().reserveAutomationVideoExport(nullptr);
    const auto outputLease = editor.exports().outputPath().beginExportOutputPath(surroundings.output(name));
    EXPECT_TRUE(outputLease);
    return editor.exports().startAutomationVideoExport(surroundings.output(name), reservation, *outputLease, nullptr);
}

std::uint64_t startImage(AutomationSurroundings& surroundings, EditorViewModel& editor)
{
    const auto reservation = editor.exports().reserveAutomationImageExport(nullptr);
    const auto outputLease = editor.exports().outputPath().beginExportOutputPath(surroundings.output("out.png"));
    EXPECT_TRUE(outputLease);
    return editor.exports().startAutomationImageExport(surroundings.output("out.png"), reservation, *outputLease, nullptr);
}

}

TEST(EditorViewModelAutomationExport, ReservesAreRefusedInOrderWithTheirTexts)
{
    struct Case {
        const char* name;
        MediaKind kind;
        std::function<void(EditorViewModel&)> arrange;
        bool video;
        std::string message;
    };
    const std::vector<Case> cases {
        { "an image export of a video", MediaKind::video, [](EditorViewModel&) {}, false,
            "the open editor is a video project; png / jpeg export needs a screenshot project" },
        { "a video export of a screenshot", MediaKind::screenshot, [](EditorViewModel&) {}, true,
            "the open editor is a screenshot project; mp4 / gif export needs a video project" },
        { "a video export while the sheet exports", MediaKind::video,
            [](EditorViewModel& editor) { editor.exports().videoExportOwnership().begin(VideoExportOwner::exportSheet(editor.exports().exportSheetSessionID())); }, true,
            "an export is already in progress" },
        { "an image export while the clipboard copy holds the lease", MediaKind::screenshot,
            [](EditorViewModel& editor) { editor.exports().imageExportOwnership().begin(ImageExportOwner::clipboard()); }, false,
            "an export is already in progress" },
        { "an image export while an automation export runs", MediaKind::screenshot,
            [](EditorViewModel& editor) { editor.exports().automationExportPhase() = { Phase::Exporting { 0.3 } }; }, false,
            "an export is already in progress" },
        { "an unfinished edit", MediaKind::video,
            [](EditorViewModel& editor) { editor.annotations().setActiveVideoAnnotationTimingEditID(Uuid::random()); }, true,
            "Finish the current edit, then try again." },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationSurroundings surroundings;
        auto editor = surroundings.openEditor(testCase.kind);
        testCase.arrange(*editor);
        const auto phase = editor->exports().automationExportPhase();

        EXPECT_EQ(refusal([&] {
            if (testCase.video)
                editor->exports().reserveAutomationVideoExport(nullptr);
            else
                editor->exports().reserveAutomationImageExport(nullptr);
        }),
            testCase.message);
        EXPECT_EQ(editor->exports().automationExportPhase(), phase);
    }
}

TEST(EditorViewModelAutomationExport, AnAbandonedReservationBlocksUntilReleasedAndLeavesTheRunIdentifier)
{
    AutomationSurroundings surroundings;
    auto editor = surroundings.openEditor(MediaKind::screenshot);
    const auto first = editor->exports().reserveAutomationImageExport(nullptr);
    EXPECT_EQ(first.runID, 1u);
    EXPECT_EQ(first.lease.owner, ImageExportOwner::automation(1));
    EXPECT_EQ(refusal([&] { editor->exports().reserveAutomationImageExport(nullptr); }), "an export is already in progress");

    editor->exports().imageExportOwnership().release(first.lease);
    const auto second = editor->exports().reserveAutomationImageExport(nullptr);

    EXPECT_EQ(second.runID, 1u);
    EXPECT_EQ(second.lease.generation, first.lease.generation + 1);
    EXPECT_EQ(editor->exports().automationExportRunID(), 0u);
    EXPECT_EQ(editor->exports().automationExportPhase(), Phase {});
}

TEST(EditorViewModelAutomationExport, StartsRefuseStaleLeasesUnloadedImagesAndGifsOverTheLimit)
{
    AutomationSurroundings surroundings;
    auto video = surroundings.openEditor(MediaKind::video);
    auto reservation = video->exports().reserveAutomationVideoExport(nullptr);
    auto outputLease = video->exports().outputPath().beginExportOutputPath(surroundings.output("a.gif"));
    ASSERT_TRUE(outputLease);
    video->updateProject([](Project& changed) { changed.clips = { clipOver(0, 400) }; });
    video->sourcePixelSize.set(Size { 1920, 1080 });
    video->exports().exportFormat().set(ExportFormat::gif);
    EXPECT_EQ(refusal([&] { video->exports().startAutomationVideoExport(surroundings.output("a.gif"), reservation, *outputLease, nullptr); }),
        "This GIF is too large to export. Shorten the video or lower the GIF quality/resolution. Exporting as MP4 avoids this limit.");
    EXPECT_EQ(video->exports().automationExportPhase(), Phase {});
    EXPECT_TRUE(video->exports().videoExportOwnership().owns(reservation.lease)) << "the reservation stays with the caller";

    video->exports().videoExportOwnership().release(reservation.lease);
    EXPECT_EQ(refusal([&] { video->exports().startAutomationVideoExport(surroundings.output("a.gif"), reservation, *outputLease, nullptr); }),
        "an export is already in progress");
    video->exports().outputPath().releaseExportOutputPath(*outputLease);

    auto screenshot = surroundings.openEditor(MediaKind::screenshot);
    const auto imageReservation = screenshot->exports().reserveAutomationImageExport(nullptr);
    const auto imageLease = screenshot->exports().outputPath().beginExportOutputPath(surroundings.output("b.png"));
    screenshot->sourceImage.set(nullptr);
    EXPECT_EQ(refusal([&] { screenshot->exports().startAutomationImageExport(surroundings.output("b.png"), imageReservation, *imageLease,
        nullptr); }),
        "the screenshot's image is not loaded yet");
    EXPECT_EQ(screenshot->exports().automationExportRunID(), 0u);
    screenshot->exports().outputPath().releaseExportOutputPath(*imageLease);
}

TEST(EditorViewModelAutomationExport, AVideoRunRecordsItsSettingsAndLeavesTheStoredDefaults)
{
    AutomationSurroundings surroundings;
    auto editor = surroundings.openEditor(MediaKind::video);
    const auto storedBefore = surroundings.preferences.defaults->value(VideoExportDefaultsStore::key);
    editor->exports().exportVideoQualityPercent().set(64);

    const auto runID = startVideo(surroundings, *editor);

    EXPECT_EQ(runID, 1u);
    EXPECT_EQ(editor->exports().automationExportRunID(), 1u);
    EXPECT_EQ(editor->exports().automationExportPhase(), (Phase { Phase::Exporting { 0 } }));
    auto& exporter = surroundings.videoExporters.last();
    ASSERT_EQ(exporter.calls.size(), 1u);
    EXPECT_EQ(exporter.calls[0].videoQualityPercent, 64);

    exporter.calls[0].progressHandler(1.7);
    surroundings.executor.runUntilIdle();
    EXPECT_EQ(editor->exports().automationExportPhase(), (Phase { Phase::Exporting { 1.7 } })) << "progress is stored unclamped";

    exporter.calls[0].completion(ExportedFile { (surroundings.folder / "out.mp4"), std::nullopt }, nullptr);
    exporter.calls[0].progressHandler(0.4);
    surroundings.executor.runUntilIdle();

    EXPECT_EQ(editor->exports().automationExportPhase(), (Phase { Phase::Done { surroundings.folder / "out.mp4", std::nullopt } }));
    EXPECT_EQ(editor->project->lastExportVideoQualityPercent, 64);
    EXPECT_EQ(surroundings.preferences.defaults->value(VideoExportDefaultsStore::key), storedBefore);
    EXPECT_FALSE(editor->exports().isVideoExportBusy());
    EXPECT_FALSE(editor->exports().automationVideoExporter());
    EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
}

TEST(EditorViewModelAutomationExport, FailuresEndInTheirPhases)
{
    struct Case {
        const char* name;
        ExportError error;
        Phase phase;
    };
    const std::vector<Case> cases {
        { "an unsolicited cancellation", ExportError::cancelled(), { Phase::Cancelled {} } },
        { "a kept output", ExportError::outputRecoveryRequired({ "/z/kept", "/a/kept" }, std::nullopt),
            { Phase::OutcomeUnknown { ExportError::outputRecoveryRequired({ "/z/kept", "/a/kept" }, std::nullopt).message(), { "/z/kept", "/a/kept" } } } },
        { "a full disk", ExportError::diskFull(), { Phase::Failed { ExportError::diskFull().message() } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AutomationSurroundings surroundings;
        auto editor = surroundings.openEditor(MediaKind::screenshot);
        startImage(surroundings, *editor);
        surroundings.imageExporters.last().fail(testCase.error);

        EXPECT_EQ(editor->exports().automationExportPhase(), testCase.phase);
        EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
        EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
        EXPECT_EQ(editor->project->lastExportFormat, std::nullopt);
    }
}

TEST(EditorViewModelAutomationExport, AnImageRunRecordsItsSnapshotAndListsAWarningsFiles)
{
    AutomationSurroundings surroundings;
    auto editor = surroundings.openEditor(MediaKind::screenshot);
    editor->exports().imageExportWidthPx().set(777);
    editor->exports().imageExportScalePreset().set(ImageExportScalePreset::custom);
    const auto runID = startImage(surroundings, *editor);
    editor->exports().imageExportWidthPx().set(555);
    const ExportRecoveryWarning warning { "kept", "Saved, but a file was kept.", { "/kept" }, "/journal" };

    surroundings.imageExporters.last().succeed(warning);

    EXPECT_EQ(runID, 1u);
    EXPECT_EQ(editor->exports().automationExportPhase(), (Phase { Phase::Done { surroundings.folder / "out.png", warning } }));
    EXPECT_EQ(editor->project->lastImageExportWidthPx, 777);
    EXPECT_EQ(surroundings.recoveriesIncluded, (std::vector<std::vector<std::string>> { { "/kept" } }));
    EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
}

TEST(EditorViewModelAutomationExport, CancellingOnlyWorksWhileExportingAndWhenTheExporterStops)
{
    AutomationSurroundings surroundings;
    auto editor = surroundings.openEditor(MediaKind::video);
    EXPECT_FALSE(editor->exports().cancelAutomationExport());

    startVideo(surroundings, *editor);
    auto& exporter = surroundings.videoExporters.last();
    exporter.acceptedCancels = 0;
    EXPECT_FALSE(editor->exports().cancelAutomationExport());
    EXPECT_TRUE(editor->exports().automationExportPhase().isExporting());
    EXPECT_TRUE(editor->exports().isVideoExportBusy());

    exporter.acceptedCancels = 2;
    EXPECT_TRUE(editor->exports().cancelAutomationExport());
    EXPECT_EQ(editor->exports().automationExportPhase(), Phase { Phase::Cancelled {} });
    EXPECT_FALSE(editor->exports().isVideoExportBusy());
    EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
    EXPECT_FALSE(editor->exports().cancelAutomationExport());
}

TEST(EditorViewModelAutomationExport, AnOlderRunsCompletionIsIgnoredAndReleasesNothing)
{
    AutomationSurroundings surroundings;
    auto editor = surroundings.openEditor(MediaKind::video);
    startVideo(surroundings, *editor, "first.mp4");
    auto firstCompletion = surroundings.videoExporters.last().calls[0].completion;
    ASSERT_TRUE(editor->exports().cancelAutomationExport());
    const auto second = startVideo(surroundings, *editor, "second.mp4");
    EXPECT_EQ(second, 2u);

    firstCompletion(ExportedFile { surroundings.folder / "first.mp4", std::nullopt }, nullptr);

    EXPECT_EQ(editor->exports().automationExportPhase(), (Phase { Phase::Exporting { 0 } }));
    EXPECT_TRUE(editor->exports().isVideoExportBusy());
    EXPECT_TRUE(editor->exports().outputPath().exportOutputPathLease());
    EXPECT_EQ(editor->project->lastExportFormat, std::nullopt);
}

TEST(EditorViewModelAutomationExport, AnImageStartTheRunRefusesEndsIdleWithTheNewIdentifier)
{
    AutomationSurroundings surroundings;
    auto editor = surroundings.openEditor(MediaKind::screenshot);
    startImage(surroundings, *editor);
    surroundings.imageExporters.last().succeed();
    const auto reservation = editor->exports().reserveAutomationImageExport(nullptr);
    const auto outputLease = editor->exports().outputPath().beginExportOutputPath(surroundings.output("again.png"));
    // A run already in flight under the same lease makes the exporter hand-off refuse.
    editor->exports().imageExporter() = std::make_shared<RecordingImageExporter>();

    EXPECT_EQ(refusal([&] { editor->exports().startAutomationImageExport(surroundings.output("again.png"), reservation, *outputLease,
        nullptr); }),
        "an export is already in progress");
    EXPECT_EQ(editor->exports().automationExportPhase(), Phase {});
    EXPECT_EQ(editor->exports().automationExportRunID(), 2u);
}
