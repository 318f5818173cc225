#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"

#include "app/model/project/ScreenshotFilenameFactory.h"
#include "tests/support/ScopedEnvironment.h"

#include <limits>

using namespace kestrovane;

namespace {

class ProjectTest : public ::testing::Test {
protected:
    ProjectTest()
    {
        m_environment.set("TZ", "UTC");
    }

    test::ScopedEnvironment m_environment;
    TestPreferences m_preferences;
};

Clip clip(double sourceStart, double sourceEnd, double speed = 1)
{
    return { Uuid::random(), 0, 0, sourceStart, sourceEnd, sourceStart, sourceEnd, speed };
}

}

TEST_F(ProjectTest, NewProjectHasOneClipOfAtLeastATenthOfASecond)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        double duration;
        double length;
    };
    const Case cases[] = { { 0, 0.1 }, { -3, 0.1 }, { nan, 0.1 }, { infinity, 0.1 }, { 0.05, 0.1 }, { 12.5, 12.5 } };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.duration);
        Project project = makeProject(m_preferences.defaults, testCase.duration);
        ASSERT_EQ(project.clips.size(), 1u);
        const Clip& only = project.clips[0];
        EXPECT_EQ(only.startTime, 0);
        EXPECT_EQ(only.endTime, testCase.length);
        EXPECT_EQ(only.sourceEnd, testCase.length);
        EXPECT_EQ(only.availableEnd, testCase.length);
        EXPECT_EQ(only.speedMultiplier, 1);
    }
}

TEST_F(ProjectTest, NewProjectTakesTheNewValues)
{
    Project project = makeProject(m_preferences.defaults);
    EXPECT_EQ(project.mediaKind, MediaKind::video);
    EXPECT_EQ(project.canvasBackgroundMode, CanvasBackgroundMode::preset);
    EXPECT_EQ(project.deviceFrameOrientation, DeviceFrameOrientation::portrait);
    EXPECT_EQ(project.contentBorderColor, (RGBAColor { 1, 1, 1, 0.35 }));
    EXPECT_EQ(project.zoomDefaultLevel, 1.525);
    EXPECT_FALSE(project.hasCompletedInitialAutoZoomAnalysis);
    EXPECT_EQ(project.createdAt, project.updatedAt);
    EXPECT_EQ(project.textRecognitionAvailabilityHint, TextRecognitionAvailabilityHint::unknown);
    EXPECT_NE(project.id, makeProject(m_preferences.defaults).id);
}

TEST_F(ProjectTest, NameIsThePreferredBaseAndTheLocalTime)
{
    m_environment.set("TZ", "XST-2");
    m_preferences.defaults.set("filenameName.recording", "  Demo\n");
    EXPECT_EQ(makeProject(m_preferences.defaults).name, "Demo_2024-05-01_14-03-09");

    m_preferences.defaults.set("filenameName.recording", " \t ");
    EXPECT_EQ(makeProject(m_preferences.defaults).name, "Kestrovane_2024-05-01_14-03-09");

    m_preferences.defaults.set("filenameName.recording", "a/b:c");
    EXPECT_EQ(makeProject(m_preferences.defaults).name, "a-b-c_2024-05-01_14-03-09");
}

TEST_F(ProjectTest, DurationsSumTheClips)
{
    Project project = makeProject(m_preferences.defaults);
    project.clips = { clip(0, 10, 2), clip(20, 24, 1) };
    EXPECT_EQ(project.totalDuration(), 9);
    EXPECT_EQ(project.effectiveDuration(), 14);
    project.clips = { clip(0, 1, 0) };
    EXPECT_DOUBLE_EQ(project.totalDuration(), 10000);
    project.clips.clear();
    EXPECT_EQ(project.totalDuration(), 0);
    EXPECT_EQ(project.effectiveDuration(), 0);
}

TEST_F(ProjectTest, ResolvedNameFallsBackToTheMediaThenTheDefault)
{
    Project project = makeProject(m_preferences.defaults);
    project.name = " Intro ";
    EXPECT_EQ(project.resolvedName(m_preferences.defaults), "Intro");
    project.name = "  \n";
    EXPECT_EQ(project.resolvedName(m_preferences.defaults), "Demo Take");

    project.mediaKind = MediaKind::screenshot;
    project.sourceVideoURL = *Url::fromString("file:///shots/Legacy%20Shot.png");
    EXPECT_EQ(project.resolvedName(m_preferences.defaults), "Legacy Shot");
    project.sourceImageURL = *Url::fromString("file:///shots/Current.png");
    EXPECT_EQ(project.resolvedName(m_preferences.defaults), "Current");

    project.sourceImageURL = *Url::fromString("file:///shots/");
    project.sourceVideoURL = *Url::fromString("file:");
    m_preferences.defaults.set("filenameName.screenshot", "Shot");
    project.sourceImageURL.reset();
    EXPECT_EQ(project.resolvedName(m_preferences.defaults), "Shot_2024-05-01_12-03-09");
    EXPECT_EQ(project.name, "  \n");
}

