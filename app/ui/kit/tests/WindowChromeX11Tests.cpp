#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/ui/kit/DesignSystem/Components/DSTitlebarHeader.h"
#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"
#include "app/ui/kit/Utilities/FloatingBarDragSurface.h"
#include "app/ui/kit/Utilities/StandardWindowButtons.h"
#include "app/ui/kit/Utilities/TitlebarWindowDragView.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "app/ui/kit/Utilities/X11WindowHints.h"
#include "app/ui/kit/tests/KitX11Application.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/X11ApplicationEnvironment.h"
#include "tests/support/ScopedEnvironment.h"

#include <QApplication>
#include <QBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"
#include <X11/extensions/XTest.h>

namespace kestrovane::windowChromeX11Tests {
namespace {

using X11Application = test::KitX11Application;

struct WindowChromeX11Test : ::testing::Test {
    std::optional<test::X11TestClient> client;

    void SetUp() override
    {
        if (!X11Application::instance->application)
            GTEST_SKIP() << X11Application::instance->server->failure();
        client.emplace();
    }

    static bool processEventsUntil(const std::function<bool()>& condition) { return test::processEventsUntil(condition, std::chrono::seconds(5)); }

    // A person's drag with the first button, through the X server.
    void drag(QPoint from, QPoint to)
    {
        ::Display* display = client->display();
        XTestFakeMotionEvent(display, 0, from.x(), from.y(), CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        QCoreApplication::processEvents();
        for (int step = 1; step <= 4; ++step) {
            const QPoint at = from + (to - from) * step / 4;
            XTestFakeMotionEvent(display, 0, at.x(), at.y(), CurrentTime);
            XSync(display, False);
            QCoreApplication::processEvents();
        }
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
    }

    void click(QPoint at) { drag(at, at); }
};

TEST_F(WindowChromeX11Test, EveryStyleSetsItsWindowManagerHintsAndSharesTheWindowReadOnly)
{
    const Atom above = client->atom("_NET_WM_STATE_ABOVE");
    const Atom sticky = client->atom("_NET_WM_STATE_STICKY");
    struct Case {
        const char* name;
        std::function<void(QWidget&)> apply;
        bool above;
        bool sticky;
    };
    const std::vector<Case> cases {
        { "welcome", [](QWidget& w) { WindowConfigurator::applyWelcome(w); }, false, true },
        { "editor", [](QWidget& w) { WindowConfigurator::applyEditor(w); }, false, false },
        { "floating toolbar", [](QWidget& w) { WindowConfigurator::applyFloatingToolbar(w, { 660, 66 }); }, true, true },
        { "titled floating toolbar", [](QWidget& w) { WindowConfigurator::applyTitledFloatingToolbar(w, { 660, 66 }); }, true, true },
        { "recording overlay", [](QWidget& w) { WindowConfigurator::applyRecordingOverlay(w, { 10, 10 }); }, true, true },
    };
    const auto& suppression = CaptureSurfaceSuppressionCoordinator::shared();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A window that was on the editor's terms first: the style replaces every hint.
        QWidget window;
        WindowConfigurator::applyStyle(window, testCase.sticky ? WindowConfigurator::editorStyle() : WindowConfigurator::floatingToolbarStyle());
        testCase.apply(window);
        const auto id = static_cast<Window>(window.winId());
        const auto states = client->netWMState(id);
        EXPECT_EQ(std::ranges::count(states, above), testCase.above ? 1 : 0);
        EXPECT_EQ(std::ranges::count(states, sticky), testCase.sticky ? 1 : 0);
        const auto desktop = client->property32(id, "_NET_WM_DESKTOP");
        EXPECT_EQ(desktop.size(), testCase.sticky ? 1u : 0u);
        if (!desktop.empty()) {
            EXPECT_EQ(desktop[0] & 0xFFFFFFFF, X11WindowHints::allDesktops);
        }
        // Outside a capture it may be captured.
        EXPECT_TRUE(suppression->excludedWindows().empty());

        // During one, a window styled afterwards is left out at once, by one refresh.
        auto token = suppression->begin(false);
        QWidget later;
        int changes = 0;
        auto connection = suppression->excludedWindowsChanged().connect([&] { ++changes; });
        testCase.apply(later);
        const auto laterID = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(later.winId());
        const auto& excluded = suppression->excludedWindows();
        EXPECT_NE(std::ranges::find(excluded, laterID), excluded.end());
        EXPECT_EQ(changes, 1);
        token.end();
        EXPECT_TRUE(suppression->excludedWindows().empty());
    }
    // A window that is gone is not excluded by the next capture.
    auto gone = std::make_unique<QWidget>();
    WindowConfigurator::applyWelcome(*gone);
    const auto goneID = static_cast<CaptureSurfaceSuppressionCoordinator::WindowID>(gone->winId());
    gone.reset();
    auto token = suppression->begin(false);
    EXPECT_EQ(std::ranges::find(suppression->excludedWindows(), goneID), suppression->excludedWindows().end());
    token.end();
}

TEST_F(WindowChromeX11Test, ACaptureThatHidesOurWindowsShowsAgainOnlyThoseThatWereShown)
{
    const auto& suppression = CaptureSurfaceSuppressionCoordinator::shared();
    QWidget shown;
    QWidget withdrawn;
    WindowConfigurator::applyFloatingToolbar(shown, { 660, 66 });
    WindowConfigurator::applyWelcome(withdrawn);
    shown.show();
    withdrawn.show();
    // The welcome window after onboarding: made, shown once, then put away.
    withdrawn.hide();
    auto display = suppression->begin(false, true);
    EXPECT_FALSE(shown.isVisible());
    EXPECT_FALSE(withdrawn.isVisible());
    display.end();
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(withdrawn.isVisible());
    // And the next capture does the same.
    auto next = suppression->begin(false, true);
    EXPECT_FALSE(shown.isVisible());
    next.end();
    EXPECT_TRUE(shown.isVisible());
    EXPECT_FALSE(withdrawn.isVisible());
}

TEST_F(WindowChromeX11Test, AWindowShownAgainAfterACaptureComesBackAtItsPlaceAndSizeWithItsOwnLimits)
{
    const auto& suppression = CaptureSurfaceSuppressionCoordinator::shared();
    QWidget editor;
    WindowConfigurator::applyEditor(editor);
    editor.setMinimumSize(400, 300);
    editor.setGeometry(120, 90, 640, 480);
    editor.show();
    ASSERT_TRUE(test::processEventsUntil([&] { return editor.windowHandle() && editor.windowHandle()->isExposed(); }));
    const QRect before = editor.geometry();
    auto capture = suppression->begin(false, true);
    EXPECT_FALSE(editor.isVisible());
    capture.end();
    ASSERT_TRUE(editor.isVisible());
    // It maps at its size, which a tiling desktop floats as it was; once the desktop has shown it, its
    // own limits are back.
    EXPECT_EQ(editor.geometry(), before);
    EXPECT_EQ(editor.minimumSize(), editor.maximumSize());
    EXPECT_TRUE(test::processEventsUntil([&] { return editor.minimumSize() == QSize(400, 300); }));
    EXPECT_EQ(editor.maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    EXPECT_EQ(editor.geometry(), before);
    // A maximized window is shown as it is, for the desktop to place.
    editor.showMaximized();
    ASSERT_TRUE(test::processEventsUntil([&] { return editor.isMaximized(); }));
    auto next = suppression->begin(false, true);
    next.end();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.minimumSize(), QSize(400, 300));
}

TEST_F(WindowChromeX11Test, WithoutAWindowManagerADragFollowsTheMouse)
{
    // A strip at the top of a window.
    QWidget window;
    window.setGeometry(100, 100, 400, 200);
    auto* strip = new TitlebarWindowDragView(&window);
    strip->setGeometry(0, 0, 400, 28);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    drag({ 200, 110 }, { 260, 150 });
    EXPECT_TRUE(processEventsUntil([&] { return window.pos() == QPoint(160, 140); })) << window.pos().x() << "," << window.pos().y();

    // The welcome window by its background.
    QWidget welcome;
    auto* content = new QPushButton("Continue", &welcome);
    content->setGeometry(20, 20, 120, 32);
    WindowConfigurator::applyWelcome(welcome);
    welcome.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&welcome));
    const QPoint start = welcome.pos();
    drag(start + QPoint(400, 400), start + QPoint(430, 380));
    EXPECT_TRUE(processEventsUntil([&] { return welcome.pos() == start + QPoint(30, -20); }));
    // A press that a control takes moves nothing.
    int clicks = 0;
    QObject::connect(content, &QPushButton::clicked, [&] { ++clicks; });
    click(welcome.pos() + QPoint(60, 36));
    EXPECT_TRUE(processEventsUntil([&] { return clicks == 1; }));
    EXPECT_EQ(welcome.pos(), start + QPoint(30, -20));
}

