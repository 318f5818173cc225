#include "platform/process/AuditSession.h"

#include "platform/process/ProcessHandle.h"

#include <charconv>
#include <fcntl.h>
#include <limits>
#include <string>
#include <string_view>

namespace kestrovane {

namespace {

constexpr std::uint32_t unsetSession = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t sessionLimit = 32;

std::optional<std::uint32_t> sessionOf(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    std::string_view digits(*text);
    if (digits.ends_with('\n'))
        digits.remove_suffix(1);
    std::uint32_t session = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), session);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() || session == unsetSession)
        return std::nullopt;
    return session;
}

class SystemAuditSession final : public AuditSession {
public:
    // /proc/self is always this process's folder: no pin is needed to read it.
    std::optional<std::uint32_t> ofSelf() const override
    {
        FileDescriptor entry(::open("/proc/self/sessionid", O_RDONLY | O_CLOEXEC | O_NOCTTY));
        auto text = entry ? readAtMost(entry.get(), sessionLimit + 1) : std::nullopt;
        return text && text->size() <= sessionLimit ? sessionOf(text) : std::nullopt;
    }
    std::optional<std::uint32_t> of(const ProcessHandle& process) const override { return sessionOf(process.readEntry("sessionid", sessionLimit)); }
};

}

const AuditSession& AuditSession::system()
{
    static const SystemAuditSession sessions;
    return sessions;
}

}
