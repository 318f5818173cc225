#include "mcp-tool/kit/KestrovaneSocketTransportError.h"

namespace kestrovane::mcp {

namespace {

const char* caseName(KestrovaneSocketTransportError::Case kind)
{
    using enum KestrovaneSocketTransportError::Case;
    switch (kind) {
    case unavailable:
        return "unavailable";
    case timedOut:
        return "timedOut";
    case failed:
        return "failed";
    case invalidRequest:
        return "invalidRequest";
    case responseTooLarge:
        return "responseTooLarge";
    case incompleteResponse:
        return "incompleteResponse";
    case invalidResponseFraming:
        return "invalidResponseFraming";
    }
    return "unknown";
}

std::string describe(KestrovaneSocketTransportError::Case kind, int errorNumber, bool sent)
{
    using enum KestrovaneSocketTransportError::Case;
    const std::string name = caseName(kind);
    const std::string number = "errorNumber: " + std::to_string(errorNumber);
    const std::string mayHaveBeenSent = std::string("requestMayHaveBeenSent: ") + (sent ? "true" : "false");
    switch (kind) {
    case unavailable:
        return name + "(" + number + ")";
    case timedOut:
        return name + "(" + mayHaveBeenSent + ")";
    case failed:
        return name + "(" + number + ", " + mayHaveBeenSent + ")";
    default:
        return name;
    }
}

}

KestrovaneSocketTransportError::KestrovaneSocketTransportError(Case kind, int errorNumber, bool requestMayHaveBeenSent)
    : Error(std::string("socket_transport.") + caseName(kind), describe(kind, errorNumber, requestMayHaveBeenSent))
    , m_case(kind)
    , m_errorNumber(errorNumber)
    , m_requestMayHaveBeenSent(requestMayHaveBeenSent)
{
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::unavailable(int errorNumber)
{
    return { Case::unavailable, errorNumber, false };
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::timedOut(bool requestMayHaveBeenSent)
{
    return { Case::timedOut, 0, requestMayHaveBeenSent };
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::failed(int errorNumber, bool requestMayHaveBeenSent)
{
    return { Case::failed, errorNumber, requestMayHaveBeenSent };
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::invalidRequest()
{
    return { Case::invalidRequest, 0, false };
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::responseTooLarge()
{
    return { Case::responseTooLarge, 0, false };
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::incompleteResponse()
{
    return { Case::incompleteResponse, 0, false };
}

KestrovaneSocketTransportError KestrovaneSocketTransportError::invalidResponseFraming()
{
    return { Case::invalidResponseFraming, 0, false };
}

bool KestrovaneSocketTransportError::operator==(const KestrovaneSocketTransportError& other) const
{
    return m_case == other.m_case && m_errorNumber == other.m_errorNumber && m_requestMayHaveBeenSent == other.m_requestMayHaveBeenSent;
}

}
