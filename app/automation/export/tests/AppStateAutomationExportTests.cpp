#include "app/automation/AppStateAutomation.h"

#include "app/automation/ledgers/AutomationProcessFilePath.h"
#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/tests/EditorSaveTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "app/model/captions/TranscriptError.h"
#include "app/state/exportjobs/AutomationExportJobLedger.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/storage/durable/ExportOutputPathRegistry.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kestrovane::appStateAutomationExportTests {
namespace {

using namespace test;
using State = AutomationExportStatus::State;

const std::string alreadyExporting = "an export is already in progress";
const std::string consumed = "jobId was already consumed by an earlier export.start; inspect its status and generate a new UUID for a new export";

// The automation state over one real editor whose exports go to recording exporters, kept in a real
// window store that retires it when its window closes; destinations lie in a temporary folder.
struct ExportFixture {
    // With `saves`, the editor can save for real; first, so that it outlives the editor's saves.
    std::unique_ptr<SaveEnvironment> saves;
    // Before the rest, so that the editors go before their executor.
    EditorSurroundings editors;
    AppStateFixture surroundings;
    ExporterFactory<RecordingVideoExporter> videoExporters;
    ExporterFactory<RecordingImageExporter> imageExporters;
    EditorWindowStore store { nullptr };
    TemporaryDirectory folder;
    std::shared_ptr<AppStateAutomation> state = AppStateAutomation::make(surroundings.environment());
    std::shared_ptr<EditorViewModel> editor;
    Uuid projectID;

    explicit ExportFixture(MediaKind kind = MediaKind::video, bool savesForReal = false)
        : saves(savesForReal ? std::make_unique<SaveEnvironment>() : nullptr)
    {
        auto services = editors.services();
        if (saves)
            saves->addTo(services);
        services.makeVideoExporter = videoExporters.make();
        services.makeImageExporter = imageExporters.make();
        services.recoveryReview.includeFailure = [](const std::exception&) { return true; };
        services.recoveryReview.includeCurrentExportRecovery = [](const std::filesystem::path&, const std::vector<std::string>&, const std::string&) {};
        Project project = annotatedProject(*editors.preferences.defaults, kind);
        project.clips = { clipOver(0, 6) };
        editor = EditorViewModel::make(project, editors.saveQueueID, std::nullopt, false, false, true, services);
        if (kind == MediaKind::screenshot)
            editor->sourceImage.set(std::make_shared<const QImage>(8, 6, QImage::Format_ARGB32_Premultiplied));
        editors.executor.runUntilIdle();
        projectID = editor->editorSessionID;

        auto& windows = surroundings.editorWindows;
        windows.registeredEditors[projectID] = editor;
        windows.shownProjects.push_back(project);
        windows.frontmost = editor;
        windows.retiredExportJobEditor = [this](const Uuid& session) { return store.exportJobViewModel(session); };
        windows.releaseRetiredEditor = [this](const Uuid& session, std::uint64_t run) { store.releaseRetiredEditorAfterTerminalStatus(session, run); };
        store.registerController(projectID, EditorWindowController { .projectSaveQueueID = editors.saveQueueID,
                                                .sourceOwnership = { project.sourceVideoURL, std::nullopt },
                                                .viewModel = { editor } });
        store.setExportCloseHook(surroundings.executor, [this](EditorViewModel& closing) { return state->automationPreserveTerminalExportStatus(closing); });
        state->automationBinding().pinProject(projectID);
    }

    std::string path(const std::string& name) const { return (folder / name).string(); }

    struct Started {
        std::optional<AutomationExportJobIdentity> identity;
        std::string error;
        // The reason code of a refusal of the automation's own.
        std::optional<AutomationFailureReasonCode> reason;
    };

