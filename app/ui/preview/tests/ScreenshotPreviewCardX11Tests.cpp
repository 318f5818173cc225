#include "app/model/project/Project.h"
#include "app/screenshots/shortcuts/ScreenshotPreviewPresentationState.h"
#include "app/screenshots/stack/ScreenshotPreviewStackStore.h"
#include "app/ui/kit/tests/KitTestApplication.h"
#include "app/ui/preview/DraggableScreenshotPanel.h"
#include "app/ui/preview/QtPreviewPanel.h"
#include "app/ui/preview/ScreenshotPreviewCard.h"
#include "platform/compositing/DesktopCompositing.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/TemporaryDirectory.h"
#include "tests/support/X11ApplicationEnvironment.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace kestrovane::screenshotPreviewCardX11Tests {
namespace {

// One private X server, with no compositing manager, and one X11 application for the whole program.
test::X11ApplicationEnvironment* const x11
    = static_cast<test::X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new test::X11ApplicationEnvironment("1600x1000x24")));

const QColor pictureColour(230, 140, 40);

using test::processEventsUntil;

// The mean colour of that part of the screen, as the X server holds it.
QColor meanColour(const QRect& area)
{
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
    double red = 0, green = 0, blue = 0;
    const double count = static_cast<double>(shown.width()) * shown.height();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QColor pixel = shown.pixelColor(x, y);
            red += pixel.red();
            green += pixel.green();
            blue += pixel.blue();
        }
    }
    if (count == 0)
        return {};
    return QColor(static_cast<int>(std::lround(red / count)), static_cast<int>(std::lround(green / count)),
        static_cast<int>(std::lround(blue / count)));
}

int largestChannelDifference(const QColor& one, const QColor& other)
{
    return std::max({ std::abs(one.red() - other.red()), std::abs(one.green() - other.green()), std::abs(one.blue() - other.blue()) });
}

// Without a compositing manager the X server shows a window's colours as they are, its alpha channel
// dropped: a card that relied on a fade would show dark, or not at all under its window's mask, until
// something repainted it. The stack's animations stand still on a stepped driver unless the case runs them.
TEST(ScreenshotPreviewCardOnScreen, ShowsItsPictureWithoutACompositorAtOnceAndAfterTheStackSettles)
{
    if (!x11->application)
        GTEST_SKIP() << x11->server->failure();
    auto* x11Application = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_TRUE(x11Application);
    ASSERT_FALSE(DesktopCompositing::x11HasCompositingManager(x11Application->connection(), 0)) << "the test needs a desktop that does not composite";
    struct Case {
        std::string name;
        int animationMilliseconds;
    };
    const std::vector<Case> cases {
        { "at once, before any animation has moved", 0 },
        { "once the stack's motion has ended", 600 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        test::SteppedDriver driver;
        driver.install();
        ManualClock clock;
        MainExecutor executor { clock };
        test::TemporaryDirectory folder;
        UserDefaults preferences(folder / "preferences.json");
        ScreenshotPreviewStackStore store;
        ScreenshotPreviewPresentationState presentation;
        auto panel = QtPreviewPanel::make({ .stackStore = store,
                                              .presentationState = presentation,
                                              .windowOf = [](QWidget&) { return std::shared_ptr<AppWindow>(); },
                                              .mainExecutor = executor },
            {});
        ASSERT_TRUE(panel && panel->widget());
        QImage image(640, 400, QImage::Format_ARGB32_Premultiplied);
        image.fill(pictureColour);
        const auto picture = std::make_shared<const QImage>(image);
        Project project(Url::fileUrl((folder / "take.png").string()), 1, preferences);
        project.mediaKind = MediaKind::screenshot;
        store.push(picture, picture, project, ScreenshotPreviewStackStore::Entry::NoMedia {});
        executor.runUntilIdle();

        DraggableScreenshotPanel& window = *panel->widget();
        // The panel of one card, as the session sizes it.
        window.setGeometry(600, 500, 321, 226);
        window.show();
        ASSERT_TRUE(processEventsUntil([&] { return window.windowHandle()->isExposed(); }));
        executor.runUntilIdle();
        driver.run(testCase.animationMilliseconds);
        executor.runUntilIdle();
        auto* card = window.findChild<ScreenshotPreviewCard*>("screenshotPreview_card");
        ASSERT_TRUE(card);
        for (int round = 0; round < 10; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

        // The picture's frame, well inside its rounded corners.
        const QRect inside = ScreenshotPreviewCard::pictureFrame().toAlignedRect().adjusted(16, 16, -16, -16);
        const QRect onScreen(card->mapToGlobal(inside.topLeft()), inside.size());
        const QColor shown = meanColour(onScreen);
        EXPECT_LE(largestChannelDifference(shown, pictureColour), 12)
            << "the card shows " << shown.name().toStdString() << " where its picture is " << pictureColour.name().toStdString();
        window.hide();
        panel.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        driver.uninstall();
    }
}

}
}
