#include "platform/ipc/ServiceLauncher.h"

#include "platform/fs/PosixError.h"
#include "platform/ipc/ControlMessages.h"
#include "platform/ipc/ServiceListener.h"
#include "platform/log/Log.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrovane {

namespace {

constexpr int stopGraceMilliseconds = 5000;

const Log& launcherLog()
{
    static const Log instance("ServiceLink");
    return instance;
}

std::array<FileDescriptor, 2> socketPair()
{
    int ends[2] = { -1, -1 };
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw PosixError(errno, "socketpair");
    return { FileDescriptor(ends[0]), FileDescriptor(ends[1]) };
}

// Kept off descriptor 3, which the child's copy is moved to: a dup2 onto itself would leave it
// close-on-exec.
FileDescriptor awayFromControlNumber(FileDescriptor descriptor)
{
    if (descriptor.get() > ServiceListener::controlDescriptor)
        return descriptor;
    FileDescriptor moved(::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, ServiceListener::controlDescriptor + 1));
    if (!moved)
        throw PosixError(errno, "fcntl");
    return moved;
}

}

struct ServiceLauncher::Service {
    pid_t pid = 0;
    FileDescriptor pidfd;
    FileDescriptor control;
};

ServiceLauncher::ServiceLauncher(std::filesystem::path program, std::vector<std::string> arguments, TerminationHandler onTermination)
    : m_program(std::move(program))
    , m_arguments(std::move(arguments))
    , m_onTermination(std::move(onTermination))
    , m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
    if (!m_wake)
        throw PosixError(errno, "eventfd");
    m_thread = std::thread([this] { run(); });
}

ServiceLauncher::~ServiceLauncher()
{
    {
        std::lock_guard guard(m_lock);
        m_stopping = true;
    }
    wake();
    m_thread.join();
}

std::unique_ptr<ServiceConnection> ServiceLauncher::connect()
{
    return std::make_unique<ServiceConnection>(connectSocket());
}

FileDescriptor ServiceLauncher::connectSocket()
{
    auto [ours, theirs] = socketPair();
    std::future<void> handedOver;
    {
        std::lock_guard guard(m_lock);
        m_requests.push_back(Request { std::move(theirs), {} });
        handedOver = m_requests.back().handedOver.get_future();
    }
    wake();
    handedOver.get();
    return std::move(ours);
}

std::optional<pid_t> ServiceLauncher::servicePid() const
{
    std::lock_guard guard(m_lock);
    return m_pid;
}

void ServiceLauncher::wake() const
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(m_wake.get(), &one, sizeof(one));
}

void ServiceLauncher::run()
{
    while (true) {
        std::array<pollfd, 2> watched { pollfd { m_wake.get(), POLLIN, 0 }, pollfd { m_service ? m_service->pidfd.get() : -1, POLLIN, 0 } };
        if (::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            launcherLog().error("The service launcher cannot wait: %s", { publicField("errno", errno) });
        if (watched[1].revents & POLLIN)
            reap(false);
        std::uint64_t count = 0;
        [[maybe_unused]] auto read = ::read(m_wake.get(), &count, sizeof(count));
        std::deque<Request> requests;
        bool stopping = false;
        {
            std::lock_guard guard(m_lock);
            requests.swap(m_requests);
            stopping = m_stopping;
        }
        for (auto& request : requests)
            serve(request);
        if (stopping)
            break;
    }
    if (!m_service)
        return;
    // The service ends when its control socket closes; one that does not is killed.
    m_service->control.reset();
    pollfd ended { m_service->pidfd.get(), POLLIN, 0 };
    if (::poll(&ended, 1, stopGraceMilliseconds) != 1)
        ::syscall(SYS_pidfd_send_signal, m_service->pidfd.get(), SIGKILL, nullptr, 0);
    reap(true);
}

void ServiceLauncher::serve(Request& request)
{
    try {
        if (!m_service)
            startService();
        try {
            ControlMessages::sendDescriptor(m_service->control.get(), request.serviceEnd.get());
        } catch (const PosixError&) {
            // The service ended and was not reaped yet: this connection goes to its successor.
            ::syscall(SYS_pidfd_send_signal, m_service->pidfd.get(), SIGKILL, nullptr, 0);
            reap(true);
            startService();
            ControlMessages::sendDescriptor(m_service->control.get(), request.serviceEnd.get());
        }
        request.handedOver.set_value();
    } catch (...) {
        request.handedOver.set_exception(std::current_exception());
    }
}

void ServiceLauncher::startService()
{
    auto [ours, theirs] = socketPair();
    FileDescriptor childEnd = awayFromControlNumber(std::move(theirs));
    std::vector<std::string> argumentList { m_program.string() };
    argumentList.insert(argumentList.end(), m_arguments.begin(), m_arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argumentList)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd.get(), ServiceListener::controlDescriptor);
    // Whatever this process left open without close-on-exec stays out of the service all the same.
    posix_spawn_file_actions_addclosefrom_np(&actions, ServiceListener::controlDescriptor + 1);
    pid_t pid = 0;
    const int result = ::posix_spawn(&pid, argumentList.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
        throw PosixError(result, "posix_spawn", m_program.string());
    // Only we reap the child, so its number stays its own until then and the pidfd names it.
    FileDescriptor pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
    if (!pidfd) {
        const int error = errno;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        throw PosixError(error, "pidfd_open", m_program.string());
    }
    m_service = std::make_unique<Service>(Service { pid, std::move(pidfd), std::move(ours) });
    std::lock_guard guard(m_lock);
    m_pid = pid;
    launcherLog().info("Started a service", { publicField("pid", static_cast<int>(pid)) });
}

void ServiceLauncher::reap(bool wait)
{
    siginfo_t info {};
    const int options = WEXITED | (wait ? 0 : WNOHANG);
    int result = 0;
    while ((result = ::waitid(P_PIDFD, static_cast<id_t>(m_service->pidfd.get()), &info, options)) != 0 && errno == EINTR) {
    }
    if (result != 0 || info.si_pid == 0)
        return;
    ServiceExit exit { m_service->pid, std::nullopt, std::nullopt };
    if (info.si_code == CLD_EXITED)
        exit.exitStatus = info.si_status;
    else
        exit.signal = info.si_status;
    m_service.reset();
    {
        std::lock_guard guard(m_lock);
        m_pid.reset();
    }
    launcherLog().info("A service ended", { publicField("pid", static_cast<int>(exit.pid)), publicField("status", exit.exitStatus.value_or(-1)),
                                              publicField("signal", exit.signal.value_or(0)) });
    if (m_onTermination)
        m_onTermination(exit);
}

}
