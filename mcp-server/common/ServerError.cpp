#include "mcp-server/common/ServerError.h"

#include <system_error>

namespace kestrovane::mcpserver::common {

namespace {

constexpr const char* serverErrorCode = "mcp_server";

}

ServerError::ServerError(const ErrorIdentity& identity)
    : Error(serverErrorCode, std::string(identity.text))
    , m_identity(&identity)
{
}

ServerError::ServerError(std::string text)
    : Error(serverErrorCode, std::move(text))
{
}

ServerError::ServerError(std::string code, std::string text)
    : Error(std::move(code), std::move(text))
{
}

ServerError ServerError::wrapping(std::string_view before, const ServerError& cause, std::string_view after)
{
    std::string text;
    text.reserve(before.size() + cause.text().size() + after.size());
    text.append(before).append(cause.text()).append(after);
    ServerError wrapped(std::move(text));
    wrapped.m_causes.push_back(std::make_shared<const ServerError>(cause));
    return wrapped;
}

ServerError ServerError::joined(const ServerError& first, const ServerError& second)
{
    ServerError both(first.text() + "\n" + second.text());
    both.m_causes.push_back(std::make_shared<const ServerError>(first));
    both.m_causes.push_back(std::make_shared<const ServerError>(second));
    return both;
}

bool ServerError::is(const ErrorIdentity& identity) const noexcept
{
    if (m_identity == &identity)
        return true;
    for (const auto& cause : m_causes) {
        if (cause->is(identity))
            return true;
    }
    return false;
}

ServerError systemError(std::string_view operation, int errorNumber)
{
    return ServerError(std::string(operation) + ": " + std::system_category().message(errorNumber));
}

}
