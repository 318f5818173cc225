#pragma once

#include "app/model/recording/HotkeyBinding.h"
#include "app/state/menu/RecentProjectHistory.h"
#include "platform/exec/NotificationCenter.h"
#include "platform/signal/PublishedValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrovane {

class MainExecutor;
class UserDefaults;
class WorkerPool;

// What the main menu shows that changes while the application runs: the recent projects whose files
// still exist, the two capture hot keys as stored in the preferences, and the recovery state. The recent
// list is refreshed when the application becomes active, the hot keys when the defaults change.
// Main thread only.
class AppCommandMenuModel {
public:
    // This desktop keeps no per-application list of recent documents: the history holds up to this many
    // and imports nothing.
    static constexpr int recentDocumentLimit = 10;

    struct Services {
        std::shared_ptr<UserDefaults> defaults;
        MainExecutor& executor;
        WorkerPool& workers;
        NotificationCenter& notifications;
        // Whether a project's file still exists; runs on the workers. A throw counts as missing.
        std::function<bool(const Url&)> fileExists;

        // The application's: the standard defaults, the main executor, the shared workers, the default
        // centre and the file system.
        static Services application();
    };

    explicit AppCommandMenuModel(Services);
    ~AppCommandMenuModel();
    AppCommandMenuModel(const AppCommandMenuModel&) = delete;
    AppCommandMenuModel& operator=(const AppCommandMenuModel&) = delete;

    // The one instance, made on first use over the application's services.
    static AppCommandMenuModel& shared();

    const Signal<>& objectWillChange() const { return m_objectWillChange; }
    // The recent projects whose files exist, most recent first.
    const PublishedValue<std::vector<Url>>& recentProjectURLs() const { return m_recentProjectURLs; }
    const PublishedValue<HotkeyBinding>& areaScreenshotHotkey() const { return m_areaScreenshotHotkey; }
    const PublishedValue<HotkeyBinding>& showToolbarHotkey() const { return m_showToolbarHotkey; }
    // Written by the menu-bar item, which follows the recovery review store.
    PublishedValue<std::int64_t>& pendingRecoveryCount() { return m_pendingRecoveryCount; }
    PublishedValue<bool>& hasRecoveryReadError() { return m_hasRecoveryReadError; }

    // Opening and saving a project note it here, then ask for a refresh.
    RecentProjectHistory& recentHistory() { return m_recentHistory; }
    // A project was opened or saved: it moves to the front of the history, which is written, and the
    // menu's list is refreshed.
    void noteRecentProject(const Url&);

    // Schedules a recomputation of the recent list. While one runs, a request only advances the
    // generation; the running one goes round again with the newer list before it publishes.
    void refreshRecentProjects();
    // Whether a refresh is under way (its pass may be going round again for newer requests).
    bool isRefreshingRecentProjects() const { return m_recentRefreshRunning; }
    // Empties the history and the menu at once, then refreshes.
    void clearRecentProjects();

private:
    void startRecentRefreshPass();
    void finishRecentRefreshPass(std::int64_t generation, std::vector<Url> existing);
    void refreshHotkeysIfChanged();

    Services m_services;
    Signal<> m_objectWillChange;
    PublishedValue<std::vector<Url>> m_recentProjectURLs { m_objectWillChange };
    PublishedValue<HotkeyBinding> m_areaScreenshotHotkey;
    PublishedValue<HotkeyBinding> m_showToolbarHotkey;
    PublishedValue<std::int64_t> m_pendingRecoveryCount { m_objectWillChange, 0 };
    PublishedValue<bool> m_hasRecoveryReadError { m_objectWillChange, false };

    RecentProjectHistory m_recentHistory;
    std::int64_t m_recentRefreshGeneration = 0;
    bool m_recentRefreshRunning = false;

    // The passes on the workers come back through this: once the model is gone they find nothing.
    std::shared_ptr<AppCommandMenuModel*> m_self = std::make_shared<AppCommandMenuModel*>(this);
    NotificationCenter::Observation m_activationObserver;
    Connection m_defaultsObserver;
};

}
