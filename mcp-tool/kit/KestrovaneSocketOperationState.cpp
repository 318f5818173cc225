#include "mcp-tool/kit/KestrovaneSocketOperationState.h"

#include "platform/error/CancellationError.h"

#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane::mcp {

void KestrovaneSocketOperationState::shutdownBothDirections(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
}

KestrovaneSocketOperationState::KestrovaneSocketOperationState(ShutdownDescriptor shutdownDescriptor)
    : m_shutdownDescriptor(std::move(shutdownDescriptor))
{
}

void KestrovaneSocketOperationState::cancel()
{
    std::lock_guard guard(m_lock);
    m_cancelled = true;
    if (m_fd >= 0)
        m_shutdownDescriptor(m_fd);
}

bool KestrovaneSocketOperationState::cancelled() const
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}

void KestrovaneSocketOperationState::throwIfCancelled() const
{
    if (cancelled())
        throw CancellationError();
}

bool KestrovaneSocketOperationState::registerDescriptor(int fd)
{
    std::lock_guard guard(m_lock);
    if (m_cancelled)
        return false;
    m_fd = fd;
    return true;
}

void KestrovaneSocketOperationState::closeRegistered(int fd)
{
    std::lock_guard guard(m_lock);
    if (fd < 0 || m_fd != fd)
        return;
    m_fd = -1;
    ::close(fd);
}

int KestrovaneSocketOperationState::fd() const
{
    std::lock_guard guard(m_lock);
    return m_fd;
}

void KestrovaneSocketOperationState::markSent()
{
    std::lock_guard guard(m_lock);
    m_sent = true;
}

bool KestrovaneSocketOperationState::sent() const
{
    std::lock_guard guard(m_lock);
    return m_sent;
}

}
