#pragma once

#include "platform/capture/CaptureStream.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace kestrovane {

class SerialQueue;

// Hands the samples of one output to its handler on the handler's queue, holding at most `depth`
// that are not yet handled: one more pushes out the oldest, so a slow handler sees the newest
// pictures and never makes the capture wait.
class CaptureSampleDelivery {
public:
    CaptureSampleDelivery(CaptureStream::Output, SerialQueue&, std::size_t depth);
    ~CaptureSampleDelivery();
    CaptureSampleDelivery(const CaptureSampleDelivery&) = delete;
    CaptureSampleDelivery& operator=(const CaptureSampleDelivery&) = delete;

    void deliver(CaptureSample);
    // Samples pushed out before they were handled.
    std::uint64_t droppedCount() const;
    // Drops what is waiting and waits for a handler call that is running; no sample is handled after
    // this returns. Must not be called from a worker-pool job: it waits on the handler's queue.
    void close();

private:
    struct Shared {
        std::mutex lock;
        std::deque<CaptureSample> pending;
        bool drainScheduled = false;
        bool closed = false;
        std::uint64_t dropped = 0;
        CaptureStream::Output output;
        std::size_t depth = 0;
    };
    static void drain(const std::shared_ptr<Shared>&);

    std::shared_ptr<Shared> m_shared;
    SerialQueue& m_queue;
};

}
