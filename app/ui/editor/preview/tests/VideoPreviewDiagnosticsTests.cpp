#include "app/ui/editor/preview/VideoPreviewDiagnostics.h"

#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace kestrovane::VideoPreviewDiagnosticsTests {

using namespace kestrovane::test;

TEST(VideoPreviewDiagnosticsTest, TheModeNameFollowsScrubbingThenPlayingThenLiveEdits)
{
    EditorSurroundings surroundings;
    Project project = makeProject(*surroundings.preferences.defaults);
    project.mediaKind = MediaKind::video;
    const auto editor = surroundings.open(std::move(project));
    const struct {
        const char* name;
        bool scrubbing;
        bool playing;
        bool editing;
        const char* expected;
    } cases[] = {
        { "nothing", false, false, false, "idle" },
        { "a live edit", false, false, true, "editing" },
        { "playing", false, true, false, "playing" },
        { "playing during a live edit", false, true, true, "playing" },
        { "scrubbing", true, false, false, "scrubbing" },
        { "scrubbing while playing", true, true, true, "scrubbing" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        editor->playback().isPreviewScrubbing().set(testCase.scrubbing);
        editor->playback().isPlaying().set(testCase.playing);
        auto& interactions = editor->previewCoordinator().activePreviewInteractions;
        interactions.clear();
        if (testCase.editing)
            interactions.insert(PreviewRefreshKind::look);
        EXPECT_EQ(VideoPreviewDiagnostics::playbackModeName(*editor), testCase.expected);
    }
}

}
