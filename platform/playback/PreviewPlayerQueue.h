#pragma once

#include "platform/playback/PreviewPlayerItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kestrovane {

// The ordered items of a preview player: the first is the current one. When the current item reaches
// its end the queue acts as it is told: advance (the item leaves and the next one is current), pause
// or nothing; listeners hear of each item that ended, once per pass. Main thread only.
class PreviewPlayerQueue {
public:
    using Item = std::shared_ptr<PreviewPlayerItem>;
    enum class ActionAtItemEnd { advance, pause, none };
    using EndListener = std::function<void(const Item& ended)>;
    using ListenerToken = std::uint64_t;

    const std::vector<Item>& items() const { return m_items; }
    // None when the queue is empty.
    Item currentItem() const;

    // An item goes in once, after a queued item or, after none, at the end.
    bool canInsert(const Item&, const Item& after) const;
    // Answers whether it went in.
    bool insert(Item, const Item& after);
    void remove(const Item&);
    void removeAll();
    void advanceToNextItem();

    ActionAtItemEnd actionAtItemEnd() const { return m_action; }
    void setActionAtItemEnd(ActionAtItemEnd action) { m_action = action; }

    // The player reports that the current item played to its end; answers what the queue did about it.
    ActionAtItemEnd currentItemEnded();

    ListenerToken addEndListener(EndListener);
    void removeEndListener(ListenerToken);

private:
    std::vector<Item> m_items;
    ActionAtItemEnd m_action = ActionAtItemEnd::advance;
    std::vector<std::pair<ListenerToken, EndListener>> m_listeners;
    ListenerToken m_lastToken = 0;
};

}
