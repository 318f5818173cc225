#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/editor/windows/EditorWindowStore.h"
#include "app/editor/saving/ProjectSavePanel.h"
#include "app/editor/tests/EditorTestSupport.h"
#include "app/recovery/recordings/RecordingRescueStore.h"
#include "app/recovery/rescue/RecordingRecoveryOwnershipLedger.h"
#include "app/shell/windows/QtWindowSystem.h"
#include "app/state/tests/AppStateTestSupport.h"
#include "app/ui/editor/CloseConfirmSheet.h"
#include "app/ui/editor/EditorView.h"
#include "app/ui/editor/EditorWindow.h"
#include "app/ui/editor/QtEditorWindowFactory.h"
#include "app/recovery/recordings/TemporaryRecordingStore.h"
#include "app/ui/editor/commands/EditorWindowCommandRegistry.h"
#include "app/editor/core/EditorPendingInputCommit.h"
#include "tests/support/ScopedEnvironment.h"
#include "app/storage/tests/RecoveryStorageFixture.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TemporaryDirectory.h"
#include "app/ui/editor/tests/EditorWindowTest.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

namespace kestrovane::QtEditorWindowFactoryTests {

using test::processEventsUntil;
using test::WindowFixture;

using QtEditorWindowFactoryTest = test::WindowTest;

TEST_F(QtEditorWindowFactoryTest, OpensNamedWindowsSizedByMediaKindAndCascadesTheSecond)
{
    const auto shot = fixture->open(fixture->document(MediaKind::screenshot, "Screenshot Demo"), "Shot.kestrovane");
    ASSERT_TRUE(shot);
    auto* first = WindowFixture::window(*shot);
    ASSERT_TRUE(first);
    ASSERT_TRUE(processEventsUntil([&] { return first->isVisible(); }));
    EXPECT_EQ(first->size(), QSize(1136, 788));
    // Shown, the view has handed its model to the store.
    EXPECT_EQ(fixture->store.editorViewModel(*shot), first->rootView()->viewModel());

    const auto video = fixture->open(fixture->document(MediaKind::video, "Video Demo"), "Video.kestrovane");
    ASSERT_TRUE(video);
    auto* second = WindowFixture::window(*video);
    ASSERT_TRUE(second);
    ASSERT_TRUE(processEventsUntil([&] { return second->isVisible(); }));
    EXPECT_EQ(second->size(), QSize(1136, 856));
    // 32 points right of the frontmost editor and 32 below it.
    EXPECT_EQ(second->frameGeometry().left() - first->frameGeometry().left(), 32);
    EXPECT_EQ(second->frameGeometry().bottom() - first->frameGeometry().bottom(), 32);

    QCoreApplication::processEvents();
    const auto picture = QApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(picture.save(QString::fromStdString((std::filesystem::current_path() / "EditorWindows.png").string())));
}

TEST_F(QtEditorWindowFactoryTest, TheContentKeepsItsMinimumThroughResizes)
{
    const auto video = fixture->open(fixture->document(MediaKind::video, "Video Demo"), "Video.kestrovane");
    const auto shot = fixture->open(fixture->document(MediaKind::screenshot, "Screenshot Demo"), "Shot.kestrovane");
    ASSERT_TRUE(video && shot);
    struct Case {
        Uuid sessionID;
        QSize minimum;
    };
    for (const auto& entry : { Case { *video, { 1120, 820 } }, Case { *shot, { 1120, 720 } } }) {
        auto* window = WindowFixture::window(entry.sessionID);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->content()->minimumSize(), entry.minimum);
        window->resize(600, 400);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->content()->size(), entry.minimum);
        EXPECT_EQ(window->size(), entry.minimum);
    }
}

TEST_F(QtEditorWindowFactoryTest, ReopeningTheProjectRestoresItsMinimizedWindow)
{
    const auto document = fixture->document(MediaKind::video, "Video Demo");
    const auto opened = fixture->open(document, "Video.kestrovane");
    ASSERT_TRUE(opened);
    auto* window = WindowFixture::window(*opened);
    ASSERT_TRUE(window);
    window->showMinimized();
    ASSERT_TRUE(processEventsUntil([&] { return window->isMinimized(); }));

    EXPECT_EQ(fixture->open(document, "Video.kestrovane"), opened);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(fixture->store.registeredSessionIDs().size(), 1u);
}

