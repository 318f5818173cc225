#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/ui/preview/DraggableScreenshotPanel.h"
#include "platform/image/ImageEncoding.h"
#include "platform/image/ImageFileDestination.h"
#include "tests/support/PrivateXServer.h"
#include "tests/support/QtEventWait.h"
#include "tests/support/RoundedPlateWidget.h"
#include "tests/support/X11ApplicationEnvironment.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

// After gtest and Qt: Xlib's macros would break their headers.
#include "tests/support/X11TestClient.h"
#include <X11/extensions/XTest.h>

namespace kestrovane::draggableScreenshotPanelX11Tests {
namespace {

using test::processEventsUntil;

using Payload = DraggableScreenshotPanel::DragPayload;
using Geometry = DraggableScreenshotPanel::DragImageGeometry;

// One private X server and one X11 application for the whole program.
struct X11Application {
    static test::X11ApplicationEnvironment* instance;
};
test::X11ApplicationEnvironment* X11Application::instance
    = static_cast<test::X11ApplicationEnvironment*>(::testing::AddGlobalTestEnvironment(new test::X11ApplicationEnvironment("1600x1000x24")));

// The card under the pointer: a rounded plate over the whole panel, as the stack's cards are; notes the
// mouse events that reach it.
class Card final : public test::RoundedPlateWidget {
public:
    static constexpr int radius = 16;
    std::vector<QEvent::Type> received;

    Card()
        : RoundedPlateWidget(radius, Qt::darkGray)
    {
    }

protected:
    bool event(QEvent* event) override
    {
        const auto type = event->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
            || type == QEvent::MouseButtonDblClick)
            received.push_back(type);
        return QWidget::event(event);
    }
};

// What a drag showed and carried, read while it ran.
struct SeenDrag {
    QStringList formats;
    QList<QUrl> urls;
    QByteArray png;
    QSize pixmapSize;
    QPoint hotSpot;
};

const QRect panelFrame(200, 200, 300, 200);
const QPoint pressPoint = panelFrame.topLeft() + QPoint(150, 100);

QImage filledImage(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::darkCyan);
    return image;
}

struct DraggableScreenshotPanelTest : ::testing::Test {
    std::optional<test::X11TestClient> client;
    test::TemporaryDirectory folder;
    std::optional<SharedRecoveryProcessLease> lease;
    std::unique_ptr<DraggableScreenshotPanel> panel;
    Card* card = nullptr;
    std::vector<SeenDrag> drags;
    std::function<Qt::DropAction(QDrag&)> dropAnswer = [](QDrag&) { return Qt::CopyAction; };
    std::vector<std::optional<Uuid>> completed;

    void SetUp() override
    {
        if (!X11Application::instance->application)
            GTEST_SKIP() << X11Application::instance->server->failure();
        client.emplace();
        lease.emplace(folder.path() / "lease", SharedRecoveryProcessLease::sharedLockFilename);
        lease->start([] { }).wait();
        ASSERT_NO_THROW(lease->requireReadyForNewOperation());
        panel = std::make_unique<DraggableScreenshotPanel>(panelFrame, [this](QDrag& drag) {
            const auto* data = drag.mimeData();
            drags.push_back({ data->formats(), data->urls(), data->data("image/png"), drag.pixmap().deviceIndependentSize().toSize(), drag.hotSpot() });
            return dropAnswer(drag);
        });
        panel->sharedRecoveryProcessLease = &*lease;
        panel->onDragCompleted = [this](const std::optional<Uuid>& id) { completed.push_back(id); };
        card = new Card;
        card->setObjectName("screenshotPreview_card");
        panel->setContentView(card);
        panel->show();
        ASSERT_TRUE(processEventsUntil([&] { return panel->windowHandle()->isExposed(); }));
    }
    void TearDown() override
    {
        if (client) {
            XTestFakeButtonEvent(client->display(), 1, False, CurrentTime);
            XSync(client->display(), False);
        }
        panel.reset();
        QCoreApplication::processEvents();
    }

