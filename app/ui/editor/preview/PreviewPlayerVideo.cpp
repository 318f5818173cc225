#include "app/ui/editor/preview/PreviewPlayerVideo.h"

#include "platform/exec/Clock.h"
#include "platform/playback/PreviewQueuePlayer.h"

#include <algorithm>

namespace kestrovane::PreviewPlayerVideo {

PreviewQueuePlayer* engine(PreviewPlayer* player)
{
    return dynamic_cast<PreviewQueuePlayer*>(player);
}

std::vector<PreviewPlayerQueue::Item> activeItems(PreviewQueuePlayer& player)
{
    std::vector<PreviewPlayerQueue::Item> items;
    const auto add = [&](const PreviewPlayerQueue::Item& item) {
        if (item && std::ranges::find(items, item) == items.end())
            items.push_back(item);
    };
    add(player.queue().currentItem());
    for (const auto& item : player.queue().items())
        add(item);
    return items;
}

double itemTime(const PreviewQueuePlayer& player, const Clock& clock, double hostTime)
{
    return player.itemTime(hostTime + (clock.hostNow() - clock.continuousNow()));
}

}
