#include "app/ui/export/ExportSheetRunner.h"

#include "app/editor/export/EditorExports.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/tests/EditorSaveTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/model/project/AppPreferences.h"
#include "app/render/export/VideoExporter.h"
#include "app/render/export/image/ImageExporter.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "app/ui/export/ExportSavePanel.h"
#include "app/ui/export/ExportSheetController.h"
#include "app/ui/export/ExportSheetRun.h"
#include "app/ui/export/ExportSheetRunResult.h"
#include "app/ui/export/tests/ScriptedExportSavePanel.h"
#include "platform/fs/FileSystem.h"
#include "platform/media/tests/FfprobeReport.h"
#include "platform/media/tests/MediaWriterDriver.h"
#include "platform/paths/Paths.h"
#include "tests/support/Patience.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <vector>

using namespace kestrovane;
using namespace kestrovane::test;

namespace ExportSheetRunnerTests {

constexpr const char* anotherExport = "Another export is already in progress.";
constexpr const char* badDestination = "Choose a file path that isn\u2019t an open source file, project, folder, package, or link.";
const double patienceSeconds = std::chrono::duration<double>(patience).count();

// Output leases of the registry the whole process shares.
std::set<std::uint64_t> heldOutputLeases()
{
    return ExportOutputPathRegistry::shared().withState([](const auto& state) { return state.activeOutputLeaseGenerations(); });
}

// A save's package writer also reaches the process's own recovery lease, which is made where it is first
// asked for: the other tests take it in the folders set aside for the whole program, so it is taken
// there before the environment's own folders are put in place.
std::unique_ptr<SaveEnvironment> savingEnvironment()
{
    isolatedRecoveryLease();
    return std::make_unique<SaveEnvironment>();
}

struct RunSetup {
    MediaKind mediaKind = MediaKind::video;
    // Exporters that deliver on the editor's executor; recording ones when none are given.
    std::function<std::shared_ptr<VideoExporting>(MainExecutor&)> makeVideoExporter;
    std::function<std::shared_ptr<ImageExporting>(MainExecutor&)> makeImageExporter;
    SharedRecoveryProcessLease* recoveryLease = nullptr;
    std::optional<std::filesystem::path> recording;
    // The editor can save for real (rig.saves).
    bool saves = false;
};

// A sheet's controller and run over an editor of the media kind, with its files in a temporary folder.
// Unless a test says otherwise the exporters record their calls. Every scenario must end with nothing
// held: no export lease of either kind, no output path, no preparation task.
struct RunRig {

    std::unique_ptr<SaveEnvironment> saves;
    EditorSurroundings surroundings;
    TemporaryDirectory folder;
    std::set<std::uint64_t> outputLeasesBefore = heldOutputLeases();
    std::shared_ptr<RecordingVideoExporter> recordingExporter = std::make_shared<RecordingVideoExporter>();
    ExporterFactory<RecordingImageExporter> imageExporters;
    std::shared_ptr<ScriptedExportSavePanel> panel = std::make_shared<ScriptedExportSavePanel>();
    std::vector<std::string> reviewedFailures;
    std::vector<std::vector<std::string>> reviewedRecoveries;
    int commitAttempts = 0;
    std::shared_ptr<EditorViewModel> editor;
    std::unique_ptr<ExportSheetController> sheet;
    std::unique_ptr<ExportSheetRunner> runner;

