#pragma once

#include "mcp-server/common/ServerError.h"

#include <string>

namespace kestrovane::mcpserver::protocol {

// A failure that answers a request with a JSON-RPC error of its own code and text.
class JsonRpcError : public common::ServerError {
public:
    JsonRpcError(int code, std::string text)
        : ServerError(std::move(text))
        , m_code(code)
    {
    }

    int code() const noexcept { return m_code; }

private:
    int m_code;
};

}
