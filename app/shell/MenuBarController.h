#pragma once

#include "app/shell/menus/MenuBarStatusItem.h"
#include "app/shell/menus/MenuBarStatusItemControlling.h"
#include "app/shell/menus/MenuBarStatusPresentation.h"
#include "app/shell/menus/MenuShortcut.h"
#include "platform/log/Log.h"
#include "platform/signal/Connection.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QObject;
class QPoint;
class QWidget;

namespace kestrovane {

class AppCommandMenuModel;
class AppState;
class MainExecutor;
class UserDefaults;

// The application's item in the desktop's status area: its icon says whether a recording runs and
// whether recovery files wait for review, its tooltip says the same in words, and its menu, rebuilt
// each time it opens, stops the recording or offers the capture commands, and always Quit. The item is
// re-made whenever a check finds it without a place to show (no system tray), and hidden while the
// application keeps its surfaces out of a capture. Without a tray, a right click on a window of the
// application that has no menu bar of its own (the home toolbar, the recording bar, a panel) opens the
// same menu there, so that its commands and Quit stay within reach. Main thread only.
class MenuBarController final : public MenuBarStatusItemControlling {
public:
    struct Services {
        MenuBarStatusItem::Factory makeStatusItem;
        MainExecutor& executor;
        std::shared_ptr<UserDefaults> defaults;
        // The shared environment's state once it exists; none before.
        std::function<AppState*()> appState;
        AppCommandMenuModel* commandMenuModel = nullptr;
        std::function<bool()> isRuntimePermitted;
        std::function<void()> showOnboardingWelcome;
        std::function<void()> quit;
        // The screenshot history folder, made if needed under the shared recovery lease; throws when
        // it cannot be.
        std::function<std::filesystem::path()> screenshotHistoryDirectory;
        std::function<void(const std::filesystem::path&)> openFolder;
        // The key window an alert is modal to; none for an application-modal alert.
        std::function<QWidget*()> keyWindow;
        std::string displayName = "Kestrovane";

        static Services application();
    };

    // One row of the status menu.
    struct MenuRow {
        enum class Action {
            stopRecording,
            showMainWindow,
            takeScreenshot,
            openScreenshotHistory,
            openRecoveryFiles,
            openSettings,
            sendFeedback,
            quit,
            separator
        };
        Action action = Action::separator;
        std::string title;
        std::string symbol;
        std::optional<MenuShortcut> shortcut;

        bool operator==(const MenuRow&) const = default;
    };

    explicit MenuBarController(Services);
    ~MenuBarController() override;
    MenuBarController(const MenuBarController&) = delete;
    MenuBarController& operator=(const MenuBarController&) = delete;

    // Made on first use over the application's services.
    static MenuBarController& shared();

    void ensureStatusItem(std::string_view reason) override;
    bool didScheduleInitialValidation() const override { return m_didScheduleInitialValidation; }
    void setDidScheduleInitialValidation(bool scheduled) override { m_didScheduleInitialValidation = scheduled; }
    // Checks the item again 250 ms and 1000 ms from now.
    void scheduleStatusItemValidation(std::string_view reason) override;
    void setup(const std::shared_ptr<ScreenRecorderControl>&, const std::shared_ptr<DeviceRecorderControl>&) override;
    void observeRecoveryReviewStore(const std::shared_ptr<RecoveryReviewStore>&) override;
    void showMainWindow() override;
    void setCaptureSuppressionEnabled(bool);

    bool isAnyRecording() const;
    void refreshRecordingIcon();
    void updateIcon(bool isRecording);

    // The menu's rows as they are now.
    std::vector<MenuRow> menuRows() const;
    // Rebuilds the item's menu from the rows.
    void showMenu();
    // Whether a right click on the window opens the menu: the item has no tray to show in, and the
    // window is one of ours without a menu bar, not a menu and not held by a modal question.
    bool offersMenuOn(const QWidget& window) const;
    // The menu, rebuilt, at that place of the screen.
    void popUpMenu(const QPoint& globalPosition);
    std::string quitMenuTitle() const;
    void openScreenshotHistory();
    void perform(MenuRow::Action);

    MenuBarStatusItem* statusItem() const { return m_statusItem.get(); }
    const MenuBarStatusUpdateCache& statusPresentationCache() const { return m_statusPresentationCache; }
    std::int64_t pendingRecoveryCount() const { return m_pendingRecoveryCount; }
    bool hasRecoveryReadError() const { return m_hasRecoveryReadError; }
    bool isCaptureSuppressionEnabled() const { return m_isCaptureSuppressionEnabled; }
    const Log& logger() const { return m_logger; }

private:
    void applyVisibility();
    void presentHistoryFailure(const std::string& description);
    void recoveryStateChanged(std::int64_t count, bool hasError);
    std::optional<MenuShortcut> hotkeyShortcut(int slot) const;

    Services m_services;
    std::unique_ptr<MenuBarStatusItem> m_statusItem;
    std::unique_ptr<QMenu> m_menu;
    // Opens the menu on a right click that reaches a window of ours unanswered.
    std::unique_ptr<QObject> m_windowMenuOffer;
    MenuBarStatusUpdateCache m_statusPresentationCache;
    bool m_didScheduleInitialValidation = false;
    std::vector<Connection> m_cancellables;
    std::vector<Connection> m_recoveryCancellable;
    std::int64_t m_pendingRecoveryCount = 0;
    bool m_hasRecoveryReadError = false;
    std::weak_ptr<ScreenRecorderControl> m_screenRecorder;
    std::weak_ptr<DeviceRecorderControl> m_deviceCaptureRecorder;
    std::weak_ptr<RecoveryReviewStore> m_recoveryStore;
    bool m_isCaptureSuppressionEnabled = false;
    bool m_reportedMissingTray = false;
    Log m_logger;
    // Delayed checks hold this weakly: they find nothing once the controller is gone.
    std::shared_ptr<MenuBarController*> m_self = std::make_shared<MenuBarController*>(this);
};

}
