#include "app/editor/EditorPreviewCoordinator.h"
#include "app/editor/core/EditorTaskStore.h"
#include "app/editor/look/EditorLook.h"
#include "app/editor/playback/EditorPlayback.h"
#include "app/editor/tests/PreviewPlaybackTestSupport.h"
#include "app/editor/timeline/EditorTimelineModel.h"

#include <gtest/gtest.h>

#include <regex>

namespace editorSessionCoordinatorVideoTests {

using namespace kestrovane;
using namespace kestrovane::test;

namespace {

using Slot = EditorTaskStore::Slot;

// A playback rig whose editor asks the test for its background suggestions and, when given one, plays
// through a player whose items never load.
struct VideoBootstrapRig {
    ScriptedSuggestions suggestions;
    std::shared_ptr<RecordingPreviewPlayer> idlePlayer;
    PlaybackRig rig;

    struct Options {
        std::vector<Clip> clips = { clipOver(0, PlaybackRig::clipSeconds) };
        bool playerNeverReady = false;
        bool writesSource = true;
    };

    explicit VideoBootstrapRig(Options options)
        : idlePlayer(options.playerNeverReady ? std::make_shared<RecordingPreviewPlayer>() : nullptr)
        , rig(PlaybackRig::Options { .clips = std::move(options.clips), .writesSource = options.writesSource, .adjust = [this](EditorViewModel::Services& services) {
            services.suggestBackgrounds = suggestions.service();
            if (idlePlayer)
                services.makePlayer = [player = idlePlayer] { return player; };
        } })
    {
    }

    VideoBootstrapRig()
        : VideoBootstrapRig(Options {})
    {
    }

    // Starts the bootstrap, runs the probe and the build, and waits for the real player to be ready.
    void bootstrapToReadyPlayer()
    {
        rig->startMediaBootstrap();
        rig.runBackground();
        ASSERT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
        ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
    }
};

void changeLastClipEnd(EditorViewModel& editor, double sourceEnd)
{
    Project project = *editor.project;
    project.clips.back().sourceEnd = sourceEnd;
    editor.project.set(project);
}

}

TEST(EditorSessionCoordinatorVideo, TheFirstPreviewIsInstalledThenTheFirstPictureIsSuggestedFrom)
{
    VideoBootstrapRig bootstrap;
    auto& rig = bootstrap.rig;
    EditorLogLines log;
    rig->startMediaBootstrap();
    EXPECT_TRUE(rig.surroundings.backgroundWork.empty()) << "the window shows first";
    rig.runBackground();

    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
    EXPECT_TRUE(*rig->isPreviewHostReady);
    EXPECT_NE(rig->previewCoordinator().playerItem(), nullptr);
    EXPECT_EQ(rig->previewCoordinator().previewStructureSignature(), std::optional(PreviewStructureSignature(*rig->project)));
    EXPECT_EQ(rig->previewCoordinator().previewRenderRevision(), 0);
    EXPECT_TRUE(rig->playback().playbackLooper()) << "the item loops";
    EXPECT_FALSE(*rig->hasAudioTrack);
    EXPECT_EQ(rig->timeline().sourceMediaDurationSeconds(), std::optional(PlaybackRig::clipSeconds));
    const auto completed = log.startingWith("makePreviewItem completed in ");
    ASSERT_EQ(completed.size(), 1u);
    EXPECT_TRUE(std::regex_match(completed[0], std::regex(R"(makePreviewItem completed in \d+\.\d{3}s)"))) << completed[0];
    EXPECT_TRUE(rig->backgroundTaskStore().holdsTask(Slot::backgroundRecommendations));

    // The suggestions wait for the player, then take the source's size and its first picture.
    EXPECT_TRUE(bootstrap.suggestions.requests.empty());
    ASSERT_TRUE(rig.waitFor([&] { return *rig->isPlayerReady; }));
    rig.advance(0.05);
    ASSERT_EQ(bootstrap.suggestions.requests.size(), 1u);
    EXPECT_EQ(bootstrap.suggestions.requests[0].count, 8);
    EXPECT_EQ(*rig->sourcePixelSize, std::optional(Size { 16, 8 }));
    EXPECT_EQ(*rig->sourceAspectRatio, std::optional(2.0));
    ASSERT_NE(*rig->sourceImage, nullptr);
    EXPECT_EQ((*rig->sourceImage)->size(), QSize(16, 8));
    EXPECT_EQ(bootstrap.suggestions.requests[0].image.cacheKey(), (*rig->sourceImage)->cacheKey());

    bootstrap.suggestions.requests[0].completion(ScriptedSuggestions::answer());
    EXPECT_EQ(*rig->look().recommendedBackgrounds(), ScriptedSuggestions::answer().solid);
    EXPECT_EQ(*rig->look().recommendedGradients(), ScriptedSuggestions::answer().gradients);
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::backgroundRecommendations));

    // Once per session.
    rig->startMediaBootstrap();
    rig.runBackground();
    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
}

