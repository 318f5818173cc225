#include "app/capture/geometry/ScreenCoordinateHelpers.h"
#include "app/ui/home/CrosshairHostingView.h"
#include "app/ui/home/OverlayBackdrop.h"
#include "app/ui/home/OverlayKeyMonitor.h"
#include "app/ui/home/OverlayKeyboardGrab.h"
#include "app/ui/home/OverlayPanel.h"
#include "app/ui/home/OverlayScreens.h"
#include "app/ui/home/RecordingStartCountdownSession.h"
#include "app/ui/home/ScreenshotStartCountdownSession.h"
#include "app/ui/home/StartCountdownOverlay.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/capture/X11ScreenStill.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/log/Log.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/RandrMonitorSplit.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/X11TestClient.h"
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <X11/extensions/Xrandr.h>

namespace kestrovane::overlayPanelX11Tests {

using test::splitIntoTwoMonitors;

// One private X server of 1600 x 1000 pixels split into two monitors, and one application on it.
class TwoMonitorEnvironment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        server.emplace("1600x1000x24");
        if (!server->started())
            return;
        isSplit = splitIntoTwoMonitors(server->displayName(), 1600, 1000);
        environment.set("QT_QPA_PLATFORM", "xcb");
        environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-bus");
        application.emplace(argc, argv);
        KestrovaneAppearance::applyToApplication();
    }
    void TearDown() override
    {
        application.reset();
        server.reset();
    }

    std::optional<test::PrivateXServer> server;
    test::ScopedEnvironment environment;
    std::optional<QApplication> application;
    bool isSplit = false;

private:
    int argc = 1;
    char name[24] = "kv_ui_home_x11_tests";
    char* argv[2] = { name, nullptr };
};

TwoMonitorEnvironment* const x11 = static_cast<TwoMonitorEnvironment*>(::testing::AddGlobalTestEnvironment(new TwoMonitorEnvironment()));

// The view a selection hosts: clear, counting the presses that reach it, with a text field.
class SelectionView final : public QWidget {
public:
    SelectionView()
        : field(new QLineEdit(this))
    {
        field->setObjectName("areaSelection_widthField");
        field->setGeometry(40, 40, 160, 28);
    }
    int presses = 0;
    QLineEdit* field;

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

// A picture no screen shows by chance: a gradient with stripes.
QImage generatedStill(const QRect& pixels)
{
    QImage image(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 255) / image.width(), (y * 255) / image.height(), (x / 40) % 2 ? 200 : 30));
    }
    return image;
}

// A backdrop with the compositor check forced and stills from the given provider. (The capture
// layer lists only monitors with an output, so the fixture's right monitor has no still of its own.)
std::shared_ptr<const OverlayBackdrop> backdrop(bool translucent, OverlayBackdrop::StillProvider still = generatedStill)
{
    return std::make_shared<const OverlayBackdrop>([translucent] { return translucent; }, std::move(still));
}

class OverlayPanelX11Test : public ::testing::Test {
protected:
    std::optional<test::X11TestClient> client;

    void SetUp() override
    {
        if (!x11->application)
            GTEST_SKIP() << x11->server->failure();
        client.emplace();
    }
    void TearDown() override
    {
        // Focus returns are posted to the main loop; they run before the next test starts.
        QCoreApplication::processEvents();
    }

