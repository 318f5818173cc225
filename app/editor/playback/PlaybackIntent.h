#pragma once

namespace kestrovane {

// What the user last asked playback to do, as opposed to what the player is doing at the moment.
// Position prediction, speed changes at clip edges and the restoring of live playback act only while
// it is `playing`.
enum class PlaybackIntent {
    playing,
    paused,
};

}