    explicit RunRig(RunSetup setup = {})
        : saves(setup.saves ? savingEnvironment() : nullptr)
    {
        auto services = surroundings.services();
        if (saves)
            saves->addTo(services);
        if (setup.makeImageExporter)
            services.makeImageExporter = [factory = setup.makeImageExporter, this] { return factory(surroundings.executor); };
        else
            services.makeImageExporter = imageExporters.make();
        Project project = setup.recording ? Project(Url::fileUrl(setup.recording->string()), 0.5, *surroundings.preferences.defaults)
                                          : makeProject(*surroundings.preferences.defaults);
        project.mediaKind = setup.mediaKind;
        editor = EditorViewModel::make(std::move(project), surroundings.saveQueueID, std::nullopt, false, false, true, services);
        editor->sourcePixelSize.set(Size { 64, 36 });
        if (setup.mediaKind == MediaKind::screenshot) {
            QImage picture(16, 12, QImage::Format_ARGB32_Premultiplied);
            picture.fill(Qt::red);
            editor->sourceImage.set(std::make_shared<const QImage>(std::move(picture)));
        }
        turn();
        std::shared_ptr<VideoExporting> exporter = recordingExporter;
        if (setup.makeVideoExporter)
            exporter = setup.makeVideoExporter(surroundings.executor);
        sheet = std::make_unique<ExportSheetController>(editor, ExportSheetController::Environment {
            .mainExecutor = &surroundings.executor,
            .userDefaults = surroundings.preferences.defaults,
            .exporter = exporter,
            .screenScale = [] { return std::optional<double>(1); },
            .generateScreenshotThumbnail = {},
            .startExport = [this] { runner->startExport(); },
        });
        runner = std::make_unique<ExportSheetRunner>(editor, *sheet, ExportSheetRunner::Environment {
            .mainExecutor = &surroundings.executor,
            .userDefaults = surroundings.preferences.defaults,
            .savePanel = panel,
            .exporter = exporter,
            .recoveryLease = setup.recoveryLease,
            .runInBackground = [this](std::function<void()> work) { surroundings.backgroundWork.push_back(std::move(work)); },
            .validateDestination = {},
            .recoveryReview = {
                .includeFailure = [this](const std::exception& error) {
                    reviewedFailures.push_back(error.what());
                    return true;
                },
                .includeCurrentExportRecovery = [this](const std::filesystem::path&, const std::vector<std::string>& paths,
                                                    const std::string&) { reviewedRecoveries.push_back(paths); },
            },
        });
        sheet->handleAppear();
        turn();
    }

    ~RunRig()
    {
        turn();
        const auto& exports = editor->exports();
        EXPECT_EQ(exports.imageExportOwnership().activeLease, std::nullopt) << "an image lease is still held";
        EXPECT_EQ(exports.videoExportOwnership().activeLease(), std::nullopt) << "a video lease is still held";
        EXPECT_EQ(exports.outputPath().exportOutputPathLease(), std::nullopt) << "the editor still holds an output path";
        EXPECT_EQ(heldOutputLeases(), outputLeasesBefore) << "the registry still holds an output path";
        if (sheet) {
            EXPECT_FALSE(sheet->exportPreparationTask.has_value()) << "a preparation task is left";
            EXPECT_FALSE(sheet->runOutputPathLease.has_value());
        }
        // A save the scenario started runs to its end.
        if (saves)
            SaveEnvironment::settle(surroundings);
    }

    void turn() { surroundings.executor.runUntilIdle(); }

    // The destination check off the main thread, then what it posts back.
    void checkDestinations()
    {
        turn();
        surroundings.runBackgroundWork();
        turn();
    }

    const ExportSheetState& state() const { return sheet->state(); }
    std::filesystem::path output(const char* name) const { return folder / name; }

    // Presses export, answers the panel with the file and lets the run reach its exporter.
    void startWriting(const char* name)
    {
        panel->answer = output(name);
        sheet->primaryAction();
        checkDestinations();
    }

    RecordingVideoExporter::Call& videoCall() { return recordingExporter->calls.back(); }

    void deliverProgress(double value)
    {
        videoCall().progressHandler(value);
        turn();
    }

    void deliver(std::optional<ExportedFile> file, std::exception_ptr error = {})
    {
        videoCall().completion(std::move(file), std::move(error));
        turn();
    }
};

// An edit of the kind is pending and refuses to be committed; the rig counts the attempts.
void refusePendingEdit(RunRig& rig, EditorPendingEditRegistry::Kind kind)
{
    rig.editor->pendingEditRegistry().registerKind(kind, { .hasPending = [] { return true; }, .blocks = [](auto) { return false; },
        .commit = [&rig](auto) {
            ++rig.commitAttempts;
            return false;
        } });
}

void writeText(const std::filesystem::path& path, const std::string& text = "old")
{
    std::ofstream(path) << text;
}

}

