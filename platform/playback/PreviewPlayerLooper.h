#pragma once

#include "platform/playback/PreviewPlayerQueue.h"

#include <vector>

namespace kestrovane {

// Keeps copies of a template item queued on a player's queue, and queues one again whenever a copy
// ends, so playback wraps from the end to the start without a pause: the next copy is already queued
// (and loaded) when one ends. Releasing the looper stops the re-queuing; the copies stay queued.
// Main thread only; the queue outlives the looper.
class PreviewPlayerLooper {
public:
    static constexpr int queuedCopies = 3;

    PreviewPlayerLooper(PreviewPlayerQueue&, const PreviewPlayerItem& templateItem);
    ~PreviewPlayerLooper();
    PreviewPlayerLooper(const PreviewPlayerLooper&) = delete;
    PreviewPlayerLooper& operator=(const PreviewPlayerLooper&) = delete;

    // The copies queued now, in queue order.
    std::vector<PreviewPlayerQueue::Item> loopingPlayerItems() const;

private:
    void queueCopy();

    PreviewPlayerQueue& m_queue;
    PreviewPlayerItem m_template;
    std::vector<PreviewPlayerQueue::Item> m_copies;
    PreviewPlayerQueue::ListenerToken m_listener = 0;
};

}