    static bool processEventsUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(5))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    // A shown panel on the screen, hosting a fresh selection view.
    std::unique_ptr<OverlayPanel> shownPanel(QScreen& screen, SelectionView*& view, std::shared_ptr<const OverlayBackdrop> panelBackdrop = backdrop(false))
    {
        auto panel = OverlayPanel::make(screen, std::move(panelBackdrop));
        view = new SelectionView;
        panel->setContentView(new CrosshairHostingView(view));
        panel->show();
        EXPECT_TRUE(processEventsUntil([&] { return panel->windowHandle() && panel->windowHandle()->isExposed(); }));
        return panel;
    }

    Window xWindow(const QWidget& widget) const { return static_cast<Window>(widget.winId()); }

    bool isOverrideRedirect(Window window)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(client->display(), window, &attributes);
        return attributes.override_redirect;
    }

    // Whether this client can grab the keyboard now; a grab it got is let go at once.
    bool anotherClientCanGrabTheKeyboard()
    {
        ::Display* display = client->display();
        const int status = XGrabKeyboard(display, client->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
        if (status == GrabSuccess)
            XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
        return status == GrabSuccess;
    }

    Window inputFocus()
    {
        Window focus = None;
        int revertTo = 0;
        XSync(client->display(), False);
        XGetInputFocus(client->display(), &focus, &revertTo);
        return focus;
    }

    void click(QPoint at)
    {
        ::Display* display = client->display();
        XTestFakeMotionEvent(display, 0, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    void type(const char* keys)
    {
        ::Display* display = client->display();
        for (const char* key = keys; *key; ++key) {
            const char name[2] = { *key, 0 };
            const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(name));
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        }
        XSync(display, False);
    }

    // The panel's pixels as the X server shows them.
    static QImage onScreen(const QRect& frame)
    {
        return X11ScreenStill::rootRectangle(Rect { double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height()) })
            .convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(OverlayPanelX11Test, CoversEachScreenAboveOrdinaryWindowsAsAnOverridingPanel)
{
    const auto screens = QGuiApplication::screens();
    if (x11->isSplit)
        ASSERT_EQ(screens.size(), 2);
    const Window ordinary = client->window(true);
    std::vector<std::unique_ptr<OverlayPanel>> panels;
    for (QScreen* screen : screens) {
        SCOPED_TRACE(screen->name().toStdString());
        SelectionView* view = nullptr;
        panels.push_back(shownPanel(*screen, view));
        const OverlayPanel& panel = *panels.back();
        EXPECT_EQ(panel.geometry(), screen->geometry());
        EXPECT_EQ(panel.targetScreen(), screen);
        EXPECT_TRUE(OverlayPanel::isOverlayPanel(&panel));
        EXPECT_EQ(panel.property("kestrovaneRole").toString(), "overlayPanel");
        EXPECT_TRUE(isOverrideRedirect(xWindow(panel)));
        EXPECT_EQ(client->stacking({ ordinary, xWindow(panel) }), (std::vector<Window> { ordinary, xWindow(panel) }));
        EXPECT_EQ(client->depth(xWindow(panel)), 24);
    }
    if (x11->isSplit) {
        EXPECT_EQ(screens[0]->geometry(), QRect(0, 0, 800, 1000));
        EXPECT_EQ(screens[1]->geometry(), QRect(800, 0, 800, 1000));
    }
    // Closing only hides a panel: its session shows it again.
    OverlayPanel& first = *panels.front();
    EXPECT_TRUE(first.close());
    EXPECT_FALSE(first.isVisible());
    first.show();
    EXPECT_TRUE(processEventsUntil([&] { return first.windowHandle()->isExposed(); }));
    EXPECT_EQ(first.geometry(), screens.front()->geometry());
    EXPECT_FALSE(OverlayPanel::isOverlayPanel(nullptr));
    QWidget ordinaryWidget;
    EXPECT_FALSE(OverlayPanel::isOverlayPanel(&ordinaryWidget));
    client->destroy(ordinary);
}

TEST_F(OverlayPanelX11Test, HostingViewIsDarkTakesTheFirstClickAndKeepsTheArrowCursor)
{
    QScreen& screen = *QGuiApplication::screens().back();
    // The window the view moves into starts light.
    OverlayPanel panel(backdrop(false));
    ASSERT_TRUE(panel.configureForScreen(screen));
    QPalette light;
    light.setColor(QPalette::Window, Qt::white);
    light.setColor(QPalette::WindowText, Qt::black);
    panel.setPalette(light);
    auto* view = new SelectionView;
    auto* hosting = new CrosshairHostingView(view);
    panel.setContentView(hosting);
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), KestrovaneAppearance::forcedDark().color(QPalette::WindowText));
    EXPECT_EQ(hosting->palette().color(QPalette::Window), KestrovaneAppearance::forcedDark().color(QPalette::Window));
    EXPECT_EQ(hosting->focusPolicy(), Qt::StrongFocus);

    // Another window holds the keyboard; the panel does not.
    QWidget other;
    other.setGeometry(100, 100, 200, 100);
    other.show();
    other.activateWindow();
    panel.show();
    ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle()->isExposed(); }));
    EXPECT_FALSE(panel.holdsKeyboardGrab());
    click(screen.geometry().center());
    EXPECT_TRUE(processEventsUntil([&] { return view->presses == 1; })) << view->presses;

    EXPECT_EQ(hosting->cursor().shape(), Qt::ArrowCursor);
    struct Case {
        const char* name;
        std::function<void()> change;
        int expectedShape; // a Qt::CursorShape; Xlib defines that name as a macro
    };
    const std::vector<Case> cases {
        { "after a reset", [&] { hosting->unsetCursor(); }, Qt::ArrowCursor },
        { "a cursor set on purpose", [&] { hosting->setCursor(Qt::CrossCursor); }, Qt::CrossCursor },
        { "after a reset that follows it", [&] { hosting->unsetCursor(); }, Qt::ArrowCursor },
        { "after the cursor rectangles are reset", [&] { hosting->setCursor(Qt::CrossCursor); hosting->resetCursorRects(); }, Qt::ArrowCursor },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        testCase.change();
        QCoreApplication::processEvents();
        EXPECT_EQ(int(hosting->cursor().shape()), testCase.expectedShape);
    }
}

