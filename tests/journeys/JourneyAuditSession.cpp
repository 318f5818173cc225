#include "tests/journeys/JourneyAuditSession.h"

#include "platform/process/ProcessHandle.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace kestrovane::test {

namespace {

// An environment block larger than this is not read: a session then comes from the system alone.
constexpr std::size_t environmentLimit = 1 << 20;

}

JourneyAuditSession::JourneyAuditSession(const AuditSession& system)
    : m_system(system)
{
}

std::optional<std::uint32_t> JourneyAuditSession::ofSelf() const
{
    auto self = ProcessHandle::self();
    return self ? of(*self) : std::nullopt;
}

std::optional<std::uint32_t> JourneyAuditSession::of(const ProcessHandle& process) const
{
    if (const auto environment = process.readEntry("environ", environmentLimit)) {
        if (auto session = sessionInEnvironment(*environment))
            return session;
    }
    return m_system.of(process);
}

std::optional<std::uint32_t> JourneyAuditSession::sessionInEnvironment(std::string_view environment)
{
    const std::string prefix = std::string(variable) + "=";
    while (!environment.empty()) {
        const auto end = std::min(environment.find('\0'), environment.size());
        const auto entry = environment.substr(0, end);
        environment.remove_prefix(std::min(end + 1, environment.size()));
        if (!entry.starts_with(prefix))
            continue;
        const auto digits = entry.substr(prefix.size());
        std::uint32_t session = 0;
        const auto [last, error] = std::from_chars(digits.data(), digits.data() + digits.size(), session);
        // 0 and the unset value are what the kernel answers for "no session".
        if (digits.empty() || error != std::errc() || last != digits.data() + digits.size() || session == 0
            || session == std::numeric_limits<std::uint32_t>::max())
            return std::nullopt;
        return session;
    }
    return std::nullopt;
}

}
