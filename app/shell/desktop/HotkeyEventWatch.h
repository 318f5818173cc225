#pragma once

#include <QSocketNotifier>

#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

class GlobalHotKeyBackend;
class HotkeyRegistering;
class MainExecutor;

// Hands the global shortcuts' events to their backend from the Qt event loop of the thread that creates
// the watch, whenever the backend's descriptor turns readable. A backend without a descriptor is not
// watched.
class HotkeyEventWatch {
public:
    explicit HotkeyEventWatch(std::shared_ptr<GlobalHotKeyBackend>);
    HotkeyEventWatch(const HotkeyEventWatch&) = delete;
    HotkeyEventWatch& operator=(const HotkeyEventWatch&) = delete;

    // On a Wayland desktop, where it offers none, why no application takes global shortcuts there: with
    // what stands in for them where the desktop has a system tray, and where it has none.
    static constexpr const char* shortcutsUnavailableReason
        = "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu or the Kestrovane icon in the tray instead.";
    static constexpr const char* shortcutsUnavailableReasonWithoutTray
        = "This desktop doesn\u2019t let applications take global shortcuts: use the toolbar\u2019s menu instead, or start Kestrovane again to bring the toolbar back.";

    // The application's global hot-key manager, its events handled on the current thread's loop for as
    // long as the answer lives: on a Wayland desktop (the portal capture backend) the portal's global
    // shortcuts where it offers them, else the X display's key grabs (DISPLAY when the name is empty),
    // which XWayland honours only while one of its windows has the focus, with the reason said: the tray
    // is named only while `desktopHasTray` (asked each time the reason is read) says the desktop has one.
    static std::shared_ptr<HotkeyRegistering> desktopHotkeys(
        MainExecutor&, const std::string& displayName = {}, std::function<bool()> desktopHasTray = {});

private:
    std::shared_ptr<GlobalHotKeyBackend> m_backend;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

}
