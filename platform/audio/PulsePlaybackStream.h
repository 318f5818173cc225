#pragma once

#include <cstddef>
#include <memory>
#include <optional>

namespace kestrovane {

// One stream that plays interleaved 32-bit float audio on the sound server's default output, over a
// connection of its own (PulseAudio, or PipeWire's pipewire-pulse: only the PulseAudio protocol is
// spoken). It starts corked. The writer keeps it filled; what it reports of the sound heard follows
// the server's timing (interpolated between its updates). Main thread only; the server's side runs
// on the connection's thread.
class PulsePlaybackStream {
public:
    // Connects and makes the stream, with about `bufferSeconds` of sound written ahead of what is
    // heard. Throws pulse::ConnectionFailure when no server answers or the stream cannot be made.
    static std::unique_ptr<PulsePlaybackStream> open(int sampleRate, int channelCount, double bufferSeconds);
    ~PulsePlaybackStream();
    PulsePlaybackStream(const PulsePlaybackStream&) = delete;
    PulsePlaybackStream& operator=(const PulsePlaybackStream&) = delete;

    // Whether the server, the connection or the stream failed since the open.
    bool failed() const;

    // Paused: what is written waits. Playing: it is heard.
    void setCorked(bool);
    // Drops what was written and not yet heard, and counts what is heard from 0 again.
    void flush();
    // How many frames the stream takes now without growing past its buffer.
    std::size_t writableFrames();
    void write(const float* interleaved, std::size_t frames);
    // Plays what was written even though less than the buffer is there (the end of the sound).
    void trigger();
    // Seconds of what was written since the last flush that have been heard; none while the server's
    // timing is not known yet (just after a flush).
    std::optional<double> heardSeconds();

    struct State;

private:
    explicit PulsePlaybackStream(std::unique_ptr<State>);
    std::unique_ptr<State> m_state;
};

}
