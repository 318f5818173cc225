#pragma once

#include "platform/playback/PreviewPlayerQueue.h"

#include <memory>
#include <vector>

namespace kestrovane {

class Clock;
class EditorViewModel;
class PreviewPlayer;
class PreviewQueuePlayer;
class PreviewVideoOutput;

// The video side of an editor's preview player, as the preview draws it: the items that can become
// current, their picture outputs and the item time of a display tick. Only the playback backend's
// queue player has video outputs; a player without them shows no pictures.
namespace PreviewPlayerVideo {

PreviewQueuePlayer* engine(PreviewPlayer*);

// Every item that can become current, once each: the current one first, then the rest of the queue
// (a looper's copies among them).
std::vector<PreviewPlayerQueue::Item> activeItems(PreviewQueuePlayer&);

// The current item's time at a host time on the clock's continuous seconds (the player counts on the
// host clock, which stops while the computer sleeps); not finite without a ready item.
double itemTime(const PreviewQueuePlayer&, const Clock&, double hostTime);

}

}
