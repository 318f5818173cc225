#include "app/shell/TerminationController.h"

#include "app/shell/SignalResponseWatch.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace kestrovane {

namespace {

constexpr int handledSignals[] = { SIGTERM, SIGINT, SIGHUP };

// The write end of the self-pipe; only an async-signal-safe write() touches it from the handler.
std::atomic<int> s_signalWriteEnd { -1 };
// Set once the quit is decided and its clean-up has begun.
std::atomic<bool> s_quitBegun { false };

extern "C" void noteTerminationSignal(int signalNumber)
{
    // The quit was decided and its clean-up has run or is running: what still keeps the process is
    // no reason to stay, so a further signal ends it as if it had never been handled.
    if (s_quitBegun.load()) {
        ::signal(signalNumber, SIG_DFL);
        ::raise(signalNumber);
        return;
    }
    SignalResponseWatch::noteSignalSent(signalNumber);
    const int savedErrno = errno;
    const int fd = s_signalWriteEnd.load();
    if (fd >= 0) {
        const char byte = static_cast<char>(signalNumber);
        [[maybe_unused]] auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}

TerminationController::TerminationController(ShouldTerminate shouldTerminate, std::function<void()> cleanUp, QObject* parent)
    : QObject(parent)
    , m_shouldTerminate(std::move(shouldTerminate))
    , m_cleanUp(std::move(cleanUp))
{
}

TerminationController::~TerminationController()
{
    if (m_signalReadEnd < 0)
        return;
    struct sigaction restore {};
    restore.sa_handler = SIG_DFL;
    for (int signalNumber : handledSignals)
        ::sigaction(signalNumber, &restore, nullptr);
    const int writeEnd = s_signalWriteEnd.exchange(-1);
    s_quitBegun = false;
    m_responseWatch.reset();
    m_signalNotifier.reset();
    ::close(writeEnd);
    ::close(m_signalReadEnd);
}

AppDelegate::TerminateReply TerminationController::ask(Manner manner)
{
    // The reply of a later answer counts once; one that comes after the decision was given is dropped.
    auto awaiting = std::make_shared<bool>(true);
    const auto reply = m_shouldTerminate(
        [this, awaiting](bool quits) {
            if (!std::exchange(*awaiting, false))
                return;
            if (quits)
                quitNow();
        },
        manner);
    if (reply != AppDelegate::TerminateReply::later)
        *awaiting = false;
    return reply;
}

bool TerminationController::terminate(Manner manner)
{
    if (m_hasQuit)
        return true;
    const auto reply = ask(manner);
    if (reply == AppDelegate::TerminateReply::now)
        quitNow();
    return reply != AppDelegate::TerminateReply::cancel;
}

void TerminationController::quitNow()
{
    if (m_hasQuit)
        return;
    m_hasQuit = true;
    if (m_signalReadEnd >= 0)
        s_quitBegun = true;
    if (m_cleanUp)
        m_cleanUp();
    // Not quit(): that only asks, and any window that refuses to close (the consent panel, an alert
    // that must be answered) turns the request down. The decision is made; every event loop ends.
    QCoreApplication::exit(0);
}

bool TerminationController::handleTerminationSignals(double responseLimitSeconds)
{
    if (m_signalReadEnd >= 0)
        return true;
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    int expected = -1;
    if (!s_signalWriteEnd.compare_exchange_strong(expected, ends[1])) {
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    m_responseWatch = SignalResponseWatch::start(responseLimitSeconds);
    if (!m_responseWatch) {
        s_signalWriteEnd = -1;
        ::close(ends[0]);
        ::close(ends[1]);
        return false;
    }
    m_signalReadEnd = ends[0];
    m_signalNotifier = std::make_unique<QSocketNotifier>(m_signalReadEnd, QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this] { readSignals(); });
    struct sigaction action {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signalNumber : handledSignals)
        ::sigaction(signalNumber, &action, nullptr);
    return true;
}

void TerminationController::readSignals()
{
    char bytes[64];
    ssize_t count = 0;
    bool received = false;
    while ((count = ::read(m_signalReadEnd, bytes, sizeof bytes)) > 0)
        received = true;
    if (received)
        m_responseWatch->noteSignalsTaken();
    // Signals that arrive together are one request: a quit already being decided answers the rest.
    // Whoever sent it (a logout, a service manager, a terminal) waits for the end and asks nothing.
    if (received)
        terminate(Manner::unattended);
}

void TerminationController::watchSessionManager()
{
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(application, &QGuiApplication::commitDataRequest, this, [this](QSessionManager& manager) { commitData(manager); });
}

void TerminationController::commitData(QSessionManager& manager)
{
    // Without leave to interact no question can be asked; the session ends the process as it likes.
    if (!manager.allowsInteraction())
        return;
    if (ask(Manner::interactive) == AppDelegate::TerminateReply::now) {
        manager.release();
        quitNow();
        return;
    }
    manager.cancel();
    manager.release();
}

}
