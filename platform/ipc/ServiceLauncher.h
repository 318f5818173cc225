#pragma once

#include "platform/fs/FileDescriptor.h"
#include "platform/ipc/ServiceConnection.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace kestrovane {

// How a service process ended: its exit status, or the signal that killed it.
struct ServiceExit {
    pid_t pid = 0;
    std::optional<int> exitStatus;
    std::optional<int> signal;

    bool operator==(const ServiceExit&) const = default;
};

// Starts one service program and supervises it. The program is started on the first connection
// asked for, with its end of a control socket pair at descriptor 3 (every other descriptor closed);
// each connection is a fresh socket pair whose other end goes to the service over that control
// socket. When the service ends it is reaped at once, and the next connection starts it again.
//
// The service is started from the launcher's own thread, which lives as long as the launcher: a
// service asks to die with the thread that started it, so it must not be a pool worker.
class ServiceLauncher {
public:
    using TerminationHandler = std::function<void(const ServiceExit&)>;

    // The program's path (in production Paths::programPath of its name), and the arguments it is
    // given after its own path. The handler runs on the launcher's thread each time a service
    // process has been reaped.
    explicit ServiceLauncher(std::filesystem::path program, std::vector<std::string> arguments = {}, TerminationHandler = {});
    // Closes the control socket, which ends the service; kills it when it has not ended within a few
    // seconds, and reaps it.
    ~ServiceLauncher();
    ServiceLauncher(const ServiceLauncher&) = delete;
    ServiceLauncher& operator=(const ServiceLauncher&) = delete;

    // A new connection to the service, not yet resumed. Throws PosixError when the program cannot be
    // started.
    std::unique_ptr<ServiceConnection> connect();
    // The application's end of a new connection, as connect() makes it, without the connection.
    FileDescriptor connectSocket();

    // The running service's process; nothing while none runs.
    std::optional<pid_t> servicePid() const;

private:
    struct Request {
        FileDescriptor serviceEnd;
        std::promise<void> handedOver;
    };
    struct Service;

    void run();
    void serve(Request&);
    void startService();
    void reap(bool wait);
    void wake() const;

    std::filesystem::path m_program;
    std::vector<std::string> m_arguments;
    TerminationHandler m_onTermination;
    FileDescriptor m_wake;
    mutable std::mutex m_lock;
    std::deque<Request> m_requests;
    bool m_stopping = false;
    // Touched on the launcher's thread only, except the pid, read under the lock.
    std::unique_ptr<Service> m_service;
    std::optional<pid_t> m_pid;
    std::thread m_thread;
};

}
