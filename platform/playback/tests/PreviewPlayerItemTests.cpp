#include "platform/playback/PreviewPlayerItem.h"

#include <gtest/gtest.h>

using namespace kestrovane;

namespace kestrovane::PreviewPlayerItemTests {

const AffineTransform quarterTurn { 0, 1, -1, 0, 36, 0 };

class SilentHook final : public AudioProcessingHook {
public:
    void prepare(std::int64_t, const AudioStreamDescription&) override { }
    std::int64_t process(MutableAudioBufferList&, std::int64_t frames, std::uint32_t) override { return frames; }
    void unprepare() override { }
};

}

using namespace kestrovane::PreviewPlayerItemTests;

TEST(PreviewPlayerItem, StartsUnknownWithTheOrientationOfItsFirstVideoTrack)
{
    MediaComposition composition;
    composition.tracks.push_back({ "/movies/a.mov", 0, {}, quarterTurn });
    composition.tracks.push_back({ "/movies/a.mov", 1, {}, AffineTransform::identity() });
    struct Case {
        const char* name;
        PreviewPlayerItem item;
        AffineTransform orientation;
    };
    const std::vector<Case> cases {
        { "a composition", PreviewPlayerItem(composition), quarterTurn },
        { "an empty composition", PreviewPlayerItem(MediaComposition {}), AffineTransform::identity() },
        { "a source file", PreviewPlayerItem(PreviewPlayerItem::SourceFile { "/movies/b.m4a", quarterTurn }), quarterTurn },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.item.status(), PreviewPlayerItem::Status::unknown);
        EXPECT_EQ(testCase.item.orientation(), testCase.orientation);
        EXPECT_EQ(testCase.item.audioMix(), std::nullopt);
    }
}

TEST(PreviewPlayerItem, KeepsItsAudioHooksAndTheStatusThePlayerGivesIt)
{
    MediaComposition composition;
    composition.tracks.resize(3);
    PreviewPlayerItem item(composition);
    auto hook = std::make_shared<SilentHook>();

    item.setAudioMix(AudioMix { { 2, hook }, { 3, hook } });
    item.setStatus(PreviewPlayerItem::Status::readyToPlay);

    ASSERT_TRUE(item.audioMix());
    ASSERT_EQ(item.audioMix()->size(), 2u);
    EXPECT_EQ((*item.audioMix())[1].trackID, 3);
    EXPECT_EQ((*item.audioMix())[1].hook, hook);
    EXPECT_EQ(item.status(), PreviewPlayerItem::Status::readyToPlay);
    EXPECT_EQ(std::get<MediaComposition>(item.asset()).tracks.size(), 3u);
}
