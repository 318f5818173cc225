#include "app/shell/MenuBarController.h"

#include "app/model/project/AppPreferences.h"
#include "app/recovery/notices/RecoveryReviewStore.h"
#include "app/recovery/notices/tests/NoticeServiceFixture.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/state/tests/AppStateDoubles.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/log/Log.h"
#include "tests/support/TemporaryDirectory.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>

#include <deque>

namespace kestrovane::menuBarControllerTests {
namespace {

using Row = MenuBarController::MenuRow;
using Action = Row::Action;

// The desktop's tray as a script: the test decides whether it has a place for the item and counts
// what the controller sets on it.
struct Tray {
    bool hasButton = true;
    int made = 0;
    int images = 0;
    int tooltips = 0;
    QImage image;
    QString toolTip;
    bool visible = false;
    QMenu* menu = nullptr;
    std::function<void()> aboutToShow;
};

class ScriptedStatusItem final : public MenuBarStatusItem {
public:
    explicit ScriptedStatusItem(Tray& tray)
        : m_tray(tray)
    {
        ++m_tray.made;
        m_tray.visible = false;
    }

    bool hasButton() const override { return m_tray.hasButton; }
    void setImage(const QImage& image) override
    {
        ++m_tray.images;
        m_tray.image = image;
    }
    void setToolTip(const QString& text) override
    {
        ++m_tray.tooltips;
        m_tray.toolTip = text;
    }
    bool isVisible() const override { return m_tray.visible; }
    void setVisible(bool visible) override { m_tray.visible = visible; }
    void setMenu(QMenu* menu, std::function<void()> aboutToShow) override
    {
        m_tray.menu = menu;
        m_tray.aboutToShow = std::move(aboutToShow);
    }
    QColor templateColor() const override { return Qt::white; }
    qreal devicePixelRatio() const override { return 1.0; }

private:
    Tray& m_tray;
};

struct Fixture {
    int argc = 1;
    char name[32] = "kv_shell_tests";
    char* argv[2] = { name, nullptr };
    QApplication application { argc, argv };
    test::TemporaryDirectory folder;
    ManualClock clock;
    MainExecutor executor { clock };
    WorkerPool workers { 1 };
    NotificationCenter notifications { executor };
    std::shared_ptr<UserDefaults> defaults = std::make_shared<UserDefaults>(folder.path() / "defaults.json");
    AppCommandMenuModel model { AppCommandMenuModel::Services {
        .defaults = defaults,
        .executor = executor,
        .workers = workers,
        .notifications = notifications,
        .fileExists = [](const Url&) { return true; },
    } };
    Tray tray;
    QWidget* key = nullptr;
    std::function<std::filesystem::path()> history = [] { return std::filesystem::path("/nowhere"); };
    std::vector<std::filesystem::path> openedFolders;
    std::vector<LogRecord> lines;
    ScopedLogCapture capture { [this](const LogRecord& record) {
        if (record.category == "MenuBar")
            lines.push_back(record);
    } };
    MenuBarController controller { MenuBarController::Services {
        .makeStatusItem = [this] { return std::make_unique<ScriptedStatusItem>(tray); },
        .executor = executor,
        .defaults = defaults,
        .appState = [] { return nullptr; },
        .commandMenuModel = &model,
        .isRuntimePermitted = [] { return true; },
        .showOnboardingWelcome = {},
        .quit = {},
        .screenshotHistoryDirectory = [this] { return history(); },
        .openFolder = [this](const std::filesystem::path& folder) { openedFolders.push_back(folder); },
        .keyWindow = [this] { return key; },
        .displayName = "Kestrovane Test",
    } };

    std::vector<std::string> messages() const
    {
        std::vector<std::string> texts;
        for (const auto& line : lines)
            texts.push_back(line.message);
        return texts;
    }
};

// A real review store over real journals, whose background work the test runs.
struct RecoveryFixture {
    test::NoticeServiceFixture journals;
    std::deque<std::function<void()>> jobs;
    MainExecutor& executor;
    std::shared_ptr<RecoveryReviewStore> store;

