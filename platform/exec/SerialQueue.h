#pragma once

#include "platform/exec/WorkerPool.h"

#include <functional>
#include <memory>
#include <string>

namespace kestrovane {

// Jobs that run one at a time, in submission order, on a worker pool's threads: a queue borrows a
// pool thread only while it has work, so many queues cost no threads of their own. Jobs already
// submitted still run after the queue object is gone; they keep what they need alive themselves.
class SerialQueue {
public:
    explicit SerialQueue(std::string label, WorkerPool& pool = WorkerPool::shared());
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return m_label; }

    void async(std::function<void()>);

    // Runs the job on the queue and waits for it; what the job throws reaches the caller. Called from a
    // job of the same queue, it runs the job at once.
    void sync(const std::function<void()>&);

    // Whether the calling thread is running a job of this queue.
    bool isCurrent() const;

    struct Shared;

private:
    std::string m_label;
    WorkerPool& m_pool;
    std::shared_ptr<Shared> m_shared;
};

}