    // Claims the job and starts it as the router does, then runs the executor until it answers.
    Started start(const Uuid& job, const std::string& outputPath, const AutomationExportSettingsRequest& settings = {},
        const std::function<void()>& whileSuspended = {})
    {
        state->automationClaimExportJob(projectID, job, outputPath);
        std::optional<Started> answer;
        state->automationStartClaimedExport(outputPath, settings, projectID, job, static_cast<SharedRecoveryProcessLease*>(nullptr),
            [&](AutomationHandlerResult<AutomationExportJobIdentity> result) {
                Started started;
                try {
                    started.identity = result.take();
                } catch (...) {
                    started.error = AppStateAutomation::automationExportFailureText(std::current_exception());
                    try {
                        throw;
                    } catch (const AutomationCommandError& refused) {
                        started.reason = refused.reasonCode();
                    } catch (...) {
                    }
                }
                answer = started;
            });
        if (whileSuspended)
            whileSuspended();
        surroundings.executor.runUntil([&] { return answer.has_value(); }, 30);
        surroundings.executor.runUntilIdle();
        return answer.value_or(Started { std::nullopt, "no answer" });
    }

    std::optional<AutomationExportStatus> status(const Uuid& job) { return state->automationExportStatus(projectID, job); }

    void closeWindow()
    {
        surroundings.editorWindows.registeredEditors.erase(projectID);
        surroundings.editorWindows.shownProjects.clear();
        surroundings.editorWindows.frontmost = nullptr;
        store.handleWindowClose(projectID);
    }

