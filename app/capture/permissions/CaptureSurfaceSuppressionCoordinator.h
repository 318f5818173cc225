#pragma once

#include "app/capture/permissions/CaptureSurfaceSuppressionToken.h"
#include "platform/signal/Signal.h"
#include "platform/uuid/Uuid.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace kestrovane {

class MainExecutor;

// Keeps the application's own windows out of what it captures. Every capture that needs it holds a
// token; while at least one token is active, each window of the application is in the excluded set
// that the capture layer leaves out of its frames, and the menu-bar status item is hidden while any
// active token asks for that. When the last token ends, the set is emptied again.
//
// The user interface registers the X11 windows it shows, and calls refresh() whenever it puts a new
// one on the screen during a capture, so that the new window is excluded at once. The status item is
// the shell's: it installs the hook that hides and shows it. Main thread only.
class CaptureSurfaceSuppressionCoordinator : public std::enable_shared_from_this<CaptureSurfaceSuppressionCoordinator> {
public:
    using WindowID = std::uint32_t;
    using MenuBarStatusItemHook = std::function<void(bool suppressed)>;

    struct ActiveToken {
        bool suppressesMenuBarStatusItem = false;
        bool operator==(const ActiveToken&) const = default;
    };

    // A token released without end() hands its clean-up to this executor.
    static std::shared_ptr<CaptureSurfaceSuppressionCoordinator> make(MainExecutor&);
    // The process's coordinator on the application's main executor; never destroyed.
    static const std::shared_ptr<CaptureSurfaceSuppressionCoordinator>& shared();

    const std::map<Uuid, ActiveToken>& activeTokens() const { return m_activeTokens; }

    // A new active token, after which every window of the application is excluded.
    CaptureSurfaceSuppressionToken begin(bool suppressesMenuBarStatusItem);
    // While a token is active, excludes the windows registered since the last refresh and brings the
    // status item in line; the reason only names the caller's occasion and is not used.
    void refresh(std::string_view reason);

    void registerWindow(WindowID);
    // Lets others capture the window again (its sharing is read-only): it leaves the excluded set. A
    // window configured during a capture is excluded again by the refresh its configuration ends with.
    void setSharingReadOnly(WindowID);
    // A closed window needs no exclusion any more.
    void unregisterWindow(WindowID);
    // The windows the capture layer leaves out now, in the order they were excluded.
    const std::vector<WindowID>& excludedWindows() const { return m_excludedWindows; }
    const Signal<>& excludedWindowsChanged() const { return m_excludedWindowsChanged; }

    void setMenuBarStatusItemHook(MenuBarStatusItemHook);
    bool isMenuBarStatusItemSuppressed() const { return m_isMenuBarStatusItemSuppressed; }

private:
    friend class CaptureSurfaceSuppressionToken;

    explicit CaptureSurfaceSuppressionCoordinator(MainExecutor&);

    // Ends the token's entry: refreshes for the tokens that remain, or restores the windows after the
    // last one; the status item is reconciled in every case.
    void endToken(const Uuid&);
    void reconcileMenuBarStatusItem();
    void restoreSuppressedWindows();

    MainExecutor& m_mainExecutor;
    std::map<Uuid, ActiveToken> m_activeTokens;
    std::vector<WindowID> m_windows;
    std::vector<WindowID> m_excludedWindows;
    bool m_isMenuBarStatusItemSuppressed = false;
    MenuBarStatusItemHook m_menuBarStatusItemHook;
    Signal<> m_excludedWindowsChanged;
};

}
