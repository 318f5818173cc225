#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace kestrovane {

// Counts the project saves in flight across every editor of the process, so that quitting can wait
// for them. Callable from any thread; the waiting callbacks run on the thread that ends the last save,
// outside the lock.
class ProjectSaveActivity {
public:
    static ProjectSaveActivity& shared();

    ProjectSaveActivity() = default;
    ProjectSaveActivity(const ProjectSaveActivity&) = delete;
    ProjectSaveActivity& operator=(const ProjectSaveActivity&) = delete;

    std::int64_t inFlightCount() const;
    // An editor accepted a save request.
    void begin();
    // A request ended; never below zero. Reaching zero resumes every waiting caller.
    void end();
    // Calls `resume` at once when nothing is in flight, else once the last save has ended.
    void waitUntilIdle(std::function<void()> resume);

private:
    mutable std::mutex m_lock;
    std::int64_t m_inFlightCount = 0;
    std::vector<std::function<void()>> m_waiting;
};

}
