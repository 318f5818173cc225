#include "app/shell/MenuBarController.h"

#include "app/capture/ScreenRecorder.h"
#include "app/model/project/AppPreferences.h"
#include "app/recovery/notices/RecoveryReviewStore.h"
#include "app/shell/AppEnvironment.h"
#include "app/shell/ApplicationScreenshotService.h"
#include "app/shell/KestrovaneApp.h"
#include "app/shell/menus/KestrovaneAppCommands.h"
#include "app/shell/desktop/MessageBoxAlertPresenter.h"
#include "app/shell/recovery/RecoveryFilesWindowController.h"
#include "app/shell/FeedbackWindowOpening.h"
#include "app/shell/recording/ScreenRecorderControlBinding.h"
#include "app/shell/TerminationController.h"
#include "app/state/menu/AppCommandMenuModel.h"
#include "app/state/menu/AppNotificationName.h"
#include "app/state/AppState.h"
#include "app/state/recorders/DeviceRecorderControl.h"
#include "app/storage/bundle/DistributionConfiguration.h"
#include "app/storage/durable/SharedRecoveryProcessLease.h"
#include "app/storage/history/ScreenshotService.h"
#include "app/ui/kit/DesignSystem/DSSymbol.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/error/Error.h"
#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/exec/WorkerPool.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Localizer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>

#include <algorithm>

namespace kestrovane {

namespace {

using Row = MenuBarController::MenuRow;
using Slot = AppPreferences::HotkeySlot;

// Sees each right click as it climbs from the widget under the pointer to its window: one that no
// widget took for a menu of its own reaches the window itself.
class WindowMenuOffer final : public QObject {
public:
    explicit WindowMenuOffer(MenuBarController& controller)
        : m_controller(controller)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu || !watched->isWidgetType())
            return false;
        const auto& window = *static_cast<QWidget*>(watched);
        if (!window.isWindow() || !m_controller.offersMenuOn(window))
            return false;
        m_controller.popUpMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    }

private:
    MenuBarController& m_controller;
};

std::filesystem::path applicationScreenshotHistoryDirectory()
{
    return applicationScreenshotService().historyDirectoryURL(true, &SharedRecoveryProcessLease::shared());
}

}

MenuBarController::Services MenuBarController::Services::application()
{
    return Services {
        .makeStatusItem = MenuBarStatusItem::makeSystemTrayItem,
        .executor = MainExecutor::shared(),
        .defaults = UserDefaults::standard(),
        .appState = []() -> AppState* {
            auto* environment = AppEnvironment::sharedIfMade();
            return environment ? environment->appState().get() : nullptr;
        },
        .commandMenuModel = nullptr,
        .isRuntimePermitted = [] { return KestrovaneApp::shared() && KestrovaneApp::shared()->permitsRuntime(); },
        .showOnboardingWelcome =
            [] {
                if (auto* environment = AppEnvironment::sharedIfMade(); environment && environment->appState()->hooks().showOnboardingWelcome)
                    environment->appState()->hooks().showOnboardingWelcome();
            },
        .quit =
            [] {
                if (auto* application = KestrovaneApp::shared())
                    application->termination().terminate();
            },
        .screenshotHistoryDirectory = applicationScreenshotHistoryDirectory,
        .openFolder = [](const std::filesystem::path& folder) { QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string()))); },
        .keyWindow = [] { return QApplication::activeWindow(); },
        .displayName = DistributionConfiguration::displayName(),
    };
}

MenuBarController::MenuBarController(Services services)
    : m_services(std::move(services))
    , m_menu(std::make_unique<QMenu>())
    , m_logger("MenuBar")
{
    m_menu->setObjectName("menuBarStatusMenu");
    if (auto* application = QCoreApplication::instance()) {
        m_windowMenuOffer = std::make_unique<WindowMenuOffer>(*this);
        application->installEventFilter(m_windowMenuOffer.get());
    }
}

MenuBarController::~MenuBarController()
{
    // The item lets go of the menu before the menu goes.
    m_statusItem.reset();
}

