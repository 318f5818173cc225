#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include "tests/support/QtEventWait.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestrovane::annotationCanvasContextMenuX11Tests {
namespace {

using namespace kestrovane::test;

X11ApplicationEnvironment* const x11Application
    = static_cast<X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new X11ApplicationEnvironment()));

// A screenshot's canvas in a window of its own on the private server, with one rectangle selected; the
// pointer and the keys come as a person's, through XTest, and the menu is the one the right click opens.
struct ContextMenuX11Test : ::testing::Test {
    std::optional<X11TestClient> client;
    std::optional<VideoEditor> editor;
    std::optional<QWidget> window;
    AnnotationCanvasView* canvas = nullptr;
    Annotation box = annotationOfKind(Annotation::Rectangle { { 0.1, 0.1 }, { 0.3, 0.3 } });

    void SetUp() override
    {
        if (!x11Application->application)
            GTEST_SKIP() << x11Application->server->failure();
        client.emplace();
        editor.emplace(std::vector<Annotation> {}, std::vector<Clip> { clipOver(0, 60) }, MediaKind::screenshot);
        window.emplace();
        window->setGeometry(100, 100, 300, 200);
        canvas = new AnnotationCanvasView(editor->editor, contentAtOrigin(300, 200), &*window, {});
        canvas->setGeometry(0, 0, 300, 200);
        (*editor)->annotations().addDrawnAnnotation(box);
        (*editor)->annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
        window->show();
        window->raise();
        window->activateWindow();
        ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }));
    }
    void TearDown() override
    {
        window.reset();
        editor.reset();
        client.reset();
    }

    void movePointer(QPoint global)
    {
        XTestFakeMotionEvent(client->display(), -1, global.x(), global.y(), CurrentTime);
        XSync(client->display(), False);
    }
    void click(unsigned button)
    {
        XTestFakeButtonEvent(client->display(), button, True, CurrentTime);
        XTestFakeButtonEvent(client->display(), button, False, CurrentTime);
        XSync(client->display(), False);
    }
    void type(KeySym key)
    {
        ::Display* display = client->display();
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        XSync(display, False);
    }

    // Right-clicks the middle of the canvas and, once the menu is on the screen, hands it to pick; returns
    // the titles the menu showed, after its loop has ended.
    std::vector<std::string> pickFromMenu(const std::function<void(QMenu&)>& pick)
    {
        std::vector<std::string> shown;
        bool picked = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (picked || !menu || !menu->isVisible())
                return;
            picked = true;
            for (QAction* action : menu->actions())
                shown.push_back(action->isSeparator() ? "-" : action->text().toStdString());
            pick(*menu);
        });
        watch.start();
        movePointer(canvas->mapToGlobal(QPoint(150, 100)));
        click(3);
        EXPECT_TRUE(processEventsUntil([&] { return picked && !QApplication::activePopupWidget(); }));
        return shown;
    }
};

const std::vector<std::string> boxMenu { "Copy", "Duplicate", "-", "Delete", "-", "Undo", "-", "Clear All" };

TEST_F(ContextMenuX11Test, theArrowKeysAndReturnPickDuplicate)
{
    const std::vector<std::string> shown = pickFromMenu([&](QMenu&) {
        type(XK_Down);
        type(XK_Down);
        type(XK_Return);
    });
    EXPECT_EQ(shown, boxMenu);
    ASSERT_EQ(editor->editor->project->annotations.size(), 2u);
    const std::optional<Uuid> selected = *editor->editor->annotations().selectedAnnotationId();
    ASSERT_TRUE(selected);
    EXPECT_NE(*selected, box.id);
}

TEST_F(ContextMenuX11Test, aClickOnAnItemRunsItsAction)
{
    struct Case {
        std::string title;
        std::function<bool(EditorViewModel&)> ran;
    };
    const std::vector<Case> cases {
        { "Copy", [](EditorViewModel& model) { return model.annotations().copiedCanvasItem().has_value() && model.project->annotations.size() == 1; } },
        { "Delete", [](EditorViewModel& model) { return model.project->annotations.empty(); } },
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.title);
        TearDown();
        SetUp();
        pickFromMenu([&](QMenu& menu) {
            for (QAction* action : menu.actions())
                if (action->text().toStdString() == item.title)
                    movePointer(menu.mapToGlobal(menu.actionGeometry(action).center()));
            click(1);
        });
        EXPECT_TRUE(item.ran(*editor->editor));
    }
}

}
}