TEST_F(OverlayPanelX11Test, MakingKeyGrabsTheKeyboardUntilThePanelGoes)
{
    QScreen& screen = *QGuiApplication::screens().front();
    struct Case {
        const char* name;
        std::function<void(std::unique_ptr<OverlayPanel>&)> end;
    };
    const std::vector<Case> cases {
        { "closed", [](auto& panel) { panel->close(); } },
        { "hidden", [](auto& panel) { panel->hide(); } },
        { "destroyed", [](auto& panel) { panel.reset(); } },
        { "resigned", [](auto& panel) { panel->resignKey(); } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        SelectionView* view = nullptr;
        auto panel = shownPanel(screen, view);
        panel->makeKey();
        ASSERT_TRUE(processEventsUntil([&] { return panel->holdsKeyboardGrab(); }));
        EXPECT_FALSE(anotherClientCanGrabTheKeyboard());
        EXPECT_EQ(inputFocus(), xWindow(*panel));
        testCase.end(panel);
        EXPECT_TRUE(anotherClientCanGrabTheKeyboard());
        QCoreApplication::processEvents();
    }
}

TEST_F(OverlayPanelX11Test, OnlyOnePanelHoldsTheGrabAndItMovesBetweenPanels)
{
    const auto screens = QGuiApplication::screens();
    SelectionView* firstView = nullptr;
    SelectionView* secondView = nullptr;
    auto first = shownPanel(*screens.front(), firstView);
    auto second = shownPanel(*screens.back(), secondView);
    first->makeKey();
    ASSERT_TRUE(processEventsUntil([&] { return first->holdsKeyboardGrab(); }));
    second->makeKey();
    ASSERT_TRUE(processEventsUntil([&] { return second->holdsKeyboardGrab(); }));
    EXPECT_FALSE(first->holdsKeyboardGrab());
    // The panel that let the grab go leaves it with the other one.
    first->close();
    EXPECT_TRUE(second->holdsKeyboardGrab());
    EXPECT_FALSE(anotherClientCanGrabTheKeyboard());
    second->close();
    EXPECT_TRUE(anotherClientCanGrabTheKeyboard());
}

TEST_F(OverlayPanelX11Test, AGrabHeldByAnotherClientIsTakenOnceItIsLetGo)
{
    ::Display* display = client->display();
    const Window menu = client->window(true);
    ASSERT_EQ(XGrabKeyboard(display, menu, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(display, False);

    SelectionView* view = nullptr;
    auto panel = shownPanel(*QGuiApplication::screens().front(), view);
    panel->makeKey();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel->holdsKeyboardGrab());
    EXPECT_TRUE(panel->isWaitingForKeyboard());
    QTimer::singleShot(300, [&] {
        XUngrabKeyboard(display, CurrentTime);
        XSync(display, False);
    });
    EXPECT_TRUE(processEventsUntil([&] { return panel->holdsKeyboardGrab(); }, OverlayKeyboardGrab::retryLimit));
    EXPECT_FALSE(panel->isWaitingForKeyboard());
    panel->close();
    client->destroy(menu);
}

TEST_F(OverlayPanelX11Test, AGrabNeverGrantedIsLoggedAndThePanelStillTakesClicks)
{
    ::Display* display = client->display();
    const Window menu = client->window(true);
    ASSERT_EQ(XGrabKeyboard(display, menu, False, GrabModeAsync, GrabModeAsync, CurrentTime), GrabSuccess);
    XSync(display, False);
    std::vector<std::string> lines;
    const ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "OverlayPanel")
            lines.push_back(record.message);
    });

    SelectionView* view = nullptr;
    auto panel = shownPanel(*QGuiApplication::screens().front(), view);
    panel->makeKey();
    EXPECT_TRUE(processEventsUntil([&] { return !panel->isWaitingForKeyboard(); }, OverlayKeyboardGrab::retryLimit * 3));
    EXPECT_FALSE(panel->holdsKeyboardGrab());
    EXPECT_EQ(lines, (std::vector<std::string> { "The keyboard could not be grabbed for the overlay; it answers the mouse only" }));
    XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    click(panel->geometry().center());
    EXPECT_TRUE(processEventsUntil([&] { return view->presses == 1; }));
    panel->close();
    client->destroy(menu);
}