TEST_F(QtEditorWindowFactoryTest, ClosingTheWindowEndsItsSession)
{
    const auto opened = fixture->open(fixture->document(MediaKind::video, "Video Demo"), "Video.kestrovane");
    ASSERT_TRUE(opened);
    QPointer<EditorWindow> window = WindowFixture::window(*opened);
    ASSERT_TRUE(window);

    window->close();
    EXPECT_FALSE(fixture->store.hasSession(*opened));
    EXPECT_TRUE(fixture->store.closedSessions().contains(*opened));
    ASSERT_TRUE(processEventsUntil([&] { return window.isNull(); }));
}

}

namespace kestrovane::QtEditorWindowFactoryTests {

// The root view's answers to its window's close requests, over the real store, factory and registry.
struct EditorCloseTest : QtEditorWindowFactoryTest {
    test::ScopedEnvironment cacheHome;
    // Saves go through a ready recovery lease and journal of the test's own.
    std::optional<test::JournalFixture> saving;
    std::unique_ptr<DurableTemporaryJournal> journal;
    std::optional<UserDefaults> recoveryDefaults;
    std::optional<SharedRecoveryProcessLease> unstartedLease;
    bool leaseReady = true;

    // A save panel the user cancels, or answers with a place.
    struct AnsweringSavePanel final : ProjectSavePanel {
        int begun = 0;
        std::optional<Url> answer;
        void begin(ProjectSavePanelSettings, Completion completion) override
        {
            ++begun;
            completion(answer);
        }
    };
    std::shared_ptr<AnsweringSavePanel> savePanel = std::make_shared<AnsweringSavePanel>();

    void SetUp() override
    {
        QtEditorWindowFactoryTest::SetUp();
        if (!fixture)
            return;
        // Temporary recordings live in the fixture's own cache folder.
        cacheHome.set("XDG_CACHE_HOME", (fixture->folder / "cache").string());
        saving.emplace();
        journal = saving->journal();
        recoveryDefaults.emplace(saving->folder / "recovery-defaults.json");
        unstartedLease.emplace(saving->storageRoot(), "unstarted.lock");
        fixture->store.setMakeEditorModel([this](Project project, const Uuid& queue, const Uuid& session, bool corners, bool bootstrap, bool saved,
            EditorWindowStore::PresentEditorError presentError) {
            auto services = fixture->services();
            services.windowStore = &fixture->store;
            services.presentError = std::move(presentError);
            services.projectSaveEnvironment.sharedRecoveryProcessLease = leaseReady ? &saving->lease : &*unstartedLease;
            services.projectSaveEnvironment.recoveryDefaults = &*recoveryDefaults;
            services.projectSaveEnvironment.durableTemporaryJournal = journal.get();
            services.projectSaveEnvironment.onMainThread = [](const std::function<void()>& call) { call(); };
            services.savePanel = savePanel;
            return EditorViewModel::make(std::move(project), queue, session, corners, bootstrap, saved, services);
        });
    }

    // The windows and their models go before the save surroundings they use.
    void TearDown() override { fixture.reset(); }

