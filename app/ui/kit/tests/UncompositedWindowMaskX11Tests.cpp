#include "app/ui/kit/Utilities/UncompositedWindowMask.h"
#include "app/ui/kit/tests/KitX11Application.h"
#include "platform/capture/X11ScreenStill.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/RoundedPlateWidget.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"

namespace kestrovane::uncompositedWindowMaskX11Tests {
namespace {

using X11Application = test::KitX11Application;

constexpr QRgb pillColour = 0xFF202024;
constexpr QRgb backdropColour = 0xFF3070C0;
constexpr int pillRadius = 12;

// One of the toolbar's pills.
class Pill final : public test::RoundedPlateWidget {
public:
    Pill(int width, QWidget* parent)
        : RoundedPlateWidget(pillRadius, QColor::fromRgba(pillColour), parent)
    {
        setFixedSize(width, 40);
    }
};

// A floating window like the home toolbar's: two pills in a row with a gap between them and clear room
// to their right, on a clear background.
struct ToolbarLikeWindow {
    QWidget window { nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint };
    Pill* first;
    Pill* second;

    ToolbarLikeWindow()
    {
        window.setAttribute(Qt::WA_TranslucentBackground);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        first = new Pill(120, &window);
        second = new Pill(60, &window);
        row->addWidget(first);
        row->addWidget(second);
        row->addStretch();
        window.setGeometry(200, 300, 300, 40);
    }
};

struct UncompositedWindowMaskX11Test : ::testing::Test {
    std::optional<test::X11TestClient> client;
    Window backdrop = None;

    void SetUp() override
    {
        if (!X11Application::instance->application)
            GTEST_SKIP() << X11Application::instance->server->failure();
        client.emplace();
        // What lies beneath the window: the screen shows it wherever the window is left out.
        ::Display* display = client->display();
        backdrop = XCreateSimpleWindow(display, client->root(), 150, 250, 400, 140, 0, 0, backdropColour & 0xFFFFFF);
        XMapWindow(display, backdrop);
        XSync(display, False);
    }
    void TearDown() override
    {
        if (client && backdrop != None)
            client->destroy(backdrop);
    }

    static QRgb screenPixel(QPoint at)
    {
        const QImage picture = X11ScreenStill::rootRectangle({ double(at.x()), double(at.y()), 1, 1 });
        return picture.isNull() ? 0 : picture.pixel(0, 0) | 0xFF000000;
    }

    static bool settles(const std::function<bool()>& condition) { return test::processEventsUntil(condition); }
};

struct Spot {
    const char* name;
    QPoint at;
    bool painted;
};

// Spots of the window in its own coordinates.
std::vector<Spot> toolbarSpots(int secondPillWidth)
{
    const int secondLeft = 130;
    return {
        { "inside the first pill", { 60, 20 }, true },
        { "inside the second pill", { secondLeft + secondPillWidth / 2, 20 }, true },
        { "in the gap between the pills", { 125, 20 }, false },
        { "right of the pills", { secondLeft + secondPillWidth + 20, 20 }, false },
        { "the first pill's rounded corner", { 1, 1 }, false },
        { "the second pill's rounded corner", { secondLeft + secondPillWidth - 2, 38 }, false },
    };
}

void expectMaskMatches(const QWidget& window, int secondPillWidth)
{
    for (const auto& spot : toolbarSpots(secondPillWidth)) {
        SCOPED_TRACE(spot.name);
        EXPECT_EQ(window.mask().contains(spot.at), spot.painted);
    }
}

TEST_F(UncompositedWindowMaskX11Test, WithoutACompositorTheClearPartsAreLeftOutAndTheScreenShowsWhatIsBeneath)
{
    ToolbarLikeWindow toolbar;
    UncompositedWindowMask::install(toolbar.window, [] { return false; });
    toolbar.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar.window));
    ASSERT_TRUE(settles([&] { return !toolbar.window.mask().isEmpty(); }));
    expectMaskMatches(toolbar.window, 60);
    EXPECT_EQ(toolbar.window.mask(), UncompositedWindowMask::paintedRegion(toolbar.window));

    // What a person sees: the backdrop through every clear spot, the pill's plate elsewhere.
    for (const auto& spot : toolbarSpots(60)) {
        SCOPED_TRACE(spot.name);
        const QPoint onScreen = toolbar.window.mapToGlobal(spot.at);
        const QRgb expected = spot.painted ? pillColour : backdropColour;
        EXPECT_TRUE(settles([&] { return screenPixel(onScreen) == expected; })) << std::hex << screenPixel(onScreen);
    }
}

