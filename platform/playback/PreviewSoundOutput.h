#pragma once

#include "platform/playback/PreviewPlayerQueue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kestrovane {

class PreviewItemDecoding;
class PulsePlaybackStream;

// Where a preview player's sound goes: one playback stream on the sound server (PulseAudio, or
// PipeWire's pipewire-pulse), or nowhere. It plays the current item's sound from where the player
// starts it and, once that has all been written, the next item's from its start without a gap, and
// tells how much of each item's sound has been heard, which the player's clock follows. Without a
// server, or when the stream fails, the player plays on silently; a connection is tried again at the
// next start of playback. Main thread only.
class PreviewSoundOutput {
public:
    enum class Kind { none, soundServer };
    using Item = PreviewPlayerQueue::Item;
    using DecodingOf = std::function<PreviewItemDecoding*(const Item&)>;

    // Sound written ahead of what is heard.
    static constexpr double bufferSeconds = 0.15;

    PreviewSoundOutput(Kind, DecodingOf);
    ~PreviewSoundOutput();
    PreviewSoundOutput(const PreviewSoundOutput&) = delete;
    PreviewSoundOutput& operator=(const PreviewSoundOutput&) = delete;

    // The next start may connect to the server, when there is no stream.
    void allowConnecting() { m_mayConnect = true; }
    // Plays the item's sound from the item time at the rate, on a flushed stream; answers whether its
    // sound now plays (there is a stream, the item has sound, and the rate keeps its pitch).
    bool start(const Item&, double itemTime, double rate);
    // Silence: the stream is corked and flushed, no item's sound plays.
    void stop();
    // Writes what the stream takes, at the gain: the playing sounds in order and, once the last has
    // all been written, `next`'s (when it has sound) from its start at the rate.
    void feed(const Item& next, double rate, float gain);
    // Seconds of the item's sound heard since it started (0 until the server tells); none when its
    // sound does not play.
    std::optional<double> heardSeconds(const Item&);
    // Whether the item's sound plays (written after an earlier item's, or started for it).
    bool plays(const Item&) const;
    // Whether all of the item's sound has been heard (an item whose sound ends before its pictures).
    bool finished(const Item&);
    // Forgets the sounds of the items before this one, which have been heard.
    void dropBefore(const Item&);
    // Whether the stream failed since the last look (a server restarted, an output gone): it is let
    // go, logged, and tried again at the next start.
    bool checkFailure();

private:
    struct Sound {
        Item item;
        std::uint64_t number = 0;
        // Frames written since the flush when its first frame was.
        std::uint64_t startFrame = 0;
        bool ended = false;
        // Once it has all been written: the frames written since the flush when its last frame was.
        std::uint64_t endFrame = 0;
    };

    bool connect();

    Kind m_kind;
    DecodingOf m_decodingOf;
    std::unique_ptr<PulsePlaybackStream> m_stream;
    std::vector<Sound> m_sounds;
    std::uint64_t m_written = 0;
    std::vector<float> m_buffer;
    bool m_mayConnect = true;
    bool m_unavailableLogged = false;
    bool m_triggered = false;
};

}