    // Opens a project that was never saved; a recording's movie lies in the temporary recordings folder.
    std::optional<Uuid> openUnsaved(MediaKind kind)
    {
        Project project = makeProject(*fixture->preferences.defaults);
        project.id = Uuid::random();
        project.mediaKind = kind;
        project.name = kind == MediaKind::video ? "Recording" : "Screenshot";
        std::filesystem::path source = fixture->folder / "Shot.mov";
        if (kind == MediaKind::video) {
            source = TemporaryRecordingStore(std::nullopt, nullptr).recordingsDirectoryURL(false) / "Recording_1.mov";
            std::filesystem::create_directories(source.parent_path());
        }
        std::ofstream(source) << "movie";
        project.sourceVideoURL = Url::fileUrl(source.string());
        if (fixture->store.show(project, *fixture->surroundings->state) != EditorWindowStoring::ShowOutcome::shown)
            return std::nullopt;
        const auto sessions = fixture->store.registeredSessionIDs();
        return sessions.size() == 1 ? std::optional(sessions.front()) : std::nullopt;
    }
};

TEST_F(EditorCloseTest, AWindowClosesAtOnceOnlyWhenNothingWouldBeLost)
{
    struct Case {
        const char* name;
        std::function<std::optional<Uuid>()> open;
        std::function<void(EditorViewModel&)> prepare;
        bool closes;
        bool asks;
    };
    const std::vector<Case> cases = {
        { "a saved, unchanged project", [&] { return fixture->open(fixture->document(MediaKind::video, "Saved"), "Saved.kestrovane"); },
            {}, true, false },
        { "a never-saved recording, even unchanged", [&] { return openUnsaved(MediaKind::video); }, {}, false, true },
        { "a never-saved, unchanged screenshot", [&] { return openUnsaved(MediaKind::screenshot); }, {}, true, false },
        { "a saved project with unsaved changes", [&] { return fixture->open(fixture->document(MediaKind::video, "Edited"), "Edited.kestrovane"); },
            [](EditorViewModel& model) { model.saving().needsSave().set(true); }, false, true },
        { "an edit in progress that refuses to commit",
            [&] { return fixture->open(fixture->document(MediaKind::video, "Busy"), "Busy.kestrovane"); },
            [](EditorViewModel& model) {
                model.saving().needsSave().set(true);
                model.pendingEditRegistry().registerKind(EditorPendingEditRegistry::Kind::trim,
                    { .hasPending = [] { return true; }, .blocks = [](auto) { return false; }, .commit = [](auto) { return false; } });
            },
            false, false },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto session = entry.open();
        ASSERT_TRUE(session);
        QPointer<EditorWindow> window = WindowFixture::window(*session);
        ASSERT_TRUE(window);
        if (entry.prepare)
            entry.prepare(*window->rootView()->viewModel());

        window->close();
        EXPECT_EQ(fixture->store.hasSession(*session), !entry.closes);
        QCoreApplication::processEvents();
        CloseConfirmSheet* sheet = window ? window->rootView()->closeConfirmSheet() : nullptr;
        ASSERT_EQ(sheet != nullptr, entry.asks);
        if (entry.asks) {
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
            EXPECT_EQ(sheet->titleLabel()->text(), "Close without saving?");
            EXPECT_EQ(sheet->messageLabel()->text(), "Unsaved edits will be lost.");
            const bool isRecording = std::string(entry.name).find("recording") != std::string::npos;
            ASSERT_EQ(sheet->hintLabel() != nullptr, isRecording);
            if (isRecording) {
                EXPECT_EQ(sheet->hintLabel()->text(),
                    "Save it as a Kestrovane project if you want to reopen it on another computer or after temporary files are cleaned up.");
            }
            const std::vector<QString> titles { sheet->saveButton()->text(), sheet->discardButton()->text(), sheet->cancelButton()->text() };
            EXPECT_EQ(titles, (std::vector<QString> { "Save and Close", "Don’t Save", "Cancel" }));
            for (auto* button : { sheet->saveButton(), sheet->discardButton(), sheet->cancelButton() })
                EXPECT_TRUE(button->shortcut().isEmpty());
            // Cancelled: the window stays with its changes.
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
            EXPECT_FALSE(window->rootView()->showsCloseConfirmation());
            EXPECT_TRUE(fixture->store.hasSession(*session));
            EXPECT_TRUE(window && window->isVisible());
            EXPECT_EQ(*window->rootView()->viewModel()->saving().needsSave(), std::string(entry.name).find("changes") != std::string::npos);
        }
        if (fixture->store.hasSession(*session))
            fixture->store.closeEditor(*session);
        processEventsUntil([&] { return window.isNull(); });
    }
}

// Quitting asks the editors front to back through the store and the real registry: the first one with
// unsaved changes asks, is cancelled, and stops the review with its window in front.
TEST_F(EditorCloseTest, TheQuitReviewStopsAtTheUnsavedEditorWithItsWindowInFront)
{
    const auto unsaved = fixture->open(fixture->document(MediaKind::video, "Edited"), "Edited.kestrovane");
    const auto saved = fixture->open(fixture->document(MediaKind::video, "Saved"), "Saved.kestrovane");
    ASSERT_TRUE(unsaved && saved);
    QPointer<EditorWindow> edited = WindowFixture::window(*unsaved);
    QPointer<EditorWindow> clean = WindowFixture::window(*saved);
    ASSERT_TRUE(edited && clean);
    edited->rootView()->viewModel()->saving().needsSave().set(true);
    std::vector<QWidget*> broughtForward;
    EditorWindowCommandRegistry::shared().setWindows({ .keyWindow = {}, .windowsFrontToBack = {},
        .bringForward = [&](QWidget& widget) { broughtForward.push_back(&widget); },
        .executor = nullptr });

    EXPECT_FALSE(fixture->store.requestApplicationTerminationReview());
    EditorWindowCommandRegistry::shared().setWindows({});

    QCoreApplication::processEvents();
    ASSERT_TRUE(edited->rootView()->closeConfirmSheet());
    EXPECT_TRUE(edited->rootView()->closeConfirmSheet()->isVisible());
    EXPECT_EQ(clean->rootView()->closeConfirmSheet(), nullptr);
    QTest::mouseClick(edited->rootView()->closeConfirmSheet()->cancelButton(), Qt::LeftButton);
    EXPECT_TRUE(fixture->store.hasSession(*unsaved));
    EXPECT_TRUE(fixture->store.hasSession(*saved)) << "the review closes no window";
    EXPECT_EQ(broughtForward, (std::vector<QWidget*> { edited.data() })) << "the unsaved editor's window comes to the front";

    edited->rootView()->viewModel()->saving().needsSave().set(false);
    EXPECT_TRUE(fixture->store.requestApplicationTerminationReview());
}

TEST_F(EditorCloseTest, DontSaveClosesTheWindowAndLetsTheDraftGo)
{
    const auto session = fixture->open(fixture->document(MediaKind::video, "Edited"), "Edited.kestrovane");
    ASSERT_TRUE(session);
    QPointer<EditorWindow> window = WindowFixture::window(*session);
    ASSERT_TRUE(window);
    auto model = window->rootView()->viewModel();
    model->saving().needsSave().set(true);
    ASSERT_TRUE(model->editDraftAutosaver());
    window->close();
    EXPECT_TRUE(fixture->store.hasSession(*session)) << "the question is up";
    ASSERT_TRUE(window->rootView()->closeConfirmSheet());
    QTest::mouseClick(window->rootView()->closeConfirmSheet()->discardButton(), Qt::LeftButton);
    EXPECT_FALSE(fixture->store.hasSession(*session)) << "closed without a second question";
    EXPECT_TRUE(model->editDraftAutosaver()->isDiscarded());
    EXPECT_FALSE(model->editDraftAutosaver()->isKeptForRelaunch());
    EXPECT_TRUE(processEventsUntil([&] { return window.isNull(); }));
}

TEST_F(EditorCloseTest, TheShownEditorRegistersItsCommandsAndItsPendingInputChannel)
{
    const auto session = fixture->open(fixture->document(MediaKind::video, "Commands"), "Commands.kestrovane");
    ASSERT_TRUE(session);
    QPointer<EditorWindow> window = WindowFixture::window(*session);
    ASSERT_TRUE(window);
    auto& registry = EditorWindowCommandRegistry::shared();
    // Asked also while the window is being destroyed, so never as the derived type.
    QPointer<QWidget> key = window.data();
    registry.setWindows({ .keyWindow = [&] { return key.data(); }, .windowsFrontToBack = {}, .bringForward = {}, .executor = &fixture->executor });
    registry.refreshActiveWindow();
    EXPECT_TRUE(registry.canSaveAs().get());
    EXPECT_FALSE(registry.canSave().get()) << "saved and unchanged";
    EXPECT_FALSE(registry.canUndo().get());

    // A field deep in the editor finds the model's channel; typed text makes Save available.
    auto* field = new QWidget(window->rootView());
    auto* channel = ViewEnvironment::find(*field, editorPendingInputCommit);
    EXPECT_EQ(channel, window->rootView()->viewModel()->pendingInputCommit().get());
    QWidget outside;
    EXPECT_EQ(ViewEnvironment::find(outside, editorPendingInputCommit), nullptr);
    channel->setPending(true, Uuid::random());
    ASSERT_TRUE(processEventsUntil([&] { return registry.canSave().get(); }));

    // The window going away takes its entry with it.
    fixture->store.closeEditor(*session);
    ASSERT_TRUE(processEventsUntil([&] { return window.isNull(); }));
    registry.refreshActiveWindow();
    EXPECT_FALSE(registry.canSaveAs().get());
    registry.setWindows({});
}

}

