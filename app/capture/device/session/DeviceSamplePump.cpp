#include "app/capture/device/session/DeviceSamplePump.h"

#include "app/capture/device/backend/DeviceCaptureBackend.h"
#include "platform/exec/Clock.h"

#include <cerrno>
#include <chrono>
#include <utility>

namespace kestrovane {

namespace deviceSamplePump {

constexpr std::int32_t nanosecondScale = 1'000'000'000;

std::chrono::duration<double> seconds(double value)
{
    return std::chrono::duration<double>(value);
}

}

using namespace deviceSamplePump;

DeviceSamplePump::DeviceSamplePump(DeviceCaptureInput& input, const Clock& clock, Handlers handlers)
    : m_input(input)
    , m_clock(clock)
    , m_handlers(std::move(handlers))
{
    m_delivery = std::jthread([this](std::stop_token stop) { deliver(stop); });
    m_reader = std::jthread([this](std::stop_token stop) { read(stop); });
}

DeviceSamplePump::~DeviceSamplePump()
{
    // The reader first, so that nothing new is queued while delivery winds down; a thread that ends
    // its own session from a handler is left to finish by itself.
    for (std::jthread* thread : { &m_reader, &m_delivery }) {
        thread->request_stop();
        if (thread->joinable() && thread->get_id() == std::this_thread::get_id())
            thread->detach();
        else if (thread->joinable())
            thread->join();
    }
}

void DeviceSamplePump::pushAudio(const AudioSampleBuffer& buffer)
{
    {
        std::scoped_lock lock(m_lock);
        m_waitingAudio.push_back(buffer);
    }
    m_samplesArrived.notify_one();
}

double DeviceSamplePump::captureTime(const LiveMediaRead& read) const
{
    double arrival = m_clock.hostNow();
    // A producer may stamp its own clock: a stamp counts only when it lies within the second before.
    if (m_input.stampsHostTime() && read.packetSeconds && *read.packetSeconds <= arrival && arrival - *read.packetSeconds < 1.0)
        return *read.packetSeconds;
    return arrival;
}

DeviceLostReason DeviceSamplePump::classifyFailure(const LiveMediaRead& read, std::stop_token stop)
{
    if (read.errorNumber == ENODEV || read.errorNumber == EIO) {
        // A driver answers EIO while its device goes; the removal shows in sysfs a moment later.
        auto deadline = std::chrono::steady_clock::now() + seconds(removalGraceSeconds);
        while (true) {
            if (m_input.deviceIsGone())
                return DeviceLostReason::disconnected();
            if (stop.stop_requested() || std::chrono::steady_clock::now() >= deadline)
                break;
            std::unique_lock lock(m_lock);
            m_readerWake.wait_for(lock, stop, seconds(0.05), [] { return false; });
        }
    }
    return DeviceLostReason::runtimeError(read.errorText.empty() ? std::string("unknown") : read.errorText);
}

void DeviceSamplePump::read(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        LiveMediaRead read = m_input.readVideo();
        switch (read.status) {
        case LiveMediaRead::Status::frame: {
            CaptureSample sample;
            sample.outputType = CaptureOutputType::screen;
            double time = captureTime(read);
            sample.presentationTime = MediaTime::makeWithSeconds(time, nanosecondScale);
            sample.displayTimeNanoseconds = static_cast<std::uint64_t>(time * 1e9);
            sample.frameStatus = static_cast<std::int64_t>(CaptureFrameStatus::complete);
            sample.frame = std::move(read.frame);
            {
                std::scoped_lock lock(m_lock);
                m_waitingVideo = std::move(sample);
            }
            m_samplesArrived.notify_one();
            break;
        }
        case LiveMediaRead::Status::notReady: {
            std::unique_lock lock(m_lock);
            m_readerWake.wait_for(lock, stop, seconds(idleWaitSeconds), [] { return false; });
            break;
        }
        case LiveMediaRead::Status::endOfStream:
            m_handlers.lost(DeviceLostReason::interrupted("interrupted"), 0);
            return;
        case LiveMediaRead::Status::failed: {
            auto reason = classifyFailure(read, stop);
            if (!stop.stop_requested())
                m_handlers.lost(reason, read.errorNumber);
            return;
        }
        }
    }
}

void DeviceSamplePump::deliver(std::stop_token stop)
{
    while (true) {
        std::optional<CaptureSample> video;
        std::optional<AudioSampleBuffer> audio;
        {
            std::unique_lock lock(m_lock);
            if (!m_samplesArrived.wait(lock, stop, [&] { return m_waitingVideo || !m_waitingAudio.empty(); }))
                return;
            if (!m_waitingAudio.empty()) {
                audio = std::move(m_waitingAudio.front());
                m_waitingAudio.pop_front();
            } else {
                video = std::exchange(m_waitingVideo, std::nullopt);
            }
        }
        if (audio)
            m_handlers.audio(*audio);
        else
            m_handlers.video(*video);
    }
}

}