TEST(EditorSessionCoordinatorVideo, AnotherSourceOpenedWhileTheProbeRunsGetsNothingOfIt)
{
    VideoBootstrapRig bootstrap;
    auto& rig = bootstrap.rig;
    rig->startMediaBootstrap();
    rig.surroundings.executor.runUntilIdle();
    ASSERT_EQ(rig.surroundings.backgroundWork.size(), 1u) << "the probe";
    writePlainPictureClip(rig.folder / "other.mov", 1);
    Project project = *rig->project;
    project.sourceVideoURL = Url::fileUrl((rig.folder / "other.mov").string());
    rig->project.set(project);
    rig.runBackground();
    rig.advance(5);

    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 0);
    EXPECT_EQ(rig->previewCoordinator().playerItem(), nullptr);
    EXPECT_EQ(rig->timeline().sourceMediaDurationSeconds(), std::nullopt);
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::backgroundRecommendations));
    EXPECT_TRUE(bootstrap.suggestions.requests.empty());
}

TEST(EditorSessionCoordinatorVideo, ClipsThatChangedWhileTheItemWasBuiltAreRebuiltAfterTheDebounce)
{
    struct Case {
        const char* name;
        // Longer than the media, so its real length cuts the clip as the result applies.
        double clipEnd;
        // An edit as the build runs.
        bool editsDuringTheBuild;
        int installed;
    };
    const std::vector<Case> cases {
        { "clips that match the media: installed", PlaybackRig::clipSeconds, false, 1 },
        { "clips cut to the media's length as built: installed", 8, false, 1 },
        { "an edit during the build: rebuilt", PlaybackRig::clipSeconds, true, 0 },
        { "an edit during the build of clips cut to the media: rebuilt", 8, true, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        VideoBootstrapRig bootstrap({ .clips = { clipOver(0, testCase.clipEnd) } });
        auto& rig = bootstrap.rig;
        rig->startMediaBootstrap();
        rig.surroundings.executor.runUntilIdle();
        rig.surroundings.runBackgroundWork();
        rig.surroundings.executor.runUntilIdle();
        if (testCase.editsDuringTheBuild)
            changeLastClipEnd(*rig, 4);
        rig.runBackground();

        EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), testCase.installed);
        EXPECT_EQ(rig->backgroundTaskStore().holdsTask(Slot::previewRebuild), testCase.installed == 0) << "a debounced rebuild";
        EXPECT_EQ(rig->backgroundTaskStore().holdsTask(Slot::backgroundRecommendations), testCase.installed == 1);
        EXPECT_LE(rig->project->clips.back().sourceEnd, PlaybackRig::clipSeconds + 0.1);
        if (testCase.installed == 0) {
            rig.advance(0.2);
            EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 1) << "the rebuild installs";
            EXPECT_EQ(rig->previewCoordinator().previewStructureSignature(), std::optional(PreviewStructureSignature(*rig->project)));
        }
    }
}

TEST(EditorSessionCoordinatorVideo, APlayerThatNeverGetsReadyHoldsTheSuggestionsBackForEightySleepsOnly)
{
    VideoBootstrapRig bootstrap({ .playerNeverReady = true });
    auto& rig = bootstrap.rig;
    rig->startMediaBootstrap();
    rig.runBackground();
    ASSERT_EQ(rig->previewCoordinator().previewItemGeneration(), 1);
    for (int sleep = 1; sleep < 80; ++sleep)
        rig.advance(0.05);
    EXPECT_TRUE(bootstrap.suggestions.requests.empty()) << "79 sleeps";
    EXPECT_FALSE(*rig->isPlayerReady);
    rig.advance(0.05);
    EXPECT_EQ(bootstrap.suggestions.requests.size(), 1u) << "the 80th";
}

