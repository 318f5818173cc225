#include "platform/capture/PulseAudioSourceCapture.h"

#include "platform/capture/CaptureStreamError.h"
#include "platform/exec/Clock.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace kestrovane {

struct PulseAudioSourceCapture::Loop {
    pa_threaded_mainloop* mainLoop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    int sampleRate = 0;
    int channelCount = 0;
    Handler handler;
    FailureHandler failureHandler;
    bool running = false;
    bool failed = false;
    // Where the last buffer ended on the host clock. The server's latency figure is refreshed now and
    // then, not with every read, so buffers read in one go would otherwise share a stamp or go back.
    double previousEnd = -std::numeric_limits<double>::infinity();

    ~Loop();

    [[noreturn]] void fail(const std::string& what) const
    {
        throw CaptureStreamError(CaptureStreamError::captureDomain, CaptureStreamError::systemStopped, what);
    }

    void reportFailure(const char* what)
    {
        if (!running || failed)
            return;
        failed = true;
        if (failureHandler)
            failureHandler(what);
    }

    void read();
};

namespace {

void signalLoop(pa_threaded_mainloop* mainLoop)
{
    pa_threaded_mainloop_signal(mainLoop, 0);
}

}

void PulseAudioSourceCapture::Loop::read()
{
    const void* data = nullptr;
    std::size_t length = 0;
    while (pa_stream_readable_size(stream) > 0) {
        if (pa_stream_peek(stream, &data, &length) < 0 || length == 0)
            return;
        // A hole (no data) is skipped; the next buffer carries its own time.
        if (data) {
            const double readTime = Clock::system().hostNow();
            pa_usec_t latency = 0;
            int negative = 0;
            double captured = readTime;
            if (pa_stream_get_latency(stream, &latency, &negative) == 0)
                captured = negative ? readTime + static_cast<double>(latency) / 1e6 : readTime - static_cast<double>(latency) / 1e6;
            const auto frameBytes = static_cast<std::size_t>(channelCount) * sizeof(float);
            const auto frames = static_cast<std::int64_t>(length / frameBytes);
            if (frames > 0) {
                captured = std::max(captured, previousEnd);
                previousEnd = captured + static_cast<double>(frames) / sampleRate;
                auto bytes = std::make_shared<const std::vector<std::uint8_t>>(static_cast<const std::uint8_t*>(data),
                    static_cast<const std::uint8_t*>(data) + static_cast<std::size_t>(frames) * frameBytes);
                const AudioSampleTiming timing { MediaTime::make(1, sampleRate), MediaTime::makeWithSeconds(captured, sampleRate), MediaTime::invalid() };
                handler(AudioSampleBuffer(AudioStreamDescription::floatPCM(sampleRate, static_cast<std::uint32_t>(channelCount), false), frames,
                    { timing }, std::move(bytes)));
            }
        }
        pa_stream_drop(stream);
    }
}

PulseAudioSourceCapture::PulseAudioSourceCapture(std::optional<std::string> sourceName, int sampleRate, int channelCount, Handler handler,
    FailureHandler failureHandler)
    : m_loop(std::make_unique<Loop>())
{
    Loop& loop = *m_loop;
    loop.sampleRate = sampleRate;
    loop.channelCount = channelCount;
    loop.handler = std::move(handler);
    loop.failureHandler = std::move(failureHandler);
    const pa_sample_spec spec { PA_SAMPLE_FLOAT32NE, static_cast<std::uint32_t>(sampleRate), static_cast<std::uint8_t>(channelCount) };
    if (!pa_sample_spec_valid(&spec))
        loop.fail("The audio format cannot be recorded.");
    loop.mainLoop = pa_threaded_mainloop_new();
    if (!loop.mainLoop)
        loop.fail("The sound server's loop could not be made.");
    loop.context = pa_context_new(pa_threaded_mainloop_get_api(loop.mainLoop), "Kestrovane");
    if (!loop.context)
        loop.fail("The sound server could not be reached.");
    pa_context_set_state_callback(loop.context, [](pa_context* context, void* user) {
        auto& self = *static_cast<Loop*>(user);
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            self.reportFailure("The connection to the sound server was lost.");
        signalLoop(self.mainLoop);
    }, &loop);
    if (pa_context_connect(loop.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 || pa_threaded_mainloop_start(loop.mainLoop) < 0)
        loop.fail("The sound server could not be reached.");

    pa_threaded_mainloop_lock(loop.mainLoop);
    // Everything below runs under the loop's lock; failures unlock before throwing.
    const auto failLocked = [&](const std::string& what) {
        pa_threaded_mainloop_unlock(loop.mainLoop);
        loop.fail(what);
    };
    for (pa_context_state_t state; (state = pa_context_get_state(loop.context)) != PA_CONTEXT_READY;) {
        if (!PA_CONTEXT_IS_GOOD(state))
            failLocked("The sound server could not be reached.");
        pa_threaded_mainloop_wait(loop.mainLoop);
    }
    loop.stream = pa_stream_new(loop.context, "Kestrovane capture", &spec, nullptr);
    if (!loop.stream)
        failLocked("The audio stream could not be made.");
    pa_stream_set_state_callback(loop.stream, [](pa_stream* stream, void* user) {
        auto& self = *static_cast<Loop*>(user);
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            self.reportFailure("The audio stream failed.");
        signalLoop(self.mainLoop);
    }, &loop);
    pa_stream_set_read_callback(loop.stream, [](pa_stream*, std::size_t, void* user) { static_cast<Loop*>(user)->read(); }, &loop);
    // Fragments of about 20 ms keep the stamps close to the sound.
    pa_buffer_attr attributes {};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20'000, &spec));
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
    if (pa_stream_connect_record(loop.stream, sourceName ? sourceName->c_str() : nullptr, &attributes, flags) < 0)
        failLocked("The audio source could not be recorded.");
    for (pa_stream_state_t state; (state = pa_stream_get_state(loop.stream)) != PA_STREAM_READY;) {
        if (!PA_STREAM_IS_GOOD(state))
            failLocked("The audio source could not be recorded.");
        pa_threaded_mainloop_wait(loop.mainLoop);
    }
    loop.running = true;
    pa_threaded_mainloop_unlock(loop.mainLoop);
}

PulseAudioSourceCapture::~PulseAudioSourceCapture() = default;

// Also what a failed start leaves behind is released here.
PulseAudioSourceCapture::Loop::~Loop()
{
    Loop& loop = *this;
    if (loop.mainLoop) {
        pa_threaded_mainloop_lock(loop.mainLoop);
        loop.running = false;
        if (loop.stream) {
            pa_stream_set_read_callback(loop.stream, nullptr, nullptr);
            pa_stream_set_state_callback(loop.stream, nullptr, nullptr);
            pa_stream_disconnect(loop.stream);
        }
        if (loop.context) {
            pa_context_set_state_callback(loop.context, nullptr, nullptr);
            pa_context_disconnect(loop.context);
        }
        pa_threaded_mainloop_unlock(loop.mainLoop);
        pa_threaded_mainloop_stop(loop.mainLoop);
    }
    if (loop.stream)
        pa_stream_unref(loop.stream);
    if (loop.context)
        pa_context_unref(loop.context);
    if (loop.mainLoop)
        pa_threaded_mainloop_free(loop.mainLoop);
}

}
