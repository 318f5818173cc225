#pragma once

#include "app/capture/device/session/DeviceLostReason.h"
#include "platform/capture/CaptureSample.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

namespace kestrovane {

class Clock;
class DeviceCaptureInput;

// The two threads of a running capture session: a reader that polls the device input without blocking,
// and a delivery thread that hands samples on. A video frame still waiting for delivery is replaced by
// the next one, so a slow receiver never builds a backlog; audio buffers are delivered in order.
class DeviceSamplePump {
public:
    struct Handlers {
        // On the delivery thread, one sample at a time.
        std::function<void(const CaptureSample&)> video;
        std::function<void(const AudioSampleBuffer&)> audio;
        // On the reader thread, once: the read failed (with its system error number, or 0) or the
        // stream ended; reading stops.
        std::function<void(const DeviceLostReason&, int errorNumber)> lost;
    };

    DeviceSamplePump(DeviceCaptureInput&, const Clock&, Handlers);
    // Stops both threads and waits for them; nothing is delivered after.
    ~DeviceSamplePump();
    DeviceSamplePump(const DeviceSamplePump&) = delete;
    DeviceSamplePump& operator=(const DeviceSamplePump&) = delete;

    // From the audio stream's thread.
    void pushAudio(const AudioSampleBuffer&);

    // How long the reader waits when nothing is ready before it asks again.
    static constexpr double idleWaitSeconds = 0.005;
    // How long a read error may wait for the device's removal to show before it counts as a runtime error.
    static constexpr double removalGraceSeconds = 0.5;

private:
    void read(std::stop_token);
    void deliver(std::stop_token);
    DeviceLostReason classifyFailure(const struct LiveMediaRead&, std::stop_token);
    double captureTime(const struct LiveMediaRead&) const;

    DeviceCaptureInput& m_input;
    const Clock& m_clock;
    Handlers m_handlers;

    std::mutex m_lock;
    std::condition_variable_any m_samplesArrived;
    std::optional<CaptureSample> m_waitingVideo;
    std::deque<AudioSampleBuffer> m_waitingAudio;
    std::condition_variable_any m_readerWake;

    std::jthread m_reader;
    std::jthread m_delivery;
};

}
