#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kestrovane {

class Clock;

// The application's main thread as a queue of tasks: everything that runs "on the main thread" is
// posted here. The application binds it to its event loop (MainExecutorDescriptors gives the loop two
// descriptors to watch); headless programs and tests drive it themselves with runUntilIdle() or
// runUntil(), so the order of events is deterministic.
//
// Delays count on the executor's clock, whose continuous time keeps running during suspend: a task
// that fell due while the computer slept runs on wake, not a suspend's length later.
class MainExecutor {
public:
    using Task = std::function<void()>;

    // A task posted with a delay. cancel() may be called from any thread, also after the executor is
    // gone; a cancelled task never runs and is released at once.
    class Scheduled {
    public:
        Scheduled() = default;
        void cancel() const;

    private:
        friend class MainExecutor;
        struct State;
        Scheduled(std::weak_ptr<State>, double deadline, std::uint64_t sequence);

        std::weak_ptr<State> m_state;
        double m_deadline = 0;
        std::uint64_t m_sequence = 0;
    };

    // Posts to the executor while it lives, from any thread; once it is gone a task is released without
    // running. For work that may outlive the executor, such as a thread waiting on a task of its own.
    class Poster {
    public:
        Poster() = default;
        void post(Task) const;

    private:
        friend class MainExecutor;
        explicit Poster(std::weak_ptr<Scheduled::State> state)
            : m_state(std::move(state))
        {
        }
        std::weak_ptr<Scheduled::State> m_state;
    };

    // Bound to the thread that creates it.
    explicit MainExecutor(const Clock&);
    // Pending tasks are released without running.
    ~MainExecutor();
    MainExecutor(const MainExecutor&) = delete;
    MainExecutor& operator=(const MainExecutor&) = delete;

    // The application's executor on the system clock. The application binds it to the thread of its
    // event loop before anything is posted.
    static MainExecutor& shared();

    const Clock& clock() const { return m_clock; }

    // Both callable from any thread. Tasks posted without delay run in the order they were posted; a
    // delayed task runs once its deadline has passed, after the tasks posted before it fell due. A
    // delay of 0 (or a negative or non-finite one) means the next turn.
    void post(Task);
    Scheduled postAfter(double delaySeconds, Task);
    Poster poster() const { return Poster(m_state); }

    bool isCurrent() const;
    void bindToCurrentThread();

    // For an event-loop binding: called from any thread after a task was posted or a deadline added,
    // so the loop wakes and asks nextDeadline() again. Set it before tasks are posted.
    void setWakeHandler(std::function<void()>);
    // The earliest deadline of a delayed task on the clock's continuous time.
    std::optional<double> nextDeadline() const;

    // Runs, on the bound thread, the tasks that are ready now; tasks they post wait for the next call,
    // so a task that posts itself again cannot starve the loop. Answers how many ran.
    std::size_t runReady();
    // Runs until no task is ready, including the ones that running tasks post. Time does not move.
    std::size_t runUntilIdle();
    // Runs tasks as they arrive, waiting for posts from other threads, until the condition holds
    // (checked after every task) or the timeout in real seconds passes. Answers whether it held.
    bool runUntil(const std::function<bool()>& condition, double timeoutSeconds);

private:
    bool runOne();

    const Clock& m_clock;
    std::shared_ptr<Scheduled::State> m_state;
};

}
