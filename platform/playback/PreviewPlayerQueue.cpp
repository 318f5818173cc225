#include "platform/playback/PreviewPlayerQueue.h"

#include <algorithm>

namespace kestrovane {

PreviewPlayerQueue::Item PreviewPlayerQueue::currentItem() const
{
    return m_items.empty() ? nullptr : m_items.front();
}

bool PreviewPlayerQueue::canInsert(const Item& item, const Item& after) const
{
    if (!item || std::ranges::find(m_items, item) != m_items.end())
        return false;
    return !after || std::ranges::find(m_items, after) != m_items.end();
}

bool PreviewPlayerQueue::insert(Item item, const Item& after)
{
    if (!canInsert(item, after))
        return false;
    const auto position = after ? std::ranges::find(m_items, after) + 1 : m_items.end();
    m_items.insert(position, std::move(item));
    return true;
}

void PreviewPlayerQueue::remove(const Item& item)
{
    std::erase(m_items, item);
}

void PreviewPlayerQueue::removeAll()
{
    m_items.clear();
}

void PreviewPlayerQueue::advanceToNextItem()
{
    if (!m_items.empty())
        m_items.erase(m_items.begin());
}

PreviewPlayerQueue::ActionAtItemEnd PreviewPlayerQueue::currentItemEnded()
{
    const Item ended = currentItem();
    if (!ended)
        return ActionAtItemEnd::none;
    const ActionAtItemEnd action = m_action;
    if (action == ActionAtItemEnd::advance)
        advanceToNextItem();
    // A listener may add or remove listeners; it hears of this end from a copy of the list.
    const auto listeners = m_listeners;
    for (const auto& [token, listener] : listeners)
        listener(ended);
    return action;
}

PreviewPlayerQueue::ListenerToken PreviewPlayerQueue::addEndListener(EndListener listener)
{
    m_listeners.emplace_back(++m_lastToken, std::move(listener));
    return m_lastToken;
}

void PreviewPlayerQueue::removeEndListener(ListenerToken token)
{
    std::erase_if(m_listeners, [token](const auto& entry) { return entry.first == token; });
}

}
