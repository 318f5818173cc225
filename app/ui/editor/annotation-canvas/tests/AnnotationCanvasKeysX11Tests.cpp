#include "app/editor/EditorViewModel.h"
#include "app/editor/annotations/EditorAnnotations.h"
#include "app/ui/editor/annotation-canvas/AnnotationCanvasView.h"
#include "app/ui/editor/annotation-canvas/tests/ContentAtOrigin.h"
#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include "tests/support/QtEventWait.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrovane::annotationCanvasKeysX11Tests {

// Counts the releases of keys other than Shift that the application takes in: once the release of a
// typed key is in, its press has been handled.
struct ReleaseCounter final : QObject {
    int releases = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Shift)
            ++releases;
        return false;
    }
};

}

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace kestrovane::annotationCanvasKeysX11Tests {
namespace {

using namespace kestrovane::test;

X11ApplicationEnvironment* const x11Application
    = static_cast<X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new X11ApplicationEnvironment()));


// A screenshot's canvas in the editor's window, which has actions on Backspace and Escape as the
// editor's menus do, and a second window with a text field; the keys come as a person's, through XTest.
struct KeysX11Test : ::testing::Test {
    std::optional<X11TestClient> client;
    std::optional<VideoEditor> editor;
    std::optional<QWidget> window;
    std::optional<QWidget> other;
    QLineEdit* field = nullptr;
    AnnotationCanvasView* canvas = nullptr;
    Annotation box = annotationOfKind(Annotation::Rectangle { { 0.5, 0.5 }, { 0.9, 0.8 } });
    std::vector<std::string> triggered;
    ReleaseCounter releases;

    void SetUp() override
    {
        if (!x11Application->application)
            GTEST_SKIP() << x11Application->server->failure();
        client.emplace();
        qApp->installEventFilter(&releases);
        editor.emplace(std::vector<Annotation> { box }, std::vector<Clip> { clipOver(0, 60) }, MediaKind::screenshot);
        window.emplace();
        window->setGeometry(100, 100, 300, 200);
        canvas = new AnnotationCanvasView(editor->editor, contentAtOrigin(300, 200), &*window, {});
        canvas->setGeometry(0, 0, 300, 200);
        for (const auto& [key, name] : { std::pair { Qt::Key_Backspace, "Delete" }, std::pair { Qt::Key_Escape, "Escape" } }) {
            auto* action = new QAction(&*window);
            action->setShortcut(QKeySequence(key));
            window->addAction(action);
            QObject::connect(action, &QAction::triggered, [this, name = std::string(name)] { triggered.push_back(name); });
        }
        other.emplace();
        other->setGeometry(500, 100, 200, 100);
        field = new QLineEdit(&*other);
        other->show();
        activate(*window);
    }
    void TearDown() override
    {
        other.reset();
        window.reset();
        editor.reset();
        client.reset();
    }

    void activate(QWidget& shown)
    {
        shown.show();
        shown.raise();
        shown.activateWindow();
        ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::focusWindow() == shown.windowHandle(); }));
    }
    // A press and release, with Shift held when asked; done once the release has come back.
    void type(KeySym key, bool shift = false)
    {
        const int before = releases.releases;
        ::Display* display = client->display();
        const auto shiftCode = XKeysymToKeycode(display, XK_Shift_L);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), True, CurrentTime);
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, key), False, CurrentTime);
        if (shift)
            XTestFakeKeyEvent(display, shiftCode, False, CurrentTime);
        XSync(display, False);
        ASSERT_TRUE(processEventsUntil([&] { return releases.releases > before; }));
    }
    EditorAnnotations& annotations() const { return (*editor)->annotations(); }
    const std::vector<Annotation>& stored() const { return (*editor)->project->annotations; }
};

// A key the canvas takes fires no action on it; one it leaves reaches the window's action.
TEST_F(KeysX11Test, theCanvasWinsOverTheWindowsActionsOnlyForKeysItTakes)
{
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    type(XK_BackSpace);
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(triggered.empty());

    type(XK_BackSpace);
    EXPECT_EQ(triggered, (std::vector<std::string> { "Delete" })) << "nothing selected: the window's action";
}

TEST_F(KeysX11Test, theArrowsLettersAndEscapeOfTheKeyboardReachTheCanvas)
{
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    type(XK_Right, true);
    const auto& moved = std::get<Annotation::Rectangle>(stored().front().kind);
    EXPECT_NEAR(moved.start.x * 300, 160, 1e-9) << "10 content units to the right";
    EXPECT_NEAR(moved.start.y, 0.5, 1e-9);

    type(XK_a);
    EXPECT_EQ(*(*editor)->activeDrawTool, DrawTool::arrow);
    type(XK_Escape);
    EXPECT_EQ(*(*editor)->activeDrawTool, DrawTool::select);
    EXPECT_TRUE(triggered.empty()) << "Escape stepped back on the canvas only";
}

// Typing in another window of the application is that window's.
TEST_F(KeysX11Test, keysOfAnotherWindowNeverReachTheCanvas)
{
    annotations().selectAnnotation(box.id, AnnotationSelectionOrigin::canvas);
    activate(*other);
    field->setFocus();
    type(XK_a);
    type(XK_BackSpace);
    type(XK_r);
    EXPECT_EQ(field->text(), "r");
    EXPECT_EQ(stored().size(), 1u);
    EXPECT_EQ(*(*editor)->activeDrawTool, DrawTool::select);
    EXPECT_TRUE(triggered.empty());
}

}
}