namespace kestrovane::QtEditorWindowFactoryTests {

TEST_F(EditorCloseTest, SaveAndCloseAsksAgainWhenTheSaveFails)
{
    // A recovery lease that never finished starting makes the save fail.
    leaseReady = false;
    const auto session = fixture->open(fixture->document(MediaKind::video, "Edited"), "Edited.kestrovane");
    ASSERT_TRUE(session);
    QPointer<EditorWindow> window = WindowFixture::window(*session);
    ASSERT_TRUE(window);
    window->rootView()->viewModel()->saving().needsSave().set(true);

    window->close();
    ASSERT_TRUE(window->rootView()->closeConfirmSheet());
    QPointer<CloseConfirmSheet> first = window->rootView()->closeConfirmSheet();
    QTest::mouseClick(first->saveButton(), Qt::LeftButton);
    EXPECT_FALSE(first && first->isVisible()) << "the answered sheet goes";
    ASSERT_TRUE(processEventsUntil([&] {
        fixture->executor.runUntilIdle();
        return window->rootView()->closeConfirmSheet() != nullptr;
    }));
    EXPECT_TRUE(window->rootView()->closeConfirmSheet()->isVisible());
    EXPECT_TRUE(fixture->store.hasSession(*session)) << "nothing was saved, so the window stays";
    EXPECT_TRUE(window && window->isVisible());
}

}

