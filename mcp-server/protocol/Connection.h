#pragma once

#include "mcp-server/common/CallContext.h"
#include "mcp-server/common/ServerError.h"
#include "mcp-server/protocol/JsonRpcMessage.h"

#include <optional>
#include <string>

namespace kestrovane::mcpserver::protocol {

// One session's message stream. One thread reads; any number of threads write, so implementations keep
// each written message whole.
class Connection {
public:
    virtual ~Connection() = default;

    // The next message; throws when the stream fails or ends (the end as common::endOfStream).
    virtual JsonRpcMessage read(const common::CallContext& context) = 0;
    virtual void write(const common::CallContext& context, const JsonRpcMessage& message) = 0;
    // Closes once; every call returns the first call's result.
    virtual std::optional<common::ServerError> close() = 0;
    virtual std::string sessionId() const = 0;
};

}