TEST_F(WindowChromeX11Test, AFloatingBarMovesByItsBackgroundAndItsControlsKeepTheirClicks)
{
    QWidget bar;
    bar.setGeometry(200, 300, 300, 60);
    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(50);
    auto* record = new QPushButton("Record");
    auto* options = new QPushButton("Options");
    for (auto* control : { record, options }) {
        control->setFixedSize(40, 40);
        row->addWidget(control);
        floatingBarControlRegion(*control);
    }
    row->addStretch();
    floatingBarDragSurface(bar);
    WindowConfigurator::applyFloatingToolbar(bar, { 300, 60 });
    bar.move(200, 300);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    int recordClicks = 0, optionClicks = 0;
    QObject::connect(record, &QPushButton::clicked, [&] { ++recordClicks; });
    QObject::connect(options, &QPushButton::clicked, [&] { ++optionClicks; });

    click(bar.pos() + QPoint(30, 30));
    click(bar.pos() + QPoint(120, 30));
    EXPECT_TRUE(processEventsUntil([&] { return recordClicks == 1 && optionClicks == 1; }));
    EXPECT_EQ(bar.pos(), QPoint(200, 300));
    // Between the two controls the press drags the bar.
    drag(bar.pos() + QPoint(75, 30), bar.pos() + QPoint(75 - 50, 30 - 40));
    EXPECT_TRUE(processEventsUntil([&] { return bar.pos() == QPoint(150, 260); }));
    EXPECT_EQ(recordClicks + optionClicks, 2);
}