using namespace ExportSheetRunnerTests;

TEST(ExportSheetRunner, ARefusalShowsItsMessageAndHoldsNothingWithoutAskingWhereToSave)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        std::function<void(RunRig&)> arrange;
        std::string message;
        int commitAttempts = 0;
    };
    TemporaryDirectory storage;
    // Never started: still starting up.
    SharedRecoveryProcessLease startingUp(storage.path(), "recovery.lock", FileSystem::real());
    const std::vector<Case> cases {
        { "a project save runs", MediaKind::video, [](RunRig& rig) { rig.saves->startSave(*rig.editor); },
            "Wait for the current save or export to finish, then try again." },
        { "automation exports the video", MediaKind::video,
            [](RunRig& rig) { ASSERT_TRUE(rig.editor->exports().videoExportOwnership().begin(VideoExportOwner::automation(3))); }, anotherExport },
        { "the screenshot is not decoded, before any edit is committed", MediaKind::screenshot,
            [](RunRig& rig) {
                rig.editor->sourceImage.set(nullptr);
                refusePendingEdit(rig, EditorPendingEditRegistry::Kind::annotationText);
            },
            "Image not loaded yet. Wait a moment and try again." },
        { "the caption being typed refuses", MediaKind::video,
            [](RunRig& rig) { refusePendingEdit(rig, EditorPendingEditRegistry::Kind::captionInput); },
            "Finish or correct the caption edit before exporting.", 1 },
        { "an edit of the screenshot refuses", MediaKind::screenshot,
            [](RunRig& rig) { refusePendingEdit(rig, EditorPendingEditRegistry::Kind::annotationText); }, "Finish the current edit, then try again.", 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RunRig rig({ .mediaKind = entry.mediaKind, .saves = true });
        entry.arrange(rig);
        const auto imageBefore = rig.editor->exports().imageExportOwnership();
        const auto videoBefore = rig.editor->exports().videoExportOwnership();
        rig.sheet->primaryAction();
        rig.turn();
        EXPECT_EQ(rig.state().exportError, entry.message);
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_TRUE(rig.panel->requests.empty());
        EXPECT_EQ(rig.state().videoExportLease, std::nullopt);
        EXPECT_EQ(rig.state().imageExportLease, std::nullopt);
        EXPECT_EQ(rig.editor->exports().imageExportOwnership(), imageBefore);
        EXPECT_EQ(rig.editor->exports().videoExportOwnership(), videoBefore);
        EXPECT_EQ(rig.commitAttempts, entry.commitAttempts);
        if (auto lease = rig.editor->exports().videoExportOwnership().activeLease())
            rig.editor->exports().videoExportOwnership().release(*lease);
    }

    RunRig rig({ .mediaKind = MediaKind::video, .recoveryLease = &startingUp });
    rig.sheet->primaryAction();
    EXPECT_EQ(rig.state().exportError, "Kestrovane is still starting up. Try again in a moment.");
    EXPECT_TRUE(rig.panel->requests.empty());
}