TEST_F(OverlayPanelX11Test, TheFocusGoesBackToTheWindowThatHadItOnlyWhenNothingElseTookIt)
{
    ::Display* display = client->display();
    struct Case {
        const char* name;
        // What happens to the focus while the panel is key; none for nothing.
        std::function<void(Window focused, Window elsewhere)> meanwhile;
        bool returned;
    };
    const std::vector<Case> cases {
        { "nothing else took it", nullptr, true },
        { "another client took it", [&](Window, Window elsewhere) { XSetInputFocus(display, elsewhere, RevertToParent, CurrentTime); }, false },
        { "the window went away", [&](Window focused, Window) { XUnmapWindow(display, focused); }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const Window focused = client->window(true);
        const Window elsewhere = client->window(true);
        XSetInputFocus(display, focused, RevertToParent, CurrentTime);
        ASSERT_EQ(inputFocus(), focused);

        SelectionView* view = nullptr;
        auto panel = shownPanel(*QGuiApplication::screens().front(), view);
        panel->makeKey();
        ASSERT_TRUE(processEventsUntil([&] { return inputFocus() == xWindow(*panel); }));
        if (testCase.meanwhile)
            testCase.meanwhile(focused, elsewhere);
        XSync(display, False);
        panel->close();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const Window after = inputFocus();
        if (testCase.returned)
            EXPECT_EQ(after, focused);
        else
            EXPECT_NE(after, focused);
        client->destroy(focused);
        client->destroy(elsewhere);
    }
}

TEST_F(OverlayPanelX11Test, AKeyPanelsFieldGetsTypedKeysWhileTheMainWindowStaysAsItWas)
{
    QWidget mainWindow;
    mainWindow.setObjectName("main");
    mainWindow.setGeometry(200, 200, 300, 200);
    mainWindow.show();
    mainWindow.activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return mainWindow.isActiveWindow(); }));

    SelectionView* view = nullptr;
    auto panel = shownPanel(*QGuiApplication::screens().front(), view);
    panel->makeKey();
    ASSERT_TRUE(processEventsUntil([&] { return panel->holdsKeyboardGrab() && panel->isActiveWindow(); }));
    view->field->setFocus();
    type("1280");
    EXPECT_TRUE(processEventsUntil([&] { return view->field->text() == "1280"; })) << view->field->text().toStdString();
    // The active window is a panel, which whatever looks for the main window passes over; the main
    // window itself is untouched.
    EXPECT_TRUE(OverlayPanel::isOverlayPanel(QApplication::activeWindow()));
    EXPECT_TRUE(mainWindow.isVisible());
    EXPECT_EQ(mainWindow.windowState(), Qt::WindowNoState);
    EXPECT_EQ(mainWindow.geometry().topLeft(), QPoint(200, 200));
    panel->close();
}