namespace kestrovane::QtEditorWindowFactoryTests {

TEST_F(EditorCloseTest, SaveAndCloseOnANeverSavedRecordingAsksForAPlaceAndACancelledPanelAsksAgain)
{
    const auto session = openUnsaved(MediaKind::video);
    ASSERT_TRUE(session);
    QPointer<EditorWindow> window = WindowFixture::window(*session);
    ASSERT_TRUE(window);

    window->close();
    ASSERT_TRUE(window->rootView()->closeConfirmSheet());
    QTest::mouseClick(window->rootView()->closeConfirmSheet()->saveButton(), Qt::LeftButton);
    EXPECT_EQ(savePanel->begun, 1);
    ASSERT_TRUE(processEventsUntil([&] {
        fixture->executor.runUntilIdle();
        return window->rootView()->closeConfirmSheet() != nullptr;
    }));
    EXPECT_TRUE(window->rootView()->closeConfirmSheet()->hintLabel());
    EXPECT_TRUE(fixture->store.hasSession(*session));
}

TEST_F(EditorCloseTest, SaveAndCloseClosesOnceSavedUnlessAnEditThenRefusesToCommit)
{
    for (const bool refuses : { false, true }) {
        SCOPED_TRACE(refuses ? "an edit refuses after the save" : "saved");
        savePanel->answer = Url::fileUrl((fixture->folder / (refuses ? "Refusing.kestrovane" : "Saving.kestrovane")).string());
        const auto session = openUnsaved(MediaKind::screenshot);
        ASSERT_TRUE(session);
        QPointer<EditorWindow> window = WindowFixture::window(*session);
        ASSERT_TRUE(window);
        auto& model = *window->rootView()->viewModel();
        model.saving().needsSave().set(true);
        auto refusesClose = std::make_shared<bool>(false);
        model.pendingEditRegistry().registerKind(EditorPendingEditRegistry::Kind::trim,
            { .hasPending = [] { return true; }, .blocks = [](auto) { return false; },
                .commit = [refusesClose](EditorPendingEditRegistry::Reason reason) {
                    return !(*refusesClose && reason == EditorPendingEditRegistry::Reason::close);
                } });

        window->close();
        ASSERT_TRUE(window->rootView()->closeConfirmSheet());
        *refusesClose = refuses;
        QTest::mouseClick(window->rootView()->closeConfirmSheet()->saveButton(), Qt::LeftButton);
        if (!refuses) {
            ASSERT_TRUE(processEventsUntil([&] {
                fixture->executor.runUntilIdle();
            fixture->runBackgroundWork();
                return !fixture->store.hasSession(*session);
            }));
            EXPECT_TRUE(processEventsUntil([&] { return window.isNull(); }));
            continue;
        }
        ASSERT_TRUE(processEventsUntil([&] {
            fixture->executor.runUntilIdle();
            fixture->runBackgroundWork();
            return window->rootView()->closeConfirmSheet() != nullptr;
        }));
        EXPECT_TRUE(fixture->store.hasSession(*session)) << "the save landed, but the edit stays open";
        EXPECT_TRUE(window->isVisible());
        *refusesClose = false;
        QTest::mouseClick(window->rootView()->closeConfirmSheet()->cancelButton(), Qt::LeftButton);
        fixture->store.closeEditor(*session);
        processEventsUntil([&] { return window.isNull(); });
    }
    EXPECT_EQ(savePanel->begun, 2);
}

}