TEST(ExportSheetRunner, TheSavePanelOffersTheFormatsFileInTheRememberedFolderAndADismissedPanelHoldsNothing)
{
    struct Case {
        const char* name;
        MediaKind mediaKind;
        ExportFormat format;
        bool remembered;
        const char* extension;
    };
    const std::vector<Case> cases {
        { "MP4 in the Desktop", MediaKind::video, ExportFormat::mp4, false, ".mp4" },
        { "GIF in the remembered folder", MediaKind::video, ExportFormat::gif, true, ".gif" },
        { "PNG in the remembered folder", MediaKind::screenshot, ExportFormat::png, true, ".png" },
        { "JPEG, never .jpg", MediaKind::screenshot, ExportFormat::jpeg, false, ".jpeg" },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RunRig rig({ .mediaKind = entry.mediaKind });
        rig.editor->exports().exportFormat().set(entry.format);
        rig.turn();
        if (entry.remembered)
            AppPreferences::setScreenshotSaveDirectory(rig.folder.path(), *rig.surroundings.preferences.defaults);
        rig.sheet->runState().exportError = "an earlier failure";
        bool leaseHeldWhileOpen = false;
        rig.panel->whileOpen = [&] { leaseHeldWhileOpen = rig.editor->exports().isExportBusy(); };
        rig.sheet->primaryAction();
        ASSERT_EQ(rig.panel->requests.size(), 1u);
        const auto& request = rig.panel->requests[0];
        EXPECT_EQ(request.format, entry.format);
        EXPECT_TRUE(request.proposedFileName.endsWith(entry.extension)) << request.proposedFileName.toStdString();
        if (entry.remembered)
            EXPECT_TRUE(std::filesystem::equivalent(request.directory, rig.folder.path()));
        else
            EXPECT_EQ(request.directory, Paths::picturesDirectory());
        EXPECT_TRUE(leaseHeldWhileOpen) << "the export lease is taken before the panel opens";
        EXPECT_FALSE(rig.editor->exports().isExportBusy()) << "given back at once";
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_EQ(rig.state().exportError, "an earlier failure") << "a dismissal says nothing";

        rig.sheet->primaryAction();
        EXPECT_EQ(rig.panel->requests.size(), 2u) << "the next press asks again";
    }
}

TEST(ExportSheetRunner, ADestinationThatIsNoPlainFileOrAnInputOfARunningJobIsRefusedAndLeftAlone)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        bool protectedInput;
    };
    const std::vector<Case> cases {
        { "a folder", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }, false },
        { "a package", [](const std::filesystem::path& path) {
             std::filesystem::create_directory(path);
             writeText(path / "project.json", "{}");
         }, false },
        { "a link to a file", [](const std::filesystem::path& path) {
             writeText(path.parent_path() / "target.mp4");
             std::filesystem::create_symlink(path.parent_path() / "target.mp4", path);
         }, false },
        { "a dangling link", [](const std::filesystem::path& path) { std::filesystem::create_symlink(path.parent_path() / "nowhere", path); }, false },
        { "a pipe", [](const std::filesystem::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false },
        { "the source of a running job", [](const std::filesystem::path& path) { writeText(path); }, true },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RunRig rig;
        const auto destination = rig.output("Demo.mp4");
        entry.make(destination);
        std::optional<ExportOutputPathRegistry::ProtectedInputLease> protection;
        if (entry.protectedInput) {
            protection = ExportOutputPathRegistry::shared().withState(
                [&](auto& state) { return state.protectInput(Url::fileUrl(destination.string()), false); });
            ASSERT_TRUE(protection);
        }
        struct stat before {};
        ASSERT_EQ(::lstat(destination.c_str(), &before), 0);

        rig.startWriting("Demo.mp4");
        EXPECT_EQ(rig.state().exportError, badDestination);
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_EQ(rig.state().panel(), ExportSheetPanel::settings);
        EXPECT_EQ(rig.state().videoExportLease, std::nullopt);
        EXPECT_TRUE(rig.recordingExporter->calls.empty());
        struct stat after {};
        ASSERT_EQ(::lstat(destination.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "nothing followed, replaced or removed";
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (protection)
            ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.releaseProtectedInput(*protection); });
    }
}

TEST(ExportSheetRunner, ANewOrRegularFileIsWrittenUnderTheRunsOwnOutputPath)
{
    for (const bool existing : { false, true }) {
        SCOPED_TRACE(existing ? "an existing file" : "a new file");
        RunRig rig;
        if (existing)
            writeText(rig.output("Demo.mp4"));
        rig.startWriting("Demo.mp4");
        ASSERT_EQ(rig.recordingExporter->calls.size(), 1u);
        const auto& call = rig.videoCall();
        EXPECT_EQ(call.outputURL, Url::fileUrl(rig.output("Demo.mp4").string()));
        EXPECT_EQ(call.outputPathLease, rig.sheet->runOutputPathLease);
        EXPECT_EQ(call.outputPathLease, rig.editor->exports().outputPath().exportOutputPathLease());
        EXPECT_EQ(call.format, ExportFormat::mp4);
        EXPECT_TRUE(rig.state().isExporting);
        EXPECT_TRUE(rig.state().exportStartedAt.has_value());
        EXPECT_FALSE(rig.sheet->exportPreparationTask.has_value()) << "preparing is over";
        rig.deliver(std::nullopt, std::make_exception_ptr(ExportError::cancelled()));
    }
}

