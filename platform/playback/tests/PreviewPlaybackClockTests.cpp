#include "platform/playback/PreviewPlaybackClock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace kestrovane::PreviewPlaybackClockTests {

using Change = PreviewPlaybackClock::AudioChange;
using Source = PreviewPlaybackClock::Source;

// One step of a run: at a host time, optionally the sound's played position, then what the clock shows.
struct Step {
    double hostTime;
    std::optional<double> played;
    Change change;
    double itemTime;
    Source source;
};

struct Case {
    const char* name;
    double anchorItemTime;
    double rate;
    bool followsAudio;
    std::vector<Step> steps;
};

}

using namespace kestrovane;
using namespace kestrovane::PreviewPlaybackClockTests;

TEST(PreviewPlaybackClock, FollowsTheSoundWhileItAdvancesAndTheHostClockOtherwise)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Case> cases {
        { "no sound: the host clock at the rate", 2, 2, false,
            { { 10, std::nullopt, Change::none, 2, Source::host }, { 10.5, 0.3, Change::none, 3, Source::host },
                { 11, std::nullopt, Change::none, 4, Source::host } } },
        { "a rate not above 0 stands still", 1, -1, true,
            { { 10, 0.0, Change::none, 1, Source::host }, { 12, 0.5, Change::none, 1, Source::host } } },
        { "the sound leads, mapped through the rate", 1, 2, true,
            { { 10, 0.0, Change::none, 1, Source::audio }, { 10.2, 0.1, Change::none, 1.2, Source::audio },
                { 10.3, std::nullopt, Change::none, 1.2, Source::audio }, { 10.4, 0.3, Change::none, 1.6, Source::audio },
                { 10.5, nan, Change::none, 1.6, Source::audio } } },
        { "a short stand-still holds the clock", 0, 1, true,
            { { 10, 0.5, Change::none, 0.5, Source::audio }, { 10.2, 0.5, Change::none, 0.5, Source::audio },
                { 10.24, 0.6, Change::none, 0.6, Source::audio } } },
        { "a long stand-still falls back to the host clock, and the sound rejoins without a jump", 0, 1, true,
            { { 10, 0.5, Change::none, 0.5, Source::audio }, { 10.25, 0.5, Change::stalled, 0.5, Source::host },
                { 11.25, 0.5, Change::none, 1.5, Source::host }, { 11.5, 0.6, Change::rejoined, 1.75, Source::audio },
                { 11.7, 0.8, Change::none, 1.95, Source::audio } } },
        { "sound that never starts gives way to the host clock", 3, 1, true,
            { { 10, 0.0, Change::none, 3, Source::audio }, { 10.3, 0.0, Change::stalled, 3, Source::host },
                { 10.8, std::nullopt, Change::none, 3.5, Source::host } } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PreviewPlaybackClock clock;
        clock.anchor(testCase.anchorItemTime, 10, testCase.rate, testCase.followsAudio);
        for (const auto& step : testCase.steps) {
            SCOPED_TRACE(step.hostTime);
            const auto change = step.played ? clock.observeAudio(*step.played, step.hostTime) : Change::none;
            EXPECT_EQ(change, step.change);
            EXPECT_NEAR(clock.itemTime(step.hostTime), step.itemTime, 1e-9);
            EXPECT_EQ(clock.source(), step.source);
        }
    }
}

TEST(PreviewPlaybackClock, AnAnchorStartsAfreshFromTheSoundOfAFlushedStream)
{
    PreviewPlaybackClock clock;
    clock.anchor(0, 0, 1, true);
    clock.observeAudio(0.5, 0.5);
    clock.anchor(4, 1, 1, true);
    EXPECT_EQ(clock.observeAudio(0.1, 1.1), Change::none);
    EXPECT_NEAR(clock.itemTime(1.1), 4.1, 1e-9);
    EXPECT_EQ(clock.rate(), 1);
}
