#include "app/model/tests/ProjectTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/tracks/CaptionOutputError.h"
#include "app/model/tracks/CaptionRenderTrack.h"

#include <limits>

namespace kestrovane::captionRenderTrackTests {
namespace {

TranscriptCaptionCue cue(std::string text, double start, double end)
{
    Uuid captionID = Uuid::random();
    Uuid clipID = Uuid::random();
    return { { Uuid::random(), captionID, clipID, 0 }, captionID, std::move(text), timeRange(start, end), timeRange(start, end), { clipID },
        TranscriptCaptionCue::SplitBasis::complete };
}

CaptionRenderTrack track(std::vector<TranscriptCaptionCue> cues)
{
    return CaptionRenderTrack(std::move(cues), "en", CaptionAppearance {});
}

TEST(CaptionRenderTrackTest, AtAMeetingPointOnlyTheNextCueShows)
{
    auto captions = track({ cue("second", 2, 4), cue("first", 0, 2) });
    EXPECT_EQ(captions.cues()[0].text, "first");
    EXPECT_EQ(captions.text(0), "first");
    EXPECT_EQ(captions.text(2), "second");
    EXPECT_EQ(captions.text(4), std::nullopt);
    for (double time : { -1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN() })
        EXPECT_EQ(captions.text(time), std::nullopt);
    EXPECT_EQ(captions.text(-0.0), "first");
}

TEST(CaptionRenderTrackTest, OverlappingCuesStackInStartOrder)
{
    auto captions = track({ cue("long", 0, 10), cue("  ", 1, 2), cue("b", 3, 5), cue("a", 3, 4) });
    EXPECT_EQ(captions.text(3.5), "long\nb\na");
    EXPECT_EQ(captions.text(4.5), "long\nb");
    EXPECT_EQ(captions.text(6), "long");
    // Whitespace alone shows nothing.
    EXPECT_EQ(track({ cue("  ", 1, 2) }).text(1.5), std::nullopt);
}

TEST(CaptionRenderTrackTest, AProjectGivesItsLanguageEvenWithCaptionsOff)
{
    TestPreferences preferences;
    Project project = makeProject(preferences.defaults, 10);
    project.id = testProjectID();
    EXPECT_FALSE(CaptionRenderTrack::make(project).language());

    project.transcript = helloWorldDocument();
    auto off = CaptionRenderTrack::make(project);
    EXPECT_TRUE(off.cues().empty());
    EXPECT_EQ(off.language(), "en");
    EXPECT_EQ(off.text(0.5), std::nullopt);

    project.captionsEnabled = true;
    project.captionAppearance = CaptionAppearance(CaptionAppearance::Style::outline, 1.2, std::nullopt);
    auto on = CaptionRenderTrack::make(project);
    EXPECT_EQ(on.cues().size(), 2u);
    EXPECT_EQ(on.text(0.5), "Hello");
    EXPECT_EQ(on.appearance(), project.captionAppearance);
}

TEST(CaptionRenderTrackTest, ValidationLaysOutEachVisibleCombinationOnce)
{
    std::vector<std::string> laidOut;
    auto fitsShortTexts = [&](const std::string& text, Size canvas, std::optional<double> scale, const std::optional<std::string>& language, const CaptionAppearance&) {
        laidOut.push_back(text);
        EXPECT_EQ(canvas, (Size { 1920, 1080 }));
        EXPECT_EQ(scale, 1.5);
        EXPECT_EQ(language, "en");
        return text.size() <= 10;
    };
    track({}).validateRendering({ 1920, 1080 }, 1.5, fitsShortTexts);
    EXPECT_TRUE(laidOut.empty());

    track({ cue("a", 0, 2), cue("a", 2, 3), cue("b", 1, 2) }).validateRendering({ 1920, 1080 }, 1.5, fitsShortTexts);
    EXPECT_EQ(laidOut, (std::vector<std::string> { "a", "a\nb", "a" }));

    try {
        track({ cue("short", 0, 1), cue("far too long to fit", 1, 2) }).validateRendering({ 1920, 1080 }, 1.5, fitsShortTexts);
        ADD_FAILURE();
    } catch (const CaptionOutputError& error) {
        EXPECT_EQ(error.kind(), CaptionOutputError::Kind::textDoesNotFit);
        EXPECT_EQ(error.message(), "A caption is too long to display. Shorten its text before exporting.");
    }
}

}
}