TEST(ExportSheetRunner, APathAnotherEditorWritesEndsTheRunAndGivesTheLeaseBack)
{
    RunRig rig;
    RunRig other;
    const auto url = Url::fileUrl(rig.output("Shared.mp4").string());
    const auto othersLease = other.editor->exports().outputPath().beginExportOutputPath(url);
    ASSERT_TRUE(othersLease);
    rig.startWriting("Shared.mp4");
    EXPECT_EQ(rig.state().exportError, anotherExport);
    EXPECT_FALSE(rig.state().isExporting);
    EXPECT_FALSE(rig.editor->exports().isVideoExportBusy());
    EXPECT_TRUE(rig.recordingExporter->calls.empty());
    EXPECT_TRUE(other.editor->exports().outputPath().ownsExportOutputPath(*othersLease)) << "the other run keeps its path";
    other.editor->exports().outputPath().releaseExportOutputPath(*othersLease);
}

TEST(ExportSheetRunner, ACancelEndsTheRunWithoutAWordFromItAndLateValuesChangeNothing)
{
    {
        SCOPED_TRACE("while the destination is checked");
        RunRig rig;
        rig.panel->answer = rig.output("Demo.mp4");
        rig.sheet->primaryAction();
        rig.turn();
        ASSERT_EQ(rig.surroundings.backgroundWork.size(), 1u) << "the check waits off the main thread";
        EXPECT_TRUE(rig.state().isExporting);
        rig.sheet->cancelExport();
        EXPECT_TRUE(rig.state().exportCancelled);
        rig.checkDestinations();
        EXPECT_EQ(rig.state().exportError, std::nullopt);
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_TRUE(rig.recordingExporter->calls.empty());
        EXPECT_EQ(rig.recordingExporter->cancels, 0);
    }
    {
        SCOPED_TRACE("while writing");
        RunRig rig;
        rig.startWriting("Demo.mp4");
        rig.surroundings.clock.advance(20);
        rig.deliverProgress(0.4);
        const auto progress = rig.state().exportProgress;
        const auto estimate = rig.state().estimatedRemaining;
        ASSERT_TRUE(estimate.has_value());
        rig.sheet->cancelExport();
        EXPECT_EQ(rig.recordingExporter->cancels, 1);
        rig.surroundings.clock.advance(5);
        rig.deliverProgress(0.6);
        rig.deliver(ExportedFile { rig.output("Demo.mp4"), std::nullopt });
        EXPECT_EQ(rig.state().exportProgress, progress);
        EXPECT_EQ(rig.state().estimatedRemaining, estimate);
        EXPECT_EQ(rig.state().exportedURL, std::nullopt);
        EXPECT_EQ(rig.state().exportError, std::nullopt);
        EXPECT_EQ(rig.state().panel(), ExportSheetPanel::settings);
    }
}

