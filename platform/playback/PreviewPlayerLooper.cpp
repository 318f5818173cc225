#include "platform/playback/PreviewPlayerLooper.h"

#include <algorithm>

namespace kestrovane {

PreviewPlayerLooper::PreviewPlayerLooper(PreviewPlayerQueue& queue, const PreviewPlayerItem& templateItem)
    : m_queue(queue)
    , m_template(templateItem)
{
    m_template.setStatus(PreviewPlayerItem::Status::unknown);
    for (int copy = 0; copy < queuedCopies; ++copy)
        queueCopy();
    m_listener = m_queue.addEndListener([this](const PreviewPlayerQueue::Item& ended) {
        if (std::erase(m_copies, ended) == 0)
            return;
        // A copy that paused or stayed at its end is still queued; it plays again only once it leaves.
        if (std::ranges::find(m_queue.items(), ended) != m_queue.items().end()) {
            m_copies.insert(m_copies.begin(), ended);
            return;
        }
        queueCopy();
    });
}

PreviewPlayerLooper::~PreviewPlayerLooper()
{
    m_queue.removeEndListener(m_listener);
}

void PreviewPlayerLooper::queueCopy()
{
    auto copy = std::make_shared<PreviewPlayerItem>(m_template);
    if (m_queue.insert(copy, nullptr))
        m_copies.push_back(std::move(copy));
}

std::vector<PreviewPlayerQueue::Item> PreviewPlayerLooper::loopingPlayerItems() const
{
    std::vector<PreviewPlayerQueue::Item> queued;
    for (const auto& item : m_queue.items()) {
        if (std::ranges::find(m_copies, item) != m_copies.end())
            queued.push_back(item);
    }
    return queued;
}

}
