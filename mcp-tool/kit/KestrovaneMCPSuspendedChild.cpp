#include "mcp-tool/kit/KestrovaneMCPSuspendedChild.h"

#include "mcp-tool/kit/KestrovaneMCPChildLaunchError.h"

#include <cerrno>
#include <unistd.h>

namespace kestrovane::mcp {

void KestrovaneMCPSuspendedChild::resume()
{
    const char go = 'g';
    ssize_t written = -1;
    do
        written = ::write(m_release.get(), &go, 1);
    while (written < 0 && errno == EINTR);
    const int error = written == 1 ? 0 : (written < 0 ? errno : EIO);
    // The child needs nothing more from the pipe; it would take the close as a refusal only before
    // the byte.
    m_release.reset();
    if (error != 0)
        throw KestrovaneMCPChildLaunchError::resumeFailed(error);
}

}