TEST(EditorSessionCoordinatorVideo, APictureShownAlreadyIsSuggestedFromAndKept)
{
    VideoBootstrapRig bootstrap;
    auto& rig = bootstrap.rig;
    QImage picture(30, 20, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::darkCyan);
    const auto shown = std::make_shared<const QImage>(picture);
    rig->sourceImage.set(shown);
    bootstrap.bootstrapToReadyPlayer();
    rig.advance(0.05);
    ASSERT_EQ(bootstrap.suggestions.requests.size(), 1u);
    EXPECT_EQ(bootstrap.suggestions.requests[0].image.cacheKey(), shown->cacheKey());
    EXPECT_EQ(*rig->sourceImage, shown);
}

TEST(EditorSessionCoordinatorVideo, ASourceWithoutPicturesGivesNoSuggestionsAndLeavesTheSizeAsItWas)
{
    VideoBootstrapRig bootstrap({ .playerNeverReady = true });
    auto& rig = bootstrap.rig;
    writeAudioOnlyClip(rig.folder / "clip.mov", PlaybackRig::clipSeconds);
    rig->startMediaBootstrap();
    rig.runBackground();
    ASSERT_EQ(rig->previewCoordinator().previewItemGeneration(), 1) << "the file itself, for the player to try";
    for (int sleep = 0; sleep < 80; ++sleep)
        rig.advance(0.05);
    EXPECT_TRUE(bootstrap.suggestions.requests.empty());
    EXPECT_EQ(*rig->sourceImage, nullptr);
    EXPECT_EQ(*rig->sourcePixelSize, std::nullopt);
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::backgroundRecommendations)) << "finished";
}

TEST(EditorSessionCoordinatorVideo, AnEditorClosedBeforeItsFirstPreviewLoadsNothingAndKeepsNothingAlive)
{
    VideoBootstrapRig bootstrap;
    auto& rig = bootstrap.rig;
    rig->startMediaBootstrap();
    rig.surroundings.executor.runUntilIdle();
    const std::weak_ptr<EditorViewModel> weakEditor = rig.editor;
    rig.editor.reset();
    rig.surroundings.executor.runUntilIdle();
    EXPECT_TRUE(weakEditor.expired());
    rig.surroundings.runBackgroundWork();
    rig.surroundings.executor.runUntilIdle();
    EXPECT_TRUE(rig.surroundings.backgroundWork.empty()) << "no build for a gone editor";
    EXPECT_TRUE(bootstrap.suggestions.requests.empty());
}

TEST(EditorSessionCoordinatorVideo, AFirstBuildThatFailsIsLoggedClearsTheReadinessAndHandsOverToTheAssetRetry)
{
    // Clips far longer than any media, over a live stream whose length no header names: nothing cuts
    // them to the source, and laid end to end they run past the last time the composition can hold.
    const double endless = 8e15;
    VideoBootstrapRig bootstrap({ .clips = { clipOver(0, endless), clipOver(0, endless), clipOver(0, endless) }, .writesSource = false });
    auto& rig = bootstrap.rig;
    writeLiveStreamClip(rig.folder / "clip.mov", 1);
    rig->isPlayerReady.set(true);
    rig->isPreviewHostReady.set(true);
    EditorLogLines log;
    rig->startMediaBootstrap();
    rig.runBackground();

    EXPECT_EQ(log.startingWith("Initial preview item build failed: "), std::vector<std::string> { "Initial preview item build failed: <private>" });
    EXPECT_EQ(log.count("makePreviewItem completed"), 0u);
    EXPECT_EQ(rig->previewCoordinator().previewItemGeneration(), 0);
    EXPECT_EQ(rig->previewCoordinator().playerItem(), nullptr);
    EXPECT_FALSE(*rig->isPlayerReady);
    EXPECT_FALSE(*rig->isPreviewHostReady);
    EXPECT_EQ(rig->timeline().sourceMediaDurationSeconds(), std::nullopt);
    EXPECT_TRUE(rig->backgroundTaskStore().holdsTask(Slot::assetRetry));
    EXPECT_FALSE(rig->backgroundTaskStore().holdsTask(Slot::backgroundRecommendations)) << "no suggestions without an item";

    // The retry probes the source again a second later.
    rig.advance(1);
    EXPECT_EQ(log.count("Asset retry #1 (1s): "), 1u);
    EXPECT_TRUE(bootstrap.suggestions.requests.empty());
}

}