    // Lets the server's events reach the toolkit and be handled.
    void settle()
    {
        XSync(client->display(), False);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    void moveTo(QPoint at)
    {
        XTestFakeMotionEvent(client->display(), 0, at.x(), at.y(), CurrentTime);
        settle();
    }
    void press(QPoint at)
    {
        moveTo(at);
        XTestFakeButtonEvent(client->display(), 1, True, CurrentTime);
        settle();
    }
    void release()
    {
        XTestFakeButtonEvent(client->display(), 1, False, CurrentTime);
        settle();
    }
    void writeFile(const std::filesystem::path& path) { std::ofstream(path) << "picture"; }
};

TEST_F(DraggableScreenshotPanelTest, APressThatStaysWithinTheThresholdReachesTheCardAsAClickAtRelease)
{
    struct Case {
        const char* name;
        std::vector<QPoint> moves;
    };
    const std::vector<Case> cases {
        { "without motion", {} },
        { "a move of exactly five points", { QPoint(3, 4) } },
        { "moves back and forth inside the threshold", { QPoint(2, 0), QPoint(5, 0), QPoint(0, -5), QPoint(-3, -4) } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        card->received.clear();
        press(pressPoint);
        for (const auto& move : testCase.moves)
            moveTo(pressPoint + move);
        // Held back: nothing reaches the card while the button is down.
        EXPECT_TRUE(card->received.empty());
        release();
        ASSERT_TRUE(processEventsUntil([&] { return card->received.size() >= 2; }));
        EXPECT_EQ(card->received, (std::vector { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }));
    }
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(panel->findChild<QWidget*>("screenshotPreview_card"), card);
}

TEST_F(DraggableScreenshotPanelTest, AMoveJustBeyondTheThresholdDragsTheFileAndThePictureAtTheScalesResolution)
{
    const auto file = folder.path() / "Screenshot.png";
    writeFile(file);
    const auto startID = Uuid::random();
    panel->dragEntryID = startID;
    panel->sourceFileURL = Url::fileUrl(file.string());
    panel->dragCGImage = std::make_shared<QImage>(filledImage(1600, 900));
    panel->dragSourcePixelScale = 2;
    // The session controller moves on to another card while the drag runs.
    dropAnswer = [&](QDrag&) {
        EXPECT_EQ(panel->activeDragEntryID(), startID);
        panel->dragEntryID = Uuid::random();
        return Qt::CopyAction;
    };

    press(pressPoint);
    moveTo(pressPoint + QPoint(4, 4));
    ASSERT_TRUE(processEventsUntil([&] { return !drags.empty(); }));
    ASSERT_EQ(drags.size(), 1u);
    const auto& drag = drags.front();
    EXPECT_EQ(drag.formats, (QStringList { "text/uri-list", "image/png" }));
    EXPECT_EQ(drag.urls, QList<QUrl> { QUrl::fromLocalFile(QString::fromStdString(file.string())) });
    const auto png = decodedImage(std::string_view(drag.png.constData(), static_cast<std::size_t>(drag.png.size())));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->size(), QSize(1600, 900));
    EXPECT_EQ(png->dotsPerMeterX(), ImageFileDestination::dotsPerMeter(144));
    // A 300 x 200 panel: a box of 160 x 120 centred on the pointer, the picture fitted at 160 x 90 in
    // its middle.
    EXPECT_EQ(drag.pixmapSize, QSize(160, 90));
    EXPECT_EQ(drag.hotSpot, QPoint(80, 45));
    release();
    // The press never reached the card, and the end is handled later.
    EXPECT_TRUE(card->received.empty());
    ASSERT_TRUE(processEventsUntil([&] { return !completed.empty(); }));
    EXPECT_EQ(completed, (std::vector<std::optional<Uuid>> { startID }));
    EXPECT_FALSE(panel->activeDragEntryID());
}

TEST_F(DraggableScreenshotPanelTest, ADragWithNeitherFileNorPictureStillStartsAndCarriesNothing)
{
    panel->sourceFileURL = Url::fileUrl((folder.path() / "gone.png").string());
    press(pressPoint);
    moveTo(pressPoint + QPoint(-6, 0));
    release();
    ASSERT_TRUE(processEventsUntil([&] { return !drags.empty(); }));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_TRUE(drags.front().formats.isEmpty());
    EXPECT_TRUE(drags.front().pixmapSize.isEmpty());
    EXPECT_TRUE(card->received.empty());
}

TEST_F(DraggableScreenshotPanelTest, ALeaseThatIsNotReadyStartsNoDragAndDeliversNoClick)
{
    SharedRecoveryProcessLease notStarted { folder.path() / "other", SharedRecoveryProcessLease::sharedLockFilename };
    panel->sharedRecoveryProcessLease = &notStarted;
    panel->dragEntryID = Uuid::random();
    panel->dragCGImage = std::make_shared<QImage>(filledImage(40, 40));
    press(pressPoint);
    moveTo(pressPoint + QPoint(20, 0));
    release();
    EXPECT_TRUE(drags.empty());
    EXPECT_TRUE(card->received.empty());
    EXPECT_FALSE(panel->activeDragEntryID());
    EXPECT_THROW(panel->makePasteboardItem(), SharedRecoveryProcessLease::LeaseError);
}

TEST_F(DraggableScreenshotPanelTest, ARefusedDropOfTheToolkitsOwnDragReportsNothingAndClearsTheEntry)
{
    panel->dragEntryID = Uuid::random();
    panel->dragCGImage = std::make_shared<QImage>(filledImage(64, 48));
    // The real drag: the pointer leaves for the bare root window, which takes no drop, and lets go.
    std::optional<Qt::DropAction> answered;
    dropAnswer = [&](QDrag& drag) {
        QTimer::singleShot(100, [&] { XTestFakeMotionEvent(client->display(), 0, 1200, 800, CurrentTime); XSync(client->display(), False); });
        QTimer::singleShot(300, [&] { XTestFakeMotionEvent(client->display(), 0, 1250, 850, CurrentTime); XSync(client->display(), False); });
        QTimer::singleShot(500, [&] { XTestFakeButtonEvent(client->display(), 1, False, CurrentTime); XSync(client->display(), False); });
        answered = DraggableScreenshotPanel::runPlatformDrag(drag);
        return *answered;
    };
    press(pressPoint);
    moveTo(pressPoint + QPoint(0, 30));
    ASSERT_TRUE(processEventsUntil([&] { return !drags.empty(); }));
    ASSERT_EQ(drags.size(), 1u);
    EXPECT_EQ(answered, Qt::IgnoreAction);
    ASSERT_TRUE(processEventsUntil([&] { return !panel->activeDragEntryID(); }));
    settle();
    EXPECT_TRUE(completed.empty());
    EXPECT_TRUE(card->received.empty());
}

TEST_F(DraggableScreenshotPanelTest, ThePanelFloatsOnEveryWorkspaceWithoutFocusAndIsOnlyItsCardWithoutACompositor)
{
    const auto window = static_cast<Window>(panel->winId());
    const auto states = client->netWMState(window);
    for (const char* state : { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER" }) {
        SCOPED_TRACE(state);
        EXPECT_EQ(std::ranges::count(states, client->atom(state)), 1);
    }
    const auto flags = panel->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(panel->canBecomeKey());
    EXPECT_FALSE(panel->canBecomeMain());
    // Xvfb has no compositing manager: the clear corners around the card's plate are no part of the window.
    ASSERT_TRUE(processEventsUntil([&] { return !panel->mask().isEmpty(); }));
    const QRect inside = panel->rect();
    for (const QPoint corner : { inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight() }) {
        SCOPED_TRACE(corner.x() * 1000 + corner.y());
        EXPECT_FALSE(panel->mask().contains(corner));
    }
    EXPECT_TRUE(panel->mask().contains(inside.center()));
    EXPECT_TRUE(panel->mask().contains(QPoint(Card::radius, 0)));
    EXPECT_FALSE(QApplication::activeWindow());
}

TEST_F(DraggableScreenshotPanelTest, ClosingTwiceTellsTheOwnerOnce)
{
    int willClose = 0;
    panel->onWillClose = [&] { ++willClose; };
    panel->close();
    panel->close();
    EXPECT_EQ(willClose, 1);
    EXPECT_FALSE(panel->isVisible());
}

TEST(DraggableScreenshotPanelGeometry, TheBoxIsAShareOfThePanelAndThePictureIsFittedIntoIt)
{
    struct Case {
        const char* name;
        QSizeF panel;
        std::optional<QSize> image;
        Geometry expected;
    };
    const std::vector<Case> cases {
        { "tall panel, wide picture", { 200, 300 }, QSize(1600, 900), { { 120, 160 }, { 120, 67.5 } } },
        { "large panel, square picture", { 400, 400 }, QSize(500, 500), { { 160, 160 }, { 160, 160 } } },
        { "wide panel, tall picture", { 500, 150 }, QSize(300, 900), { { 160, 90 }, { 30, 90 } } },
        { "a picture without height counts one pixel", { 400, 400 }, QSize(80, 0), { { 160, 160 }, { 160, 2 } } },
        { "no picture", { 100, 50 }, std::nullopt, { { 60, 30 }, {} } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(DraggableScreenshotPanel::dragImageGeometry(testCase.panel, testCase.image), testCase.expected);
    }
}

TEST_F(DraggableScreenshotPanelTest, TheItemCarriesWhatExistsOfThePayloadFileFirst)
{
    const auto present = folder.path() / "present.png";
    writeFile(present);
    const auto presentURL = Url::fileUrl(present.string());
    const auto missingURL = Url::fileUrl((folder.path() / "missing.png").string());
    const auto picture = std::make_shared<QImage>(filledImage(8, 6));
    struct Case {
        const char* name;
        std::optional<Payload> prepared;
        std::optional<Url> file;
        std::shared_ptr<const QImage> image;
        QStringList formats;
    };
    const std::vector<Case> cases {
        { "file and picture", std::nullopt, presentURL, picture, { "text/uri-list", "image/png" } },
        { "missing file, picture", std::nullopt, missingURL, picture, { "image/png" } },
        { "file only", std::nullopt, presentURL, nullptr, { "text/uri-list" } },
        { "neither", std::nullopt, missingURL, nullptr, {} },
        { "a prepared payload is used as it is", Payload { missingURL, std::string("prepared") }, presentURL, picture, { "text/uri-list", "image/png" } },
        { "a prepared empty payload", Payload {}, presentURL, picture, {} },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        panel->dragPayload = testCase.prepared;
        panel->sourceFileURL = testCase.file;
        panel->dragCGImage = testCase.image;
        const auto item = panel->makePasteboardItem();
        EXPECT_EQ(item->formats(), testCase.formats);
        if (testCase.prepared && testCase.prepared->pngData) {
            EXPECT_EQ(item->data("image/png"), QByteArray("prepared"));
        }
        if (testCase.prepared && testCase.prepared->sourceFileURL) {
            EXPECT_EQ(item->urls().value(0).toString().toStdString(), missingURL.string());
        }
    }
}

TEST(DraggableScreenshotPanelPng, TheResolutionIsSeventyTwoDotsPerInchForEachPixelOfScale)
{
    const QImage picture = filledImage(4, 4);
    struct Case {
        const char* name;
        double scale;
        double dpi;
    };
    const std::vector<Case> cases {
        { "one", 1, 72 },
        { "two", 2, 144 },
        { "below one", 0.5, 72 },
        { "not a number", std::nan(""), 72 },
        { "infinite", std::numeric_limits<double>::infinity(), 72 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto png = DraggableScreenshotPanel::makePNGData(picture, testCase.scale);
        ASSERT_TRUE(png);
        const auto decoded = decodedImage(*png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->dotsPerMeterX(), ImageFileDestination::dotsPerMeter(testCase.dpi));
        EXPECT_EQ(decoded->dotsPerMeterY(), ImageFileDestination::dotsPerMeter(testCase.dpi));
    }
    EXPECT_FALSE(DraggableScreenshotPanel::makePNGData(QImage(), 2));
}

}
}
