#include "app/capture/permissions/CaptureSurfaceSuppressionCoordinator.h"
#include "app/ui/home/selection/AreaHighlightView.h"
#include "app/ui/home/view/AreaHighlightPanel.h"
#include "app/ui/kit/DesignSystem/DSColors.h"
#include "app/ui/kit/DesignSystem/DSGlass.h"
#include "app/ui/kit/Utilities/KestrovaneAppearance.h"
#include "platform/capture/X11ScreenStill.h"
#include "platform/compositing/DesktopCompositing.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/ScreenshotFolder.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace kestrovane::areaHighlightPanelX11Tests {
namespace {

// A private X server without a window manager or a compositing manager, and one application on it.
test::X11ApplicationEnvironment* const x11
    = static_cast<test::X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new test::X11ApplicationEnvironment("1200x800x24")));

// An ordinary window in one plain colour that counts the presses reaching it.
class Backdrop final : public QWidget {
public:
    int presses = 0;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(30, 160, 60)); }
    void mousePressEvent(QMouseEvent* event) override
    {
        ++presses;
        event->accept();
    }
};

using test::processEventsUntil;

void click(QPoint at)
{
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XTestFakeMotionEvent(display, 0, at.x(), at.y(), CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XSync(display, False);
    XCloseDisplay(display);
}

QImage screen(const QRect& frame)
{
    return X11ScreenStill::rootRectangle(Rect { double(frame.x()), double(frame.y()), double(frame.width()), double(frame.height()) })
        .convertToFormat(QImage::Format_RGB32);
}

struct AreaHighlightPanelX11Test : ::testing::Test {
    void SetUp() override
    {
        if (!x11->application)
            GTEST_SKIP() << x11->server->failure();
        KestrovaneAppearance::applyToApplication();
        backdrop.setWindowFlag(Qt::FramelessWindowHint);
        backdrop.setGeometry(0, 0, 1200, 800);
        backdrop.show();
        ASSERT_TRUE(processEventsUntil([&] { return backdrop.windowHandle()->isExposed(); }));
    }

    Backdrop backdrop;
};

TEST_F(AreaHighlightPanelX11Test, WithoutACompositorThePanelShowsOnlyTheRingLetsEveryClickThroughAndStaysOutOfCaptures)
{
    ASSERT_FALSE(DesktopCompositing::applicationIsComposited());
    // Global bottom-left points: the area's top-left corner is at (200, 300) on the screen.
    const Rect screenFrame { 0, 0, 1200, 800 };
    AreaHighlightPanel panel(screenFrame, false);
    panel.setContent(screenFrame, { 200, 200, 400, 300 });
    panel.orderFront();
    ASSERT_TRUE(processEventsUntil([&] { return panel.windowHandle()->isExposed(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.geometry(), QRect(0, 0, 1200, 800));
    EXPECT_EQ(panel.hasEmptyInputRegion(), std::optional(true));

    const QImage shown = screen({ 0, 0, 1200, 800 });
    shown.save(QString::fromStdString((test::screenshotFolder() / "area-highlight-panel-opaque.png").string()));
    const QRgb green = qRgb(30, 160, 60);
    // The screen shows through everywhere but on the outline: no opaque scrim.
    EXPECT_EQ(shown.pixel(400, 450), green) << "inside the area";
    EXPECT_EQ(shown.pixel(50, 50), green) << "far outside it";
    EXPECT_EQ(shown.pixel(1150, 750), green) << "far outside it";
    const QColor border = DS::Colors::toQColor(DS::Glass::Capture::selectionBorder);
    EXPECT_NE(shown.pixel(200, 450), green) << "on the outline";
    EXPECT_NEAR(qGreen(shown.pixel(200, 450)), border.green(), 40);

    // Clicks on the outline and inside the area reach the window under the panel.
    click({ 200, 450 });
    EXPECT_TRUE(processEventsUntil([&] { return backdrop.presses == 1; })) << backdrop.presses;
    click({ 400, 450 });
    EXPECT_TRUE(processEventsUntil([&] { return backdrop.presses == 2; })) << backdrop.presses;

    // What a capture sees leaves the panel out: the window beneath shows on the outline. (A window the
    // server paints itself, so that its picture is whole the moment the capture redirects it.)
    const auto& excluded = CaptureSurfaceSuppressionCoordinator::shared()->excludedWindows();
    ASSERT_NE(std::ranges::find(excluded, std::uint32_t(panel.winId())), excluded.end());
    ::Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const unsigned long blue = 0x2040C0;
    const Window beneath = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1200, 800, 0, 0, blue);
    XMapWindow(display, beneath);
    XSync(display, False);
    panel.orderFront();
    // Raised above it, the panel draws its outline again.
    EXPECT_TRUE(processEventsUntil([&] { return screen({ 0, 0, 1200, 800 }).pixel(200, 450) != qRgb(0x20, 0x40, 0xC0); }));
    EXPECT_EQ(screen({ 0, 0, 1200, 800 }).pixel(400, 450), qRgb(0x20, 0x40, 0xC0)) << "inside the area";
    const std::vector<std::uint64_t> left(excluded.begin(), excluded.end());
    const QImage captured = X11ScreenStill::rootRectangleWithout({ 0, 0, 1200, 800 }, left, {}).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(captured.pixel(200, 450), qRgb(0x20, 0x40, 0xC0)) << "on the outline";
    EXPECT_EQ(captured.pixel(200, 300), qRgb(0x20, 0x40, 0xC0)) << "on the outline's corner";
    XDestroyWindow(display, beneath);
    XCloseDisplay(display);

    // Closed, it leaves the excluded set.
    const auto id = std::uint32_t(panel.winId());
    panel.clearContent();
    panel.close();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(CaptureSurfaceSuppressionCoordinator::shared()->sharingType(id), std::optional(WindowSharingType::none));
}

TEST_F(AreaHighlightPanelX11Test, AnOpaquePanelOnAScreenWithoutTheAreaStaysHidden)
{
    const Rect screenFrame { 0, 0, 1200, 800 };
    AreaHighlightPanel panel(screenFrame, false);
    panel.setContent(screenFrame, { 3000, 200, 400, 300 });
    panel.orderFront();
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel.isVisible());
    EXPECT_EQ(screen({ 0, 0, 1200, 800 }).pixel(600, 400), qRgb(30, 160, 60));
}

}
}
