#include "platform/ipc/ServiceListener.h"

#include "platform/fs/PosixError.h"
#include "platform/ipc/ControlMessages.h"
#include "platform/ipc/ServiceLinkError.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrovane {

namespace {

const Log& listenerLog()
{
    static const Log instance("ServiceLink");
    return instance;
}

}

std::unique_ptr<ServiceListener> ServiceListener::forThisProcess()
{
    ucred starter {};
    socklen_t length = sizeof(starter);
    if (::getsockopt(controlDescriptor, SOL_SOCKET, SO_PEERCRED, &starter, &length) != 0)
        throw ServiceLinkError("This program is started by its application, which passes it descriptor 3.");
    ::fcntl(controlDescriptor, F_SETFD, FD_CLOEXEC);
    // The starter made the socket pair, so the peer's credentials name it. Asked before the check, so
    // that a starter ending in between still takes this process along.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != starter.pid)
        ::_exit(0);
    return std::make_unique<ServiceListener>(FileDescriptor(controlDescriptor));
}

ServiceListener::ServiceListener(FileDescriptor control)
    : m_control(std::move(control))
{
}

ServiceListener::~ServiceListener()
{
    ::shutdown(m_control.get(), SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    std::lock_guard guard(m_lock);
    m_connections.clear();
}

void ServiceListener::resume(Delegate delegate, std::function<void()> onControlClosed)
{
    m_thread = std::thread([this, delegate = std::move(delegate), onControlClosed = std::move(onControlClosed)] {
        receive(delegate);
        if (onControlClosed)
            onControlClosed();
    });
}

void ServiceListener::receive(const Delegate& delegate)
{
    while (true) {
        std::optional<FileDescriptor> socket;
        try {
            socket = ControlMessages::receiveDescriptor(m_control.get());
        } catch (const PosixError& error) {
            listenerLog().error("The control socket failed: %s", { publicField("error", error.message()) });
            return;
        }
        if (!socket)
            return;
        auto connection = std::make_unique<ServiceConnection>(std::move(*socket));
        if (!delegate(*connection))
            continue;
        connection->resume();
        std::lock_guard guard(m_lock);
        std::erase_if(m_connections, [](const auto& kept) { return kept->hasEnded(); });
        m_connections.push_back(std::move(connection));
    }
}

}
