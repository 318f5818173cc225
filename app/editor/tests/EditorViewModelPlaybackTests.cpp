#include "app/editor/tests/VideoAnnotationTestSupport.h"

#include <gtest/gtest.h>

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

// A player whose seeks end only when the test says so, as a real one ends them later.
class DeferredSeekPlayer final : public PreviewPlayer {
public:
    struct Seek {
        double time;
        double toleranceBefore;
        double toleranceAfter;
    };

    float volume() const override { return 1; }
    void setVolume(float) override { }
    float rate() const override { return m_rate; }
    void setRate(float rate) override { m_rate = rate; }
    void play() override { m_rate = 1; }
    void pause() override { m_rate = 0; }
    void seek(double time, double before, double after, SeekCompletion completion = {}) override
    {
        seeks.push_back({ time, before, after });
        m_pending = std::move(completion);
    }
    double currentTime() const override { return seeks.empty() ? 0 : seeks.back().time; }
    bool hasItem() const override { return true; }
    void removeAllItems() override { }

    void finishSeek()
    {
        auto completion = std::move(m_pending);
        m_pending = {};
        if (completion)
            completion(true);
    }

    std::vector<Seek> seeks;

private:
    float m_rate = 0;
    SeekCompletion m_pending;
};

}

TEST(EditorViewModelPlayback, ScrubSeeksWaitForTheOneInFlightAndOnlyTheNewestIsSent)
{
    EditorSurroundings surroundings;
    const auto player = std::make_shared<DeferredSeekPlayer>();
    auto services = surroundings.services();
    services.makePlayer = [player] { return player; };
    Project project = annotatedProject(*surroundings.preferences.defaults, MediaKind::video);
    project.clips = { clipOver(0, 60) };
    const auto editor = EditorViewModel::make(std::move(project), Uuid::random(), std::nullopt, false, false, false, services);

    editor->isPreviewScrubbing.set(true);
    editor->seek(10.0004);
    editor->seek(11);
    editor->seek(12);
    EXPECT_DOUBLE_EQ(*editor->currentTime, 12);
    ASSERT_EQ(player->seeks.size(), 1u);
    // On the player's 1/600 s grid, within a frame either way.
    EXPECT_DOUBLE_EQ(player->seeks[0].time, 6000.0 / 600);
    EXPECT_DOUBLE_EQ(player->seeks[0].toleranceBefore, 1.0 / 30);
    EXPECT_DOUBLE_EQ(player->seeks[0].toleranceAfter, 1.0 / 30);

    player->finishSeek();
    ASSERT_EQ(player->seeks.size(), 2u);
    EXPECT_DOUBLE_EQ(player->seeks[1].time, 12);
    player->finishSeek();
    EXPECT_EQ(player->seeks.size(), 2u);

    // Outside a scrub the player goes exactly there at once.
    editor->endPreviewScrub();
    editor->seek(30);
    ASSERT_EQ(player->seeks.size(), 3u);
    EXPECT_DOUBLE_EQ(player->seeks[2].time, 30);
    EXPECT_DOUBLE_EQ(player->seeks[2].toleranceBefore, 0);
}

TEST(EditorViewModelPlayback, PlayingAndPausingFollowThePlayerAndCountAsInteractions)
{
    VideoEditor video;
    auto& editor = *video;
    editor.seek(10);
    editor.togglePlayPause();
    EXPECT_TRUE(*editor.isPlaying);
    EXPECT_EQ(editor.playbackIntent, PlaybackIntent::playing);
    EXPECT_FLOAT_EQ(video.surroundings.player->rate(), 1);

    // The playhead runs on the display clock; pausing keeps it where the viewer saw it.
    video.surroundings.clock.advance(2);
    const auto revision = editor.playbackInteractionRevision;
    editor.seek(20);
    EXPECT_EQ(editor.playbackInteractionRevision, revision + 1);
    video.surroundings.clock.advance(1.5);
    editor.togglePlayPause();
    EXPECT_FALSE(*editor.isPlaying);
    EXPECT_EQ(editor.playbackIntent, PlaybackIntent::paused);
    EXPECT_FLOAT_EQ(video.surroundings.player->rate(), 0);
    EXPECT_NEAR(video.playhead(), 21.5, 1e-9);
}

TEST(EditorViewModelPlayback, WithoutAnItemToPlayPlaybackIsAskedForButDoesNotRun)
{
    VideoEditor video;
    auto& editor = *video;
    video.surroundings.player->removeAllItems();
    editor.play();
    EXPECT_EQ(editor.playbackIntent, PlaybackIntent::playing);
    EXPECT_FALSE(*editor.isPlaying);
}
