#pragma once

#include "app/capture/permissions/CaptureSurfaceSuppressionToken.h"
#include "platform/signal/Signal.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrovane {

class MainExecutor;

// Whether other programs, and our own captures, may capture a window: `none` keeps it out of every
// capture of the screen, `readOnly` lets it be captured.
enum class WindowSharingType { none, readOnly };

// Keeps the application's own windows out of what it captures. Every capture that needs it holds a
// token; while at least one token is active, each window of the application has the sharing type
// `none`, and the menu-bar status item is hidden while any active token asks for that. When the last
// token ends, each window that is still ours gets back the sharing type it had before the first refresh
// that covered it.
//
// The user interface registers the X11 windows it shows, sets their sharing type as it configures them,
// and calls refresh() whenever it puts a new one on the screen during a capture, so that the new window
// is covered at once. The windows whose sharing type is `none` form the excluded set that captures leave
// out. The status item is the shell's: it installs the hook that hides and shows it. Main thread only.
class CaptureSurfaceSuppressionCoordinator : public std::enable_shared_from_this<CaptureSurfaceSuppressionCoordinator> {
public:
    using WindowID = std::uint32_t;
    using MenuBarStatusItemHook = std::function<void(bool suppressed)>;
    // Hides one of our windows, or shows it again, where a capture cannot leave it out of its pictures
    // (a Wayland desktop's screen cast takes the whole display as the compositor shows it).
    using WindowHidingHook = std::function<void(WindowID, bool hidden)>;
    // Hands the excluded set, each time it changes, to the captures that run on other threads.
    using ExcludedWindowsPublisher = std::function<void(const std::vector<WindowID>&)>;

    struct ActiveToken {
        bool suppressesMenuBarStatusItem = false;
        bool hidesWindows = false;
        bool operator==(const ActiveToken&) const = default;
    };

    // A token released without end() hands its clean-up to this executor.
    static std::shared_ptr<CaptureSurfaceSuppressionCoordinator> make(MainExecutor&, ExcludedWindowsPublisher = {});
    // The process's coordinator on the application's main executor, publishing its excluded set to the
    // capture layer; never destroyed.
    static const std::shared_ptr<CaptureSurfaceSuppressionCoordinator>& shared();

    const std::map<Uuid, ActiveToken>& activeTokens() const { return m_activeTokens; }

    // A new active token, after which every window of the application is excluded; one that hides
    // windows also has each of them hidden through the hook until the last such token ends, and shown
    // again then.
    CaptureSurfaceSuppressionToken begin(bool suppressesMenuBarStatusItem, bool hidesWindows = false);
    // While a token is active, gives every window the sharing type `none`, first noting the type of
    // each window it had not covered yet in this period, and brings the status item in line; the
    // reason only names the caller's occasion and is not used.
    void refresh(std::string_view reason);

    // A window of the application, capturable (read-only) until it is set otherwise.
    void registerWindow(WindowID);
    // A closed window is no longer ours; what was noted of it is never applied again.
    void unregisterWindow(WindowID);
    // Sets the sharing type of one of our windows; other windows are not ours to set. A window set
    // read-only during a capture is excluded again by the refresh its configuration ends with.
    void setSharingType(WindowID, WindowSharingType);
    void setSharingReadOnly(WindowID window) { setSharingType(window, WindowSharingType::readOnly); }
    // None for a window that is not ours.
    std::optional<WindowSharingType> sharingType(WindowID) const;
    // The windows whose sharing type is `none`, in the order they got it.
    const std::vector<WindowID>& excludedWindows() const { return m_excludedWindows; }
    const Signal<>& excludedWindowsChanged() const { return m_excludedWindowsChanged; }

    void setMenuBarStatusItemHook(MenuBarStatusItemHook);
    void setWindowHidingHook(WindowHidingHook);
    // The windows hidden now, in the order they were hidden.
    const std::vector<WindowID>& hiddenWindows() const { return m_hiddenWindows; }
    bool isMenuBarStatusItemSuppressed() const { return m_isMenuBarStatusItemSuppressed; }

private:
    friend class CaptureSurfaceSuppressionToken;

    // One of our windows. The coordinator holds the only strong reference; a snapshot's weak one
    // expires when the window is unregistered, even if the server hands its number to a new window.
    struct RegisteredWindow {
        WindowID id = 0;
        WindowSharingType sharingType = WindowSharingType::readOnly;
        std::uint64_t serial = 0;
    };
    struct WindowSnapshot {
        std::weak_ptr<RegisteredWindow> window;
        WindowSharingType sharingType = WindowSharingType::readOnly;
    };

    CaptureSurfaceSuppressionCoordinator(MainExecutor&, ExcludedWindowsPublisher);

    // Ends the token's entry: refreshes for the tokens that remain, or restores the windows after the
    // last one; the status item is reconciled in every case.
    void endToken(const Uuid&);
    void reconcileMenuBarStatusItem();
    void reconcileWindowHiding();
    void restoreSuppressedWindows();
    // Sets the type and keeps the excluded set in step; true when the set changed.
    bool apply(RegisteredWindow&, WindowSharingType);
    void excludedWindowsDidChange();
    RegisteredWindow* find(WindowID) const;

    MainExecutor& m_mainExecutor;
    ExcludedWindowsPublisher m_publisher;
    std::map<Uuid, ActiveToken> m_activeTokens;
    // In registration order, which is the order refresh covers them in.
    std::vector<std::shared_ptr<RegisteredWindow>> m_windows;
    std::uint64_t m_nextSerial = 1;
    // By the window's registration serial: its identity for as long as it is ours.
    std::map<std::uint64_t, WindowSnapshot> m_windowSnapshots;
    std::vector<WindowID> m_excludedWindows;
    bool m_isMenuBarStatusItemSuppressed = false;
    MenuBarStatusItemHook m_menuBarStatusItemHook;
    WindowHidingHook m_windowHidingHook;
    std::vector<WindowID> m_hiddenWindows;
    Signal<> m_excludedWindowsChanged;
};

}
