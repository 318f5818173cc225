#include "app/editor/playback/PlaybackDisplayClock.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestrovane;
using namespace kestrovane::test;

namespace kestrovane::playbackDisplayClockTests {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Two clips, laid out at composition 0–4 (speed 2) and 4–10 (speed 0.5).
struct PlaybackEditor {
    EditorSurroundings surroundings;
    std::shared_ptr<EditorViewModel> editor;

    explicit PlaybackEditor(std::vector<Clip> clips = { clipOver(0, 4, 2), clipOver(10, 16, 0.5) })
    {
        Project project = makeProject(*surroundings.preferences.defaults);
        project.clips = std::move(clips);
        editor = surroundings.open(project);
    }

    void startClock(double anchorCompositionTime, double anchorHostTime, double rate)
    {
        editor->playbackClock().anchor(anchorCompositionTime, anchorHostTime, rate, true);
    }

    void play()
    {
        editor->isPlaying.set(true);
        editor->playbackIntent = PlaybackIntent::playing;
    }
};

}

using namespace kestrovane::playbackDisplayClockTests;

TEST(EditorViewModelPlaybackClock, TheDisplayClockExtrapolatesFromItsAnchorAndWrapsIntoTheComposition)
{
    struct Case {
        const char* name;
        double anchorCompositionTime;
        double rate;
        double hostTime;
        double expected;
    };
    const Case cases[] = {
        { "at the anchor", 3, 2, 100, 3 },
        { "one second on at double rate", 3, 2, 101, 5 },
        { "a host time before the anchor holds the anchor", 3, 2, 99, 3 },
        { "past the end wraps to the start", 3, 2, 104, 1 },
        { "exactly the length wraps to 0", 4, 1, 106, 0 },
        { "a negative anchor counts back from the end", -2, 1, 100, 8 },
        { "an infinite rate gives 0", 3, infinity, 101, 0 },
        { "a NaN anchor gives 0", std::nan(""), 1, 101, 0 },
        { "a NaN host time gives 0", 3, 1, std::nan(""), 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackEditor playback;
        playback.startClock(testCase.anchorCompositionTime, 100, testCase.rate);
        auto time = playback.editor->playbackDisplayClockCompositionTime(testCase.hostTime);
        ASSERT_TRUE(time.has_value());
        EXPECT_DOUBLE_EQ(*time, testCase.expected);
    }
}

TEST(EditorViewModelPlaybackClock, TheDisplayClockGivesNoneWhileStoppedUnanchoredOrEmpty)
{
    PlaybackEditor stopped;
    stopped.startClock(3, 100, 1);
    stopped.editor->playbackClock().anchor(3, 100, 1, false);
    EXPECT_FALSE(stopped.editor->playbackDisplayClockCompositionTime(101).has_value());

    PlaybackEditor unanchored;
    unanchored.startClock(3, 0, 1);
    EXPECT_FALSE(unanchored.editor->playbackDisplayClockCompositionTime(101).has_value());

    PlaybackEditor empty({});
    empty.startClock(3, 100, 1);
    EXPECT_FALSE(empty.editor->playbackDisplayClockCompositionTime(101).has_value());

    PlaybackEditor zeroLength({ clipOver(5, 5) });
    zeroLength.startClock(3, 100, 1);
    EXPECT_FALSE(zeroLength.editor->playbackDisplayClockCompositionTime(101).has_value());
}

TEST(EditorViewModelPlaybackClock, ThePlaybackRateIsTheSpeedOfTheClipAtTheTime)
{
    struct Case {
        const char* name;
        double time;
        double expected;
    };
    const Case cases[] = {
        { "the start", 0, 2 },
        { "inside the first clip", 3.99, 2 },
        { "a boundary belongs to the later clip", 4, 0.5 },
        { "the last clip's end", 10, 0.5 },
        { "beyond the end is held at the end", 12, 0.5 },
        { "before the start is held at the start", -1, 2 },
        { "not a number", std::nan(""), 1 },
    };
    PlaybackEditor playback;
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(playback.editor->playbackRate(testCase.time), testCase.expected);
    }
}

TEST(EditorViewModelPlaybackClock, ThePlaybackRateIsOneWithoutClipsAndNeverBelowTheFloorSpeed)
{
    PlaybackEditor empty({});
    EXPECT_DOUBLE_EQ(empty.editor->playbackRate(0), 1);
    EXPECT_DOUBLE_EQ(empty.editor->playbackRate(5), 1);

    PlaybackEditor stalled({ clipOver(0, 4, 0), clipOver(4, 6, -3) });
    EXPECT_DOUBLE_EQ(stalled.editor->playbackRate(1), Clip::minimumEffectiveSpeed);
    EXPECT_DOUBLE_EQ(stalled.editor->playbackRate(6), Clip::minimumEffectiveSpeed);
}

TEST(EditorViewModelPlaybackClock, WhilePausedThePreviewShowsThePlayheadWithinTheComposition)
{
    struct Case {
        const char* name;
        double currentTime;
        double expected;
    };
    const Case cases[] = {
        { "inside", 6.5, 6.5 },
        { "beyond the end", 20, 10 },
        { "negative", -3, 0 },
        { "not a number", std::nan(""), 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        PlaybackEditor playback;
        // A running clock and a player elsewhere do not count while paused.
        playback.startClock(1, 100, 1);
        playback.surroundings.player->seek(9, 0, 0);
        playback.editor->currentTime.set(testCase.currentTime);
        EXPECT_DOUBLE_EQ(playback.editor->currentPlaybackCompositionTime(101), testCase.expected);
    }
}

TEST(EditorViewModelPlaybackClock, WhilePlayingThePreviewFollowsTheClockThenThePlayer)
{
    PlaybackEditor playback;
    auto& editor = *playback.editor;
    editor.currentTime.set(2);
    playback.play();
    playback.surroundings.player->seek(7, 0, 0);

    playback.startClock(2, 100, 1);
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 5.5);
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(111), 3);

    // While scrubbing the playhead wins, even though playback runs.
    editor.isPreviewScrubbing.set(true);
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 2);
    editor.isPreviewScrubbing.set(false);
    // Playing without the intent to play is not live playback.
    editor.playbackIntent = PlaybackIntent::paused;
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 2);
    editor.playbackIntent = PlaybackIntent::playing;

    editor.playbackClock().anchor(2, 100, 1, false);
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 7);
    playback.surroundings.player->seek(15, 0, 0);
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 10);
    playback.surroundings.player->seek(-2, 0, 0);
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 0);
    // A player without an item has no finite time.
    playback.surroundings.player->removeAllItems();
    EXPECT_DOUBLE_EQ(editor.currentPlaybackCompositionTime(103.5), 2);
}

TEST(EditorViewModelPlaybackClock, OnlyLivePlaybackCommitsThePreviewPositionToThePlayhead)
{
    PlaybackEditor playback;
    auto& editor = *playback.editor;
    editor.currentTime.set(2);
    playback.startClock(2, 100, 1);

    editor.commitLivePlaybackPositionIfNeeded(103);
    EXPECT_DOUBLE_EQ(*editor.currentTime, 2);

    playback.play();
    editor.isPreviewScrubbing.set(true);
    editor.commitLivePlaybackPositionIfNeeded(103);
    EXPECT_DOUBLE_EQ(*editor.currentTime, 2);

    editor.isPreviewScrubbing.set(false);
    editor.commitLivePlaybackPositionIfNeeded(103);
    EXPECT_DOUBLE_EQ(*editor.currentTime, 5);
}
