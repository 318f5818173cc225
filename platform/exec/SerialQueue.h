#pragma once

#include "platform/exec/WorkerPool.h"

#include <functional>
#include <future>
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

    // As async, without ever waiting: on an idle queue the job runs at once on the calling thread, as
    // the queue's job, and no thread is woken for it; on a busy one it is queued behind the others. From
    // a job of this queue it is queued too, so it still runs after the job that submitted it. A failure
    // is logged as a queued job's is.
    void asyncOrRunHere(std::function<void()>);

    // Runs the job on the queue and waits for it; what the job throws reaches the caller. Called from a
    // job of the same queue, it runs the job at once. On an idle queue the job runs on the calling thread,
    // as the queue's job (isCurrent() holds in it): jobs submitted meanwhile wait behind it.
    void sync(const std::function<void()>&);

    // Whether the calling thread is running a job of this queue.
    bool isCurrent() const;

    // Watches a descriptor for readability. Each time it is readable, onReadable runs as a job of the
    // queue (on the watching thread itself when the queue is idle), and the descriptor is looked at again only after that job has run, so one readiness is one
    // job however long it waits in the queue. cancel() (from any thread, also from a job of the queue)
    // ends the watch: onCancel then runs once, as a job of the queue, after the last onReadable job,
    // and is the place to close the descriptor. Destroying the watch cancels it.
    class ReadableWatch {
    public:
        ~ReadableWatch();
        ReadableWatch(const ReadableWatch&) = delete;
        ReadableWatch& operator=(const ReadableWatch&) = delete;

        void cancel();

        // Ready once the watching thread has handed its cancellation job to the queue: from then on it
        // touches neither the queue nor its pool, so the pool may go once that job has run too. Never
        // wait for it in a job of the queue, which the watching thread may be waiting for itself.
        std::shared_future<void> finished() const;

        struct State;

    private:
        friend class SerialQueue;
        explicit ReadableWatch(std::shared_ptr<State>);
        std::shared_ptr<State> m_state;
    };

    std::unique_ptr<ReadableWatch> watchReadable(int descriptor, std::function<void()> onReadable, std::function<void()> onCancel);

    struct Shared;

private:
    static void submit(const std::shared_ptr<Shared>&, WorkerPool&, std::function<void()>);
    // Claims an idle queue and runs the job on the calling thread as its next job; false, with nothing
    // run, when the queue is busy.
    static bool runIfIdle(const std::shared_ptr<Shared>&, WorkerPool&, const std::function<void()>&);
    // Runs a job for a thread that must go on whatever the job throws.
    static void runCatching(const std::function<void()>&);

    std::string m_label;
    WorkerPool& m_pool;
    std::shared_ptr<Shared> m_shared;
};

}
