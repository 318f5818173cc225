#pragma once

#include "platform/fs/FileDescriptor.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace kestrovane {
class BusEventLoop;
}

namespace kestrovane::test {

// The desktop portal as a test scripts it, on a private bus: it owns "org.freedesktop.portal.Desktop" and
// serves the ScreenCast interface (and Screenshot and GlobalShortcuts where the script offers them) through the Request/Response
// pattern, each Request's path made of the caller's name and its handle token. Its dialog is the script's
// answer to Start: a restore token it knows stands for an earlier grant and skips the dialog. A granted
// Start hands out the script's node (its window's for a window cast, where it has one), and OpenPipeWireRemote the script's connection.
class ScriptedDesktopPortal {
public:
    struct Script {
        bool offersScreenCast = true;
        bool offersScreenshot = false;
        std::uint32_t sourceTypes = 1 | 2;
        std::uint32_t cursorModes = 1 | 2 | 4;
        // The dialog's answer: 0 granted, 1 cancelled by the user, 2 ended otherwise.
        std::uint32_t dialogAnswer = 0;
        // Answer 2 to a Start whose restore token is unknown, as a portal that fails on it would,
        // instead of showing the dialog.
        bool failsOnUnknownToken = false;
        std::uint32_t nodeID = 0;
        std::pair<int, int> size { 0, 0 };
        // The window the dialog's person picks for a window cast: its node and size. None hands out the
        // display's node and size for windows too.
        std::optional<std::uint32_t> windowNodeID;
        std::pair<int, int> windowSize { 0, 0 };
        // Start's results without "streams", or with a text in its place.
        bool omitsStreams = false;
        bool mistypesStreams = false;
        std::function<FileDescriptor()> remote;
        // The file the Screenshot portal says it wrote, as a file:// URI; its answer code.
        std::string screenshotURI;
        std::uint32_t screenshotAnswer = 0;
        // The GlobalShortcuts interface: CreateSession, and BindShortcuts answered with this code, each
        // shortcut bound to its preferred trigger (described as given).
        bool offersGlobalShortcuts = false;
        std::uint32_t bindAnswer = 0;
    };
    // One shortcut of a BindShortcuts call, as the caller gave it.
    struct BoundShortcut {
        std::string id;
        std::string description;
        std::string preferredTrigger;
        bool operator==(const BoundShortcut&) const = default;
    };
    struct Observed {
        int dialogs = 0;
        std::vector<std::optional<std::string>> restoreTokensGiven;
        std::vector<std::uint32_t> cursorModes;
        std::vector<std::uint32_t> persistModes;
        std::vector<std::uint32_t> sourceTypes;
        int sessionsClosedByCaller = 0;
        int screenshots = 0;
        // Every BindShortcuts call's shortcuts, in order.
        std::vector<std::vector<BoundShortcut>> shortcutBindings;
    };

    // Throws std::runtime_error when it cannot connect or take the name.
    ScriptedDesktopPortal(const std::string& busAddress, Script);
    ~ScriptedDesktopPortal();
    ScriptedDesktopPortal(const ScriptedDesktopPortal&) = delete;
    ScriptedDesktopPortal& operator=(const ScriptedDesktopPortal&) = delete;

    void setScript(Script);
    Observed observed() const;
    std::set<std::string> knownTokens() const;
    // Forgets every restore token, as a desktop whose user revoked the grants.
    void forgetTokens();
    // Closes every open session from the desktop's side (the user stopped sharing).
    void closeSessions();
    // How many sessions are open now.
    int openSessions() const;
    // The user presses a bound global shortcut: Activated for the session that bound it last.
    void activateShortcut(const std::string& shortcutID);

private:
    int handle(sd_bus_message*);
    int answer(sd_bus_message*, const std::string& handleToken, std::uint32_t code, const std::function<void(sd_bus_message*)>& results);
    // Answers CreateSession with a new session under the caller; handleType is the session handle's D-Bus type.
    int createSession(sd_bus_message*, std::unique_lock<std::mutex>& guard, const char* handleType);
    // Runs send on the bus thread, flushes, and returns once it has run.
    void sendAndWait(const std::function<void(sd_bus&)>& send);

    mutable std::mutex m_lock;
    Script m_script;
    Observed m_observed;
    std::set<std::string> m_tokens;
    std::set<std::string> m_sessions;
    // The session of the last BindShortcuts.
    std::string m_shortcutsSession;
    int m_tokenCount = 0;
    std::unique_ptr<BusEventLoop> m_loop;
};

}