TEST(ExportSheetRunner, ProgressIsClampedBeforeItIsShownAndTheEstimateOnlyShrinks)
{
    RunRig rig;
    rig.startWriting("Demo.mp4");
    struct Step {
        const char* name;
        double advance;
        double value;
        double shownProgress;
        std::optional<double> shownEstimate;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Step> steps {
        { "below the range", 0, -0.5, 0, std::nullopt },
        { "above the range", 0, 1.5, 1, std::nullopt },
        { "not a number is dropped", 0, nan, 1, std::nullopt },
        { "infinity is dropped", 0, infinity, 1, std::nullopt },
        { "too early for an estimate", 10, 0.2, 0.2, std::nullopt },
        { "20 s at a quarter", 10, 0.25, 0.25, 60 },
        { "a slower pace does not grow it", 10, 0.3, 0.3, 60 },
        { "a faster one shrinks it", 10, 0.8, 0.8, 10 },
        { "late in the run", 0, 0.96, 0.96, std::nullopt },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        rig.surroundings.clock.advance(step.advance);
        rig.deliverProgress(step.value);
        EXPECT_DOUBLE_EQ(rig.state().exportProgress, step.shownProgress);
        EXPECT_EQ(rig.state().estimatedRemaining.has_value(), step.shownEstimate.has_value());
        if (step.shownEstimate && rig.state().estimatedRemaining) {
            EXPECT_NEAR(*rig.state().estimatedRemaining, *step.shownEstimate, 1e-9);
        }
    }

    rig.videoCall().onFallbackRetry();
    rig.videoCall().onFallbackRetry();
    rig.turn();
    EXPECT_TRUE(rig.state().isRetryingWithFallbackEncoder);
    rig.deliver(std::nullopt, std::make_exception_ptr(ExportError::cancelled()));
    EXPECT_TRUE(rig.state().isRetryingWithFallbackEncoder) << "until the next run";
    rig.startWriting("Again.mp4");
    EXPECT_FALSE(rig.state().isRetryingWithFallbackEncoder);
    EXPECT_EQ(rig.state().exportProgress, 0);
    rig.deliver(std::nullopt, std::make_exception_ptr(ExportError::cancelled()));
}

TEST(ExportSheetRunner, ARunWhoseLeaseSomeoneElseEndedGoesBackToTheSettings)
{
    {
        SCOPED_TRACE("while the destination is checked");
        RunRig rig;
        rig.panel->answer = rig.output("Demo.mp4");
        rig.sheet->primaryAction();
        rig.turn();
        ASSERT_TRUE(rig.editor->exports().videoExportOwnership().release(*rig.state().videoExportLease));
        rig.checkDestinations();
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_EQ(rig.state().panel(), ExportSheetPanel::settings);
        EXPECT_TRUE(rig.recordingExporter->calls.empty());
    }
    {
        SCOPED_TRACE("while writing");
        RunRig rig;
        rig.startWriting("Demo.mp4");
        ASSERT_TRUE(rig.editor->exports().videoExportOwnership().release(*rig.state().videoExportLease));
        rig.deliver(ExportedFile { rig.output("Demo.mp4"), std::nullopt });
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_EQ(rig.state().exportedURL, std::nullopt) << "the result belongs to no run of the sheet any more";
        EXPECT_EQ(rig.editor->exports().outputPath().exportOutputPathLease(), std::nullopt) << "its own path given back";
    }
}

TEST(ExportSheetRunner, AResultArrivingAfterTheSheetWentIsStillRecordedAndGivesEverythingBack)
{
    RunRig rig;
    rig.startWriting("Demo.mp4");
    // Already committing: the exporter cannot cancel, so removal leaves the run its claims.
    rig.recordingExporter->acceptedCancels = 0;
    rig.sheet->handleDisappear();
    EXPECT_TRUE(rig.editor->exports().isVideoExportBusy());
    rig.runner.reset();
    rig.sheet.reset();

    writeText(rig.output("Demo.mp4"), "movie");
    rig.deliver(ExportedFile { rig.output("Demo.mp4"), std::nullopt });
    EXPECT_EQ(rig.editor->project->lastExportFormat, ExportFormat::mp4);
    EXPECT_TRUE(std::filesystem::equivalent(AppPreferences::screenshotSaveDirectory(*rig.surroundings.preferences.defaults), rig.folder.path()));
}

TEST(ExportSheetRunner, AFileWrittenAfterItsLeaseEndedIsStillShownWithoutStoringTheRunsSettings)
{
    RunRig rig;
    ExportSheetRun run;
    run.videoSnapshot.emplace(rig.editor->exports(), rig.state().videoDefaultsSessionID);
    // A lease of the session that is not, or no longer, the editor's active one.
    run.videoLease = VideoExportLease { VideoExportOwner::exportSheet(*rig.state().videoDefaultsSessionID), 41 };
    run.outputURL = Url::fileUrl(rig.output("Demo.mp4").string());
    writeText(rig.output("Demo.mp4"), "movie");
    rig.editor->exports().markExportSheetSettingsEdited({ VideoExportDefaultField::resolution }, rig.state().videoDefaultsSessionID);
    const auto formatBefore = rig.editor->project->lastExportFormat;

    const auto outcome = finishExportSheetRun(*rig.editor, run, ExportedFile { rig.output("Demo.mp4"), std::nullopt }, nullptr,
        *rig.surroundings.preferences.defaults, {});
    EXPECT_EQ(outcome.exportedURL, run.outputURL) << "the file is there, so the sheet shows it";
    EXPECT_EQ(outcome.exportError, std::nullopt);
    EXPECT_EQ(rig.editor->project->lastExportFormat, formatBefore) << "the run's settings are not recorded";
    EXPECT_EQ(VideoExportDefaultsStore::load(*rig.surroundings.preferences.defaults), std::nullopt);
    EXPECT_TRUE(std::filesystem::equivalent(AppPreferences::screenshotSaveDirectory(*rig.surroundings.preferences.defaults), rig.folder.path()));
}

TEST(ExportSheetRunner, TheResultShowsTheFileOrWhyNotAndHandsKeptFilesToTheReview)
{
    struct Case {
        const char* name;
        std::function<void(RunRig&)> deliver;
        std::optional<std::string> message;
        bool exported;
        std::size_t reviewedFailures;
        std::size_t reviewedRecoveries;
    };
    const auto output = [](RunRig& rig) { return rig.output("Demo.mp4"); };
    const std::vector<Case> cases {
        { "a failure", [](RunRig& rig) { rig.deliver(std::nullopt, std::make_exception_ptr(ExportError::diskFull())); },
            ExportError::diskFull().message(), false, 1, 0 },
        { "a cancellation says nothing", [](RunRig& rig) { rig.deliver(std::nullopt, std::make_exception_ptr(ExportError::cancelled())); },
            std::nullopt, false, 1, 0 },
        { "a file that is not there", [&](RunRig& rig) { rig.deliver(ExportedFile { output(rig), std::nullopt }); },
            "Saved, but Kestrovane can\u2019t see the file right now: " + std::string(), false, 0, 0 },
        { "the file", [&](RunRig& rig) {
             writeText(output(rig), "movie");
             rig.deliver(ExportedFile { output(rig), std::nullopt });
         }, std::nullopt, true, 0, 0 },
        { "the file with kept files", [&](RunRig& rig) {
             writeText(output(rig), "movie");
             rig.deliver(ExportedFile { output(rig), ExportRecoveryWarning::make({ "/kept/one" }, "/journal") });
         }, std::nullopt, true, 0, 1 },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        RunRig rig;
        rig.startWriting("Demo.mp4");
        entry.deliver(rig);
        auto message = entry.message;
        if (message && message->ends_with(": "))
            *message += output(rig).string();
        EXPECT_EQ(rig.state().exportError, message);
        EXPECT_FALSE(rig.state().isExporting);
        EXPECT_EQ(rig.state().exportedURL.has_value(), entry.exported);
        EXPECT_EQ(rig.reviewedFailures.size(), entry.reviewedFailures);
        EXPECT_EQ(rig.reviewedRecoveries.size(), entry.reviewedRecoveries);
        const auto folder = AppPreferences::screenshotSaveDirectory(*rig.surroundings.preferences.defaults);
        const bool remembered = std::filesystem::exists(folder) && std::filesystem::equivalent(folder, rig.folder.path());
        EXPECT_EQ(remembered, entry.exported) << "only a written file's folder is remembered";
        if (entry.exported) {
            EXPECT_EQ(rig.state().exportedURL, Url::fileUrl(output(rig).string()));
            EXPECT_EQ(rig.state().panel(), ExportSheetPanel::completed);
            EXPECT_EQ(rig.state().exportRecoveryWarning.has_value(), entry.reviewedRecoveries > 0);
            EXPECT_EQ(rig.editor->project->lastExportFormat, ExportFormat::mp4);
        }
    }
}

TEST(ExportSheetRunner, AGeneratedClipIsEncodedToTheChosenFileAndItsSettingsAreRemembered)
{
    auto& recovery = isolatedRecoveryLease();
    TemporaryDirectory media;
    const auto recording = media / "recording.mov";
    writeRecordingSegment(recording, 64, 36, 0, { .frameCount = 30 });
    const auto makeVideoExporter = [](MainExecutor& main) -> std::shared_ptr<VideoExporting> {
        VideoExporter::Services services;
        services.main = &main;
        services.pipeline.finishTimers = &main;
        return std::make_shared<VideoExporter>(services);
    };
    RunRig rig({ .mediaKind = MediaKind::video, .makeVideoExporter = makeVideoExporter, .makeImageExporter = {}, .recoveryLease = &recovery,
        .recording = recording });
    rig.editor->exports().exportResolution().set(ExportResolution::one);
    rig.editor->exports().markExportSheetSettingsEdited({ VideoExportDefaultField::resolution }, rig.state().videoDefaultsSessionID);

    rig.startWriting("Demo.mp4");
    ASSERT_TRUE(rig.state().isExporting);
    ASSERT_TRUE(rig.surroundings.executor.runUntil([&] { return !rig.state().isExporting; }, 120));
    rig.turn();
    ASSERT_EQ(rig.state().exportError, std::nullopt);
    const auto written = rig.output("Demo.mp4");
    EXPECT_EQ(rig.state().exportedURL, Url::fileUrl(written.string()));
    EXPECT_EQ(rig.state().panel(), ExportSheetPanel::completed);
    const auto report = ffprobeReport(written);
    ASSERT_TRUE(report.contains("streams"));
    EXPECT_EQ(report["streams"][0]["codec_type"], "video");
    EXPECT_EQ(report["streams"][0]["width"], 64);
    EXPECT_EQ(rig.editor->project->lastExportFormat, ExportFormat::mp4);
    const auto stored = VideoExportDefaultsStore::load(*rig.surroundings.preferences.defaults);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->resolution, ExportResolution::one) << "the field edited in the session";

    const auto another = rig.surroundings.open();
    const auto next = ExportSavePanelRequest::forExport(*another, ExportFormat::mp4, *rig.surroundings.preferences.defaults);
    EXPECT_TRUE(std::filesystem::equivalent(next.directory, rig.folder.path())) << "another editor's panel opens where the file went";
}