MenuBarController& MenuBarController::shared()
{
    static auto* controller = new MenuBarController(Services::application());
    return *controller;
}

void MenuBarController::ensureStatusItem(std::string_view reason)
{
    if (m_statusItem && m_statusItem->hasButton()) {
        refreshRecordingIcon();
        return;
    }
    m_statusItem.reset();
    m_statusItem = m_services.makeStatusItem();
    m_statusItem->setMenu(m_menu.get(), [weak = std::weak_ptr(m_self)] {
        if (auto self = weak.lock())
            (*self)->showMenu();
    });
    m_statusPresentationCache.last.reset();
    refreshRecordingIcon();
    applyVisibility();
    const bool hasButton = m_statusItem->hasButton();
    m_logger.info("Recreated menu bar status item (reason: %{public}s, hasButton: %{bool,public}d)",
        { publicField("reason", reason), publicField("hasButton", hasButton) });
    if (!hasButton && !m_reportedMissingTray) {
        m_reportedMissingTray = true;
        m_logger.notice("The desktop offers no system tray: the status item is unavailable, its menu opens on a right click on the toolbar");
    }
}

void MenuBarController::scheduleStatusItemValidation(std::string_view reason)
{
    for (const int delay : { 250, 1000 }) {
        auto extended = std::string(reason) + "-after-" + std::to_string(delay) + "ms";
        m_services.executor.postAfter(delay / 1000.0, [weak = std::weak_ptr(m_self), extended = std::move(extended)] {
            if (auto self = weak.lock())
                (*self)->ensureStatusItem(extended);
        });
    }
}

void MenuBarController::setup(const std::shared_ptr<ScreenRecorderControl>& screenRecorder, const std::shared_ptr<DeviceRecorderControl>& deviceRecorder)
{
    ensureStatusItem("setup");
    m_deviceCaptureRecorder = deviceRecorder;
    if (!m_screenRecorder.expired() && m_screenRecorder.lock() == screenRecorder) {
        refreshRecordingIcon();
        return;
    }
    m_cancellables.clear();
    m_screenRecorder = screenRecorder;
    // The screen recorder publishes its flag; a device recorder without a capture backend never
    // records, and is read afresh on every refresh.
    const auto binding = std::dynamic_pointer_cast<ScreenRecorderControlBinding>(screenRecorder);
    if (binding && binding->recorder()) {
        m_cancellables.push_back(binding->recorder()->isRecording.changes().connect([weak = std::weak_ptr(m_self), &executor = m_services.executor](bool) {
            // After the change is stored, as a delivery on the main queue is.
            executor.post([weak] {
                if (auto self = weak.lock())
                    (*self)->refreshRecordingIcon();
            });
        }));
    }
    refreshRecordingIcon();
}

bool MenuBarController::isAnyRecording() const
{
    if (auto screen = m_screenRecorder.lock(); screen && screen->isRecording())
        return true;
    auto device = m_deviceCaptureRecorder.lock();
    return device && device->isRecording();
}

void MenuBarController::refreshRecordingIcon()
{
    updateIcon(isAnyRecording());
}

void MenuBarController::updateIcon(bool isRecording)
{
    if (!m_statusItem || !m_statusItem->hasButton())
        return;
    const MenuBarStatusPresentation presentation { isRecording, m_pendingRecoveryCount, m_hasRecoveryReadError };
    auto& last = m_statusPresentationCache.last;
    if (last != presentation) {
        if (!last || last->icon() != presentation.icon()) {
            const auto image = MenuBarStatusPresentation::image(presentation.icon(), m_statusItem->templateColor(), m_statusItem->devicePixelRatio());
            m_statusItem->setImage(image.value_or(QImage()));
        }
        const auto tip = isRecording         ? Localizer::shared().localizedString("Recording")
            : presentation.isCalm()          ? m_services.displayName
                                             : RecoveryFilesWindowController::menuTitle(m_pendingRecoveryCount, m_hasRecoveryReadError);
        m_statusItem->setToolTip(QString::fromStdString(tip));
        last = presentation;
    }
    applyVisibility();
}

