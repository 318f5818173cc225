#pragma once

#include "mcp-server/common/ServerError.h"

#include <cstddef>
#include <string>

namespace kestrovane::mcpserver::mcpstdio {

// An input line the transport answers itself with a protocol error line; the session goes on. Its text is
// the underlying error's.
class CarrierViolation : public common::ServerError {
public:
    CarrierViolation(int code, std::string jsonRpcText, std::size_t bytes, const common::ServerError& cause)
        : ServerError(wrapping("", cause))
        , m_code(code)
        , m_jsonRpcText(std::move(jsonRpcText))
        , m_bytes(bytes)
    {
    }

    int code() const noexcept { return m_code; }
    const std::string& jsonRpcText() const noexcept { return m_jsonRpcText; }
    // The input bytes the line consumed, charged to the rate window.
    std::size_t bytes() const noexcept { return m_bytes; }

private:
    int m_code;
    std::string m_jsonRpcText;
    std::size_t m_bytes;
};

}