TEST_F(ProjectTest, CropRectanglesAreSanitised)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<CodableRect> rect;
        std::optional<CodableRect> sanitised;
    };
    const Case cases[] = {
        { "none", std::nullopt, std::nullopt },
        { "whole frame", CodableRect { 0, 0, 1, 1 }, std::nullopt },
        { "nearly whole frame", CodableRect { 0.0005, 0, 0.9999, 1 }, std::nullopt },
        { "too thin", CodableRect { 0.3, 0.3, 0.005, 0.5 }, std::nullopt },
        { "outside", CodableRect { 2, 2, 1, 1 }, std::nullopt },
        { "clipped to the frame", CodableRect { -0.2, 0.1, 0.7, 0.5 }, CodableRect { 0, 0.1, 0.5, 0.5 } },
        { "negative size standardised", CodableRect { 0.5, 0.5, -0.3, -0.3 }, CodableRect { 0.2, 0.2, 0.3, 0.3 } },
        { "NaN", CodableRect { nan, 0.1, 0.5, 0.5 }, std::nullopt },
        { "infinite width", CodableRect { 0.1, 0.1, infinity, 0.5 }, std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto result = Project::sanitizedVideoCropRect(testCase.rect);
        ASSERT_EQ(result.has_value(), testCase.sanitised.has_value());
        if (result) {
            EXPECT_NEAR(result->x, testCase.sanitised->x, 1e-12);
            EXPECT_NEAR(result->y, testCase.sanitised->y, 1e-12);
            EXPECT_NEAR(result->width, testCase.sanitised->width, 1e-12);
            EXPECT_NEAR(result->height, testCase.sanitised->height, 1e-12);
        }
    }
}

TEST_F(ProjectTest, VideoClipsAreRepairedAndLaidEndToEnd)
{
    Clip dropped = clip(4, 4);
    Clip fast = clip(5, 8, 20);
    Clip slow = clip(1, 3, 0.5);
    slow.availableStart = 3;
    Clip notFinite = clip(0, 1);
    notFinite.availableEnd = std::numeric_limits<double>::infinity();
    auto repaired = Project::sanitizedVideoClips({ dropped, fast, slow, notFinite }, MediaKind::video);
    ASSERT_EQ(repaired.size(), 2u);
    EXPECT_EQ(repaired[0].id, fast.id);
    EXPECT_EQ(repaired[0].speedMultiplier, 8);
    EXPECT_EQ(repaired[0].startTime, 0);
    EXPECT_EQ(repaired[0].endTime, 3);
    EXPECT_EQ(repaired[1].speedMultiplier, 1);
    EXPECT_EQ(repaired[1].availableStart, 1);
    EXPECT_EQ(repaired[1].startTime, 3);
    EXPECT_EQ(repaired[1].endTime, 5);

    auto fresh = Project::sanitizedVideoClips({ dropped }, MediaKind::video);
    ASSERT_EQ(fresh.size(), 1u);
    EXPECT_NE(fresh[0].id, dropped.id);
    EXPECT_EQ(fresh[0].sourceEnd, 0.1);
    EXPECT_EQ(Project::sanitizedVideoClips({}, MediaKind::video).size(), 1u);
    EXPECT_TRUE(Project::sanitizedVideoClips({}, MediaKind::screenshot).empty());
}

TEST(ScreenshotFilenameFactory, SanitisesCandidates)
{
    struct Case {
        std::string text;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        { "  Demo  ", "Demo" },
        { "   ", std::nullopt },
        { "a/b:c\td", "a-b-c-d" },
        { "x\xE2\x80\x8By", "x-y" },
        { "keep\xE2\x80\x8Djoiner", "keep\xE2\x80\x8Djoiner" },
        { "bell\x07", "bell-" },
        { std::string(200, 'a'), std::string(180, 'a') },
        { std::string(179, 'a') + "\xC3\xA9", std::string(179, 'a') },
        { std::string(178, 'a') + "  b", std::string(178, 'a') },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        EXPECT_EQ(ScreenshotFilenameFactory::sanitizedCandidate(testCase.text), testCase.result);
    }
}
