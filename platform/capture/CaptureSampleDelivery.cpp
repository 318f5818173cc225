#include "platform/capture/CaptureSampleDelivery.h"

#include "platform/exec/SerialQueue.h"

namespace kestrovane {

CaptureSampleDelivery::CaptureSampleDelivery(CaptureStream::Output output, SerialQueue& queue, std::size_t depth)
    : m_shared(std::make_shared<Shared>())
    , m_queue(queue)
{
    m_shared->output = std::move(output);
    m_shared->depth = depth > 0 ? depth : 1;
}

CaptureSampleDelivery::~CaptureSampleDelivery()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->closed = true;
    m_shared->pending.clear();
}

void CaptureSampleDelivery::deliver(CaptureSample sample)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->closed)
            return;
        if (m_shared->pending.size() >= m_shared->depth) {
            m_shared->pending.pop_front();
            ++m_shared->dropped;
        }
        m_shared->pending.push_back(std::move(sample));
        if (m_shared->drainScheduled)
            return;
        m_shared->drainScheduled = true;
    }
    m_queue.async([shared = m_shared] { drain(shared); });
}

void CaptureSampleDelivery::drain(const std::shared_ptr<Shared>& shared)
{
    for (;;) {
        CaptureSample sample;
        {
            std::lock_guard guard(shared->lock);
            if (shared->closed || shared->pending.empty()) {
                shared->drainScheduled = false;
                return;
            }
            sample = std::move(shared->pending.front());
            shared->pending.pop_front();
        }
        shared->output(sample);
    }
}

std::uint64_t CaptureSampleDelivery::droppedCount() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->dropped;
}

void CaptureSampleDelivery::close()
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->closed = true;
        m_shared->pending.clear();
    }
    // The queue runs one job at a time: once this empty job ran, no handler call is under way.
    m_queue.sync([] { });
}

}