TEST(ExportSheetRunner, AScreenshotIsRenderedToThePNGChosen)
{
    auto& recovery = isolatedRecoveryLease();
    const auto makeImageExporter = [](MainExecutor& main) -> std::shared_ptr<ImageExporting> {
        return std::make_shared<ImageExporter>(ImageExporter::Services { .main = &main, .pool = nullptr, .fileSystem = nullptr, .render = {} });
    };
    RunRig rig({ .mediaKind = MediaKind::screenshot, .makeVideoExporter = {}, .makeImageExporter = makeImageExporter, .recoveryLease = &recovery,
        .recording = std::nullopt });

    rig.startWriting("Shot.png");
    ASSERT_TRUE(rig.surroundings.executor.runUntil([&] { return !rig.state().isExporting; }, patienceSeconds));
    rig.turn();
    ASSERT_EQ(rig.state().exportError, std::nullopt);
    EXPECT_EQ(rig.state().exportedURL, Url::fileUrl(rig.output("Shot.png").string()));
    const QImage written(QString::fromStdString(rig.output("Shot.png").string()));
    ASSERT_FALSE(written.isNull());
    EXPECT_GE(written.width(), 16);
    EXPECT_EQ(rig.editor->project->lastExportFormat, ExportFormat::png);
    EXPECT_TRUE(std::filesystem::equivalent(AppPreferences::screenshotSaveDirectory(*rig.surroundings.preferences.defaults), rig.folder.path()));
}