TEST_F(UncompositedWindowMaskX11Test, TheMaskFollowsTheLayoutAndTheCompositor)
{
    ToolbarLikeWindow toolbar;
    bool composited = false;
    auto& mask = UncompositedWindowMask::install(toolbar.window, [&] { return composited; });
    toolbar.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar.window));
    ASSERT_TRUE(settles([&] { return !toolbar.window.mask().isEmpty(); }));

    // A pill that grows takes the room it grows into, a turn later.
    toolbar.second->setFixedWidth(100);
    ASSERT_TRUE(settles([&] { return toolbar.window.mask().contains(QPoint(220, 20)); }));
    expectMaskMatches(toolbar.window, 100);

    // A compositing manager shows the clear parts itself: no mask. Without it again, the mask is back.
    composited = true;
    mask.refresh();
    EXPECT_TRUE(toolbar.window.mask().isEmpty());
    composited = false;
    toolbar.window.update();
    ASSERT_TRUE(settles([&] { return !toolbar.window.mask().isEmpty(); }));
    expectMaskMatches(toolbar.window, 100);

    // A window that paints nothing shows one pixel, rather than a black box over its whole frame (and
    // stays exposed, so that what it paints next comes).
    toolbar.first->hide();
    toolbar.second->hide();
    ASSERT_TRUE(settles([&] { return toolbar.window.mask() == QRegion(0, 0, 1, 1); }));
    toolbar.first->show();
    ASSERT_TRUE(settles([&] { return toolbar.window.mask().contains(QPoint(60, 20)); }));

    UncompositedWindowMask::remove(toolbar.window);
    EXPECT_TRUE(toolbar.window.mask().isEmpty());
    EXPECT_EQ(UncompositedWindowMask::of(toolbar.window), nullptr);
}

// The application's own desktop: another client stands in for a compositing manager, which starts
// and stops while the window shows and paints nothing new.
TEST_F(UncompositedWindowMaskX11Test, TheMaskFollowsACompositingManagerThatStartsAndStops)
{
    ToolbarLikeWindow toolbar;
    UncompositedWindowMask::install(toolbar.window);
    toolbar.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar.window));
    ASSERT_TRUE(settles([&] { return !toolbar.window.mask().isEmpty(); }));

    const Window manager = client->window(false);
    XSetSelectionOwner(client->display(), client->atom("_NET_WM_CM_S0"), manager, CurrentTime);
    XSync(client->display(), False);
    EXPECT_TRUE(settles([&] { return toolbar.window.mask().isEmpty(); }));

    client->destroy(manager);
    ASSERT_TRUE(settles([&] { return !toolbar.window.mask().isEmpty(); }));
    expectMaskMatches(toolbar.window, 60);
}

// A button that draws only a thin glyph, as a close button over a picture does.
class GlyphButton final : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(QPen(Qt::white, 1));
        painter.drawLine(rect().topLeft(), rect().bottomRight());
    }
};

TEST_F(UncompositedWindowMaskX11Test, AButtonKeepsItsWholeFrameHoweverFaintlyItPaints)
{
    ToolbarLikeWindow toolbar;
    auto* close = new GlyphButton(&toolbar.window);
    close->setGeometry(250, 10, 20, 20);
    UncompositedWindowMask::install(toolbar.window, [] { return false; });
    toolbar.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar.window));
    ASSERT_TRUE(settles([&] { return toolbar.window.mask().contains(QPoint(60, 20)); }));
    EXPECT_TRUE(toolbar.window.mask().contains(QPoint(252, 27)));
    EXPECT_FALSE(toolbar.window.mask().contains(QPoint(240, 20)));

    // A hidden button is no part of the window.
    close->hide();
    EXPECT_TRUE(settles([&] { return !toolbar.window.mask().contains(QPoint(252, 27)); }));
}

TEST_F(UncompositedWindowMaskX11Test, WithACompositorTheWindowHasNoMask)
{
    ToolbarLikeWindow toolbar;
    auto& mask = UncompositedWindowMask::install(toolbar.window, [] { return true; });
    toolbar.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar.window));
    mask.refresh();
    EXPECT_TRUE(toolbar.window.mask().isEmpty());
    // One follower per window, whoever installs it.
    EXPECT_EQ(&UncompositedWindowMask::install(toolbar.window), &mask);
}

}
}
