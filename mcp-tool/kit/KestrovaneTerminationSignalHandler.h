#pragma once

#include <csignal>
#include <functional>
#include <memory>
#include <mutex>

namespace kestrovane::mcp {

// SIGTERM and SIGINT for a long mode: the first one calls the mode off in order, a second ends the
// process at once with 128 plus its number. Both signals stay blocked in every thread (the program
// blocks them before it starts any) and are read from a signalfd by one thread of this handler; after
// stop() nobody reads them, so they change nothing.
class KestrovaneTerminationSignalHandler {
public:
    static constexpr int handledSignals[] = { SIGTERM, SIGINT };

    // forceExit must not return; by default it leaves without exit handlers or buffer flushes.
    explicit KestrovaneTerminationSignalHandler(std::function<void()> cancelRun, std::function<void(int)> forceExit = exitAtOnce);
    ~KestrovaneTerminationSignalHandler();
    KestrovaneTerminationSignalHandler(const KestrovaneTerminationSignalHandler&) = delete;
    KestrovaneTerminationSignalHandler& operator=(const KestrovaneTerminationSignalHandler&) = delete;

    // Blocks both signals in the calling thread, and so in every thread it starts afterwards.
    static void blockTerminationSignals();
    [[noreturn]] static void exitAtOnce(int status);

    // Only the first call acts. Throws PosixError when the signals cannot be read.
    void start();
    void stop();

private:
    struct Sources;

    void handle(int signal);

    std::mutex m_lock;
    const std::function<void()> m_cancelRun;
    const std::function<void(int)> m_forceExit;
    std::shared_ptr<Sources> m_sources;
    bool m_isStarted = false;
    bool m_didReceiveSignal = false;
};

}