TEST_F(OverlayPanelX11Test, WithoutACompositorThePanelPaintsTheStillUnderItsClearParts)
{
    QScreen& screen = *QGuiApplication::screens().front();
    std::vector<QRect> asked;
    SelectionView* view = nullptr;
    auto panel = shownPanel(screen, view, backdrop(false, [&](const QRect& pixels) {
        asked.push_back(pixels);
        return generatedStill(pixels);
    }));
    EXPECT_FALSE(panel->isTranslucent());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    ASSERT_EQ(asked, (std::vector<QRect> { screen.geometry() }));
    const QImage expected = generatedStill(screen.geometry()).convertToFormat(QImage::Format_RGB32);
    // A clear region away from the text field.
    const QRect clear(400, 300, 200, 200);
    EXPECT_TRUE(processEventsUntil([&] { return onScreen(clear.translated(screen.geometry().topLeft())) == expected.copy(clear); }));

    // Shown again, the panel takes a fresh still.
    panel->hide();
    panel->show();
    EXPECT_EQ(asked.size(), 2u);
    panel->close();
}

TEST_F(OverlayPanelX11Test, WithACompositorThePanelHasAnAlphaVisual)
{
    SelectionView* view = nullptr;
    int stills = 0;
    auto panel = shownPanel(*QGuiApplication::screens().front(), view, backdrop(true, [&](const QRect& pixels) {
        ++stills;
        return generatedStill(pixels);
    }));
    EXPECT_TRUE(panel->isTranslucent());
    EXPECT_TRUE(panel->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(client->depth(xWindow(*panel)), 32);
    EXPECT_EQ(stills, 0);
    EXPECT_TRUE(panel->backdropStill().isNull());
    panel->close();
}

TEST_F(OverlayPanelX11Test, AFailedStillPaintsThePlainDarkScrimAndIsLoggedOnce)
{
    std::vector<std::string> lines;
    const ScopedLogCapture capture([&](const LogRecord& record) {
        if (record.category == "OverlayPanel")
            lines.push_back(record.renderedText());
    });
    QScreen& screen = *QGuiApplication::screens().front();
    SelectionView* view = nullptr;
    auto panel = shownPanel(screen, view, backdrop(false, [](const QRect&) -> QImage { throw std::runtime_error("root not readable"); }));
    EXPECT_TRUE(panel->backdropStill().isNull());
    panel->hide();
    panel->show();
    EXPECT_EQ(lines, (std::vector<std::string> { "The screen's still could not be taken; the overlay shows a plain scrim reason=root not readable" }));
    const QRect clear = QRect(400, 300, 100, 100).translated(screen.geometry().topLeft());
    QImage plain(clear.size(), QImage::Format_RGB32);
    plain.fill(DS::Colors::resolved(DS::Colors::System::windowBackground).rgb());
    EXPECT_TRUE(processEventsUntil([&] { return onScreen(clear) == plain; }));
    panel->close();
}

TEST_F(OverlayPanelX11Test, APanelWhoseScreenGoesIsClosedAndAScreenlessPanelStaysHidden)
{
    if (!x11->isSplit)
        GTEST_SKIP() << "the server has one monitor";
    QScreen* right = QGuiApplication::screens().back();
    SelectionView* view = nullptr;
    auto panel = shownPanel(*right, view);
    ::Display* display = client->display();
    XRRDeleteMonitor(display, client->root(), XInternAtom(display, "RIGHT", False));
    XSync(display, False);
    ASSERT_TRUE(processEventsUntil([&] { return QGuiApplication::screens().size() == 1; }));
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->targetScreen(), nullptr);
    // Shown again by a session that missed the change, it stays off the screen.
    panel->show();
    EXPECT_FALSE(panel->isVisible());
    panel.reset();

    // The fixture's second monitor comes back for the tests after this one.
    EXPECT_TRUE(splitIntoTwoMonitors(x11->server->displayName(), 1600, 1000));
    EXPECT_TRUE(processEventsUntil([&] { return QGuiApplication::screens().size() == 2; }));
}

