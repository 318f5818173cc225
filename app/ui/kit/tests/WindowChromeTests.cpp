#include "app/ui/kit/DesignSystem/Components/NativeWindowControls.h"
#include "app/ui/kit/Utilities/FloatingBarDragSurface.h"
#include "app/ui/kit/Utilities/FramelessResizeGrips.h"
#include "app/ui/kit/Utilities/StandardWindowButtons.h"
#include "app/ui/kit/Utilities/WindowAccessor.h"
#include "app/ui/kit/Utilities/WindowConfigurator.h"
#include "app/ui/kit/Utilities/WindowDragGesture.h"
#include "app/ui/kit/tests/KitTestApplication.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane::windowChromeTests {
namespace {

using WindowChromeTest = test::KitTest;

// A few turns of the main loop: every deferred step that is due runs.
void turnMainLoop(int turns = 6)
{
    for (int turn = 0; turn < turns; ++turn)
        QCoreApplication::processEvents();
}

TEST(WindowConfiguratorFrames, EachStyleIsPlacedAsItsKindOfWindowWants)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QRectF screen(0, 0, 1440, 900);
    // A top panel of 25 points.
    const QRectF visible(0, 25, 1440, 875);
    struct Case {
        const char* name;
        std::function<QRectF()> frame;
        QRectF expected;
    };
    const std::vector<Case> cases {
        { "the welcome window, centred", [&] { return WindowConfigurator::welcomeFrame(visible); }, { 280, 142.5, 880, 640 } },
        { "the welcome window without a screen", [] { return WindowConfigurator::welcomeFrame({}); }, { -440, -320, 880, 640 } },
        { "an editor without a size of its own, centred at the default size",
            [&] { return WindowConfigurator::editorFrame(visible, {}, std::nullopt); }, { 170, 112.5, 1100, 700 } },
        { "an editor keeping its size at the origin given",
            [&] { return WindowConfigurator::editorFrame(visible, { 900, 500 }, QPointF(40, 60)); }, { 40, 60, 900, 500 } },
        { "an editor one side of which is 0", [&] { return WindowConfigurator::editorFrame(visible, { 900, 0 }, QPointF(40, 60)); },
            { 40, 60, 1100, 700 } },
        { "an editor at a non-finite origin, centred", [&] { return WindowConfigurator::editorFrame(visible, { 900, 500 }, QPointF(nan, 3)); },
            { 270, 212.5, 900, 500 } },
        { "an editor of a non-finite size", [&] { return WindowConfigurator::editorFrame(visible, { nan, 500 }, QPointF(0, 0)); },
            { 0, 0, 1100, 700 } },
        { "the recording overlay at its fixed size", [] { return WindowConfigurator::recordingOverlayFrame({ 500, 24 }, { 1, 2 }); },
            { 500, 24, 312, 60 } },
        { "the recording overlay at a non-finite origin stays", [&] { return WindowConfigurator::recordingOverlayFrame({ nan, 24 }, { 1, 2 }); },
            { 1, 2, 312, 60 } },
        { "the toolbar, centred 128 points above the visible bottom",
            [&] { return WindowConfigurator::floatingToolbarFrame(screen, visible, { 802, 66 }); }, { 319, 900 - 128 - 66, 802, 66 } },
        { "a toolbar wider than the screen, at its left edge",
            [&] { return WindowConfigurator::floatingToolbarFrame({ 0, 0, 600, 900 }, { 0, 0, 600, 900 }, { 802, 66 }); }, { 0, 706, 802, 66 } },
        { "a toolbar taller than the screen, at its bottom edge",
            [&] { return WindowConfigurator::floatingToolbarFrame({ 0, 0, 1000, 100 }, { 0, 0, 1000, 100 }, { 802, 138 }); },
            { 99, -38, 802, 138 } },
        { "an empty visible frame: the whole frame",
            [&] { return WindowConfigurator::floatingToolbarFrame(screen, {}, { 660, 66 }); }, { 390, 900 - 128 - 66, 660, 66 } },
        { "a non-finite visible frame: the whole frame",
            [&] { return WindowConfigurator::floatingToolbarFrame(screen, { nan, 0, 10, 10 }, { 660, 66 }); }, { 390, 706, 660, 66 } },
        { "no screen at all", [] { return WindowConfigurator::floatingToolbarFrame({}, {}, { 660, 66 }); }, { 0, -66, 660, 66 } },
        { "a negative toolbar width", [&] { return WindowConfigurator::floatingToolbarFrame(screen, visible, { -5, 66 }); }, { 720, 706, 0, 66 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.frame(), testCase.expected);
    }
}

TEST(WindowConfiguratorUITesting, OnlyTheValueOneMeansUITesting)
{
    struct Case {
        const char* value;
        bool expected;
    };
    for (const Case& testCase : { Case { "1", true }, Case { "0", false }, Case { "", false }, Case { "true", false }, Case { nullptr, false } }) {
        SCOPED_TRACE(testCase.value ? testCase.value : "unset");
        EXPECT_EQ(WindowConfigurator::isUITestingValue(testCase.value), testCase.expected);
    }
    // Read once: a later change of the variable changes nothing.
    const bool atStart = WindowConfigurator::isUITesting();
    qputenv(WindowConfigurator::uiTestingVariable, atStart ? "0" : "1");
    EXPECT_EQ(WindowConfigurator::isUITesting(), atStart);
    qunsetenv(WindowConfigurator::uiTestingVariable);
}

TEST_F(WindowChromeTest, EachStyleGivesItsWindowItsFlagsBackgroundLimitsAndFrame)
{
    const QRect visible = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case {
        const char* name;
        std::function<void(QWidget&)> apply;
        bool onTop;
        bool panel;
        bool clear;
        bool movableByBackground;
        bool resizable;
        QSize minimum;
        QSize maximum;
        QSize size;
    };
    const QSize unbounded(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    const std::vector<Case> cases {
        { "welcome", [](QWidget& w) { WindowConfigurator::applyWelcome(w); }, false, false, true, true, false, { 0, 0 }, unbounded, { 880, 640 } },
        { "editor", [](QWidget& w) { WindowConfigurator::applyEditor(w); }, false, false, false, false, true, { 0, 0 }, unbounded, { 500, 300 } },
        { "floating toolbar", [](QWidget& w) { WindowConfigurator::applyFloatingToolbar(w, { 660, 66 }); }, true, true, true, false, false,
            { 0, 0 }, unbounded, { 660, 66 } },
        { "titled floating toolbar", [](QWidget& w) { WindowConfigurator::applyTitledFloatingToolbar(w, { 802, 66 }); }, true, true, true, false,
            false, { 0, 0 }, unbounded, { 802, 66 } },
        { "recording overlay", [](QWidget& w) { WindowConfigurator::applyRecordingOverlay(w, { 30, 40 }); }, true, true, true, false, false,
            { 312, 60 }, { 312, 60 }, { 312, 60 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        QWidget window;
        window.setMinimumSize(10, 10);
        window.resize(500, 300);
        window.show();
        testCase.apply(window);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowStaysOnTopHint), testCase.onTop);
        EXPECT_EQ(window.windowType(), testCase.panel ? Qt::Tool : Qt::Window);
        EXPECT_EQ(window.testAttribute(Qt::WA_ShowWithoutActivating), testCase.panel);
        EXPECT_EQ(window.testAttribute(Qt::WA_TranslucentBackground), testCase.clear);
        // Dark whatever the desktop: a clear window's plate lets a little through, an opaque one none.
        EXPECT_LT(window.palette().color(QPalette::Window).lightness(), 64);
        EXPECT_EQ(window.palette().color(QPalette::Window).alpha() == 255, !testCase.clear);
        EXPECT_EQ(WindowDragGesture::isAttached(window), testCase.movableByBackground);
        EXPECT_EQ(FramelessResizeGrips::find(window) != nullptr, testCase.resizable);
        EXPECT_EQ(window.minimumSize(), testCase.minimum);
        EXPECT_EQ(window.maximumSize(), testCase.maximum);
        EXPECT_EQ(window.size(), testCase.size);
    }
    // The welcome window and the editor are centred on the screen's visible frame, the overlay is where
    // it was asked to be.
    QWidget welcome;
    WindowConfigurator::applyWelcome(welcome);
    EXPECT_EQ(welcome.geometry().center(), visible.center());
    QWidget editor;
    WindowConfigurator::applyEditor(editor);
    EXPECT_EQ(editor.size(), QSize(1100, 700));
    EXPECT_EQ(editor.geometry().center(), visible.center());
    QWidget overlay;
    WindowConfigurator::applyRecordingOverlay(overlay, { 30, 40 });
    EXPECT_EQ(overlay.pos(), QPoint(30, 40));
}

TEST_F(WindowChromeTest, AnEditorFrameChangeIsAnimatedOnlyWhenAsked)
{
    QWidget window;
    window.resize(700, 400);
    window.show();
    WindowConfigurator::applyEditor(window, false, QPointF(20, 30));
    EXPECT_EQ(window.geometry(), QRect(20, 30, 700, 400));
    EXPECT_EQ(window.findChild<QPropertyAnimation*>(), nullptr);

    WindowConfigurator::applyEditor(window, true, QPointF(120, 80));
    const auto* animation = window.findChild<QPropertyAnimation*>();
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->duration(), 140);
    EXPECT_EQ(animation->propertyName(), "geometry");
    EXPECT_EQ(animation->endValue().toRect(), QRect(120, 80, 700, 400));
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    // A jump meanwhile ends the animation where the jump goes.
    WindowConfigurator::setFrame(window, QRectF(5, 6, 300, 200), false);
    EXPECT_EQ(window.findChild<QPropertyAnimation*>(), nullptr);
    EXPECT_EQ(window.geometry(), QRect(5, 6, 300, 200));
}

// A window with a header holding the buttons' placeholder after a leading margin.
struct HeaderWindow {
    QWidget window;
    QWidget* header = new QWidget(&window);
    QHBoxLayout* row = new QHBoxLayout(header);
    NativeWindowControls* controls;

