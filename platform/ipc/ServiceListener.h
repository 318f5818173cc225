#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/ipc/ServiceConnection.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrovane {

// The service side of a service link: it receives the connections its launcher hands over on the
// control socket and gives each to the delegate, which sets the connection up (exported object,
// handlers) and answers whether to accept it; an accepted connection is resumed and kept here. No
// path leads to the service: only the process that started it can reach it.
class ServiceListener {
public:
    static constexpr int controlDescriptor = 3;

    using Delegate = std::function<bool(ServiceConnection&)>;

    // The control socket a launcher left at descriptor 3 of this process. The process is killed when
    // the thread that started it ends, and exits at once when its starter is already gone. Throws
    // ServiceLinkError when descriptor 3 is not a socket of a starter.
    static std::unique_ptr<ServiceListener> forThisProcess();

    explicit ServiceListener(FileDescriptor control);
    // Stops receiving and lets the connections go.
    ~ServiceListener();
    ServiceListener(const ServiceListener&) = delete;
    ServiceListener& operator=(const ServiceListener&) = delete;

    // Receives on a thread of its own; onControlClosed runs on it once the control socket has closed.
    void resume(Delegate, std::function<void()> onControlClosed);

private:
    void receive(const Delegate&);

    FileDescriptor m_control;
    std::mutex m_lock;
    std::vector<std::unique_ptr<ServiceConnection>> m_connections;
    std::thread m_thread;
};

}