TEST_F(OverlayPanelX11Test, ScreenshotOfOnePanel)
{
    QScreen& screen = *QGuiApplication::screens().front();
    SelectionView* view = nullptr;
    auto panel = shownPanel(screen, view, backdrop(false, generatedStill));
    view->field->setText("1280");
    const auto folder = test::screenshotFolder() / "ui-home";
    std::filesystem::create_directories(folder);
    const auto file = folder / "overlay-panel.png";
    std::filesystem::remove(file);
    ASSERT_TRUE(processEventsUntil([&] { return !onScreen(QRect(400, 300, 10, 10)).isNull(); }));
    QCoreApplication::processEvents();
    const QImage shot = onScreen(screen.geometry());
    ASSERT_TRUE(shot.save(QString::fromStdString(file.string())));
    EXPECT_EQ(QImage(QString::fromStdString(file.string())).size(), screen.geometry().size());
    panel->close();
}

// The start countdowns on the same server: the panel of a countdown, its cancel keys through the
// panel's keyboard grab, and clicks that go through it.
class StartCountdownX11Test : public OverlayPanelX11Test {
protected:
    ManualClock clock;
    MainExecutor executor { clock };
    OverlayKeyMonitor keys;

    // Display 1 is the first screen, display 2 the second; no other display has a screen.
    StartCountdownSession::Services services()
    {
        return { .executor = &executor,
            .screenForDisplay = [](std::uint32_t display) -> QScreen* {
                const auto screens = QGuiApplication::screens();
                return display >= 1 && display <= screens.size() ? screens[display - 1] : nullptr;
            },
            .backdrop = backdrop(false),
            .keyMonitor = &keys };
    }

    // Lets the X server's events in and the countdown's due steps run.
    void settle(const std::function<bool()>& condition)
    {
        EXPECT_TRUE(processEventsUntil([&] {
            executor.runUntilIdle();
            return condition();
        }));
    }

    void pressEscape()
    {
        ::Display* display = client->display();
        const KeyCode code = XKeysymToKeycode(display, XK_Escape);
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
    }
};

TEST_F(StartCountdownX11Test, TheDisplaysOwnScreenIsFoundByItsOutput)
{
    const auto displays = ScreenCoordinateHelpers::currentScreens(1);
    ASSERT_FALSE(displays.empty());
    QScreen* screen = OverlayScreens::screen(displays.front().displayID);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), QRect(0, 0, x11->isSplit ? 800 : 1600, 1000));
    EXPECT_EQ(OverlayScreens::screen(displays.front().displayID + 4242), nullptr);
}

