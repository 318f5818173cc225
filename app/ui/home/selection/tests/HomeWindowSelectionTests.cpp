#include "app/state/windows/KestrovaneWindowID.h"
#include "app/ui/home/selection/HomeWindowSelectionSession.h"
#include "app/ui/home/selection/ScreenWindowOverlay.h"
#include "app/ui/home/selection/WindowUnderCursorFinder.h"
#include "app/ui/home/selection/tests/HomeAreaSelectionSessionTestSupport.h"
#include "platform/capture/WindowListEntry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ExecArguments.h"
#include "tests/support/X11StackingList.h"
#include "tests/support/X11TestClient.h"

#include <QTest>
#include <QWindow>

#include <X11/Xatom.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#undef KeyPress

extern char** environ;

namespace kestrovane::homeWindowSelectionTests {

using namespace kestrovane::test;
using Mode = AppState::CaptureMode;

// A window of another program: xlogo, started on the test's server with the instance name given,
// and stopped with the test.
class OtherProgramWindow {
public:
    OtherProgramWindow(::Display* display, const std::string& instance, const std::string& geometry)
        : m_display(display)
    {
        const std::string displayName = DisplayString(display);
        std::vector<std::string> arguments { "xlogo", "-display", displayName, "-name", instance, "-bw", "0", "-geometry", geometry };
        const auto argv = test::execArguments(arguments);
        if (posix_spawnp(&m_pid, "xlogo", nullptr, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
            return;
        }
        for (int attempt = 0; attempt < 500 && !m_window; ++attempt) {
            m_window = find(instance);
            if (!m_window)
                QTest::qWait(10);
        }
    }
    ~OtherProgramWindow()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitForChild(m_pid);
        }
    }
    // Its top-level window, mapped; 0 when it never came.
    ::Window window() const { return m_window; }
    pid_t pid() const { return m_pid; }

private:
    ::Window find(const std::string& instance) const
    {
        ::Window rootReturn = None, parent = None;
        ::Window* children = nullptr;
        unsigned count = 0;
        ::Window found = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &rootReturn, &parent, &children, &count)) {
            for (unsigned index = 0; index < count && !found; ++index) {
                XClassHint hint {};
                XWindowAttributes attributes {};
                if (XGetWindowAttributes(m_display, children[index], &attributes) && attributes.map_state == IsViewable
                    && XGetClassHint(m_display, children[index], &hint)) {
                    if (hint.res_name && instance == hint.res_name)
                        found = children[index];
                    XFree(hint.res_name);
                    XFree(hint.res_class);
                }
            }
            XFree(children);
        }
        return found;
    }

    ::Display* m_display;
    pid_t m_pid = -1;
    ::Window m_window = 0;
};

struct WindowSelectionTest : AreaSessionTest {
    X11TestClient client;
    std::shared_ptr<HomeWindowSelectionSession> windowSession;
    std::shared_ptr<TestWindow> toolbar = std::make_shared<TestWindow>(std::string(KestrovaneWindowID::main));
    struct Screenshot {
        WindowUnderCursor window;
        bool hasSnapshot;
        bool restoreToolbar;
        std::set<std::uint64_t> panelWindows;
        std::optional<ScreenshotLatencyTrace> trace;
    };
    std::vector<Screenshot> screenshots;
    struct Recording {
        std::uint32_t windowID;
        bool hasSnapshot;
        bool restoreToolbar;
    };
    std::vector<Recording> windowRecordings;

    void SetUp() override
    {
        AreaSessionTest::SetUp();
        if (IsSkipped())
            return;
        // A window selection starts only while no recording waits for an area.
        screenRecorder->areaSelectionNeeded = false;
        state->toolbarPresentationState.homeToolbarWindow = toolbar;
        HomeWindowSelectionSession::Services services;
        services.screens = [this] { return screens; };
        services.findWindowUnderCursor = [](const Point& point) { return WindowUnderCursorFinder::find(point, WindowListEntry::onScreenWindows(1)); };
        windowSession = HomeWindowSelectionSession::make(std::move(services));
    }
    void TearDown() override
    {
        windowSession.reset();
        AreaSelectionPresentationBridge::activeWindowSelectionID.reset();
        AreaSessionTest::TearDown();
    }

