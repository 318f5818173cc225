#pragma once

#include "platform/error/Error.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane::mcpserver::common {

// The identity of a fixed error value. Each is one object with static storage; callers compare errors by
// its address, never by text, so a wrapped error keeps being recognisable whatever its text becomes.
struct ErrorIdentity {
    std::string_view text;
};

// Every failure of the MCP server program: a text, at most one identity and the errors it wraps. Copies
// share the wrapped errors, so passing one failure to many waiting callers is cheap.
class ServerError : public Error {
public:
    explicit ServerError(const ErrorIdentity& identity);
    explicit ServerError(std::string text);

    // before + the cause's text + after: the cause stays recognisable by identity.
    static ServerError wrapping(std::string_view before, const ServerError& cause, std::string_view after = {});
    // Both texts, one per line; recognisable as either.
    static ServerError joined(const ServerError& first, const ServerError& second);

    const std::string& text() const noexcept { return message(); }
    bool is(const ErrorIdentity& identity) const noexcept;

protected:
    ServerError(std::string code, std::string text);

private:
    const ErrorIdentity* m_identity = nullptr;
    std::vector<std::shared_ptr<const ServerError>> m_causes;
};

// Failures of the byte streams under every package.
inline constexpr ErrorIdentity endOfStream { "EOF" };
inline constexpr ErrorIdentity unexpectedEndOfStream { "unexpected EOF" };
inline constexpr ErrorIdentity shortWrite { "short write" };
inline constexpr ErrorIdentity timedOut { "i/o timeout" };

// A failed system call, as "operation: reason".
ServerError systemError(std::string_view operation, int errorNumber);

}
