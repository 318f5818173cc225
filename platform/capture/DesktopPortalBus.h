#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sd_bus;
struct sd_bus_message;

namespace kestrovane {

// One stream a screen cast's Start answered with: the PipeWire node, and what the portal says of it.
struct PortalStreamDescription {
    std::uint32_t nodeID = 0;
    std::optional<std::pair<int, int>> size;
    std::optional<std::pair<int, int>> position;
    std::optional<std::uint32_t> sourceType;

    bool operator==(const PortalStreamDescription&) const = default;
};

// The values a portal's results carry that we read; any other type is kept as absent.
using PortalValue = std::variant<std::uint32_t, bool, std::string, std::pair<int, int>, std::vector<PortalStreamDescription>>;
using PortalResults = std::map<std::string, PortalValue>;

// The options of a portal call, as a{sv}.
using PortalOption = std::variant<std::uint32_t, bool, std::string>;
using PortalOptions = std::vector<std::pair<std::string, PortalOption>>;

// A connection of ours to the session bus that speaks to org.freedesktop.portal.Desktop: plain calls and
// the portal's Request/Response pattern, with handle tokens of our own so that the Response's path is
// known (and listened for) before the call is made. Blocking; one thread uses it at a time. Failures throw
// CaptureStreamError with the capture layer's numbers.
class DesktopPortalBus {
public:
    static constexpr const char* portalName = "org.freedesktop.portal.Desktop";
    static constexpr const char* portalPath = "/org/freedesktop/portal/desktop";

    // The session bus at `address`, or the user's. Throws systemStopped when it cannot be reached.
    explicit DesktopPortalBus(std::optional<std::string> address = std::nullopt);
    ~DesktopPortalBus();
    DesktopPortalBus(const DesktopPortalBus&) = delete;
    DesktopPortalBus& operator=(const DesktopPortalBus&) = delete;

    // A uint32 property of a portal interface; none when the portal does not offer the interface.
    std::optional<std::uint32_t> uintProperty(const std::string& interface, const std::string& property);
    // Whether anything answers as the portal on this bus (started on demand where the bus does that).
    bool portalAnswers();

    // How a Request ended: the Response's code (0 granted, 1 cancelled by the user, 2 ended otherwise)
    // and its results.
    struct Response {
        std::uint32_t code = 2;
        PortalResults results;
    };
    // Calls `method` with the arguments `leading` writes before the options, then options with a fresh
    // handle_token added, and waits for the Response until `timeout` passes or `cancelled` turns true
    // (checked at least every 100 ms). Throws systemStopped when the call fails or no Response comes.
    Response request(const std::string& interface, const std::string& method, const std::function<void(sd_bus_message*)>& leading,
        PortalOptions options, std::chrono::milliseconds timeout, const std::function<bool()>& cancelled = {});
    // A plain call whose reply is one descriptor (OpenPipeWireRemote); the descriptor is ours.
    int callForDescriptor(const std::string& interface, const std::string& method, const std::function<void(sd_bus_message*)>& arguments);
    // A plain call without a reply worth reading; failures are ignored (closing what may be gone).
    void callIgnoringReply(const std::string& path, const std::string& interface, const std::string& method);

    // Listens for the Closed signal of a session object; closed() says whether it came.
    void watchSessionClosed(const std::string& sessionPath);
    // Reads what the bus has waiting without blocking; whether the watched session was closed.
    bool closed();
    // The connection's descriptor and the events to poll it for, for a thread that waits on more.
    int descriptor() const;
    short pollEvents() const;

    // A token unique in this process, for handle_token and session_handle_token.
    std::string newToken();

private:
    sd_bus* m_bus = nullptr;
    std::string m_senderPart;
    void* m_closedSlot = nullptr;
    bool m_closed = false;
};

// Writes options as a{sv}; shared by everything that calls a portal.
void appendPortalOptions(sd_bus_message*, const PortalOptions&);

// The body of a Request's Response signal, (ua{sv}), as the portal sent it: the code and the results
// of the types we read, the first of a repeated key winning; a value of any other type is skipped.
// Throws CaptureStreamError (systemStopped) for a body of another shape.
DesktopPortalBus::Response readPortalResponse(sd_bus_message*);

}
