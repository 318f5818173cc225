#pragma once

#include "platform/error/Error.h"

#include <string>

namespace kestrovane::mcp {

// Why one exchange with the application's socket failed, and whether the request may have reached it:
// the bridge tells a safe retry from an outcome that cannot be known by this. A cancelled exchange ends
// with CancellationError instead.
class KestrovaneSocketTransportError : public Error {
public:
    enum class Case { unavailable, timedOut, failed, invalidRequest, responseTooLarge, incompleteResponse, invalidResponseFraming };

    // No connection to an authenticated application was made; nothing was written.
    static KestrovaneSocketTransportError unavailable(int errorNumber);
    static KestrovaneSocketTransportError timedOut(bool requestMayHaveBeenSent);
    // A wait or a write failed with a system error.
    static KestrovaneSocketTransportError failed(int errorNumber, bool requestMayHaveBeenSent);
    // The request or the time-out was refused before any system call.
    static KestrovaneSocketTransportError invalidRequest();
    static KestrovaneSocketTransportError responseTooLarge();
    // The connection ended, or reading failed, before a complete line arrived.
    static KestrovaneSocketTransportError incompleteResponse();
    // Bytes followed the terminating line feed.
    static KestrovaneSocketTransportError invalidResponseFraming();

    Case kind() const noexcept { return m_case; }
    // unavailable and failed; 0 otherwise.
    int errorNumber() const noexcept { return m_errorNumber; }
    // timedOut and failed; false otherwise.
    bool requestMayHaveBeenSent() const noexcept { return m_requestMayHaveBeenSent; }

    // The case name and its values, as "failed(errorNumber: 32, requestMayHaveBeenSent: true)"; also
    // the message.
    std::string description() const { return message(); }

    bool operator==(const KestrovaneSocketTransportError&) const;

private:
    KestrovaneSocketTransportError(Case, int errorNumber, bool requestMayHaveBeenSent);

    Case m_case;
    int m_errorNumber;
    bool m_requestMayHaveBeenSent;
};

}
