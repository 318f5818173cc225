#include "platform/capture/ScreenCastSession.h"

#include "platform/capture/CaptureStreamError.h"

#include <systemd/sd-bus.h>

namespace kestrovane {

namespace {

// Plain calls and the steps without a dialog answer at once; only Start waits for the user.
constexpr auto stepPatience = std::chrono::seconds(25);
// Restore tokens outlive the application and the computer's restart, as far as the desktop allows.
constexpr std::uint32_t persistUntilRevoked = 2;

void appendSession(sd_bus_message* message, const std::string& session)
{
    if (sd_bus_message_append(message, "o", session.c_str()) < 0)
        failCapture(CaptureStreamError::systemStopped, "The portal call could not be written.");
}

template<typename Value>
std::optional<Value> result(const PortalResults& results, const char* key)
{
    const auto found = results.find(key);
    if (found == results.end() || !std::holds_alternative<Value>(found->second))
        return std::nullopt;
    return std::get<Value>(found->second);
}

ScreenCastCursorMode chooseCursorMode(std::uint32_t available, bool showsCursor)
{
    // Metadata lets the cursor track follow the pointer without drawing it into the pictures.
    if (available & static_cast<std::uint32_t>(ScreenCastCursorMode::metadata))
        return ScreenCastCursorMode::metadata;
    if (showsCursor && (available & static_cast<std::uint32_t>(ScreenCastCursorMode::embedded)))
        return ScreenCastCursorMode::embedded;
    if (available & static_cast<std::uint32_t>(ScreenCastCursorMode::hidden))
        return ScreenCastCursorMode::hidden;
    return ScreenCastCursorMode::embedded;
}

}

ScreenCastSession::ScreenCastSession(const ScreenCastRequest& request, const ScreenCastGrantStore& grants)
    : m_bus(request.busAddress)
{
    const auto sourceTypes = m_bus.uintProperty(interfaceName, "AvailableSourceTypes");
    if (!sourceTypes)
        failCapture(CaptureStreamError::displayUnavailable, "This desktop offers no screen cast portal.");
    if (!(*sourceTypes & static_cast<std::uint32_t>(request.sourceType)))
        failCapture(CaptureStreamError::invalidParameter,
            request.sourceType == ScreenCastSourceType::window ? "This desktop cannot cast a single window." : "This desktop cannot cast a display.");
    m_cursorMode = chooseCursorMode(m_bus.uintProperty(interfaceName, "AvailableCursorModes").value_or(0), request.showsCursor);
    std::optional<std::string> token = grants.restoreToken && !request.choosesAfresh ? grants.restoreToken(request.sourceType) : std::nullopt;
    try {
        if (!negotiate(request, grants, token)) {
            // The portal no longer knows the token: the dialog once more, without it.
            if (grants.keepRestoreToken)
                grants.keepRestoreToken(request.sourceType, std::nullopt);
            closeSession();
            if (!negotiate(request, grants, std::nullopt))
                failCapture(CaptureStreamError::systemStopped, "The desktop could not start the screen cast.");
        }
    } catch (...) {
        closeSession();
        throw;
    }
}

ScreenCastSession::~ScreenCastSession()
{
    m_remote.reset();
    closeSession();
}

void ScreenCastSession::closeSession()
{
    if (m_sessionPath.empty())
        return;
    m_bus.callIgnoringReply(m_sessionPath, "org.freedesktop.portal.Session", "Close");
    m_sessionPath.clear();
}

bool ScreenCastSession::negotiate(const ScreenCastRequest& request, const ScreenCastGrantStore& grants, std::optional<std::string> restoreToken)
{
    const auto created = m_bus.request(interfaceName, "CreateSession", {}, { { "session_handle_token", m_bus.newToken() } }, stepPatience,
        request.cancelled);
    if (created.code != 0)
        failCapture(CaptureStreamError::systemStopped, "The desktop portal could not make a screen cast session.");
    const auto session = result<std::string>(created.results, "session_handle");
    if (!session || session->empty())
        failCapture(CaptureStreamError::systemStopped, "The desktop portal answered CreateSession without a session.");
    m_sessionPath = *session;
    m_bus.watchSessionClosed(m_sessionPath);

    PortalOptions sources {
        { "types", static_cast<std::uint32_t>(request.sourceType) },
        { "multiple", false },
        { "cursor_mode", static_cast<std::uint32_t>(m_cursorMode) },
        { "persist_mode", persistUntilRevoked },
    };
    if (restoreToken)
        sources.emplace_back("restore_token", *restoreToken);
    const auto selected = m_bus.request(interfaceName, "SelectSources", [&](sd_bus_message* message) { appendSession(message, m_sessionPath); },
        sources, stepPatience, request.cancelled);
    if (selected.code != 0)
        failCapture(CaptureStreamError::systemStopped, "The desktop portal refused the screen cast's sources.");

    const auto started = m_bus.request(interfaceName, "Start",
        [&](sd_bus_message* message) {
            appendSession(message, m_sessionPath);
            if (sd_bus_message_append(message, "s", "") < 0)
                failCapture(CaptureStreamError::systemStopped, "The portal call could not be written.");
        },
        {}, request.dialogPatience, request.cancelled);
    // A token the portal no longer knows ends the Start otherwise (2) without a dialog: the caller asks
    // once more without it.
    if (started.code == 2 && restoreToken)
        return false;
    // The dialog cancelled (1) or refused (2) ends the share before it began: the person said no.
    if (started.code == 1 || started.code == 2) {
        if (grants.recordAnswer)
            grants.recordAnswer(false);
        failCapture(CaptureStreamError::userDeclined, "The screen cast was refused.");
    }
    if (started.code != 0) {
        if (restoreToken)
            return false;
        failCapture(CaptureStreamError::systemStopped, "The desktop could not start the screen cast.");
    }
    const auto streams = result<std::vector<PortalStreamDescription>>(started.results, "streams");
    if (!streams || streams->empty())
        failCapture(CaptureStreamError::systemStopped, "The desktop portal answered Start without a stream.");
    m_stream = streams->front();
    if (grants.recordAnswer)
        grants.recordAnswer(true);
    if (grants.keepRestoreToken) {
        // A portal that gives no new token keeps none: the old one was spent.
        grants.keepRestoreToken(request.sourceType, result<std::string>(started.results, "restore_token"));
    }
    if (!request.opensRemote)
        return true;
    m_remote = FileDescriptor(m_bus.callForDescriptor(interfaceName, "OpenPipeWireRemote", [&](sd_bus_message* message) {
        appendSession(message, m_sessionPath);
        appendPortalOptions(message, {});
    }));
    return true;
}

}
