#include "app/state/menu/AppCommandMenuModel.h"

#include "app/model/project/AppPreferences.h"
#include "app/state/menu/AppNotificationName.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/exec/MainExecutor.h"
#include "platform/exec/WorkerPool.h"

#include <filesystem>

namespace kestrovane {

namespace {

bool fileSystemItemExists(const Url& url)
{
    const auto path = url.localFilePath();
    std::error_code error;
    return path && std::filesystem::exists(*path, error);
}

using Slot = AppPreferences::HotkeySlot;

}

AppCommandMenuModel::Services AppCommandMenuModel::Services::application()
{
    return {
        .defaults = UserDefaults::standard(),
        .executor = MainExecutor::shared(),
        .workers = WorkerPool::shared(),
        .notifications = NotificationCenter::defaultCenter(),
        .fileExists = fileSystemItemExists,
    };
}

AppCommandMenuModel& AppCommandMenuModel::shared()
{
    static AppCommandMenuModel model(Services::application());
    return model;
}

AppCommandMenuModel::AppCommandMenuModel(Services services)
    : m_services(std::move(services))
    , m_areaScreenshotHotkey(m_objectWillChange, AppPreferences::hotkeyBinding(Slot::area, *m_services.defaults))
    , m_showToolbarHotkey(m_objectWillChange, AppPreferences::hotkeyBinding(Slot::toolbar, *m_services.defaults))
    , m_recentHistory(m_services.defaults, recentDocumentLimit, {})
{
    refreshRecentProjects();
    std::weak_ptr<AppCommandMenuModel*> weakSelf = m_self;
    m_activationObserver = m_services.notifications.addObserver(AppNotificationName::applicationDidBecomeActive, [weakSelf](const std::any&) {
        if (auto self = weakSelf.lock())
            (*self)->refreshRecentProjects();
    });
    // The defaults deliver their change signal on the main executor, where the model lives.
    m_defaultsObserver = m_services.defaults->didChange().connect([this] { refreshHotkeysIfChanged(); });
}

AppCommandMenuModel::~AppCommandMenuModel() = default;

void AppCommandMenuModel::noteRecentProject(const Url& url)
{
    m_recentHistory.note(url);
    m_recentHistory.persist();
    refreshRecentProjects();
}

void AppCommandMenuModel::refreshRecentProjects()
{
    ++m_recentRefreshGeneration;
    if (m_recentRefreshRunning)
        return;
    m_recentRefreshRunning = true;
    startRecentRefreshPass();
}

void AppCommandMenuModel::startRecentRefreshPass()
{
    // The workers test a copy of the list; only the decision afterwards touches the model.
    m_services.workers.submit([generation = m_recentRefreshGeneration, urls = m_recentHistory.urls(),
                                  fileExists = m_services.fileExists, &executor = m_services.executor,
                                  weakSelf = std::weak_ptr(m_self)] {
        std::vector<Url> existing;
        for (const auto& url : urls) {
            bool exists = false;
            try {
                exists = fileExists(url);
            } catch (...) {
                // Anything that stops the test means the project cannot be opened from the menu.
            }
            if (exists)
                existing.push_back(url);
        }
        executor.post([weakSelf, generation, existing = std::move(existing)]() mutable {
            if (auto self = weakSelf.lock())
                (*self)->finishRecentRefreshPass(generation, std::move(existing));
        });
    });
}

void AppCommandMenuModel::finishRecentRefreshPass(std::int64_t generation, std::vector<Url> existing)
{
    if (generation != m_recentRefreshGeneration) {
        // Newer requests came in meanwhile: an older list never overwrites a newer one.
        startRecentRefreshPass();
        return;
    }
    if (existing != m_recentProjectURLs.get())
        m_recentProjectURLs.set(std::move(existing));
    m_recentRefreshRunning = false;
}

void AppCommandMenuModel::clearRecentProjects()
{
    m_recentHistory.setURLs({});
    m_recentHistory.persist();
    m_recentProjectURLs.set({});
    // This desktop has no recent-document list of its own to clear.
    refreshRecentProjects();
}

void AppCommandMenuModel::refreshHotkeysIfChanged()
{
    const auto& defaults = *m_services.defaults;
    if (auto area = AppPreferences::hotkeyBinding(Slot::area, defaults); area != m_areaScreenshotHotkey.get())
        m_areaScreenshotHotkey.set(area);
    if (auto toolbar = AppPreferences::hotkeyBinding(Slot::toolbar, defaults); toolbar != m_showToolbarHotkey.get())
        m_showToolbarHotkey.set(toolbar);
}

}
