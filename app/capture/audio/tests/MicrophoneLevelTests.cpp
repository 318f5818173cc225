#include "app/capture/audio/MicrophoneCaptureMonitor.h"
#include "app/capture/audio/MicrophoneLevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <variant>

namespace kestrovane::microphoneLevelTests {

using namespace kestrovane;

namespace {

// Bytes of `frames` frames of every channel set to `sample`, in the given description's layout.
template<typename Sample>
AudioSampleBuffer buffer(AudioStreamDescription description, std::int64_t frames, Sample sample, std::size_t missingBytes = 0)
{
    std::size_t count = static_cast<std::size_t>(frames) * description.channelsPerFrame;
    auto bytes = std::make_shared<std::vector<std::uint8_t>>(count * sizeof(Sample) - missingBytes);
    for (std::size_t index = 0; index < count && (index + 1) * sizeof(Sample) <= bytes->size(); ++index)
        std::memcpy(bytes->data() + index * sizeof(Sample), &sample, sizeof(Sample));
    return AudioSampleBuffer(description, frames, {}, bytes);
}

AudioSampleBuffer floatBuffer(float sample, std::int64_t frames = 480, std::uint32_t channels = 2, bool planar = false)
{
    return buffer(AudioStreamDescription::floatPCM(48000, channels, planar), frames, sample);
}

AudioSampleBuffer int16Buffer(std::int16_t sample, std::int64_t frames = 480)
{
    return buffer(AudioStreamDescription::int16PCM(48000, 2, false), frames, sample);
}

AudioStreamDescription withFlags(AudioStreamDescription description, std::uint32_t add, std::uint32_t bits = 0)
{
    description.formatFlags |= add;
    if (bits) {
        description.bitsPerChannel = bits;
        description.bytesPerFrame = description.channelsPerFrame * bits / 8;
    }
    return description;
}

// −6.0206 dBFS: a sample of half full scale.
const double halfScaleDB = 20 * std::log10(0.5);

}

TEST(MicrophoneLevelMeterTests, MeasuresPeakAndRmsOrRefusesWhatItCannotRead)
{
    struct Case {
        const char* name;
        AudioSampleBuffer buffer;
        std::optional<MicrophoneSignalLevel> expected;
    };
    AudioStreamDescription stereoFloat = AudioStreamDescription::floatPCM(48000, 2, false);
    AudioStreamDescription wrongFrameSize = stereoFloat;
    wrongFrameSize.bytesPerFrame = 4;
    AudioStreamDescription aac = stereoFloat;
    aac.formatID = AudioStreamDescription::mpeg4AAC;
    AudioSampleBuffer notReady(stereoFloat, 10, {}, floatBuffer(0.5f, 10).bytes(), false);
    const Case cases[] = {
        { "full-scale 16-bit integer", int16Buffer(-32768), MicrophoneSignalLevel { 0, 0 } },
        { "half-scale float", floatBuffer(0.5f), MicrophoneSignalLevel { halfScaleDB, halfScaleDB } },
        { "planar float of eight channels", floatBuffer(-0.5f, 100, 8, true), MicrophoneSignalLevel { halfScaleDB, halfScaleDB } },
        { "silence is the floor", floatBuffer(0.0f), MicrophoneSignalLevel { -120, -120 } },
        { "192,000 frames", floatBuffer(0.5f, 192'000, 1), MicrophoneSignalLevel { halfScaleDB, halfScaleDB } },
        { "16-bit integer flagged float", buffer(withFlags(AudioStreamDescription::int16PCM(48000, 2, false), AudioStreamDescription::isFloat), 10, std::int16_t(16384)),
            MicrophoneSignalLevel { halfScaleDB, halfScaleDB } },
        { "24-bit integer", buffer(withFlags(AudioStreamDescription::int16PCM(48000, 1, false), 0, 24), 10, std::int32_t(0)), std::nullopt },
        { "32-bit integer", buffer(withFlags(AudioStreamDescription::int16PCM(48000, 1, false), 0, 32), 10, std::int32_t(0)), std::nullopt },
        { "big-endian", buffer(withFlags(stereoFloat, AudioStreamDescription::isBigEndian), 10, 0.5f), std::nullopt },
        { "not linear PCM", buffer(aac, 10, 0.5f), std::nullopt },
        { "nine channels", floatBuffer(0.5f, 10, 9), std::nullopt },
        { "no frames", floatBuffer(0.5f, 0), std::nullopt },
        { "too many frames", floatBuffer(0.5f, 192'001, 1), std::nullopt },
        { "frame size that does not match", buffer(wrongFrameSize, 10, 0.5f), std::nullopt },
        { "short data", buffer(stereoFloat, 10, 0.5f, 1), std::nullopt },
        { "not-a-number sample", floatBuffer(std::numeric_limits<float>::quiet_NaN()), std::nullopt },
        { "infinite sample", floatBuffer(std::numeric_limits<float>::infinity()), std::nullopt },
        { "data not ready", notReady, std::nullopt },
    };
    MicrophoneLevelMeter meter;
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        auto level = meter.measure(entry.buffer);
        ASSERT_EQ(level.has_value(), entry.expected.has_value());
        if (level) {
            EXPECT_NEAR(level->peakDB, entry.expected->peakDB, 1e-9);
            EXPECT_NEAR(level->rmsDB, entry.expected->rmsDB, 1e-9);
        }
    }
}

TEST(MicrophoneCaptureMonitorTests, FollowsLevelSilenceAndAvailabilityOfTheLiveMicrophone)
{
    struct Begin {
        bool enabled;
    };
    struct Activate {
        bool active;
        double now;
    };
    struct Feed {
        AudioSampleBuffer buffer;
        double now;
        bool staleGeneration = false;
    };
    using Step = std::variant<Begin, Activate, Feed>;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        double snapshotTime;
        MicrophoneCaptureMonitor::Snapshot expected;
    };
    const MicrophoneSignalLevel loud { halfScaleDB, halfScaleDB };
    const MicrophoneSignalLevel floor;
    // −60 dBFS as closely as a float sample can peak from below, and the next float above it.
    const float atThreshold = std::nextafter(0.001f, 0.0f);
    const float aboveThreshold = 0.001f;
    const double thresholdDB = 20 * std::log10(double(atThreshold));
    const Case cases[] = {
        { "right after going live", { Begin { true }, Activate { true, 100 } }, 100, { floor, false, false } },
        { "disabled microphone shows nothing", { Begin { false }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 101 } }, 101, { floor, false, false } },
        { "inactive monitor shows nothing", { Begin { true }, Feed { floatBuffer(0.5f), 101 } }, 101, { floor, false, false } },
        { "a loud buffer shows its level", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 101 } }, 101.5, { loud, false, false } },
        { "the level is gone after a second", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 101 } }, 102.01, { floor, false, false } },
        { "a second old level still shows", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 101 } }, 102, { loud, false, false } },
        { "silent after eight seconds", { Begin { true }, Activate { true, 100 } }, 108, { floor, true, false } },
        { "not yet silent", { Begin { true }, Activate { true, 100 } }, 107.99, { floor, false, false } },
        { "a buffer at the threshold keeps the silence clock", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(atThreshold), 107.5 } }, 108,
            { { thresholdDB, thresholdDB }, true, false } },
        { "a buffer just above the threshold restarts the silence clock", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(aboveThreshold), 107.5 } }, 108,
            { { 20 * std::log10(double(aboveThreshold)), 20 * std::log10(double(aboveThreshold)) }, false, false } },
        { "a loud buffer restarts the silence clock", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 105 } }, 108, { floor, false, false } },
        { "24-bit audio is unavailable", { Begin { true }, Activate { true, 100 }, Feed { buffer(withFlags(AudioStreamDescription::int16PCM(48000, 1, false), 0, 24), 10, 0), 101 } }, 101,
            { floor, false, true } },
        { "a later measurable buffer clears unavailability", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f, 10, 9), 101 }, Feed { floatBuffer(0.5f), 101.5 } }, 101.5,
            { loud, false, false } },
        { "going inactive and live again clears unavailability", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f, 10, 9), 101 }, Activate { false, 102 }, Activate { true, 103 } }, 103,
            { floor, false, false } },
        { "a buffer of an earlier session is ignored", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 101, true } }, 101, { floor, false, false } },
        { "an earlier buffer does not move the level back", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 102 }, Feed { floatBuffer(0.25f), 101.5 } }, 102,
            { loud, false, false } },
        { "a buffer from before going live is ignored", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), 99 } }, 100, { floor, false, false } },
        { "a non-finite time is ignored", { Begin { true }, Activate { true, 100 }, Feed { floatBuffer(0.5f), NAN } }, 100.5, { floor, false, false } },
        { "a snapshot before going live", { Begin { true }, Activate { true, 100 } }, 99, { floor, false, false } },
        { "an unchanged activity keeps the silence clock", { Begin { true }, Activate { true, 100 }, Activate { true, 105 } }, 108, { floor, true, false } },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        MicrophoneCaptureMonitor monitor;
        Uuid staleGeneration = monitor.state().generation;
        for (const auto& step : entry.steps) {
            if (auto* begin = std::get_if<Begin>(&step))
                monitor.beginSession(begin->enabled, "");
            else if (auto* activate = std::get_if<Activate>(&step))
                monitor.setActive(activate->active, activate->now);
            else if (auto* feed = std::get_if<Feed>(&step))
                monitor.ingest(feed->buffer, feed->staleGeneration ? staleGeneration : monitor.state().generation, feed->now);
        }
        auto snapshot = monitor.snapshot(entry.snapshotTime);
        EXPECT_NEAR(snapshot.level.peakDB, entry.expected.level.peakDB, 1e-4);
        EXPECT_NEAR(snapshot.level.rmsDB, entry.expected.level.rmsDB, 1e-4);
        EXPECT_EQ(snapshot.isSilent, entry.expected.isSilent);
        EXPECT_EQ(snapshot.isUnavailable, entry.expected.isUnavailable);
    }
}

TEST(MicrophoneCaptureMonitorTests, ASessionStartsFreshWithItsOwnGeneration)
{
    MicrophoneCaptureMonitor monitor;
    auto initial = monitor.state();
    EXPECT_FALSE(initial.enabled);
    EXPECT_FALSE(initial.active);
    EXPECT_EQ(initial.selectedDeviceID, "");
    monitor.beginSession(true, "alsa_input.usb-mic");
    monitor.setActive(true, 5);
    monitor.ingest(floatBuffer(0.5f), monitor.state().generation, 6);
    monitor.beginSession(true, "alsa_input.other");
    auto fresh = monitor.state();
    EXPECT_NE(fresh.generation, initial.generation);
    EXPECT_EQ(fresh.selectedDeviceID, "alsa_input.other");
    EXPECT_FALSE(fresh.active);
    EXPECT_FALSE(fresh.silenceSince);
    EXPECT_FALSE(fresh.lastSampleAt);
    EXPECT_EQ(fresh.level, MicrophoneSignalLevel {});
}

}
