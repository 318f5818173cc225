#pragma once

#include "platform/capture/CaptureStream.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace kestrovane {

class SerialQueue;

// Hands the samples of one output to its handler on the handler's queue, holding at most `depth`
// that are not yet handled: one more pushes out the oldest, so a slow handler sees the newest
// pictures and never makes the capture wait. A sample delivered as kept is never pushed out. What a
// pushed-out sample carried (a picture or sound, and what it said was lost before it) is added to
// the next sample's lost counts, so the handler hears of every loss.
class CaptureSampleDelivery {
public:
    CaptureSampleDelivery(CaptureStream::Output, SerialQueue&, std::size_t depth);
    ~CaptureSampleDelivery();
    CaptureSampleDelivery(const CaptureSampleDelivery&) = delete;
    CaptureSampleDelivery& operator=(const CaptureSampleDelivery&) = delete;

    void deliver(CaptureSample, bool kept = false);
    // Samples pushed out before they were handled.
    std::uint64_t droppedCount() const;
    // What a close does with the samples still waiting: hands them on before the last one, or drops
    // them (for an output nobody listens to any more), counting them in the last one.
    enum class Waiting { hand, drop };
    // Waits for a handler call that is running, hands or drops what is waiting, then hands `last` to
    // the handler when there is one; no sample is handled after this returns. Must not be called from
    // a worker-pool job other than the handler queue's own: it waits on that queue. Closing again
    // does nothing.
    void close(std::optional<CaptureSample> last = std::nullopt, Waiting = Waiting::drop);
    // Whether the caller runs on the handler's queue.
    bool handlerQueueIsCurrent() const;
    // Closes from a job of the handler's queue whose caller goes away: nothing more is handled, not
    // even a last sample, and a close waiting on the queue from another thread returns at once
    // instead of waiting behind the job that calls this.
    void abandonFromHandlerQueue();

private:
    struct Pending {
        CaptureSample sample;
        bool kept = false;
    };
    struct Shared {
        std::mutex lock;
        std::deque<Pending> pending;
        bool drainScheduled = false;
        bool closed = false;
        bool abandoned = false;
        // Wakes a close waiting for its job on the handler's queue.
        std::condition_variable changed;
        std::uint64_t dropped = 0;
        CaptureStream::Output output;
        std::size_t depth = 0;
    };
    static void drain(const std::shared_ptr<Shared>&);

    std::shared_ptr<Shared> m_shared;
    SerialQueue& m_queue;
};

}