    explicit HeaderWindow(std::optional<QString> closeIdentifier = std::nullopt)
    {
        window.resize(600, 400);
        header->setGeometry(0, 0, 600, 40);
        row->setContentsMargins(12, 0, 12, 0);
        controls = new NativeWindowControls(nullptr, std::move(closeIdentifier));
        row->addWidget(controls, 0, Qt::AlignVCenter);
        row->addStretch();
    }
    StandardWindowButton* button(StandardWindowButton::Kind kind) const
    {
        const auto* buttons = StandardWindowButtons::find(window);
        return buttons ? buttons->button(kind) : nullptr;
    }
    // Where each button is, in the window.
    std::vector<QRect> buttonFrames() const
    {
        std::vector<QRect> frames;
        for (const auto kind : StandardWindowButtons::kinds)
            frames.push_back(button(kind) ? button(kind)->geometry() : QRect());
        return frames;
    }
    // The three buttons 20 points apart from the placeholder's left edge, centred in its height.
    std::vector<QRect> expectedFrames() const
    {
        const QPoint origin = controls->mapTo(&window, QPoint(0, 0));
        return { QRect(origin, QSize(14, 16)), QRect(origin + QPoint(20, 0), QSize(14, 16)), QRect(origin + QPoint(40, 0), QSize(14, 16)) };
    }
};

TEST_F(WindowChromeTest, TheWindowButtonsFollowTheirPlaceholderAndStayPutInFullScreen)
{
    HeaderWindow header;
    header.window.show();
    turnMainLoop();
    EXPECT_EQ(header.controls->size(), QSize(54, 16));
    EXPECT_EQ(header.buttonFrames(), header.expectedFrames());
    EXPECT_EQ(header.expectedFrames().front().topLeft(), QPoint(12, 12));

    // The header lays out again: the buttons follow.
    header.row->setContentsMargins(80, 0, 12, 0);
    turnMainLoop();
    EXPECT_EQ(header.expectedFrames().front().x(), 80);
    EXPECT_EQ(header.buttonFrames(), header.expectedFrames());
    // The header itself moves in the window.
    header.header->move(0, 30);
    turnMainLoop();
    EXPECT_EQ(header.buttonFrames(), header.expectedFrames());

    // In full screen they stay where they are, and go back to the placeholder after it.
    const auto before = header.buttonFrames();
    header.window.showFullScreen();
    turnMainLoop();
    EXPECT_TRUE(header.controls->isFullScreenChromeActive());
    header.header->move(0, 90);
    turnMainLoop();
    EXPECT_EQ(header.buttonFrames(), before);
    header.window.showNormal();
    turnMainLoop();
    EXPECT_FALSE(header.controls->isFullScreenChromeActive());
    EXPECT_EQ(header.buttonFrames(), header.expectedFrames());
    EXPECT_NE(header.buttonFrames(), before);

    // The placeholder takes no clicks: they reach the buttons.
    EXPECT_EQ(header.window.childAt(header.expectedFrames()[1].center()), header.button(StandardWindowButton::Kind::minimize));
}

TEST_F(WindowChromeTest, ButtonsHiddenBeforeAreShownByAPlaceholderAndHiddenAgainByTheConfigurator)
{
    HeaderWindow header;
    header.window.show();
    turnMainLoop();
    WindowConfigurator::setStandardButtonsHidden(header.window, true);
    for (const auto kind : StandardWindowButtons::kinds) {
        EXPECT_FALSE(header.button(kind)->isVisible());
        EXPECT_FALSE(header.button(kind)->isEnabled());
        EXPECT_EQ(header.button(kind)->alpha(), 0);
    }
    // Any change of the header syncs them: shown, opaque and enabled.
    header.controls->requestWindowButtonSync();
    for (const auto kind : StandardWindowButtons::kinds) {
        EXPECT_TRUE(header.button(kind)->isVisible());
        EXPECT_TRUE(header.button(kind)->isEnabled());
        EXPECT_EQ(header.button(kind)->alpha(), 1);
    }

    // Enforced: hidden now, and hidden again on the next turn after something showed them.
    WindowConfigurator::enforceStandardButtonsHidden(header.window);
    EXPECT_FALSE(header.button(StandardWindowButton::Kind::close)->isVisible());
    WindowConfigurator::setStandardButtonsHidden(header.window, false);
    EXPECT_TRUE(header.button(StandardWindowButton::Kind::close)->isVisible());
    QCoreApplication::processEvents();
    for (const auto kind : StandardWindowButtons::kinds)
        EXPECT_FALSE(header.button(kind)->isVisible());

    // A window gone before the next turn is no fault.
    auto gone = std::make_unique<HeaderWindow>();
    WindowConfigurator::enforceStandardButtonsHidden(gone->window);
    gone.reset();
    QCoreApplication::processEvents();

    // Without a placeholder a window has no buttons to hide.
    QWidget plain;
    WindowConfigurator::setStandardButtonsHidden(plain, true);
    EXPECT_EQ(StandardWindowButtons::find(plain), nullptr);
}

TEST_F(WindowChromeTest, SyncRequestsInOneTurnSyncAtOnceAndDeferOnlyTheLast)
{
    // A window never shown: nothing but the requests moves the placeholder.
    HeaderWindow header;
    header.window.winId();
    turnMainLoop();
    const int settled = header.controls->syncCount();
    for (int request = 0; request < 5; ++request)
        header.controls->requestWindowButtonSync();
    EXPECT_EQ(header.controls->syncCount(), settled + 5);
    turnMainLoop(10);
    EXPECT_EQ(header.controls->syncCount(), settled + 5 + NativeWindowControls::deferredPasses);
}

TEST_F(WindowChromeTest, AHeaderBuiltBeforeItsWindowGivesOnlyTheWindowButtons)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    auto* controls = new NativeWindowControls;
    row->addWidget(controls);
    turnMainLoop();
    EXPECT_EQ(StandardWindowButtons::find(*header), nullptr);
    QWidget window;
    header->setParent(&window);
    window.show();
    turnMainLoop();
    EXPECT_EQ(StandardWindowButtons::find(*header), nullptr);
    ASSERT_NE(StandardWindowButtons::find(window), nullptr);
    EXPECT_EQ(window.findChildren<StandardWindowButton*>().size(), 3);
    EXPECT_GT(controls->syncCount(), 0);
}