TEST_F(StartCountdownX11Test, SitsOnTheChosenScreenTakesTheKeyboardAndEscapeThroughTheGrabCancelsIt)
{
    const auto screens = QGuiApplication::screens();
    const std::uint32_t display = x11->isSplit ? 2 : 1;
    ScreenshotStartCountdownSession session(services());
    std::vector<bool> answers;
    session.run(3, display, {}, [&answers](bool proceed) { answers.push_back(proceed); });
    ASSERT_NE(session.panel(), nullptr);
    OverlayPanel& panel = *session.panel();
    EXPECT_EQ(panel.targetScreen(), screens[display - 1]);
    EXPECT_EQ(panel.geometry(), screens[display - 1]->geometry());
    EXPECT_TRUE(isOverrideRedirect(xWindow(panel)));
    settle([&] { return panel.holdsKeyboardGrab(); });
    EXPECT_FALSE(anotherClientCanGrabTheKeyboard());

    pressEscape();
    settle([&] { return !answers.empty(); });
    EXPECT_EQ(answers, std::vector<bool> { false });
    EXPECT_EQ(session.panel(), nullptr);
    // The grab went with the panel.
    EXPECT_TRUE(anotherClientCanGrabTheKeyboard());
}

TEST_F(StartCountdownX11Test, AClickOnTheCountdownReachesTheWindowBeneathAndLeavesItCounting)
{
    SelectionView beneath;
    beneath.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    beneath.setGeometry(200, 200, 300, 200);
    beneath.show();
    ASSERT_TRUE(processEventsUntil([&] { return beneath.windowHandle() && beneath.windowHandle()->isExposed(); }));

    RecordingStartCountdownSession session(services());
    std::vector<bool> answers;
    session.run(5, 1, {}, [&answers](bool proceed) { answers.push_back(proceed); });
    ASSERT_NE(session.panel(), nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return session.panel()->windowHandle() && session.panel()->windowHandle()->isExposed(); }));
    // The panel is above the window, yet the press lands on the window.
    EXPECT_EQ(client->stacking({ xWindow(beneath), xWindow(*session.panel()) }), (std::vector<Window> { xWindow(beneath), xWindow(*session.panel()) }));
    click(QPoint(300, 300));
    EXPECT_TRUE(processEventsUntil([&] { return beneath.presses == 1; }));
    EXPECT_TRUE(session.isCounting());
    EXPECT_TRUE(answers.empty());
    session.cancel();
    executor.runUntilIdle();
    EXPECT_EQ(answers, std::vector<bool> { false });
}

TEST_F(StartCountdownX11Test, ScreenshotOfTheCountdown)
{
    QScreen& screen = *QGuiApplication::screens().front();
    RecordingStartCountdownSession session(services());
    session.run(3, 1, {}, [](bool) { });
    ASSERT_NE(session.panel(), nullptr);
    const QRect frame = screen.geometry();
    // The corner shows the still dimmed by half the dark window background; the centre the number.
    const QColor still = generatedStill(frame).pixelColor(5, 5);
    const QColor dim = DS::Colors::resolved(DS::Colors::System::windowBackground);
    const auto blended = [](int a, int b) { return (a + b) / 2; };
    ASSERT_TRUE(processEventsUntil([&] {
        const QColor corner = onScreen(QRect(frame.topLeft() + QPoint(5, 5), QSize(1, 1))).pixelColor(0, 0);
        return std::abs(corner.red() - blended(still.red(), dim.red())) <= 3 && std::abs(corner.blue() - blended(still.blue(), dim.blue())) <= 3;
    }));
    const QImage shot = onScreen(frame);
    int brightNearCentre = 0;
    for (int y = frame.height() / 2 - 60; y < frame.height() / 2 + 60; ++y) {
        for (int x = frame.width() / 2 - 40; x < frame.width() / 2 + 40; ++x)
            brightNearCentre += qGray(shot.pixel(x, y)) > 200;
    }
    EXPECT_GT(brightNearCentre, 400);
    const auto folder = test::screenshotFolder() / "ui-home";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(shot.save(QString::fromStdString((folder / "start-countdown.png").string())));
    clock.advance(1);
    executor.runUntilIdle();
    const auto* view = session.panel()->findChild<StartCountdownOverlay*>("startCountdown_overlay");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(processEventsUntil([&] { return view->numberText() == "2" && !view->isTransitioning(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(onScreen(frame).save(QString::fromStdString((folder / "start-countdown-2.png").string())));
    session.cancel();
    executor.runUntilIdle();
}

}
