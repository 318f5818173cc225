#include "platform/exec/ForkJoinPool.h"

#include "platform/exec/ProcessorCount.h"
#include "platform/exec/ThreadName.h"

#include <algorithm>

namespace kestrovane {

ForkJoinPool::ForkJoinPool(unsigned threadCount, std::string threadName)
{
    const unsigned helpers = std::max(threadCount, 1u) - 1;
    m_threads.reserve(helpers);
    for (unsigned participant = 1; participant <= helpers; ++participant)
        m_threads.emplace_back([this, participant, threadName] {
            nameCurrentThread(threadName);
            work(participant);
        });
}

ForkJoinPool::~ForkJoinPool()
{
    m_ending = true;
    m_generation.fetch_add(1, std::memory_order_release);
    m_generation.notify_all();
    m_threads.clear();
}

ForkJoinPool& ForkJoinPool::shared()
{
    // Never destroyed: a frame may still be drawn on another thread while the process exits.
    static ForkJoinPool* pool = new ForkJoinPool(std::min(usableProcessorCount(), 4u), "fork-join");
    return *pool;
}

void ForkJoinPool::runParts(int count, void* callable, Call call)
{
    Run run;
    run.callable = callable;
    run.call = call;
    run.count = count;
    if (count <= 1 || m_threads.empty() || m_running.exchange(true, std::memory_order_acquire)) {
        for (int index = 0; index < count; ++index)
            call(callable, index, 0);
        return;
    }
    m_run = &run;
    m_unfinished.store(static_cast<unsigned>(m_threads.size()), std::memory_order_relaxed);
    m_generation.fetch_add(1, std::memory_order_release);
    m_generation.notify_all();
    takeParts(run, 0);
    // The run lives on this stack: no thread may still be in it when it goes.
    for (unsigned left = m_unfinished.load(std::memory_order_acquire); left != 0; left = m_unfinished.load(std::memory_order_acquire))
        m_unfinished.wait(left, std::memory_order_acquire);
    m_run = nullptr;
    m_running.store(false, std::memory_order_release);
    if (run.failure)
        std::rethrow_exception(run.failure);
}

void ForkJoinPool::takeParts(Run& run, unsigned participant)
{
    for (int index = run.next.fetch_add(1, std::memory_order_relaxed); index < run.count; index = run.next.fetch_add(1, std::memory_order_relaxed)) {
        try {
            run.call(run.callable, index, participant);
        } catch (...) {
            const std::lock_guard hold(run.failureLock);
            if (!run.failure)
                run.failure = std::current_exception();
            run.next.store(run.count, std::memory_order_relaxed);
        }
    }
}

void ForkJoinPool::work(unsigned participant)
{
    // From the value it was made with, so that a run begun before this thread got here is not missed.
    std::uint32_t seen = 0;
    for (;;) {
        m_generation.wait(seen, std::memory_order_acquire);
        seen = m_generation.load(std::memory_order_acquire);
        if (m_ending)
            return;
        takeParts(*m_run, participant);
        if (m_unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1)
            m_unfinished.notify_one();
    }
}

}
