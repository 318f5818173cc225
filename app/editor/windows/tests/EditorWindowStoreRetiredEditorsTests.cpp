#include "app/editor/windows/EditorWindowStore.h"

#include "app/editor/EditorViewModel.h"
#include "app/editor/export/EditorExports.h"
#include "app/editor/export/runs/ExportOutputPathSlot.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/editor/tests/RecordingExporters.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace editorWindowStoreRetiredEditorsTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Lease = ExportOutputPathRegistry::ProtectedInputLease;

// One editor window in a real store, protecting a file it reads, with an automation export that a
// recording exporter runs until the test ends it.
struct RetiringFixture : EditorSurroundings {
    ExporterFactory<RecordingVideoExporter> videoExporters;
    TemporaryDirectory folder;
    EditorWindowStore store { nullptr };
    std::shared_ptr<EditorViewModel> editor;
    Uuid sessionID;
    Lease protection;
    // What the close hook answers, and the editors it was asked about.
    bool hookAnswer = false;
    int hookCalls = 0;

    // Without a watch, a retired editor stays until its final status releases it.
    explicit RetiringFixture(bool watches = true)
    {
        auto editorServices = services();
        editorServices.makeVideoExporter = videoExporters.make();
        Project project = annotatedProject(*preferences.defaults, MediaKind::video);
        project.clips = { clipOver(0, 6) };
        editor = EditorViewModel::make(std::move(project), saveQueueID, std::nullopt, false, false, true, editorServices);
        executor.runUntilIdle();
        sessionID = editor->editorSessionID;
        protection = *ExportOutputPathRegistry::shared().withState(
            [&](auto& state) { return state.protectInput(Url::fileUrl(folder.write("background.png", "png").string()), false); });
        store.registerController(sessionID, EditorWindowController { .projectSaveQueueID = saveQueueID,
                                                .inputProtectionLeases = { protection },
                                                .viewModel = { editor } });
        if (watches) {
            store.setExportCloseHook(executor, [this](EditorViewModel&) {
                ++hookCalls;
                return hookAnswer;
            });
        }
    }

    std::uint64_t startExport()
    {
        const auto reservation = editor->exports().reserveAutomationVideoExport(nullptr);
        const auto output = Url::fileUrl((folder / "out.mp4").string());
        const auto outputLease = editor->exports().outputPath().beginExportOutputPath(output);
        return editor->exports().startAutomationVideoExport(output, reservation, *outputLease, nullptr);
    }

    bool isProtectionHeld()
    {
        // Asking ends the protection: the release answers whether the registry still held it.
        return ExportOutputPathRegistry::shared().withState([&](auto& state) { return state.releaseProtectedInput(protection); });
    }
};

TEST(EditorWindowStoreRetiredEditors, AClosedAutomationExportIsCancelledAndItsStatusKeptOnceItStops)
{
    RetiringFixture fixture;
    fixture.startExport();

    fixture.store.handleWindowClose(fixture.sessionID);

    EXPECT_EQ(fixture.editor->exports().automationExportPhase(), AutomationExportPhase { AutomationExportPhase::Cancelled {} });
    EXPECT_EQ(fixture.store.exportJobViewModel(fixture.sessionID), fixture.editor) << "a phase other than idle retires it";
    EXPECT_EQ(fixture.hookCalls, 0);
    fixture.executor.runUntilIdle();
    if (fixture.editor->exports().isExportBusy()) {
        fixture.videoExporters.last().calls[0].completion(ExportedFile { fixture.folder / "out.mp4", std::nullopt }, nullptr);
        fixture.clock.advance(EditorWindowStore::retiredEditorWatchInterval);
        fixture.executor.runUntilIdle();
    }

    EXPECT_EQ(fixture.hookCalls, 1);
    EXPECT_FALSE(fixture.store.exportJobViewModel(fixture.sessionID));
    EXPECT_FALSE(fixture.isProtectionHeld());
}

TEST(EditorWindowStoreRetiredEditors, ARetiredEditorIsLookedAtEveryIntervalUntilItsExportEnds)
{
    RetiringFixture fixture;
    fixture.startExport();
    fixture.videoExporters.last().acceptedCancels = 0;
    std::weak_ptr<EditorViewModel> model = fixture.editor;
    fixture.store.handleWindowClose(fixture.sessionID);
    fixture.editor.reset();

    EXPECT_EQ(fixture.store.exportJobViewModel(fixture.sessionID), model.lock()) << "the store keeps the closed editor alive";
    EXPECT_FALSE(fixture.store.editorViewModel(fixture.sessionID));
    fixture.executor.runUntilIdle();
    fixture.clock.advance(EditorWindowStore::retiredEditorWatchInterval);
    fixture.executor.runUntilIdle();
    EXPECT_TRUE(fixture.store.exportJobViewModel(fixture.sessionID));
    EXPECT_EQ(fixture.hookCalls, 0);

    fixture.videoExporters.last().calls[0].completion(ExportedFile { fixture.folder / "out.mp4", std::nullopt }, nullptr);
    fixture.clock.advance(EditorWindowStore::retiredEditorWatchInterval);
    fixture.executor.runUntilIdle();

    EXPECT_FALSE(fixture.store.exportJobViewModel(fixture.sessionID));
    EXPECT_EQ(fixture.hookCalls, 1);
    EXPECT_FALSE(fixture.isProtectionHeld());
    EXPECT_FALSE(fixture.executor.nextDeadline()) << "nothing is left to watch";
}

TEST(EditorWindowStoreRetiredEditors, AFinalStatusReleasesOnlyTheRetiredEditorOfThatRun)
{
    RetiringFixture fixture(false);
    const auto runID = fixture.startExport();
    fixture.videoExporters.last().acceptedCancels = 0;
    fixture.store.handleWindowClose(fixture.sessionID);
    ASSERT_TRUE(fixture.editor->exports().isVideoExportBusy()) << "a refused cancel leaves the export running";

    fixture.store.releaseRetiredEditorAfterTerminalStatus(fixture.sessionID, runID);
    EXPECT_TRUE(fixture.store.exportJobViewModel(fixture.sessionID)) << "its video export still winds down";

    fixture.videoExporters.last().calls[0].completion(ExportedFile { fixture.folder / "out.mp4", std::nullopt }, nullptr);
    fixture.executor.runUntilIdle();
    fixture.store.releaseRetiredEditorAfterTerminalStatus(fixture.sessionID, runID + 1);
    EXPECT_TRUE(fixture.store.exportJobViewModel(fixture.sessionID)) << "another run's status";
    fixture.store.releaseRetiredEditorAfterTerminalStatus(Uuid::random(), runID);
    EXPECT_TRUE(fixture.store.exportJobViewModel(fixture.sessionID));

    fixture.store.releaseRetiredEditorAfterTerminalStatus(fixture.sessionID, runID);
    EXPECT_FALSE(fixture.store.exportJobViewModel(fixture.sessionID));
    EXPECT_FALSE(fixture.isProtectionHeld());
}

}

}
