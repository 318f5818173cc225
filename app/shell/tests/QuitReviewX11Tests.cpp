#include "app/editor/EditorViewModel.h"
#include "app/editor/saving/EditorSaving.h"
#include "app/shell/TerminationController.h"
#include "app/shell/menus/AppCommandMenuCoordinator.h"
#include "app/shell/menus/AppCommandMenuTree.h"
#include "app/shell/menus/KestrovaneAppCommands.h"
#include "app/shell/menus/QtMenuRenderer.h"
#include "app/shell/tests/QuitFixture.h"
#include "app/ui/editor/CloseConfirmSheet.h"
#include "app/ui/editor/EditorView.h"
#include "app/ui/editor/tests/EditorWindowFixture.h"
#include "app/ui/editor/commands/tests/EditorX11Application.h"

#include <QAbstractButton>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

namespace kestrovane::quitReviewX11Tests {
namespace {

using test::processEventsUntil;
using test::WindowFixture;

enum class Answer { dontSave, cancel };

// The close confirmation an editor shows now; none while none asks.
CloseConfirmSheet* askingSheet(const std::vector<QPointer<EditorWindow>>& windows)
{
    for (const auto& window : windows)
        if (window && window->rootView()->closeConfirmSheet() && window->rootView()->closeConfirmSheet()->isVisible())
            return window->rootView()->closeConfirmSheet();
    return nullptr;
}

}

// Ctrl+Q in front of two real editor windows with unsaved edits, or two movies opened and never saved,
// through the real menu, the one door, the delegate, the store and the registry: each editor asks in
// turn, and the application quits once the last one has closed; Cancel in any of them keeps it open
// with the editors that are left.
TEST(QuitReview, CtrlQAsksEveryUnsavedEditorInTurnAndQuitsAfterTheLastCloses)
{
    if (!test::editorX11Application->application)
        GTEST_SKIP() << test::editorX11Application->server->failure();
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        bool quits;
        std::size_t editorsLeft;
        // Movies opened without a package and never edited, in place of edited packages.
        bool neverSavedMovies = false;
    };
    const std::vector<Case> cases {
        { "Don't Save in both", { Answer::dontSave, Answer::dontSave }, true, 0 },
        { "Don't Save, then Cancel", { Answer::dontSave, Answer::cancel }, false, 1 },
        { "Cancel at once", { Answer::cancel }, false, 2 },
        { "never-saved movies, Don't Save in both", { Answer::dontSave, Answer::dontSave }, true, 0, true },
        { "never-saved movies, Cancel at once", { Answer::cancel }, false, 2, true },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        WindowFixture windows;
        windows.start();
        test::QuitFixture quit(&EditorWindowCommandRegistry::shared().closeSteps(), &windows.store);
        int cleanUps = 0;
        TerminationController door(
            [&](AppDelegate::TerminationReply reply, AppDelegate::TerminationManner manner) {
                return quit.delegate->applicationShouldTerminate(std::move(reply), manner);
            },
            [&] { ++cleanUps; });
        quit.requestTermination = [&] { door.terminate(); };
        // As the application's: one parentless bar, which no window shows here.
        QtMenuRenderer renderer;
        QMenuBar global;
        renderer.attach(global);
        auto tree = AppCommandMenuTree::build({});
        for (auto& menu : tree.menus)
            for (auto& item : menu.items)
                if (item.objectName == "quitItem")
                    item.action = [&] { door.terminate(); };
        renderer.render(tree);

        std::vector<QPointer<EditorWindow>> editors;
        for (const char* name : { "First", "Second" }) {
            const auto document = windows.document(MediaKind::video, name);
            std::optional<Uuid> session;
            if (testCase.neverSavedMovies) {
                ASSERT_EQ(windows.store.show(document.project, *windows.surroundings->state), EditorWindowStoring::ShowOutcome::shown);
                session = document.project.id;
            } else {
                session = windows.open(document, std::string(name) + ".kestrovane");
            }
            ASSERT_TRUE(session);
            editors.emplace_back(WindowFixture::window(*session));
            ASSERT_TRUE(editors.back());
            if (!testCase.neverSavedMovies)
                editors.back()->rootView()->viewModel()->saving().needsSave().set(true);
            EXPECT_EQ(*editors.back()->rootView()->viewModel()->saving().needsSave(), !testCase.neverSavedMovies);
        }
        EditorWindow* front = editors.back();
        ASSERT_TRUE(processEventsUntil([&] { return front->isVisible(); }));
        front->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(front));

