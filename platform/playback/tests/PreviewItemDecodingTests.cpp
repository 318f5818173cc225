#include "platform/playback/PreviewItemDecoding.h"

#include "platform/exec/Clock.h"
#include "platform/exec/MainExecutor.h"
#include "platform/playback/PreviewAudioDecoder.h"
#include "platform/playback/PreviewPlayerItem.h"
#include "platform/playback/tests/IndexClip.h"
#include "tests/support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace kestrovane::PreviewItemDecodingTests {

constexpr double toneSeconds = 1;
constexpr int toneFrequency = 440;

// The index clip's pictures with a second of a 440 Hz tone beside them (its stream 1).
void writeToneClip(const std::filesystem::path& path)
{
    test::writeClip(path, { .width = 16, .height = 8, .frameTimes = test::evenFrameTimes(toneSeconds, 10),
        .paint = [](std::size_t, RgbaPicture& picture) { test::fillPicture(picture, 90, 90, 90); },
        .tone = test::GeneratedClip::Tone { .seconds = toneSeconds, .frequency = toneFrequency } });
}

MediaTimeRange range(double start, double duration)
{
    return { MediaTime::makeWithSeconds(start, 600), MediaTime::makeWithSeconds(duration, 600) };
}

struct Decoding {
    ManualClock clock;
    MainExecutor executor { clock };
    bool ready = false;
    std::optional<MediaError> failure;
    std::unique_ptr<PreviewItemDecoding> decoding;

    explicit Decoding(const PreviewPlayerItem& item)
    {
        decoding = std::make_unique<PreviewItemDecoding>(PreviewItemDecoding::Source::of(item), executor,
            PreviewItemDecoding::Events { [this] { ready = true; }, [this](const MediaError& error) { failure = error; }, {} });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ready && !failure && std::chrono::steady_clock::now() < deadline) {
            executor.runUntilIdle();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // All of the sound from the time at the rate, as the decode thread makes it.
    std::vector<float> sound(double from, double rate)
    {
        std::vector<float> samples;
        std::vector<float> buffer(4096 * PreviewAudioDecoder::channelCount);
        const auto number = decoding->startSound(from, rate);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!decoding->soundEnded(number) && std::chrono::steady_clock::now() < deadline) {
            const std::size_t frames = decoding->takeSound(number, buffer.data(), 4096);
            if (frames == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            samples.insert(samples.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(frames * PreviewAudioDecoder::channelCount));
        }
        return samples;
    }
};

double secondsOf(const std::vector<float>& samples)
{
    return static_cast<double>(samples.size()) / PreviewAudioDecoder::channelCount / PreviewAudioDecoder::sampleRate;
}

// The tone's frequency in the left channel, from its upward zero crossings.
double dominantFrequency(const std::vector<float>& samples)
{
    int crossings = 0;
    for (std::size_t index = PreviewAudioDecoder::channelCount; index < samples.size(); index += PreviewAudioDecoder::channelCount) {
        if (samples[index - PreviewAudioDecoder::channelCount] < 0 && samples[index] >= 0)
            ++crossings;
    }
    return crossings / secondsOf(samples);
}

float loudest(const std::vector<float>& samples)
{
    float peak = 0;
    for (const float sample : samples)
        peak = std::max(peak, std::abs(sample));
    return peak;
}

// A hook that silences what it is given and notes the format it was prepared for.
class Silencer final : public AudioProcessingHook {
public:
    void prepare(std::int64_t maxFrames, const AudioStreamDescription& format) override
    {
        preparedFrames = maxFrames;
        prepared = format;
    }
    std::int64_t process(MutableAudioBufferList& buffers, std::int64_t frames, std::uint32_t) override
    {
        processedFrames += frames;
        largestRun = std::max(largestRun, frames);
        std::fill_n(reinterpret_cast<float*>(buffers.buffers[0].data), buffers.buffers[0].dataByteSize / sizeof(float), 0.0f);
        return frames;
    }
    void unprepare() override { }

    std::int64_t preparedFrames = 0;
    AudioStreamDescription prepared;
    std::int64_t processedFrames = 0;
    std::int64_t largestRun = 0;
};

}

using namespace kestrovane;
using namespace kestrovane::PreviewItemDecodingTests;

TEST(PreviewItemDecoding, AFilesSoundPlaysAtTheRateWithItsPitchKept)
{
    test::TemporaryDirectory folder;
    writeToneClip(folder / "tone.mov");
    Decoding decoding(PreviewPlayerItem(PreviewPlayerItem::SourceFile { (folder / "tone.mov").string(), {} }));
    ASSERT_TRUE(decoding.ready);
    EXPECT_TRUE(decoding.decoding->hasSound());
    struct Case {
        const char* name;
        double from;
        double rate;
        double seconds;
    };
    const std::vector<Case> cases {
        { "as recorded", 0, 1, toneSeconds },
        { "twice as fast: half as long", 0, 2, toneSeconds / 2 },
        { "at a quarter", 0.8, 0.25, 0.2 * 4 },
        { "from the middle", 0.5, 1, toneSeconds - 0.5 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto samples = decoding.sound(testCase.from, testCase.rate);
        // The tempo stages keep back about 15 ms of the sound's end.
        EXPECT_NEAR(secondsOf(samples), testCase.seconds, 0.02 / testCase.rate + 0.01);
        EXPECT_NEAR(dominantFrequency(samples), toneFrequency, toneFrequency * 0.03);
        EXPECT_GT(loudest(samples), 0.05f);
    }
}

TEST(PreviewItemDecoding, ACompositionsSoundRunsThroughEachTracksHookBeforeMixing)
{
    test::TemporaryDirectory folder;
    writeToneClip(folder / "tone.mov");
    const auto path = (folder / "tone.mov").string();
    MediaComposition composition;
    composition.tracks.push_back({ path, 0, { { PreviewItemDecodingTests::range(0, 0.5), PreviewItemDecodingTests::range(0, 0.5) } }, AffineTransform::identity() });
    composition.tracks.push_back({ path, 1, { { PreviewItemDecodingTests::range(0, 0.5), PreviewItemDecodingTests::range(0, 0.5) } }, AffineTransform::identity() });
    struct Case {
        const char* name;
        bool silenced;
    };
    for (const Case testCase : { Case { "as decoded", false }, Case { "through a hook that silences", true } }) {
        SCOPED_TRACE(testCase.name);
        PreviewPlayerItem item(composition);
        const auto silencer = std::make_shared<Silencer>();
        if (testCase.silenced)
            item.setAudioMix(AudioMix { { MediaComposition::trackID(1), silencer } });
        Decoding decoding(item);
        ASSERT_TRUE(decoding.ready);
        EXPECT_EQ(decoding.decoding->endTime(), std::optional(0.5)) << "a composition's length is known at once";
        const auto samples = decoding.sound(0, 1);
        EXPECT_NEAR(secondsOf(samples), 0.5, 0.01);
        if (!testCase.silenced) {
            EXPECT_GT(loudest(samples), 0.05f);
            continue;
        }
        EXPECT_EQ(loudest(samples), 0.0f);
        EXPECT_EQ(silencer->prepared, AudioStreamDescription::floatPCM(PreviewAudioDecoder::sampleRate, PreviewAudioDecoder::channelCount, false));
        EXPECT_GE(silencer->processedFrames, PreviewAudioDecoder::sampleRate / 2);
        EXPECT_LE(silencer->largestRun, silencer->preparedFrames);
    }
}
