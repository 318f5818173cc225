#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace kestrovane {

// A few threads that join the calling thread on one piece of work at a time, split into parts, while
// the caller waits for all of it, as a frame drawn in bands at every step of an animation is: the
// threads are made once and sleep between runs, a run wakes them, each part goes to whichever thread
// asks first, and the run returns once every part is done. Handing a run over allocates nothing.
// Unlike the worker pool's queue, no other work stands between a run and its threads.
class ForkJoinPool {
public:
    // The threads that share a run, the calling one among them: 1 runs every part on the caller.
    explicit ForkJoinPool(unsigned threadCount, std::string threadName = {});
    ~ForkJoinPool();
    ForkJoinPool(const ForkJoinPool&) = delete;
    ForkJoinPool& operator=(const ForkJoinPool&) = delete;

    // As many threads as the processors this process may run on, at most four. Lives until exit.
    static ForkJoinPool& shared();

    unsigned threadCount() const { return static_cast<unsigned>(m_threads.size()) + 1; }

    // Runs part(index, participant) for every index below `count`, each once; `participant` tells the
    // threads of the run apart (0 is the calling thread, none is above threadCount() − 1), so that
    // each can keep working memory of its own. A run asked for while another is under way (from
    // another thread, or from inside a part) runs all its parts on its calling thread as participant
    // 0. A part that throws stops the handing out of parts; the first exception is thrown here once
    // the parts begun have ended.
    template<typename Part>
    void run(int count, Part&& part)
    {
        using Callable = std::remove_reference_t<Part>;
        runParts(count, const_cast<void*>(static_cast<const void*>(&part)),
            [](void* callable, int index, unsigned participant) { (*static_cast<Callable*>(callable))(index, participant); });
    }

private:
    using Call = void (*)(void*, int, unsigned);
    struct Run {
        void* callable = nullptr;
        Call call = nullptr;
        int count = 0;
        std::atomic<int> next { 0 };
        std::mutex failureLock;
        std::exception_ptr failure;
    };

    void runParts(int count, void* callable, Call);
    static void takeParts(Run&, unsigned participant);
    void work(unsigned participant);

    // Raised while a run is under way; a caller that finds it raised runs alone.
    std::atomic<bool> m_running { false };
    // Changed to wake the threads: for a run, or to end.
    std::atomic<std::uint32_t> m_generation { 0 };
    // The threads that have not yet left the current run.
    std::atomic<unsigned> m_unfinished { 0 };
    Run* m_run = nullptr;
    bool m_ending = false;
    std::vector<std::jthread> m_threads;
};

}