        QTest::keyClick(front, Qt::Key_Q, Qt::ControlModifier);
        for (const auto answer : testCase.answers) {
            CloseConfirmSheet* sheet = nullptr;
            ASSERT_TRUE(processEventsUntil([&] { return (sheet = askingSheet(editors)) != nullptr; })) << "no editor asks";
            QTest::mouseClick(answer == Answer::dontSave ? sheet->discardButton() : sheet->cancelButton(), Qt::LeftButton);
            processEventsUntil([&] {
                quit.executor.runUntilIdle();
                return !askingSheet(editors);
            });
            quit.executor.runUntilIdle();
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(cleanUps, testCase.quits ? 1 : 0);
        EXPECT_EQ(windows.store.registeredSessionIDs().size(), testCase.editorsLeft);
        EXPECT_EQ(askingSheet(editors), nullptr) << "an editor still asks after the last answer";
        if (!testCase.quits) {
            // The editor kept open has the keyboard again, so that the next Ctrl+Q reaches it.
            EXPECT_TRUE(processEventsUntil([&] {
                return std::any_of(editors.begin(), editors.end(), [](const auto& editor) { return editor && editor->isActiveWindow(); });
            })) << "no editor has the keyboard after Cancel";
        }
    }
}

// Ctrl+W, File › Close, over a movie opened and never saved, through the application's menu: Close is
// not greyed, the editor asks, and Don't Save closes it.
TEST(QuitReview, CtrlWOverANeverSavedMovieAsksAndDontSaveClosesIt)
{
    if (!test::editorX11Application->application)
        GTEST_SKIP() << test::editorX11Application->server->failure();
    WindowFixture windows;
    windows.start();
    QtMenuRenderer renderer;
    QMenuBar global;
    renderer.attach(global);
    renderer.render(AppCommandMenuTree::build({}));
    AppCommandMenuCoordinator coordinator({
        .mainMenu = [&]() -> LiveMainMenu* { return &renderer.mainMenu(); },
        .mirror = [&] { renderer.mirror(); },
        .setApplicationMenuTitle = {},
        .registry = EditorWindowCommandRegistry::shared(),
        .keyWindow = {},
    });

    const auto document = windows.document(MediaKind::video, "Unsaved");
    ASSERT_EQ(windows.store.show(document.project, *windows.surroundings->state), EditorWindowStoring::ShowOutcome::shown);
    QPointer<EditorWindow> editor = WindowFixture::window(document.project.id);
    ASSERT_TRUE(editor);
    ASSERT_TRUE(processEventsUntil([&] { return editor->isVisible(); }));
    editor->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
    coordinator.refreshEditorCommandItems();
    const auto* close = renderer.findChild<QAction*>("closeItem");
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->isEnabled()) << "File › Close is greyed in an editor";

    QTest::keyClick(editor, Qt::Key_W, Qt::ControlModifier);
    CloseConfirmSheet* sheet = nullptr;
    ASSERT_TRUE(processEventsUntil([&] { return (sheet = askingSheet({ editor })) != nullptr; })) << "the never-saved movie closed without asking";
    QTest::mouseClick(sheet->discardButton(), Qt::LeftButton);
    EXPECT_TRUE(processEventsUntil([&] { return windows.store.registeredSessionIDs().empty(); })) << "Don't Save left the editor open";
}

}
