#include "app/shell/desktop/HotkeyEventWatch.h"

#include "app/state/hotkeys/GlobalHotkeyManager.h"
#include "app/capture/permissions/ScreenCastPreferences.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/hotkey/PortalGlobalHotKeyBackend.h"
#include "platform/hotkey/X11GlobalHotKeyBackend.h"
#include "platform/text/Localizer.h"

namespace kestrovane {

HotkeyEventWatch::HotkeyEventWatch(std::shared_ptr<GlobalHotKeyBackend> backend)
    : m_backend(std::move(backend))
{
    const auto descriptor = m_backend->eventDescriptor();
    if (!descriptor)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(*descriptor, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] {
        m_backend->dispatchPendingEvents();
        // A broken connection stays readable: stop watching it.
        if (!m_backend->eventDescriptor())
            m_notifier->setEnabled(false);
    });
}

namespace {

// What each shortcut does, as the desktop lists it beside the trigger it bound.
std::string shortcutDescription(std::uint32_t id)
{
    const auto action = HotkeyManager::action(id);
    if (!action)
        return "Kestrovane";
    const char* description = "";
    switch (*action) {
    case HotkeyManager::Action::areaScreenshot:
        description = "Capture area";
        break;
    case HotkeyManager::Action::showToolbar:
        description = "Show toolbar";
        break;
    case HotkeyManager::Action::toggleRecordingPause:
        description = "Pause or resume the recording";
        break;
    case HotkeyManager::Action::stopRecording:
        description = "Stop the recording";
        break;
    }
    return Localizer::shared().localizedString(description);
}

}

std::shared_ptr<HotkeyRegistering> HotkeyEventWatch::desktopHotkeys(MainExecutor& executor, const std::string& displayName, std::function<bool()> desktopHasTray)
{
    // The watch goes before the manager, and the manager before its backend.
    struct Desktop {
        std::shared_ptr<GlobalHotKeyBackend> backend;
        GlobalHotkeyManager manager;
        HotkeyEventWatch watch;

        Desktop(MainExecutor& executor, std::shared_ptr<GlobalHotKeyBackend> chosen, std::function<std::optional<std::string>()> unavailableReason)
            : backend(std::move(chosen))
            , manager(executor, backend, std::move(unavailableReason))
            , watch(backend)
        {
        }
    };
    std::shared_ptr<GlobalHotKeyBackend> backend;
    std::function<std::optional<std::string>()> unavailableReason;
    if (ScreenCastPreferences::backend(UserDefaults::standard().get()) == CaptureBackend::portal) {
        // XWayland's key grabs fire only while one of its windows has the focus: the portal binds them
        // for the whole desktop where it can.
        auto portal = std::make_shared<PortalGlobalHotKeyBackend>(std::nullopt, shortcutDescription);
        if (portal->isAvailable())
            backend = std::move(portal);
        else
            unavailableReason = [desktopHasTray = std::move(desktopHasTray)]() -> std::optional<std::string> {
                const bool tray = desktopHasTray && desktopHasTray();
                return Localizer::shared().localizedString(tray ? shortcutsUnavailableReason : shortcutsUnavailableReasonWithoutTray);
            };
    }
    if (!backend)
        backend = std::make_shared<X11GlobalHotKeyBackend>(displayName);
    auto desktop = std::make_shared<Desktop>(executor, std::move(backend), std::move(unavailableReason));
    return std::shared_ptr<HotkeyRegistering>(desktop, &desktop->manager);
}

}