TEST_F(WindowChromeTest, TheCloseButtonTakesOnlyAnIdentifierThatIsNotEmpty)
{
    struct Case {
        const char* name;
        std::optional<QString> identifier;
        QString expected;
    };
    const std::vector<Case> cases {
        { "none", std::nullopt, "windowCloseButton" },
        { "empty", QString(), "windowCloseButton" },
        { "given", QStringLiteral("editorWindowClose"), "editorWindowClose" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        HeaderWindow header(testCase.identifier);
        header.window.show();
        EXPECT_EQ(header.button(StandardWindowButton::Kind::close)->objectName(), testCase.expected);
        EXPECT_EQ(header.button(StandardWindowButton::Kind::zoom)->objectName(), "windowZoomButton");
    }
}

TEST_F(WindowChromeTest, TheButtonsCloseMinimiseAndZoomTheirWindow)
{
    HeaderWindow header;
    header.window.show();
    turnMainLoop();
    QTest::mouseClick(header.button(StandardWindowButton::Kind::zoom), Qt::LeftButton);
    EXPECT_TRUE(header.window.isMaximized());
    QTest::mouseClick(header.button(StandardWindowButton::Kind::zoom), Qt::LeftButton);
    EXPECT_FALSE(header.window.isMaximized());
    QTest::mouseClick(header.button(StandardWindowButton::Kind::minimize), Qt::LeftButton);
    EXPECT_TRUE(header.window.isMinimized());
    header.window.showNormal();
    QTest::mouseClick(header.button(StandardWindowButton::Kind::close), Qt::LeftButton);
    EXPECT_FALSE(header.window.isVisible());
}

TEST_F(WindowChromeTest, TheAccessorCallsBackOnceWhenItsWidgetFirstSitsInAWindow)
{
    std::vector<QWidget*> resolved;
    auto* accessor = new WindowAccessor([&](QWidget& window) { resolved.push_back(&window); });
    // Alone it is no window's.
    turnMainLoop();
    EXPECT_TRUE(resolved.empty());
    EXPECT_FALSE(accessor->didResolve());

    // In a window that is not on the screen yet: not until it shows.
    QWidget first;
    accessor->setParent(&first);
    turnMainLoop();
    EXPECT_TRUE(resolved.empty());
    first.show();
    turnMainLoop();
    EXPECT_EQ(resolved, std::vector<QWidget*> { &first });

    // Moved to another window, it stays resolved.
    QWidget second;
    second.show();
    accessor->setParent(&second);
    accessor->show();
    turnMainLoop();
    EXPECT_EQ(resolved, std::vector<QWidget*> { &first });
    EXPECT_TRUE(accessor->didResolve());
    EXPECT_EQ(accessor->size(), QSize(0, 0));

    // Made inside a shown window, it resolves on the next turn.
    std::vector<QWidget*> direct;
    new WindowAccessor([&](QWidget& window) { direct.push_back(&window); }, &second);
    EXPECT_TRUE(direct.empty());
    turnMainLoop();
    EXPECT_EQ(direct, std::vector<QWidget*> { &second });
}

TEST(FloatingBarDragPolicy, APressDragsOnlyOutsideEveryGrownControlRegion)
{
    const QRectF bounds(0, 0, 300, 60);
    const std::vector<QRectF> controls { QRectF(10, 10, 40, 40), QRectF(100, 10, 40, 40) };
    struct Case {
        const char* name;
        std::vector<QRectF> regions;
        QPointF point;
        bool drags;
    };
    const std::vector<Case> cases {
        { "no region is known yet", {}, { 200, 30 }, false },
        { "inside a control", controls, { 30, 30 }, false },
        { "half a point outside a control", controls, { 50.5, 30 }, false },
        { "two points outside a control", controls, { 52, 30 }, true },
        { "between two controls", controls, { 75, 30 }, true },
        { "inside the second control", controls, { 120, 30 }, false },
        { "on the bar's empty end", controls, { 280, 5 }, true },
        { "outside the bar", controls, { 310, 30 }, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FloatingBarWindowDragOverlay::startsDrag(bounds, testCase.regions, testCase.point), testCase.drags);
    }
}

TEST_F(WindowChromeTest, AFloatingBarsControlsKeepTheirClicksAndTheirRegionsFollowTheLayout)
{
    QWidget bar;
    bar.resize(300, 60);
    auto* row = new QHBoxLayout(&bar);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(50);
    auto* record = new QPushButton("Record");
    auto* options = new QPushButton("Options");
    record->setFixedSize(40, 40);
    options->setFixedSize(40, 40);
    row->addWidget(record);
    row->addWidget(options);
    row->addStretch();
    auto& surface = floatingBarDragSurface(bar);
    bar.show();
    turnMainLoop();
    // No region published: every press passes through the surface.
    EXPECT_TRUE(surface.excludedRects().empty());
    EXPECT_NE(bar.childAt(200, 30), &surface);

    floatingBarControlRegion(*record);
    floatingBarControlRegion(*options);
    surface.updateExcludedRects();
    EXPECT_EQ(surface.excludedRects(), (std::vector<QRectF> { QRectF(10, 10, 40, 40), QRectF(100, 10, 40, 40) }));
    EXPECT_EQ(bar.childAt(30, 30), record);
    EXPECT_EQ(bar.childAt(120, 30), options);
    EXPECT_EQ(bar.childAt(75, 30), &surface);
    EXPECT_EQ(bar.childAt(200, 30), &surface);
    int clicks = 0;
    QObject::connect(record, &QPushButton::clicked, [&] { ++clicks; });
    // The widget under the point takes the press, as the window routes it.
    QTest::mouseClick(bar.childAt(30, 30), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);

    // The row lays out again: the regions move with the controls.
    row->setContentsMargins(40, 10, 10, 10);
    turnMainLoop();
    EXPECT_EQ(surface.excludedRects(), (std::vector<QRectF> { QRectF(40, 10, 40, 40), QRectF(130, 10, 40, 40) }));
    EXPECT_EQ(bar.childAt(45, 30), record);
    // A control that hides leaves no region behind.
    options->hide();
    EXPECT_EQ(surface.excludedRects(), (std::vector<QRectF> { QRectF(40, 10, 40, 40) }));
    // Content added afterwards stays under the surface.
    auto* later = new QWidget(&bar);
    later->setGeometry(200, 0, 100, 60);
    later->show();
    EXPECT_EQ(bar.childAt(250, 30), &surface);
}

TEST(FramelessResizeGripsGeometry, AnEdgeFollowsThePointerWithinTheSizeLimits)
{
    const QRect start(100, 100, 400, 300);
    const QSize minimum(200, 150);
    const QSize maximum(600, 500);
    struct Case {
        const char* name;
        Qt::Edges edges;
        QPoint delta;
        QRect expected;
    };
    const std::vector<Case> cases {
        { "the right edge outwards", Qt::RightEdge, { 50, 20 }, { 100, 100, 450, 300 } },
        { "the left edge outwards", Qt::LeftEdge, { -30, 0 }, { 70, 100, 430, 300 } },
        { "the bottom edge past the maximum", Qt::BottomEdge, { 0, 400 }, { 100, 100, 400, 500 } },
        { "the top left corner past the minimum", Qt::TopEdge | Qt::LeftEdge, { 300, 200 }, { 300, 250, 200, 150 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(FramelessResizeGrips::resized(start, testCase.edges, testCase.delta, minimum, maximum), testCase.expected);
    }
}

}
}
