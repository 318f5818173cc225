#include "platform/playback/PreviewVideoOutput.h"

#include "platform/exec/SerialQueue.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrovane {

PreviewVideoOutput::PreviewVideoOutput(SerialQueue& notices, Delegate delegate)
    : m_notices(notices)
    , m_delegate(std::make_shared<Notified>())
{
    m_delegate->delegate = std::move(delegate);
}

PreviewVideoOutput::~PreviewVideoOutput()
{
    // A notice already queued finds nothing to call.
    std::scoped_lock lock(m_delegate->lock);
    m_delegate->delegate = {};
}

void PreviewVideoOutput::notify(std::function<void()> Delegate::*which)
{
    m_notices.async([notified = m_delegate, which] {
        std::function<void()> callback;
        {
            std::scoped_lock lock(notified->lock);
            callback = notified->delegate.*which;
        }
        if (callback)
            callback();
    });
}

void PreviewVideoOutput::deliver(Frame frame)
{
    bool told = false;
    bool flushed = false;
    {
        std::scoped_lock lock(m_lock);
        if (!m_frames.empty() && frame.itemTime <= m_frames.back().itemTime) {
            m_frames.clear();
            m_lastCopiedTime.reset();
            flushed = true;
        }
        m_frames.push_back(std::move(frame));
        ++m_deliveries;
        if (m_frames.size() > capacity)
            m_frames.pop_front();
        told = m_pendingRequest.has_value();
        m_pendingRequest.reset();
    }
    if (flushed)
        notify(&Delegate::sequenceWasFlushed);
    if (told)
        notify(&Delegate::mediaDataWillChange);
}

void PreviewVideoOutput::flush()
{
    {
        std::scoped_lock lock(m_lock);
        m_frames.clear();
        m_lastCopiedTime.reset();
        m_deliveriesLookedAt = m_deliveries;
    }
    notify(&Delegate::sequenceWasFlushed);
}

std::size_t PreviewVideoOutput::queuedFrameCount() const
{
    std::scoped_lock lock(m_lock);
    return m_frames.size();
}

bool PreviewVideoOutput::hasNewFrame(double itemTime) const
{
    std::scoped_lock lock(m_lock);
    for (const auto& frame : m_frames) {
        if (frame.itemTime > itemTime)
            break;
        if (!m_lastCopiedTime || frame.itemTime > *m_lastCopiedTime)
            return true;
    }
    return false;
}

std::optional<PreviewVideoOutput::Frame> PreviewVideoOutput::copyFrame(double itemTime)
{
    std::scoped_lock lock(m_lock);
    m_deliveriesLookedAt = m_deliveries;
    // The first frame after the time; the one before it is on screen.
    const auto after = std::ranges::find_if(m_frames, [itemTime](const Frame& frame) { return frame.itemTime > itemTime; });
    if (after == m_frames.begin())
        return std::nullopt;
    Frame shown = *std::prev(after);
    m_frames.erase(m_frames.begin(), std::prev(after));
    m_lastCopiedTime = shown.itemTime;
    return shown;
}

void PreviewVideoOutput::requestNotificationOfMediaDataChange(double advanceIntervalSeconds)
{
    bool arrived = false;
    {
        std::scoped_lock lock(m_lock);
        arrived = m_deliveries != m_deliveriesLookedAt;
        if (arrived)
            m_pendingRequest.reset();
        else
            m_pendingRequest = std::isfinite(advanceIntervalSeconds) ? std::max(advanceIntervalSeconds, 0.0) : 0.0;
    }
    if (arrived)
        notify(&Delegate::mediaDataWillChange);
}

std::optional<double> PreviewVideoOutput::pendingRequestInterval() const
{
    std::scoped_lock lock(m_lock);
    return m_pendingRequest;
}

}