    explicit RecoveryFixture(MainExecutor& mainExecutor)
        : executor(mainExecutor)
        , store(RecoveryReviewStore::make(journals.service, mainExecutor, [this](std::function<void()> job) { jobs.push_back(std::move(job)); }))
    {
    }

    void pend(const std::string& file)
    {
        journals.storeRecord(journals.record(file, 100));
        store->refresh();
        for (;;) {
            executor.runUntilIdle();
            if (jobs.empty())
                return;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        }
    }
};

TEST(MenuBarController, ImageAndTooltipChangeOnlyWithThePresentation)
{
    Fixture fixture;
    auto& tray = fixture.tray;
    fixture.controller.ensureStatusItem("initialize");
    EXPECT_EQ(fixture.messages(), (std::vector<std::string> { "Recreated menu bar status item (reason: initialize, hasButton: true)" }));
    EXPECT_EQ(fixture.lines.front().subsystem, "com.kestrovane");
    EXPECT_EQ(tray.images, 1);
    EXPECT_EQ(tray.tooltips, 1);
    EXPECT_EQ(tray.toolTip, "Kestrovane Test");
    EXPECT_TRUE(tray.visible);
    const auto standard = tray.image;
    EXPECT_EQ(standard.size(), QSize(18, 18));

    // Unchanged: neither is set again, and visibility is kept.
    fixture.controller.updateIcon(false);
    fixture.controller.ensureStatusItem("app-became-active");
    EXPECT_EQ(tray.images, 1);
    EXPECT_EQ(tray.tooltips, 1);
    EXPECT_EQ(tray.made, 1);

    RecoveryFixture recovery(fixture.executor);
    fixture.controller.observeRecoveryReviewStore(recovery.store);
    recovery.pend("first.mp4");
    recovery.pend("second.mp4");
    EXPECT_EQ(fixture.controller.pendingRecoveryCount(), 2);
    EXPECT_EQ(fixture.model.pendingRecoveryCount().get(), 2);
    EXPECT_EQ(tray.toolTip, "Recovery Files (2)");
    const auto attention = tray.image;
    EXPECT_NE(attention, standard);
    const int images = tray.images;

    // A count change changes the words only.
    recovery.pend("third.mp4");
    EXPECT_EQ(fixture.model.pendingRecoveryCount().get(), 3);
    EXPECT_EQ(tray.toolTip, "Recovery Files (3)");
    EXPECT_EQ(tray.images, images);

    // Recording swaps both, and stopping brings the attention picture back.
    fixture.controller.updateIcon(true);
    EXPECT_EQ(tray.toolTip, "Recording");
    EXPECT_EQ(tray.images, images + 1);
    EXPECT_EQ(tray.image.pixelColor(4, 9), QColor(255, 59, 48));
    fixture.controller.updateIcon(false);
    EXPECT_EQ(tray.images, images + 2);
    EXPECT_EQ(tray.image, attention);
    EXPECT_EQ(tray.toolTip, "Recovery Files (3)");
}

TEST(MenuBarController, ALostItemIsRemadeAndStaysHiddenUnderSuppression)
{
    Fixture fixture;
    auto& tray = fixture.tray;
    fixture.controller.ensureStatusItem("initialize");
    fixture.controller.scheduleStatusItemValidation("initialize");

    // The tray goes away: each check makes the item again and says so.
    tray.hasButton = false;
    fixture.clock.advance(0.3);
    fixture.executor.runUntilIdle();
    fixture.controller.setCaptureSuppressionEnabled(true);
    EXPECT_FALSE(tray.visible);
    fixture.clock.advance(1.0);
    fixture.executor.runUntilIdle();
    EXPECT_FALSE(tray.visible);
    EXPECT_EQ(tray.made, 4);

    // The tray is back: the item of the last check keeps its place and gets its picture and words.
    tray.hasButton = true;
    const int images = tray.images;
    fixture.controller.setCaptureSuppressionEnabled(false);
    EXPECT_TRUE(tray.visible);
    EXPECT_EQ(tray.images, images + 1);
    EXPECT_EQ(tray.toolTip, "Kestrovane Test");
    fixture.controller.ensureStatusItem("active-space-change");
    EXPECT_EQ(tray.made, 4);

    EXPECT_EQ(fixture.messages(), (std::vector<std::string> {
        "Recreated menu bar status item (reason: initialize, hasButton: true)",
        "Recreated menu bar status item (reason: initialize-after-250ms, hasButton: false)",
        "The desktop offers no system tray: the status item is unavailable, its menu opens on a right click on the toolbar",
        "Recreated menu bar status item (reason: capture-suppression-start, hasButton: false)",
        "Recreated menu bar status item (reason: initialize-after-1000ms, hasButton: false)",
    }));
}

// A widget with a menu of its own takes its right clicks.
class OwnMenuWidget final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
};

QMenu* shownStatusMenu()
{
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->objectName() == "menuBarStatusMenu" && menu->isVisible())
            return menu;
    return nullptr;
}

