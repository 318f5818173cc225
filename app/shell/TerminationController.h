#pragma once

#include "app/shell/AppDelegate.h"

#include <QObject>

#include <functional>
#include <memory>

class QSessionManager;
class QSocketNotifier;

namespace kestrovane {

class SignalResponseWatch;

// The one door through which every request to quit passes: the menus' and the tray's Quit, Ctrl+Q,
// SIGTERM, SIGINT and SIGHUP, and the session manager's request at logout. Each asks the delegate's
// decision, a signal's as one that no one is there to answer; only an answer to quit runs the
// clean-up and leaves the event loop, and nothing else of the application ends the event loop. GUI
// thread only.
class TerminationController final : public QObject {
public:
    using Manner = AppDelegate::TerminationManner;
    using ShouldTerminate = std::function<AppDelegate::TerminateReply(AppDelegate::TerminationReply, Manner)>;

    // `cleanUp` runs once, just before the event loop is left.
    TerminationController(ShouldTerminate, std::function<void()> cleanUp, QObject* parent = nullptr);
    ~TerminationController() override;

    // Asks whether to quit; false when the answer is to stay. An answer of later waits for exactly one
    // reply, which then quits or leaves the application running.
    bool terminate(Manner = Manner::interactive);

    // How long a termination signal waits for the event loop to take it up.
    static constexpr double defaultSignalResponseLimitSeconds = 5;

    // Turns SIGTERM, SIGINT and SIGHUP into quit requests, read from a self-pipe on the event loop.
    // Once a quit is decided, a further signal ends the process at once, whatever still holds it. A
    // signal that the event loop has not taken up within the limit (the main thread held by long work)
    // ends the process as an unhandled one would: whoever sent it is not kept waiting, and what a crash
    // would leave (a recording's last second, unsaved edits) is offered back at the next start. One
    // controller of the process at a time handles them; false when the pipes could not be made.
    bool handleTerminationSignals(double responseLimitSeconds = defaultSignalResponseLimitSeconds);
    // Answers the session manager's request to save before logout.
    void watchSessionManager();

private:
    AppDelegate::TerminateReply ask(Manner);
    void quitNow();
    void commitData(QSessionManager&);
    void readSignals();

    ShouldTerminate m_shouldTerminate;
    std::function<void()> m_cleanUp;
    bool m_hasQuit = false;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    int m_signalReadEnd = -1;
    std::unique_ptr<SignalResponseWatch> m_responseWatch;
};

}