    void start()
    {
        windowSession->startSelection(state, std::nullopt,
            [this](const WindowUnderCursor& window, std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restore,
                std::set<std::uint64_t> panels, std::optional<ScreenshotLatencyTrace> trace) {
                screenshots.push_back({ window, snapshot.has_value(), restore, std::move(panels), std::move(trace) });
            },
            [this](std::uint32_t windowID, std::optional<StaticScreenshotWindowSnapshot> snapshot, bool restore) {
                windowRecordings.push_back({ windowID, snapshot.has_value(), restore });
            });
        settle();
        // The toolkit keeps the last pointer position it was given for the whole program and drops a
        // move to where it already is, so a case whose first move goes where an earlier case left the
        // pointer would see no hover. Each selection starts with the pointer where the fixture says it is.
        if (windowSession->panels().size() == 2)
            moveTo({ int(mouse.x), int(mouse.y) });
    }
    QWindow* panelWindow(std::size_t index) const { return windowSession->panels().at(index)->windowHandle(); }
    // Toolkit global positions: the first panel starts at the origin.
    void moveTo(const QPoint& global)
    {
        const std::size_t index = global.x() < 800 ? 0 : 1;
        QTest::mouseMove(panelWindow(index), global - windowSession->panels()[index]->geometry().topLeft());
        settle();
    }
    void clickAt(const QPoint& global)
    {
        const std::size_t index = global.x() < 800 ? 0 : 1;
        const QPoint local = global - windowSession->panels()[index]->geometry().topLeft();
        QWindow* window = panelWindow(index);
        QTest::mousePress(window, Qt::LeftButton, {}, local);
        QTest::mouseRelease(window, Qt::LeftButton, {}, local);
        settle();
    }
    const ScreenWindowOverlay* overlay(std::size_t index) const
    {
        return windowSession->panels().at(index)->findChild<const ScreenWindowOverlay*>("windowSelection_overlay");
    }
    void publishStacking(const std::vector<::Window>& bottomToTop)
    {
        // What this client asked of the server comes first.
        XSync(client.display(), False);
        test::publishStackingList({ bottomToTop.begin(), bottomToTop.end() });
    }
    void setType(::Window window, const char* type)
    {
        const unsigned long atom = XInternAtom(client.display(), type, False);
        XChangeProperty(client.display(), window, XInternAtom(client.display(), "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(&atom), 1);
        XSync(client.display(), False);
    }
};

TEST_F(WindowSelectionTest, TheWindowUnderThePointerIsOutlinedAndAReleaseOverItChoosesItInEachMode)
{
    OtherProgramWindow notes(client.display(), "notes", "300x200+100+100");
    OtherProgramWindow dock(client.display(), "dock", "1600x60+0+900");
    ASSERT_TRUE(notes.window() && dock.window()) << "xlogo did not start";
    setType(dock.window(), "_NET_WM_WINDOW_TYPE_DOCK");
    for (const bool withStackingList : { false, true }) {
        SCOPED_TRACE(withStackingList ? "a window manager's stacking list" : "the root's children");
        if (withStackingList)
            publishStacking({ dock.window(), notes.window() });
        for (const Mode mode : { Mode::screenshot, Mode::video }) {
            SCOPED_TRACE(mode == Mode::screenshot ? "screenshot" : "video");
            state->captureMode.set(mode);
            toolbar->visible = true;
            screenshots.clear();
            windowRecordings.clear();
            start();
            ASSERT_EQ(windowSession->panels().size(), 2u);
            EXPECT_EQ(AreaSelectionPresentationBridge::activeWindowSelectionID, windowSession->selectionID());
            EXPECT_TRUE(overlay(0)->promptCardRect() && overlay(1)->promptCardRect());

            moveTo({ 200, 150 });
            const auto& hovered = windowSession->hoverState()->hoveredWindow();
            ASSERT_TRUE(hovered);
            EXPECT_EQ(hovered->windowID, notes.window());
            EXPECT_EQ(hovered->cgFrame, (Rect { 100, 100, 300, 200 }));
            EXPECT_EQ(hovered->appName, "XLogo");
            EXPECT_EQ(hovered->processIdentifier, notes.pid());
            EXPECT_EQ(overlay(0)->outlineRect(), QRectF(100, 100, 300, 200));
            // The prompt leaves every screen.
            EXPECT_FALSE(overlay(1)->promptCardRect());

            // A dock, the bare desktop and our own panels are never offered; a release there picks nothing.
            moveTo({ 400, 930 });
            EXPECT_FALSE(windowSession->hoverState()->hoveredWindow());
            clickAt({ 1200, 500 });
            EXPECT_FALSE(windowSession->hoverState()->hoveredWindow());
            EXPECT_EQ(windowSession->panels().size(), 2u);
            EXPECT_TRUE(screenshots.empty() && windowRecordings.empty());

            std::set<std::uint64_t> panelWindows;
            for (const auto& panel : windowSession->panels())
                panelWindows.insert(panel->winId());
            clickAt({ 250, 200 });
            EXPECT_TRUE(windowSession->panels().empty());
            EXPECT_FALSE(windowSession->selectionID());
            EXPECT_FALSE(AreaSelectionPresentationBridge::activeWindowSelectionID);
            EXPECT_FALSE(windowSession->holdsHiddenWindows());
            if (mode == Mode::screenshot) {
                ASSERT_EQ(screenshots.size(), 1u);
                EXPECT_EQ(screenshots[0].window.windowID, notes.window());
                EXPECT_TRUE(screenshots[0].hasSnapshot);
                EXPECT_TRUE(screenshots[0].restoreToolbar);
                EXPECT_EQ(screenshots[0].panelWindows, panelWindows);
                ASSERT_TRUE(screenshots[0].trace);
                EXPECT_EQ(screenshots[0].trace->kind, ScreenshotLatencyKind::window);
                EXPECT_EQ(screenshots[0].trace->id.size(), 8u);
            } else {
                ASSERT_EQ(windowRecordings.size(), 1u);
                EXPECT_EQ(windowRecordings[0].windowID, notes.window());
                EXPECT_TRUE(windowRecordings[0].hasSnapshot);
                EXPECT_TRUE(windowRecordings[0].restoreToolbar);
                EXPECT_TRUE(screenshots.empty());
            }
            flowSteps.take();
        }
    }
    XDeleteProperty(client.display(), client.root(), XInternAtom(client.display(), "_NET_CLIENT_LIST_STACKING", False));
}

TEST_F(WindowSelectionTest, EveryEndingRestoresWhatItShouldAndOnlyAStartingOneTouchesTheRegistry)
{
    enum class End { cancelEscape, cancelControlW, cancelControlShiftW, transfer, homeExit, ownershipTransition };
    struct Row {
        const char* name;
        End end;
        bool toolbarVisible;
        std::vector<std::string> steps;
        bool toolbarBack;
        bool triggerReset;
    };
    const Row rows[] = {
        { "Escape, toolbar shown before", End::cancelEscape, true, { "restore preview", "end suppression", "finish selection" }, true, true },
        { "Escape, toolbar hidden before", End::cancelEscape, false, { "restore preview", "end suppression", "finish selection, toolbar hidden" }, false,
            true },
        { "Ctrl+W", End::cancelControlW, false, { "restore preview", "end suppression", "finish selection, toolbar hidden" }, false, true },
        { "Ctrl+Shift+W", End::cancelControlShiftW, true, { "restore preview", "end suppression", "finish selection" }, true, true },
        { "transfer to the preview transition", End::transfer, true, { "restore preview", "end suppression", "finish selection" }, true, false },
        { "home exit", End::homeExit, true, { "restore preview", "end suppression", "finish selection, toolbar hidden", "dismiss preview" }, false,
            false },
        { "ownership transition", End::ownershipTransition, false,
            { "restore preview", "end suppression", "finish selection, toolbar hidden", "dismiss preview" }, false, false },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        toolbar->visible = row.toolbarVisible;
        toolbar->actions.clear();
        state->screenshotSelectionTrigger = AppState::ScreenshotTrigger::menu;
        start();
        ASSERT_EQ(windowSession->panels().size(), 2u);
        EXPECT_EQ(windowSession->restoreMainWindowAfterCancel(), row.toolbarVisible);
        flowSteps.take();
        QWidget* focus = windowSession->panels()[0]->contentView();
        switch (row.end) {
        case End::cancelEscape:
            QTest::keyClick(focus, Qt::Key_Escape);
            break;
        case End::cancelControlW:
            QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier);
            break;
        case End::cancelControlShiftW:
            QTest::keyClick(focus, Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        case End::transfer:
            windowSession->transferOwnershipToPreviewTransition(*state);
            break;
        case End::homeExit:
            windowSession->handleHomeExit(*state);
            break;
        case End::ownershipTransition:
            windowSession->handleOwnershipTransition(*state);
            break;
        }
        settle();
        EXPECT_TRUE(windowSession->panels().empty());
        EXPECT_FALSE(windowSession->selectionID());
        EXPECT_FALSE(windowSession->holdsHiddenWindows());
        EXPECT_FALSE(windowSession->restoreMainWindowAfterCancel());
        EXPECT_FALSE(AreaSelectionPresentationBridge::activeWindowSelectionID);
        auto steps = flowSteps.take();
        std::erase_if(steps, [](const std::string& step) { return step.starts_with("present toolbar") || step.starts_with("refresh") || step.starts_with("begin"); });
        EXPECT_EQ(steps, row.steps);
        EXPECT_EQ(toolbar->visible, row.toolbarBack);
        EXPECT_EQ(state->screenshotSelectionTrigger, row.triggerReset ? AppState::ScreenshotTrigger::toolbar : AppState::ScreenshotTrigger::menu);
        // With nothing in progress the endings change nothing.
        windowSession->transferOwnershipToPreviewTransition(*state);
        windowSession->handleHomeExit(*state);
        EXPECT_TRUE(flowSteps.take().empty());
    }
}

TEST_F(WindowSelectionTest, OtherKeysPassAndASecondStartOnlyFrontsThePanels)
{
    start();
    const auto first = windowSession->selectionID();
    QTest::keyClick(windowSession->panels()[0]->contentView(), Qt::Key_W);
    QTest::keyClick(windowSession->panels()[0]->contentView(), Qt::Key_Return);
    settle();
    EXPECT_EQ(windowSession->panels().size(), 2u);
    flowSteps.take();
    start();
    EXPECT_EQ(windowSession->selectionID(), first);
    EXPECT_EQ(windowSession->panels().size(), 2u);
    EXPECT_TRUE(flowSteps.take().empty());
    // A newer selection keeps the registry's identity when an older session goes.
    const Uuid newer = Uuid::random();
    AreaSelectionPresentationBridge::activeWindowSelectionID = newer;
    windowSession->dismiss();
    EXPECT_EQ(AreaSelectionPresentationBridge::activeWindowSelectionID, newer);
}

TEST_F(WindowSelectionTest, HostilePropertiesAreBoundedAndAPositionThatIsNotANumberClearsTheOutline)
{
    OtherProgramWindow hostile(client.display(), "hostile", "300x200+100+100");
    ASSERT_TRUE(hostile.window()) << "xlogo did not start";
    // A 10 MB name of broken UTF-8, and an icon claiming more pixels than it carries.
    std::string name(10 << 20, 'n');
    name[100] = '\xff';
    XChangeProperty(client.display(), hostile.window(), XInternAtom(client.display(), "_NET_WM_NAME", False),
        XInternAtom(client.display(), "UTF8_STRING", False), 8, PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()),
        static_cast<int>(name.size()));
    const unsigned long icon[] = { 4096, 4096, 0xFFFFFFFF, 0xFFFFFFFF };
    XChangeProperty(client.display(), hostile.window(), XInternAtom(client.display(), "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(icon), 4);
    XSync(client.display(), False);
    start();
    moveTo({ 200, 150 });
    const auto& hovered = windowSession->hoverState()->hoveredWindow();
    ASSERT_TRUE(hovered);
    ASSERT_TRUE(hovered->title);
    EXPECT_EQ(hovered->title->size(), std::size_t((64 << 10) + 2));
    EXPECT_EQ(hovered->title->substr(99, 5), "n\xef\xbf\xbd" "n");
    EXPECT_FALSE(overlay(0)->showsIcon());
    EXPECT_TRUE(overlay(0)->outlineRect());
    windowSession->panels()[0]->repaint();

    auto& hoverState = *windowSession->hoverState();
    HomeWindowSelectionSession::hover(EventMonitors::MouseEvent::Kind::mouseMoved, Point { std::numeric_limits<double>::quiet_NaN(), 5 }, hoverState,
        [](const Point&) { return std::optional(WindowUnderCursor { 1, { 0, 0, 10, 10 } }); }, {});
    EXPECT_FALSE(hoverState.hoveredWindow());
    HomeWindowSelectionSession::hover(EventMonitors::MouseEvent::Kind::mouseMoved, std::nullopt, hoverState, {}, {});
    EXPECT_FALSE(hoverState.hoveredWindow());
}

}
