#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrovane {

class MainExecutor;

// Counts the project saves in flight across every editor of the process, so that quitting can wait
// for them. Main thread only, like the editors that begin and end their saves here: no lock.
class ProjectSaveActivity {
public:
    // On the application's executor.
    static ProjectSaveActivity& shared();

    // Waiters resume through the executor's queue.
    explicit ProjectSaveActivity(MainExecutor&);
    ProjectSaveActivity(const ProjectSaveActivity&) = delete;
    ProjectSaveActivity& operator=(const ProjectSaveActivity&) = delete;

    std::int64_t inFlightCount() const { return m_inFlightCount; }
    // An editor enqueued a save.
    void begin();
    // A save ended, successfully or not; never below zero. At zero every waiter is taken, in the order
    // they began waiting, and each resumes on a later turn.
    void end();
    // Calls `resume` at once when nothing is in flight. Otherwise waits for the count to reach zero and
    // looks again when resumed: a save that began in between makes it wait again, so `resume` runs only
    // while nothing is in flight.
    void waitUntilIdle(std::function<void()> resume);

private:
    MainExecutor& m_executor;
    std::int64_t m_inFlightCount = 0;
    std::vector<std::function<void()>> m_idleWaiters;
    // Resumptions hold it weakly, so that none reaches a gone activity.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

}
