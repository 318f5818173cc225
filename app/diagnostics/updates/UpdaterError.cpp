#include "app/diagnostics/updates/UpdaterError.h"

#include "platform/diagnostics/HandledDiagnostics.h"

#include <utility>

namespace kestrovane {

// The handled diagnostics tell a check that found no update by these, without this layer's types.
static_assert(UpdaterError::domain == HandledDiagnostics::updaterErrorDomain);
static_assert(static_cast<std::int64_t>(UpdaterError::Code::noUpdateFound) == HandledDiagnostics::updaterNoUpdateFoundCode);

UpdaterError::UpdaterError(Code code, std::string message, Details details)
    : Error("UpdaterError." + std::string(rawValue(code)), std::move(message), std::move(details))
    , m_updaterCode(code)
{
}

UpdaterError UpdaterError::noUpdateFound()
{
    return UpdaterError(Code::noUpdateFound, "You’re up to date: no newer version of Kestrovane is available.");
}

}
