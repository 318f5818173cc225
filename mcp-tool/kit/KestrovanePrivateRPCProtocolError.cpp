#include "mcp-tool/kit/KestrovanePrivateRPCProtocolError.h"

namespace kestrovane::mcp::KestrovanePrivateRPC {

namespace {

std::string describe(ProtocolError::Case kind, const std::string& envelopeMessage, std::int32_t errorNumber)
{
    std::string name(rawValue(kind));
    if (kind == ProtocolError::Case::invalidEnvelope)
        return name + "(" + envelopeMessage + ")";
    if (kind == ProtocolError::Case::ioFailure)
        return name + "(errno: " + std::to_string(errorNumber) + ")";
    return name;
}

}

ProtocolError::ProtocolError(Case kind, std::string envelopeMessage, std::int32_t errorNumber)
    : Error("private_rpc." + std::string(rawValue(kind)), describe(kind, envelopeMessage, errorNumber))
    , m_case(kind)
    , m_envelopeMessage(std::move(envelopeMessage))
    , m_errorNumber(errorNumber)
{
}

ProtocolError ProtocolError::invalidEnvelope(std::string message)
{
    return { Case::invalidEnvelope, std::move(message), 0 };
}

ProtocolError ProtocolError::ioFailure(std::int32_t errorNumber)
{
    return { Case::ioFailure, {}, errorNumber };
}

ProtocolError ProtocolError::closed()
{
    return { Case::closed, {}, 0 };
}

ProtocolError ProtocolError::timedOut()
{
    return { Case::timedOut, {}, 0 };
}

ProtocolError ProtocolError::truncatedFrame()
{
    return { Case::truncatedFrame, {}, 0 };
}

ProtocolError ProtocolError::invalidFrameLength()
{
    return { Case::invalidFrameLength, {}, 0 };
}

ProtocolError ProtocolError::oversizedFrame()
{
    return { Case::oversizedFrame, {}, 0 };
}

ProtocolError ProtocolError::malformedJSON()
{
    return { Case::malformedJSON, {}, 0 };
}

ProtocolError ProtocolError::requestIDsExhausted()
{
    return { Case::requestIDsExhausted, {}, 0 };
}

bool ProtocolError::operator==(const ProtocolError& other) const
{
    return m_case == other.m_case && m_envelopeMessage == other.m_envelopeMessage && m_errorNumber == other.m_errorNumber;
}

}
