#pragma once

#include "platform/error/Error.h"
#include "platform/json/EnumRawValues.h"

#include <cstdint>
#include <string>

namespace kestrovane::mcp::KestrovanePrivateRPC {

// Why the private bridge to the MCP server refused a frame or could not move one. Most cases end the
// bridge; the server decides which (a refused request with a usable id is answered instead).
class ProtocolError : public Error {
public:
    enum class Case {
        invalidEnvelope,
        ioFailure,
        closed,
        timedOut,
        truncatedFrame,
        invalidFrameLength,
        oversizedFrame,
        malformedJSON,
        requestIDsExhausted,
    };

    static ProtocolError invalidEnvelope(std::string message);
    static ProtocolError ioFailure(std::int32_t errorNumber);
    static ProtocolError closed();
    static ProtocolError timedOut();
    static ProtocolError truncatedFrame();
    static ProtocolError invalidFrameLength();
    static ProtocolError oversizedFrame();
    static ProtocolError malformedJSON();
    static ProtocolError requestIDsExhausted();

    Case kind() const noexcept { return m_case; }
    // What an invalid envelope says was wrong; empty for the other cases.
    const std::string& envelopeMessage() const noexcept { return m_envelopeMessage; }
    // The system error of an I/O failure; 0 for the other cases.
    std::int32_t errorNumber() const noexcept { return m_errorNumber; }

    // The case and its value, as "invalidEnvelope(duplicate request id)" or "ioFailure(errno: 32)";
    // also the error's message.
    const std::string& description() const noexcept { return message(); }

    bool operator==(const ProtocolError&) const;

private:
    ProtocolError(Case, std::string envelopeMessage, std::int32_t errorNumber);

    Case m_case;
    std::string m_envelopeMessage;
    std::int32_t m_errorNumber;
};

}

namespace kestrovane {

template<>
struct EnumRawValues<mcp::KestrovanePrivateRPC::ProtocolError::Case> {
    static constexpr std::string_view typeName = "KestrovanePrivateRPC.ProtocolError";
    using enum mcp::KestrovanePrivateRPC::ProtocolError::Case;
    static constexpr RawValueCase<mcp::KestrovanePrivateRPC::ProtocolError::Case> cases[] = {
        { invalidEnvelope, "invalidEnvelope" },
        { ioFailure, "ioFailure" },
        { closed, "closed" },
        { timedOut, "timedOut" },
        { truncatedFrame, "truncatedFrame" },
        { invalidFrameLength, "invalidFrameLength" },
        { oversizedFrame, "oversizedFrame" },
        { malformedJSON, "malformedJSON" },
        { requestIDsExhausted, "requestIDsExhausted" },
    };
};

}