void MenuBarController::applyVisibility()
{
    if (m_statusItem && m_statusItem->isVisible() != !m_isCaptureSuppressionEnabled)
        m_statusItem->setVisible(!m_isCaptureSuppressionEnabled);
}

void MenuBarController::observeRecoveryReviewStore(const std::shared_ptr<RecoveryReviewStore>& store)
{
    m_recoveryCancellable.clear();
    m_recoveryStore = store;
    if (!store)
        return;
    const auto follow = [weak = std::weak_ptr(m_self), weakStore = std::weak_ptr(store)] {
        auto self = weak.lock();
        auto reviewStore = weakStore.lock();
        if (!self || !reviewStore)
            return;
        const auto& items = reviewStore->items().get();
        const auto count = std::count_if(items.begin(), items.end(), [](const auto& notice) { return !notice.isReviewed; });
        (*self)->recoveryStateChanged(static_cast<std::int64_t>(count), reviewStore->errorMessage().get().has_value());
    };
    // Both values are stored when their change is delivered on the next turn, so each change reads the
    // latest pair.
    const auto later = [follow, &executor = m_services.executor](const auto&) { executor.post(follow); };
    m_recoveryCancellable.push_back(store->items().changes().connect(later));
    m_recoveryCancellable.push_back(store->errorMessage().changes().connect(later));
    follow();
}

void MenuBarController::recoveryStateChanged(std::int64_t count, bool hasError)
{
    if (count == m_pendingRecoveryCount && hasError == m_hasRecoveryReadError)
        return;
    m_pendingRecoveryCount = count;
    m_hasRecoveryReadError = hasError;
    auto& model = m_services.commandMenuModel ? *m_services.commandMenuModel : AppCommandMenuModel::shared();
    model.pendingRecoveryCount().set(count);
    model.hasRecoveryReadError().set(hasError);
    refreshRecordingIcon();
}

void MenuBarController::setCaptureSuppressionEnabled(bool enabled)
{
    m_isCaptureSuppressionEnabled = enabled;
    ensureStatusItem(enabled ? "capture-suppression-start" : "capture-suppression-end");
    applyVisibility();
}

std::optional<MenuShortcut> MenuBarController::hotkeyShortcut(int slot) const
{
    return KestrovaneAppCommands::displayShortcut(AppPreferences::hotkeyBinding(static_cast<Slot>(slot), *m_services.defaults));
}

std::vector<MenuBarController::MenuRow> MenuBarController::menuRows() const
{
    using Action = MenuRow::Action;
    std::vector<MenuRow> rows;
    if (isAnyRecording()) {
        rows.push_back({ Action::stopRecording, Localizer::shared().localizedString("Stop Recording"), "stop.circle", hotkeyShortcut(static_cast<int>(Slot::recordingStop)) });
    } else {
        rows.push_back({ Action::showMainWindow, Localizer::shared().localizedString("Show Toolbar"), "camera.viewfinder", hotkeyShortcut(static_cast<int>(Slot::toolbar)) });
        rows.push_back({ Action::takeScreenshot, Localizer::shared().localizedString("Area Screenshot"), "crop", hotkeyShortcut(static_cast<int>(Slot::area)) });
        rows.push_back({ Action::openScreenshotHistory, Localizer::shared().localizedString("Open Screenshot History"), "clock.arrow.circlepath", std::nullopt });
        rows.push_back({ Action::openRecoveryFiles, RecoveryFilesWindowController::menuTitle(m_pendingRecoveryCount, m_hasRecoveryReadError), "tray.full",
            std::nullopt });
        rows.push_back({ Action::openSettings, Localizer::shared().localizedString("Settings…"), "gearshape", MenuShortcut { ',', Qt::ControlModifier } });
        rows.push_back({ Action::sendFeedback, Localizer::shared().localizedString("Send Feedback…"), "bubble.left.and.text.bubble.right", std::nullopt });
    }
    rows.push_back({ Action::separator, {}, {}, std::nullopt });
    rows.push_back({ Action::quit, quitMenuTitle(), {}, MenuShortcut { 'q', Qt::ControlModifier } });
    return rows;
}