// Without a tray the item's menu, Quit with it, opens on a right click that reaches one of our
// windows without a menu bar: the home toolbar, the recording bar, a panel.
TEST(MenuBarController, WithoutATrayARightClickOnAWindowWithoutAMenuBarOpensTheMenu)
{
    struct Case {
        const char* name;
        bool trayHasButton;
        bool windowHasMenuBar;
        bool childHasOwnMenu;
        bool opens;
    };
    const Case cases[] = {
        { "no tray, the toolbar", false, false, false, true },
        { "a tray shows the item", true, false, false, false },
        { "a window with its own menu bar", false, true, false, false },
        { "a widget with its own menu", false, false, true, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Fixture fixture;
        fixture.tray.hasButton = testCase.trayHasButton;
        fixture.controller.ensureStatusItem("initialize");
        QWidget window(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        window.resize(300, 60);
        if (testCase.windowHasMenuBar)
            new QMenuBar(&window);
        QWidget* child = testCase.childHasOwnMenu ? new OwnMenuWidget(&window) : new QWidget(&window);
        child->setGeometry(10, 10, 40, 40);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), child->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(child, &click);
        auto* menu = shownStatusMenu();
        EXPECT_EQ(menu != nullptr, testCase.opens);
        if (!menu)
            continue;
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().back()->text(), "Quit Kestrovane Test");
        EXPECT_EQ(menu->actions().back()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        menu->hide();
    }
}

TEST(MenuBarController, TheMenuIsRebuiltWithTheRowsOfTheMoment)
{
    Fixture fixture;
    AppPreferences::setHotkeyBinding(HotkeyBinding { 96, 0x1000 }, AppPreferences::HotkeySlot::area, *fixture.defaults);
    AppPreferences::setHotkeyBinding(HotkeyBinding { 1, 0x1100 }, AppPreferences::HotkeySlot::recordingStop, *fixture.defaults);
    auto screen = std::make_shared<test::RecordingScreenRecorder>();
    auto device = std::make_shared<test::RecordingDeviceRecorder>();
    fixture.controller.setup(screen, device);
    ASSERT_TRUE(fixture.tray.menu);

    const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    EXPECT_EQ(fixture.controller.menuRows(), (std::vector<Row> {
        { Action::showMainWindow, "Show Toolbar", "camera.viewfinder", MenuShortcut { '5', ctrlShift } },
        // F5 gives no key equivalent.
        { Action::takeScreenshot, "Area Screenshot", "crop", std::nullopt },
        { Action::openScreenshotHistory, "Open Screenshot History", "clock.arrow.circlepath", std::nullopt },
        { Action::openRecoveryFiles, "Recovery Files", "tray.full", std::nullopt },
        { Action::openSettings, "Settings…", "gearshape", MenuShortcut { ',', Qt::ControlModifier } },
        { Action::sendFeedback, "Send Feedback…", "bubble.left.and.text.bubble.right", std::nullopt },
        { Action::separator, "", "", std::nullopt },
        { Action::quit, "Quit Kestrovane Test", "", MenuShortcut { 'q', Qt::ControlModifier } },
    }));

    device->recording = true;
    EXPECT_EQ(fixture.controller.menuRows(), (std::vector<Row> {
        { Action::stopRecording, "Stop Recording", "stop.circle", MenuShortcut { 's', Qt::ControlModifier | Qt::MetaModifier } },
        { Action::separator, "", "", std::nullopt },
        { Action::quit, "Quit Kestrovane Test", "", MenuShortcut { 'q', Qt::ControlModifier } },
    }));

    // Opening the item's menu fills it afresh.
    fixture.tray.aboutToShow();
    QStringList titles;
    for (auto* action : fixture.tray.menu->actions())
        titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList { "Stop Recording", "-", "Quit Kestrovane Test" }));
    EXPECT_EQ(fixture.tray.menu->actions().front()->shortcut(), QKeySequence(Qt::CTRL | Qt::META | Qt::Key_S));
    device->recording = false;
    fixture.tray.aboutToShow();
    EXPECT_EQ(fixture.tray.menu->actions().size(), 8);
}

