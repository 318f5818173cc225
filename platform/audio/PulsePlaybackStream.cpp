#include "platform/audio/PulsePlaybackStream.h"

#include "platform/audio/PulseThreadedConnection.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace kestrovane {

struct PulsePlaybackStream::State {
    std::unique_ptr<pulse::ThreadedConnection> connection;
    pa_stream* stream = nullptr;
    pa_sample_spec spec {};
    std::atomic<bool> failed { false };
    // Frames written since the last flush.
    std::uint64_t written = 0;

    ~State()
    {
        if (connection) {
            {
                pulse::ThreadedConnection::Lock lock(*connection);
                if (stream) {
                    pa_stream_set_state_callback(stream, nullptr, nullptr);
                    pa_stream_disconnect(stream);
                }
            }
            connection->stop();
        }
        if (stream)
            pa_stream_unref(stream);
    }

    // Runs an operation's request without waiting for its end.
    static void release(pa_operation* operation)
    {
        if (operation)
            pa_operation_unref(operation);
    }
};

PulsePlaybackStream::PulsePlaybackStream(std::unique_ptr<State> state)
    : m_state(std::move(state))
{
}

PulsePlaybackStream::~PulsePlaybackStream() = default;

std::unique_ptr<PulsePlaybackStream> PulsePlaybackStream::open(int sampleRate, int channelCount, double bufferSeconds)
{
    auto state = std::make_unique<State>();
    State& self = *state;
    self.spec = { PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate), static_cast<std::uint8_t>(channelCount) };
    if (!pa_sample_spec_valid(&self.spec))
        throw pulse::ConnectionFailure("The audio format cannot be played.");
    self.connection = pulse::ThreadedConnection::connect([&self] { self.failed = true; });
    pulse::ThreadedConnection::Lock lock(*self.connection);
    self.stream = pa_stream_new(self.connection->context(), "Kestrovane preview", &self.spec, nullptr);
    if (!self.stream)
        throw pulse::ConnectionFailure("The audio stream could not be made.");
    pa_stream_set_state_callback(self.stream, [](pa_stream* stream, void* user) {
        auto& state = *static_cast<State*>(user);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            state.failed = true;
        state.connection->signal();
    }, &self);
    // A short buffer: pauses and seeks cork and flush it, and each start waits for it to fill once
    // (the server holds a stream back until its buffer is full, and again after it ran dry).
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(static_cast<pa_usec_t>(bufferSeconds * 1e6), &self.spec));
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(-1);
    const auto flags = static_cast<pa_stream_flags_t>(
        PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_playback(self.stream, nullptr, &attributes, flags, nullptr, nullptr) < 0 || !self.connection->waitUntilReady(self.stream))
        throw pulse::ConnectionFailure("The audio output could not be played to.");
    return std::unique_ptr<PulsePlaybackStream>(new PulsePlaybackStream(std::move(state)));
}

bool PulsePlaybackStream::failed() const
{
    return m_state->failed;
}

void PulsePlaybackStream::setCorked(bool corked)
{
    pulse::ThreadedConnection::Lock lock(*m_state->connection);
    State::release(pa_stream_cork(m_state->stream, corked ? 1 : 0, nullptr, nullptr));
}

void PulsePlaybackStream::flush()
{
    pulse::ThreadedConnection::Lock lock(*m_state->connection);
    State::release(pa_stream_flush(m_state->stream, nullptr, nullptr));
    m_state->written = 0;
}

std::size_t PulsePlaybackStream::writableFrames()
{
    pulse::ThreadedConnection::Lock lock(*m_state->connection);
    const std::size_t bytes = pa_stream_writable_size(m_state->stream);
    return bytes == static_cast<std::size_t>(-1) ? 0 : bytes / pa_frame_size(&m_state->spec);
}

void PulsePlaybackStream::write(const float* interleaved, std::size_t frames)
{
    if (frames == 0)
        return;
    pulse::ThreadedConnection::Lock lock(*m_state->connection);
    // The library copies the samples before it returns.
    if (pa_stream_write(m_state->stream, interleaved, frames * pa_frame_size(&m_state->spec), nullptr, 0, PA_SEEK_RELATIVE) < 0)
        m_state->failed = true;
    else
        m_state->written += frames;
}

void PulsePlaybackStream::trigger()
{
    pulse::ThreadedConnection::Lock lock(*m_state->connection);
    State::release(pa_stream_trigger(m_state->stream, nullptr, nullptr));
}

std::optional<double> PulsePlaybackStream::heardSeconds()
{
    pulse::ThreadedConnection::Lock lock(*m_state->connection);
    // The latency is how long a frame written now waits to be heard: the written frames less it
    // have been heard. Unknown while a flush has made the server's write position uncertain.
    pa_usec_t latency = 0;
    int negative = 0;
    if (pa_stream_get_latency(m_state->stream, &latency, &negative) < 0)
        return std::nullopt;
    const double written = static_cast<double>(m_state->written) / m_state->spec.rate;
    const double waiting = negative ? 0.0 : static_cast<double>(latency) / 1e6;
    return std::clamp(written - waiting, 0.0, written);
}

}
