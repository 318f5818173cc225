#include "platform/exec/SerialQueue.h"

#include "platform/fs/FileDescriptor.h"
#include "platform/fs/PosixError.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace kestrovane {

struct SerialQueue::ReadableWatch::State {
    int descriptor = -1;
    FileDescriptor wake;
    std::atomic<bool> cancelled = false;
    std::function<void()> onReadable;
    std::function<void()> onCancel;
    std::function<void(std::function<void()>)> submit;
    std::function<bool(const std::function<void()>&)> runIfIdle;
    std::promise<void> finishing;
    std::shared_future<void> finished = finishing.get_future().share();
};

namespace {

using State = SerialQueue::ReadableWatch::State;

// Hands one readiness to the queue and waits until the job has run (or was dropped with the pool):
// looking again earlier would report the same readiness twice. On an idle queue this thread runs the
// job itself, as the queue's next job, and no other thread is woken for it.
void deliverReadiness(const std::shared_ptr<State>& state)
{
    auto onReadable = [state] {
        if (!state->cancelled)
            state->onReadable();
    };
    if (state->runIfIdle(onReadable))
        return;
    auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    state->submit([onReadable, ran] {
        onReadable();
        ran->set_value();
    });
    done.wait();
}

void watch(const std::shared_ptr<State>& state)
{
    while (!state->cancelled) {
        pollfd descriptors[2] = { { state->descriptor, POLLIN, 0 }, { state->wake.get(), POLLIN, 0 } };
        int ready = ::poll(descriptors, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || state->cancelled || (descriptors[0].revents & POLLNVAL))
            break;
        if (descriptors[0].revents != 0)
            deliverReadiness(state);
    }
    // Every readiness job has run by now, so the cancellation job is the last one of this watch.
    state->submit([state] { state->onCancel(); });
    state->finishing.set_value();
}

}

SerialQueue::ReadableWatch::ReadableWatch(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

SerialQueue::ReadableWatch::~ReadableWatch()
{
    cancel();
}

std::shared_future<void> SerialQueue::ReadableWatch::finished() const
{
    return m_state->finished;
}

void SerialQueue::ReadableWatch::cancel()
{
    if (m_state->cancelled.exchange(true))
        return;
    std::uint64_t one = 1;
    // The watching thread sees the flag at its next look even if this write were lost.
    [[maybe_unused]] auto written = ::write(m_state->wake.get(), &one, sizeof one);
}

std::unique_ptr<SerialQueue::ReadableWatch> SerialQueue::watchReadable(int descriptor, std::function<void()> onReadable,
    std::function<void()> onCancel)
{
    auto state = std::make_shared<ReadableWatch::State>();
    state->descriptor = descriptor;
    state->wake = FileDescriptor(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!state->wake)
        throw PosixError(errno, "eventfd");
    state->onReadable = std::move(onReadable);
    state->onCancel = std::move(onCancel);
    state->submit = [shared = m_shared, &pool = m_pool](std::function<void()> job) { submit(shared, pool, std::move(job)); };
    state->runIfIdle = [shared = m_shared, &pool = m_pool](const std::function<void()>& job) {
        return runIfIdle(shared, pool, [&job] { runCatching(job); });
    };
    // The thread keeps the state alive and ends by itself once cancelled; nobody waits for it, so a
    // cancellation from a job of the queue cannot wait on the queue.
    std::thread([state] { watch(state); }).detach();
    return std::unique_ptr<ReadableWatch>(new ReadableWatch(state));
}

}