void MenuBarController::showMenu()
{
    m_menu->clear();
    const auto color = m_menu->palette().color(QPalette::WindowText);
    for (const auto& row : menuRows()) {
        if (row.action == MenuRow::Action::separator) {
            m_menu->addSeparator();
            continue;
        }
        auto* action = m_menu->addAction(QString::fromStdString(row.title));
        if (!row.symbol.empty())
            action->setIcon(QIcon(DSSymbol::pixmap(row.symbol, 16, color, m_menu->devicePixelRatioF())));
        if (row.shortcut)
            action->setShortcut(row.shortcut->keySequence());
        QObject::connect(action, &QAction::triggered, m_menu.get(), [weak = std::weak_ptr(m_self), which = row.action] {
            if (auto self = weak.lock())
                (*self)->perform(which);
        });
    }
}

bool MenuBarController::offersMenuOn(const QWidget& window) const
{
    if (m_statusItem && m_statusItem->hasButton())
        return false;
    if (qobject_cast<const QMenu*>(&window) || window.windowModality() != Qt::NonModal || window.findChild<QMenuBar*>())
        return false;
    const auto type = window.windowType();
    return type == Qt::Window || type == Qt::Tool || type == Qt::Dialog;
}

void MenuBarController::popUpMenu(const QPoint& globalPosition)
{
    showMenu();
    m_menu->popup(globalPosition);
}

std::string MenuBarController::quitMenuTitle() const
{
    return fillPlaceholders(Localizer::shared().localizedString("Quit %@"), { m_services.displayName });
}

void MenuBarController::showMainWindow()
{
    auto* state = m_services.appState ? m_services.appState() : nullptr;
    if (!state)
        return;
    if (m_services.defaults->boolValue("hasCompletedOnboarding").value_or(false)) {
        state->presentHomeToolbar(false, HomeToolbarDisplayIntent::mouse());
        return;
    }
    if (m_services.isRuntimePermitted && m_services.isRuntimePermitted() && m_services.showOnboardingWelcome)
        m_services.showOnboardingWelcome();
}

void MenuBarController::openScreenshotHistory()
{
    try {
        const auto folder = m_services.screenshotHistoryDirectory();
        if (m_services.openFolder)
            m_services.openFolder(folder);
    } catch (const Error& error) {
        presentHistoryFailure(error.message());
    } catch (const std::exception& error) {
        presentHistoryFailure(error.what());
    }
}

void MenuBarController::presentHistoryFailure(const std::string& description)
{
    MessageBoxAlertPresenter::presentWarning(Localizer::shared().localizedString("Couldn’t open screenshot history"), description,
        m_services.keyWindow ? m_services.keyWindow() : nullptr);
}

void MenuBarController::perform(MenuRow::Action action)
{
    using Action = MenuRow::Action;
    auto* state = m_services.appState ? m_services.appState() : nullptr;
    switch (action) {
    case Action::stopRecording:
        if (state)
            state->stopActiveRecording();
        return;
    case Action::showMainWindow:
        showMainWindow();
        return;
    case Action::takeScreenshot:
        NotificationCenter::defaultCenter().post(AppNotificationName::didRequestAreaScreenshotFromMenu, {});
        return;
    case Action::openScreenshotHistory:
        openScreenshotHistory();
        return;
    case Action::openRecoveryFiles:
        if (state)
            RecoveryFilesWindowController::shared().show(state->recoveryReviewStore());
        return;
    case Action::openSettings:
        NotificationCenter::defaultCenter().post(AppNotificationName::didRequestOpenSettings, {});
        return;
    case Action::sendFeedback:
        showFeedbackWindow();
        return;
    case Action::separator:
        return;
    case Action::quit:
        if (m_services.quit)
            m_services.quit();
        return;
    }
}

}