TEST_F(WindowChromeX11Test, AHeaderMovesItsWindowFromItsTitleAndEmptyPartsWhileItsItemsKeepTheirClicks)
{
    QWidget window;
    window.setGeometry(300, 200, 520, 240);
    auto* action = new QPushButton("Export");
    action->setFixedSize(90, 28);
    auto* header = new DSTitlebarHeader({ .title = "Demo.kestrovane",
                                            .metrics = { .topPadding = 10, .contentHeight = 32, .horizontalPadding = 12, .contentSpacing = 8,
                                                .titleHorizontalPadding = 110 },
                                            .titleFont = QFont(),
                                            .titleColor = Qt::white },
        new NativeWindowControls, action, &window);
    header->setGeometry(0, 0, 520, header->height());
    WindowConfigurator::applyEditor(window, false, QPointF(300, 200));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int clicks = 0;
    QObject::connect(action, &QPushButton::clicked, [&] { ++clicks; });
    click(action->mapToGlobal(action->rect().center()));
    EXPECT_TRUE(processEventsUntil([&] { return clicks == 1; }));
    EXPECT_EQ(window.pos(), QPoint(300, 200));

    // On the title.
    drag({ 300 + 260, 200 + 26 }, { 300 + 300, 200 + 66 });
    EXPECT_TRUE(processEventsUntil([&] { return window.pos() == QPoint(340, 240); }));
    // On the gap below the row.
    drag(window.pos() + QPoint(200, 48), window.pos() + QPoint(170, 48));
    EXPECT_TRUE(processEventsUntil([&] { return window.pos() == QPoint(310, 240); }));
    EXPECT_EQ(clicks, 1);
}

TEST_F(WindowChromeX11Test, TheWindowButtonsCloseMinimiseAndZoomTheirWindow)
{
    QWidget window;
    window.setGeometry(50, 50, 500, 300);
    auto* header = new QWidget(&window);
    header->setGeometry(0, 0, 500, 36);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->addWidget(new NativeWindowControls(nullptr, QStringLiteral("testWindowClose")));
    row->addStretch();
    WindowConfigurator::applyEditor(window, false, QPointF(50, 50));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto* buttons = StandardWindowButtons::find(window);
    ASSERT_TRUE(buttons);
    const auto centre = [&](StandardWindowButton::Kind kind) {
        const auto* button = buttons->button(kind);
        return button->mapToGlobal(button->rect().center());
    };
    EXPECT_EQ(buttons->button(StandardWindowButton::Kind::close)->objectName(), "testWindowClose");

    click(centre(StandardWindowButton::Kind::zoom));
    EXPECT_TRUE(processEventsUntil([&] { return window.isMaximized(); }));
    click(centre(StandardWindowButton::Kind::zoom));
    EXPECT_TRUE(processEventsUntil([&] { return !window.isMaximized(); }));
    click(centre(StandardWindowButton::Kind::minimize));
    EXPECT_TRUE(processEventsUntil([&] { return window.isMinimized(); }));
    window.showNormal();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    click(centre(StandardWindowButton::Kind::close));
    EXPECT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));
}

}
}