TEST(MenuBarController, TheScreenshotHistoryOpensOrSaysWhyItCannot)
{
    Fixture fixture;
    fixture.history = [&] { return fixture.folder.path() / "History"; };
    fixture.controller.perform(Action::openScreenshotHistory);
    EXPECT_EQ(fixture.openedFolders, (std::vector<std::filesystem::path> { fixture.folder.path() / "History" }));

    QWidget window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    fixture.key = &window;
    fixture.history = []() -> std::filesystem::path {
        throw SharedRecoveryProcessLease::LeaseError(SharedRecoveryProcessLease::LeaseError::Kind::startupInProgress);
    };
    fixture.controller.perform(Action::openScreenshotHistory);
    EXPECT_EQ(fixture.openedFolders.size(), 1u);
    auto* alert = window.findChild<QMessageBox*>();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text(), "Couldn’t open screenshot history");
    EXPECT_EQ(alert->informativeText(), "Kestrovane is still starting up. Try again in a moment.");
    EXPECT_EQ(alert->icon(), QMessageBox::Warning);
    alert->accept();
}

TEST(MenuBarController, TheRecordingPictureIsDrawnAndTheOthersNeedTheArtwork)
{
    using Icon = MenuBarStatusPresentation::Icon;
    const auto recording = MenuBarStatusPresentation::image(Icon::recording, Qt::black, 2.0);
    ASSERT_TRUE(recording);
    EXPECT_EQ(recording->size(), QSize(36, 36));
    // A white dot on a red disc.
    EXPECT_GT(recording->pixelColor(18, 18).green(), 230);
    EXPECT_EQ(recording->pixelColor(8, 18), QColor(255, 59, 48));
    EXPECT_EQ(recording->pixelColor(1, 1).alpha(), 0);

    int argc = 1;
    char name[] = "kv_shell_tests";
    char* argv[] = { name, nullptr };
    QApplication application(argc, argv);
    const auto attention = MenuBarStatusPresentation::image(Icon::attention, Qt::black);
    ASSERT_TRUE(attention);
    // The badge dot at the lower right, in its transparent ring.
    EXPECT_EQ(attention->pixelColor(15, 15).alpha(), 255);
    EXPECT_EQ(attention->pixelColor(12, 15).alpha(), 0);
    EXPECT_EQ(MenuBarStatusPresentation({ false, 0, false }).icon(), Icon::standard);
    EXPECT_EQ(MenuBarStatusPresentation({ false, 0, true }).icon(), Icon::attention);
    EXPECT_EQ(MenuBarStatusPresentation({ true, 4, true }).icon(), Icon::recording);
}

}
}
