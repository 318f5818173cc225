#pragma once

namespace kestrovane::mcp {

// Whether the process listening at the other end of a connected socket is the application the tool
// belongs to. The transport holds its authenticator through this.
class KestrovaneServerPeerAuthenticating {
public:
    virtual ~KestrovaneServerPeerAuthenticating() = default;

    // Yes or no, never why; nothing is read from or written to the socket.
    virtual bool authenticate(int serverFD) const = 0;
};

}
