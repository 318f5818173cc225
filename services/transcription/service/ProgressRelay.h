#pragma once

#include "platform/exec/MainExecutor.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace kestrovane {

// The progress of one recognition job on its way to the caller's receiver: only a strictly
// increasing series of fractions in 0…1 goes out, and a heartbeat repeats the last one (0 before any)
// every interval while the job waits or runs, so that the caller can tell a long job from a stalled one.
// Nothing is sent under the lock.
class ProgressRelay : public std::enable_shared_from_this<ProgressRelay> {
public:
    using Receiver = std::function<void(const std::string& jobID, double fraction)>;

    // Heartbeats are timed on the executor, which runs them.
    ProgressRelay(std::string jobID, Receiver, MainExecutor& timers);
    ~ProgressRelay();

    // From the engine's threads: a non-finite fraction is ignored, others are clamped to 0…1 and sent
    // only when greater than the last one sent.
    void report(double fraction);

    // First beat one interval from now, then every interval. The beats hold the relay weakly.
    void startHeartbeat(double interval);
    // A beat already running may still send once after this returns.
    void stopHeartbeat();

private:
    void schedule(double deadline, double interval);
    void beat();

    const std::string m_jobID;
    const Receiver m_receiver;
    MainExecutor& m_timers;
    std::mutex m_lock;
    double m_fraction = 0;
    bool m_beating = false;
    MainExecutor::Scheduled m_timer;
};

}
