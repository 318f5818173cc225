#pragma once

#include "platform/capture/DesktopPortalBus.h"
#include "platform/fs/FileDescriptor.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestrovane {

// What a screen cast shows, as the portal numbers its source types.
enum class ScreenCastSourceType : std::uint32_t { monitor = 1, window = 2 };
// How the cursor reaches the stream, as the portal numbers its cursor modes.
enum class ScreenCastCursorMode : std::uint32_t { hidden = 1, embedded = 2, metadata = 4 };

// Where the portal's restore tokens (one per source type) and the user's answers are kept, so that the
// dialog appears once per target as far as the desktop allows; the preferences in the application.
struct ScreenCastGrantStore {
    std::function<std::optional<std::string>(ScreenCastSourceType)> restoreToken;
    std::function<void(ScreenCastSourceType, const std::optional<std::string>&)> keepRestoreToken;
    // Told of each answer of the dialog: true for a grant, false for a refusal.
    std::function<void(bool granted)> recordAnswer;
};

struct ScreenCastRequest {
    ScreenCastSourceType sourceType = ScreenCastSourceType::monitor;
    // The cursor drawn into the pictures where the desktop cannot describe it in the metadata.
    bool showsCursor = false;
    // How long the user may take to answer the dialog.
    std::chrono::milliseconds dialogPatience = std::chrono::minutes(5);
    // Checked while the dialog is up; true gives up.
    std::function<bool()> cancelled;
    // The session bus; none for the user's.
    std::optional<std::string> busAddress;
    // Whether OpenPipeWireRemote follows the grant; not for a session that only asks.
    bool opensRemote = true;
    // The dialog shown whatever restore token is kept: a person who picks a window each time picks anew.
    // The new token is kept all the same.
    bool choosesAfresh = false;
};

// A granted screen cast of the desktop portal: CreateSession, SelectSources (with `persist_mode` 2 and the
// stored restore token), Start and OpenPipeWireRemote, each Request answered through its Response. A
// restore token the portal no longer accepts is dropped and the dialog asked once more. The session is
// the portal's until this object closes it; the portal may close it first (closed()).
class ScreenCastSession {
public:
    // Throws CaptureStreamError: userDeclined when the user refused the dialog, displayUnavailable when the
    // desktop has no screen cast portal, invalidParameter for a source type it cannot cast, systemStopped
    // for a portal that failed or answered with missing or mistyped fields.
    ScreenCastSession(const ScreenCastRequest&, const ScreenCastGrantStore&);
    ~ScreenCastSession();
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;

    std::uint32_t nodeID() const { return m_stream.nodeID; }
    const PortalStreamDescription& stream() const { return m_stream; }
    ScreenCastCursorMode cursorMode() const { return m_cursorMode; }
    // The PipeWire connection the portal opened for the session; once, and none when the request opened none.
    FileDescriptor takeRemote() { return std::move(m_remote); }

    // Whether the portal closed the session (the user stopped sharing, or the portal went away).
    bool closed() { return m_bus.closed(); }
    // For a thread that waits on the session's bus among other things.
    int descriptor() const { return m_bus.descriptor(); }
    short pollEvents() const { return m_bus.pollEvents(); }

    static constexpr const char* interfaceName = "org.freedesktop.portal.ScreenCast";

private:
    // One pass of the flow; false when a restore token was refused and the flow is to be asked again.
    bool negotiate(const ScreenCastRequest&, const ScreenCastGrantStore&, std::optional<std::string> restoreToken);
    void closeSession();

    DesktopPortalBus m_bus;
    std::string m_sessionPath;
    PortalStreamDescription m_stream;
    ScreenCastCursorMode m_cursorMode = ScreenCastCursorMode::hidden;
    FileDescriptor m_remote;
};

}
