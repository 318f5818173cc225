#include "platform/capture/CaptureSampleDelivery.h"

#include "platform/exec/SerialQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrovane {

namespace {

// Adds what `lost` stood for to the counts of the sample handed in its place.
void carryLoss(const CaptureSample& lost, CaptureSample& into)
{
    into.droppedBefore += lost.droppedBefore + ((lost.frame || lost.audio) ? 1 : 0);
    into.skippedBefore += lost.skippedBefore;
}

}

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

void CaptureSampleDelivery::deliver(CaptureSample sample, bool kept)
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_shared->closed)
            return;
        auto& pending = m_shared->pending;
        if (pending.size() >= m_shared->depth) {
            const auto oldest = std::find_if(pending.begin(), pending.end(), [](const Pending& waiting) { return !waiting.kept; });
            if (oldest != pending.end()) {
                const auto next = std::next(oldest);
                carryLoss(oldest->sample, next != pending.end() ? next->sample : sample);
                pending.erase(oldest);
                ++m_shared->dropped;
            }
        }
        pending.push_back({ std::move(sample), kept });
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
            sample = std::move(shared->pending.front().sample);
            shared->pending.pop_front();
        }
        shared->output(sample);
    }
}

bool CaptureSampleDelivery::handlerQueueIsCurrent() const
{
    return m_queue.isCurrent();
}

std::uint64_t CaptureSampleDelivery::droppedCount() const
{
    std::lock_guard guard(m_shared->lock);
    return m_shared->dropped;
}

void CaptureSampleDelivery::close(std::optional<CaptureSample> last, Waiting waiting)
{
    std::vector<CaptureSample> handed;
    {
        std::lock_guard guard(m_shared->lock);
        // The first close has already waited for the handler and had its say.
        if (std::exchange(m_shared->closed, true))
            return;
        for (auto& pending : m_shared->pending) {
            if (waiting == Waiting::hand)
                handed.push_back(std::move(pending.sample));
            else if (last)
                carryLoss(pending.sample, *last);
        }
        m_shared->pending.clear();
    }
    if (last)
        handed.push_back(std::move(*last));
    if (m_queue.isCurrent()) {
        for (const auto& sample : handed)
            m_shared->output(sample);
        return;
    }
    // The queue runs one job at a time: when this job runs, no other handler call is under way, and a
    // drain that is still queued finds the delivery closed.
    auto finished = std::make_shared<bool>(false);
    m_queue.async([shared = m_shared, finished, handed = std::move(handed)] {
        // The waiting close is released however the handler ends.
        struct Release {
            Shared& shared;
            bool& finished;
            ~Release()
            {
                std::lock_guard guard(shared.lock);
                finished = true;
                shared.changed.notify_all();
            }
        } release { *shared, *finished };
        for (const auto& sample : handed) {
            {
                std::lock_guard guard(shared->lock);
                if (shared->abandoned)
                    return;
            }
            shared->output(sample);
        }
    });
    std::unique_lock guard(m_shared->lock);
    m_shared->changed.wait(guard, [&] { return *finished || m_shared->abandoned; });
}

void CaptureSampleDelivery::abandonFromHandlerQueue()
{
    std::lock_guard guard(m_shared->lock);
    m_shared->closed = true;
    m_shared->abandoned = true;
    m_shared->pending.clear();
    m_shared->changed.notify_all();
}

}