    // Nothing is left reserved: no export lease, no output-path lease, and the path can be taken again.
    void expectNothingHeld(const std::string& outputPath) const
    {
        EXPECT_FALSE(editor->exports().isVideoExportBusy());
        EXPECT_FALSE(editor->exports().imageExportOwnership().activeLease);
        EXPECT_FALSE(editor->exports().outputPath().exportOutputPathLease());
        const auto again = editor->exports().outputPath().beginExportOutputPath(Url::fileUrl(outputPath));
        EXPECT_TRUE(again);
        if (again)
            editor->exports().outputPath().releaseExportOutputPath(*again);
    }
};

AutomationExportStatus failedWith(const std::string& message) { return { .state = State::failed, .message = message }; }

std::string normalized(const std::string& path) { return automationNormalizedPath(path, AutomationFilePathPurpose::general); }

TEST(AppStateAutomationExport, ExtensionsAreCheckedAgainstTheFormatBeforeAnythingIsReserved)
{
    struct Case {
        const char* name;
        MediaKind kind;
        std::optional<std::string> format;
        std::string file;
        std::string error;
    };
    const std::vector<Case> cases {
        { "mp4 in another letter case", MediaKind::video, std::nullopt, "clip.MP4", "" },
        { "mp4 to a gif name", MediaKind::video, "MP4", "clip.gif", "\"path\" must end in .mp4 for format mp4" },
        { "gif to an mp4 name", MediaKind::video, "gif", "clip.mp4", "\"path\" must end in .gif for format gif" },
        { "png without an extension", MediaKind::screenshot, "png", "shot", "\"path\" must end in .png for format png" },
        { "jpeg to a png name", MediaKind::screenshot, " jpeg ", "shot.png", "\"path\" must end in .jpeg or .jpg for format jpeg" },
        { "jpeg to a JPG name", MediaKind::screenshot, "jpeg", "shot.JPG", "" },
        { "a blank format", MediaKind::video, " ", "clip.mp4", "\"format\" must not be empty" },
        { "webm on a video", MediaKind::video, "webm", "clip.mp4", "unknown export format: webm (expected one of: mp4, gif)" },
        { "png on a video", MediaKind::video, "png", "clip.png", "unknown export format: png (expected one of: mp4, gif)" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExportFixture fixture(testCase.kind);
        const Uuid job = Uuid::random();
        AutomationExportSettingsRequest settings;
        settings.format = testCase.format;

        const auto started = fixture.start(job, fixture.path(testCase.file), settings);

        EXPECT_EQ(started.error, testCase.error);
        if (testCase.error.empty()) {
            ASSERT_TRUE(started.identity);
            EXPECT_EQ(fixture.state->automationExportJobs().exportJob(), started.identity);
            EXPECT_EQ(fixture.status(job)->state, State::exporting);
            EXPECT_EQ(fixture.editor->exports().cancelAutomationExport(), true);
            continue;
        }
        EXPECT_EQ(fixture.status(job), failedWith(testCase.error));
        EXPECT_EQ(fixture.videoExporters.made.size() + fixture.imageExporters.made.size(), 0u);
        EXPECT_EQ(fixture.editor->exports().automationExportRunID(), 0u);
        fixture.expectNothingHeld(fixture.path(testCase.file));
        EXPECT_FALSE(std::filesystem::exists(fixture.path(testCase.file)));
    }
}

TEST(AppStateAutomationExport, DestinationsThatMayNotBeWrittenRefuseTheStart)
{
    ExportFixture fixture;
    std::filesystem::create_directory(fixture.path("folder.mp4"));
    const Uuid intoFolder = Uuid::random();
    EXPECT_EQ(fixture.start(intoFolder, fixture.path("folder.mp4")).error, ExportError::invalidOutputDestination().message());
    EXPECT_EQ(fixture.status(intoFolder), failedWith(ExportError::invalidOutputDestination().message()));

    std::ofstream(fixture.path("input.mp4")) << "source";
    auto protection = ExportOutputPathRegistry::shared().withState(
        [&](auto& registry) { return registry.protectInput(Url::fileUrl(fixture.path("input.mp4")), false); });
    ASSERT_TRUE(protection);
    const Uuid overInput = Uuid::random();
    EXPECT_EQ(fixture.start(overInput, fixture.path("input.mp4")).error, ExportError::invalidOutputDestination().message());
    ExportOutputPathRegistry::shared().withState([&](auto& registry) { return registry.releaseProtectedInput(*protection); });

    fixture.expectNothingHeld(fixture.path("input.mp4"));
    std::ifstream kept(fixture.path("input.mp4"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "source");
}

TEST(AppStateAutomationExport, ASecondStartWhileThePinnedExportRunsFailsAndLeavesThePinAlone)
{
    ExportFixture fixture;
    const Uuid first = Uuid::random();
    const auto started = fixture.start(first, fixture.path("first.mp4"));
    ASSERT_TRUE(started.identity);

    const Uuid second = Uuid::random();
    EXPECT_EQ(fixture.start(second, fixture.path("second.mp4")).error, alreadyExporting);

    EXPECT_EQ(fixture.status(second), failedWith(alreadyExporting));
    EXPECT_EQ(fixture.state->automationExportJobs().exportJob(), started.identity);
    EXPECT_EQ(fixture.status(first)->state, State::exporting);
    EXPECT_EQ(fixture.videoExporters.made.size(), 1u);
    EXPECT_TRUE(fixture.editor->exports().cancelAutomationExport());
}

TEST(AppStateAutomationExport, StartsRefuseWhileASaveRunsOrOnceTheEditorIsGone)
{
    {
        SCOPED_TRACE("a save in progress");
        ExportFixture fixture(MediaKind::video, true);
        fixture.saves->startSave(*fixture.editor);
        const Uuid job = Uuid::random();
        EXPECT_EQ(fixture.start(job, fixture.path("out.mp4")).error, "a project save is in progress");
        fixture.expectNothingHeld(fixture.path("out.mp4"));
        SaveEnvironment::settle(fixture.editors);
    }
    {
        SCOPED_TRACE("the editor closed during the image wait");
        ExportFixture fixture(MediaKind::screenshot);
        fixture.editor->sourceImage.set(nullptr);
        const Uuid job = Uuid::random();
        const auto started = fixture.start(job, fixture.path("out.png"), {}, [&] {
            // The destination check and the editor lookup answer; the image wait then polls.
            fixture.surroundings.executor.runUntil([&] { return fixture.surroundings.executor.nextDeadline().has_value(); }, 30);
            fixture.closeWindow();
            fixture.editor.reset();
            fixture.surroundings.clock.advance(1);
        });
        EXPECT_EQ(started.error, AutomationCommandError::noEditor().description());
        EXPECT_EQ(fixture.status(job), failedWith(AutomationCommandError::noEditor().description()));
        EXPECT_EQ(fixture.imageExporters.made.size(), 0u);
    }
}

// The agent is told that the project is no longer open, as every other command of a closed project is,
// and the job's status says the same.
TEST(AppStateAutomationExport, AStartForAProjectClosedSinceItsClaimIsRefusedAsNotOpen)
{
    ExportFixture fixture;
    const Uuid job = Uuid::random();
    fixture.closeWindow();
    const auto started = fixture.start(job, fixture.path("out.mp4"));
    const std::string message = "projectId is not open: " + fixture.projectID.string() + "; no project is open (status.openProjectIds is empty); selected: "
        + fixture.projectID.string();
    EXPECT_EQ(started.error, message);
    EXPECT_EQ(started.reason, AutomationFailureReasonCode::projectNotOpen);
    EXPECT_EQ(fixture.status(job), failedWith(message));
    EXPECT_EQ(fixture.videoExporters.made.size(), 0u);
}

TEST(AppStateAutomationExport, SettingsRefusedAtTheLastStepReleaseEveryLease)
{
    ExportFixture fixture;
    const Uuid first = Uuid::random();
    const auto started = fixture.start(first, fixture.path("first.mp4"));
    ASSERT_TRUE(started.identity);
    fixture.editors.executor.runUntilIdle();
    fixture.videoExporters.last().calls[0].completion(ExportedFile { fixture.path("first.mp4"), std::nullopt }, nullptr);
    fixture.editors.executor.runUntilIdle();

    AutomationExportSettingsRequest settings;
    settings.quality = 140;
    const Uuid second = Uuid::random();
    const auto refused = fixture.start(second, fixture.path("second.mp4"), settings);

    EXPECT_NE(refused.error, "");
    EXPECT_EQ(fixture.status(second), failedWith(refused.error));
    EXPECT_EQ(fixture.state->automationExportJobs().exportJob(), started.identity);
    EXPECT_EQ(fixture.editor->exports().automationExportRunID(), started.identity->editorRunID);
    fixture.expectNothingHeld(fixture.path("second.mp4"));
    // The replaced pin's outcome was kept before the refusal.
    EXPECT_EQ(fixture.status(first)->state, State::done);
}

TEST(AppStateAutomationExport, StatusFollowsThePhaseAndKeepsTheFinalOne)
{
    ExportFixture fixture;
    const Uuid claimed = Uuid::random();
    fixture.state->automationClaimExportJob(fixture.projectID, claimed, fixture.path("claimed.mp4"));
    EXPECT_EQ(fixture.status(claimed),
        (AutomationExportStatus { .state = State::exporting, .progress = 0, .message = "export start is being prepared" }));

    const Uuid job = Uuid::random();
    const auto started = fixture.start(job, fixture.path("out.mp4"));
    ASSERT_TRUE(started.identity);
    auto& call = fixture.videoExporters.last().calls[0];
    call.progressHandler(0.5);
    fixture.editors.executor.runUntilIdle();
    EXPECT_EQ(fixture.status(job), (AutomationExportStatus { .state = State::exporting, .progress = 0.5 }));

    const ExportRecoveryWarning warning { "kept", "Saved, but a file was kept.", { "/kept" }, "/journal" };
    call.completion(ExportedFile { fixture.folder / "sub" / ".." / "out.mp4", warning }, nullptr);
    fixture.editors.executor.runUntilIdle();
    const AutomationExportStatus done { .state = State::done, .outputPath = normalized(fixture.path("out.mp4")), .warning = warning };
    EXPECT_EQ(fixture.status(job), done);

    // A later run of the editor no longer changes what the job answers.
    fixture.editor->exports().automationExportPhase() = { AutomationExportPhase::Failed { "later" } };
    EXPECT_EQ(fixture.status(job), done);
    EXPECT_EQ(fixture.status(Uuid::random()), std::nullopt);
}

TEST(AppStateAutomationExport, AnUnknownOutcomeAnswersFailedWithItsRecoveryPaths)
{
    ExportFixture fixture;
    const Uuid job = Uuid::random();
    ASSERT_TRUE(fixture.start(job, fixture.path("out.mp4")).identity);
    const auto error = ExportError::outputRecoveryRequired({ fixture.path("a/../kept.mp4") }, std::nullopt);
    fixture.videoExporters.last().calls[0].completion(std::nullopt, std::make_exception_ptr(error));
    fixture.editors.executor.runUntilIdle();

    const auto status = fixture.status(job);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->state, State::failed);
    EXPECT_EQ(status->code, "outcome_unknown");
    EXPECT_EQ(status->message, error.message());
    EXPECT_EQ(status->recoveryPaths, std::vector<std::string> { normalized(fixture.path("kept.mp4")) });
    EXPECT_EQ(status->details, std::string(AppStateAutomation::automationOutcomeUnknownDetails));
}

TEST(AppStateAutomationExport, CancelStopsARunningExportOnceAndAPreparingJobForGood)
{
    ExportFixture fixture;
    const Uuid running = Uuid::random();
    ASSERT_TRUE(fixture.start(running, fixture.path("out.mp4")).identity);
    EXPECT_EQ(fixture.state->automationCancelExport(fixture.projectID, running), true);
    EXPECT_EQ(fixture.status(running), AutomationExportStatus { .state = State::cancelled });
    EXPECT_EQ(fixture.state->automationCancelExport(fixture.projectID, running), false);
    EXPECT_EQ(fixture.state->automationCancelExport(Uuid::random(), running), std::nullopt);

    const Uuid preparing = Uuid::random();
    const auto started = fixture.start(preparing, fixture.path("late.mp4"), {}, [&] {
        EXPECT_EQ(fixture.state->automationCancelExport(fixture.projectID, preparing), true);
    });
    EXPECT_EQ(started.error, consumed);
    EXPECT_EQ(fixture.status(preparing), AutomationExportStatus { .state = State::cancelled });
    fixture.expectNothingHeld(fixture.path("late.mp4"));
}

TEST(AppStateAutomationExport, ClosingTheWindowWhileExportingLeavesTheJobCancelled)
{
    ExportFixture fixture;
    const Uuid job = Uuid::random();
    ASSERT_TRUE(fixture.start(job, fixture.path("out.mp4")).identity);

    fixture.closeWindow();

    EXPECT_EQ(fixture.videoExporters.last().cancels, 1);
    EXPECT_EQ(fixture.status(job), AutomationExportStatus { .state = State::cancelled });
    EXPECT_FALSE(fixture.store.exportJobViewModel(fixture.projectID)) << "the final status was kept, so nothing stays retired";
    fixture.editor->exports().automationExportPhase() = { AutomationExportPhase::Failed { "later" } };
    EXPECT_EQ(fixture.status(job), AutomationExportStatus { .state = State::cancelled });
}

TEST(AppStateAutomationExport, AnEditorGoneWithoutAFinalStatusAnswersThatForGood)
{
    ExportFixture fixture;
    const Uuid job = Uuid::random();
    ASSERT_TRUE(fixture.start(job, fixture.path("out.mp4")).identity);
    // The window store let the editor go without asking the export jobs.
    fixture.surroundings.editorWindows.registeredEditors.clear();
    fixture.store.removeController(fixture.projectID);
    const auto gone = failedWith("the editor that started this export is no longer open");

    EXPECT_EQ(fixture.status(job), gone);
    fixture.editor->exports().automationExportPhase() = { AutomationExportPhase::Cancelled {} };
    fixture.surroundings.editorWindows.registeredEditors[fixture.projectID] = fixture.editor;
    EXPECT_EQ(fixture.status(job), gone);
    EXPECT_EQ(fixture.state->automationCancelExport(fixture.projectID, job), false);
}


// The text a failed start leaves in the job's status, which export.status hands to the agent.
TEST(AppStateAutomationExport, AFailedStartIsToldByTheErrorsDescriptionOrElseItsCaseName)
{
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string text;
    };
    const Case cases[] = {
        { "a lease refusal", std::make_exception_ptr(SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::startupInProgress)),
            "Kestrovane is still starting up. Try again in a moment." },
        { "a command refusal", std::make_exception_ptr(AutomationCommandError::noEditor()), "no editor is open" },
        { "an error type without descriptions", std::make_exception_ptr(TranscriptError(TranscriptError::Kind::invalidTimeRange)), "invalidTimeRange" },
        { "any other failure", std::make_exception_ptr(std::runtime_error("disk on fire")), "disk on fire" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(AppStateAutomation::automationExportFailureText(testCase.error), testCase.text);
    }
}

}
}
