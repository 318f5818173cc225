#include "platform/exec/MainExecutor.h"

#include "platform/exec/Clock.h"
#include "platform/log/Log.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace kestrovane {

struct MainExecutor::Scheduled::State {
    // Posts without a delay; false once the executor is gone.
    static bool post(const std::shared_ptr<State>&, Task);

    std::mutex lock;
    std::condition_variable posted;
    struct Ready {
        std::optional<std::uint64_t> delayedSequence; // set for a delayed task that fell due
        Task task;
    };
    std::deque<Ready> ready;
    // Keyed by deadline, then by the order of posting, so equal deadlines keep their order.
    std::map<std::pair<double, std::uint64_t>, Task> delayed;
    std::uint64_t nextSequence = 0;
    std::thread::id thread;
    std::function<void()> wake;
    bool ended = false;
};

bool MainExecutor::Scheduled::State::post(const std::shared_ptr<State>& state, Task task)
{
    std::function<void()> wake;
    {
        std::lock_guard guard(state->lock);
        if (state->ended)
            return false;
        state->ready.push_back({ std::nullopt, std::move(task) });
        wake = state->wake;
    }
    state->posted.notify_all();
    if (wake)
        wake();
    return true;
}

namespace {

const Log& mainExecutorLog()
{
    static const Log log("MainExecutor");
    return log;
}

std::chrono::steady_clock::duration seconds(double value)
{
    // Clamped so that a huge timeout cannot overflow the clock's tick count.
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(std::min(value, 1e9)));
}

}

MainExecutor::Scheduled::Scheduled(std::weak_ptr<State> state, double deadline, std::uint64_t sequence)
    : m_state(std::move(state))
    , m_deadline(deadline)
    , m_sequence(sequence)
{
}

void MainExecutor::Scheduled::cancel() const
{
    auto state = m_state.lock();
    if (!state)
        return;
    Task released;
    {
        std::lock_guard guard(state->lock);
        auto found = state->delayed.find({ m_deadline, m_sequence });
        if (found != state->delayed.end()) {
            released = std::move(found->second);
            state->delayed.erase(found);
        } else {
            // Due already but not yet run: it must not run either.
            auto queued = std::find_if(state->ready.begin(), state->ready.end(),
                [&](const State::Ready& entry) { return entry.delayedSequence == m_sequence; });
            if (queued == state->ready.end())
                return;
            released = std::move(queued->task);
            state->ready.erase(queued);
        }
    }
    // The task's captures are destroyed here, outside the lock: they may post or cancel themselves.
}

MainExecutor::MainExecutor(const Clock& clock)
    : m_clock(clock)
    , m_state(std::make_shared<Scheduled::State>())
{
    m_state->thread = std::this_thread::get_id();
}

MainExecutor::~MainExecutor()
{
    std::deque<Scheduled::State::Ready> ready;
    std::map<std::pair<double, std::uint64_t>, Task> delayed;
    std::function<void()> wake;
    {
        std::lock_guard guard(m_state->lock);
        ready.swap(m_state->ready);
        delayed.swap(m_state->delayed);
        // A poster that still holds the state must neither queue tasks nor wake a loop that is gone.
        m_state->ended = true;
        wake.swap(m_state->wake);
    }
}

void MainExecutor::Poster::post(Task task) const
{
    if (auto state = m_state.lock())
        Scheduled::State::post(state, std::move(task));
}

MainExecutor& MainExecutor::shared()
{
    // Never destroyed: tasks of other threads may still post while the process exits.
    static MainExecutor* executor = new MainExecutor(Clock::system());
    return *executor;
}

void MainExecutor::post(Task task)
{
    Scheduled::State::post(m_state, std::move(task));
}

MainExecutor::Scheduled MainExecutor::postAfter(double delaySeconds, Task task)
{
    if (!std::isfinite(delaySeconds) || delaySeconds < 0)
        delaySeconds = 0;
    double deadline = m_clock.continuousNow() + delaySeconds;
    std::uint64_t sequence = 0;
    std::function<void()> wake;
    {
        std::lock_guard guard(m_state->lock);
        sequence = m_state->nextSequence++;
        m_state->delayed.emplace(std::pair { deadline, sequence }, std::move(task));
        wake = m_state->wake;
    }
    m_state->posted.notify_all();
    if (wake)
        wake();
    return Scheduled(m_state, deadline, sequence);
}

bool MainExecutor::isCurrent() const
{
    std::lock_guard guard(m_state->lock);
    return m_state->thread == std::this_thread::get_id();
}

void MainExecutor::bindToCurrentThread()
{
    std::lock_guard guard(m_state->lock);
    m_state->thread = std::this_thread::get_id();
}

void MainExecutor::setWakeHandler(std::function<void()> wake)
{
    std::lock_guard guard(m_state->lock);
    m_state->wake = std::move(wake);
}

std::optional<double> MainExecutor::nextDeadline() const
{
    std::lock_guard guard(m_state->lock);
    if (m_state->delayed.empty())
        return std::nullopt;
    return m_state->delayed.begin()->first.first;
}

bool MainExecutor::runOne()
{
    Task task;
    {
        double now = m_clock.continuousNow();
        std::lock_guard guard(m_state->lock);
        // Due delayed tasks join the queue first, in deadline order, behind what is already there.
        while (!m_state->delayed.empty() && m_state->delayed.begin()->first.first <= now) {
            auto first = m_state->delayed.begin();
            m_state->ready.push_back({ first->first.second, std::move(first->second) });
            m_state->delayed.erase(first);
        }
        if (m_state->ready.empty())
            return false;
        task = std::move(m_state->ready.front().task);
        m_state->ready.pop_front();
    }
    try {
        if (task)
            task();
    } catch (const std::exception& error) {
        // A task must handle its own failures; one that escapes is a defect, but it must not take
        // the loop, and every later task with it, down.
        mainExecutorLog().fault("A main-thread task failed", { publicField("error", error.what()) });
    }
    return true;
}

std::size_t MainExecutor::runReady()
{
    std::size_t available = 0;
    {
        double now = m_clock.continuousNow();
        std::lock_guard guard(m_state->lock);
        available = m_state->ready.size();
        for (auto& entry : m_state->delayed) {
            if (entry.first.first > now)
                break;
            ++available;
        }
    }
    std::size_t ran = 0;
    while (ran < available && runOne())
        ++ran;
    return ran;
}

std::size_t MainExecutor::runUntilIdle()
{
    std::size_t ran = 0;
    while (runOne())
        ++ran;
    return ran;
}

bool MainExecutor::runUntil(const std::function<bool()>& condition, double timeoutSeconds)
{
    auto giveUp = std::chrono::steady_clock::now() + seconds(timeoutSeconds);
    while (!condition()) {
        if (runOne())
            continue;
        auto now = std::chrono::steady_clock::now();
        if (now >= giveUp)
            return false;
        std::unique_lock guard(m_state->lock);
        auto wakeAt = giveUp;
        const std::size_t delayedCount = m_state->delayed.size();
        const double earliest = delayedCount == 0 ? std::numeric_limits<double>::infinity() : m_state->delayed.begin()->first.first;
        if (delayedCount != 0) {
            double wait = earliest - m_clock.continuousNow();
            wakeAt = std::min(wakeAt, now + seconds(std::max(wait, 0.0)));
        }
        // A task posted from another thread with a delay may fall due before the time waited for.
        m_state->posted.wait_until(guard, wakeAt, [&] {
            return !m_state->ready.empty() || (!m_state->delayed.empty() && m_state->delayed.begin()->first.first < earliest);
        });
    }
    return true;
}

}
