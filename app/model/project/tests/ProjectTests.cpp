#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"

#include "tests/support/ScopedEnvironment.h"

#include <limits>
#include <string>

namespace projectTests {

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
    EXPECT_EQ(project.look.canvasBackgroundMode, CanvasBackgroundMode::preset);
    EXPECT_EQ(project.look.deviceFrameOrientation, DeviceFrameOrientation::portrait);
    EXPECT_EQ(project.look.contentBorderColor, (RGBAColor { 1, 1, 1, 0.35 }));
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

TEST_F(ProjectTest, ANewProjectKeepsItsLookThroughItsDocument)
{
    Project framed = makeProject(m_preferences.defaults);
    framed.look.canvasScale = 0.8;
    framed.look.contentShadowEnabled = true;
    framed.look.contentShadowOpacity = 0.4;
    framed.look.deviceFrameStyle = DeviceFrameStyle::iPhone;
    framed.look.deviceFrameColorway = DeviceFrameColorway::sage;
    framed.look.deviceFrameOrientation = DeviceFrameOrientation::landscape;
    framed.look.deviceFrameTilt = DeviceFrameTilt::left;
    Project plain = makeProject(m_preferences.defaults);
    plain.look = ProjectLook::plain();
    struct Case {
        const char* name;
        Project project;
    };
    const Case cases[] = {
        { "new project", makeProject(m_preferences.defaults) },
        { "plain look", plain },
        { "framed look", framed },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string text = Project::encode(testCase.project).dump(2);
        Project back = Project::decode(parseJson(text), { "project" }, m_preferences.defaults);
        EXPECT_EQ(back.look, testCase.project.look);
    }
    Project fresh = makeProject(m_preferences.defaults);
    EXPECT_EQ(Project::decode(Project::encode(fresh), { "project" }, m_preferences.defaults).look.canvasBackgroundMode,
        CanvasBackgroundMode::preset);
}

namespace {

// A stored project whose look holds unusual values and strings this release does not recognise, exactly
// as the project writer wrote it when the project still held each look setting as a member of its own.
const char* const storedProjectWithUnusualLook = R"({
  "annotations": [],
  "autoZoomEnabled": false,
  "canvasBackground": {
    "a": 0.4,
    "b": 0.3,
    "g": 0.2,
    "r": 0.1
  },
  "canvasBackgroundBlurRadius": 77.5,
  "canvasBackgroundMode": "aurora",
  "canvasBackgroundPreset": "plasma9",
  "canvasCustomBackgroundURL": "file:///bg/one.png",
  "canvasCustomBackgroundURLs": [
    "file:///bg/two.png",
    "file:///bg/one.png"
  ],
  "canvasGradientAngle": -42.5,
  "canvasGradientColors": [
    {
      "a": 1.0,
      "b": 0.0,
      "g": 0.0,
      "r": 1.0
    },
    {
      "a": 0.5,
      "b": 0.0,
      "g": 1.0,
      "r": 0.0
    }
  ],
  "canvasGradientPreset": "nebula",
  "canvasScale": 0.73,
  "captionAppearance": {
    "scale": 1.0,
    "style": "darkBackground"
  },
  "captionsEnabled": false,
  "clickHighlightColor": {
    "a": 0.5,
    "b": 1.0,
    "g": 1.0,
    "r": 1.0
  },
  "clickHighlightEnabled": false,
  "clickHighlightRadius": 30.0,
  "clips": [
    {
      "availableEnd": 10.0,
      "availableStart": 0.0,
      "endTime": 10.0,
      "id": "0A5C7D8E-1111-4222-8333-944455556666",
      "sourceEnd": 10.0,
      "sourceStart": 0.0,
      "speedMultiplier": 1.0,
      "startTime": 0.0
    }
  ],
  "contentBorderColor": {
    "a": 0.6,
    "b": 0.7,
    "g": 0.8,
    "r": 0.9
  },
  "contentBorderEnabled": true,
  "contentBorderStyle": "neon",
  "contentBorderWidth": 6.5,
  "contentCornerRadius": 31.0,
  "contentShadowEnabled": true,
  "contentShadowOffsetY": -7.0,
  "contentShadowOpacity": 0.61,
  "contentShadowRadius": 23.5,
  "createdAt": "2024-05-01T12:03:09Z",
  "cursorEnabled": true,
  "cursorMotionSmoothingEnabled": true,
  "cursorScale": 1.0,
  "cursorStyle": "sparkle",
  "deviceFrameColorway": "titanium",
  "deviceFrameContentFit": "stretch",
  "deviceFrameContentOffsetX": 0.25,
  "deviceFrameContentOffsetY": -0.5,
  "deviceFrameOrientation": "landscape",
  "deviceFrameStyle": "vision",
  "deviceFrameTilt": "wobble",
  "futureLook": {
    "glow": 3
  },
  "hasCompletedInitialAutoZoomAnalysis": true,
  "id": "E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
  "isMuted": false,
  "isWindowCapture": true,
  "keystrokeOverlayEnabled": false,
  "keystrokeOverlayScale": 1.0,
  "markers": [],
  "mediaKind": "video",
  "name": "Looks",
  "noiseReductionEnabled": false,
  "recordingPixelScale": 2.0,
  "sourceVideoURL": "file:///home/me/Videos/Demo.mov",
  "speedMultiplier": 1.0,
  "updatedAt": "2024-05-01T12:03:10Z",
  "videoMosaicBlockSize": 12.0,
  "videoMosaicStyle": "pixelate",
  "volume": 1.0,
  "windowCapturePreservesAlpha": false,
  "windowCaptureSurface": {
    "isResolved": false
  },
  "windowCornerRadius": 10.0,
  "zoomAssistAmount": 0.72,
  "zoomDefaultLevel": 2.0,
  "zoomGlideAmount": 0.12,
  "zoomSpans": [],
  "zoomSpringDamping": 0.8,
  "zoomSpringResponse": 0.5
})";

}

TEST_F(ProjectTest, AStoredProjectIsWrittenBackByteForByte)
{
    Project stored = Project::decode(parseJson(storedProjectWithUnusualLook), { "project" }, m_preferences.defaults);
    EXPECT_EQ(stored.look.canvasScale, 0.73);
    EXPECT_EQ(stored.look.unknownRawValues.size(), 8u);
    EXPECT_EQ(stored.unknownFields.rawValues.size(), 1u);
    Project lookPutBack = stored;
    lookPutBack.look = ProjectLook::plain();
    lookPutBack.look = stored.look;
    struct Case {
        const char* name;
        Project project;
    };
    const Case cases[] = {
        { "as read", stored },
        { "read again", Project::decode(Project::encode(stored), { "project" }, m_preferences.defaults) },
        { "look put back", lookPutBack },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(Project::encode(testCase.project).dump(2), storedProjectWithUnusualLook);
    }
}

}
