#include "app/model/tests/ProjectTestSupport.h"

#include "app/model/look/ProjectLook.h"
#include "app/model/project/CanvasPaddingPolicy.h"

#include <unordered_set>

namespace projectLookTests {

using namespace kestrovane;
using Trigger = CanvasPaddingPolicy::RevealTrigger;

namespace {

class ProjectLookTest : public ::testing::Test {
protected:
    ProjectLookTest()
    {
        m_project.look.canvasScale = 1;
        m_project.look.contentBorderEnabled = false;
    }

    Project readWith(std::initializer_list<std::pair<const char*, nlohmann::json>> members)
    {
        return Project::decode(minimalProjectJsonWith(members), { "project" }, m_preferences.defaults);
    }

    TestPreferences m_preferences;
    Project m_project = makeProject(m_preferences.defaults);
};

// The look of a stored project that has no look members: what documents from before each member meant.
ProjectLook lookOfAStoredProjectWithoutLookMembers(double cornerRadius)
{
    return {
        .canvasScale = 0.9,
        .canvasBackground = { 0, 0, 0, 1 },
        .canvasBackgroundMode = CanvasBackgroundMode::solid,
        .canvasGradientPreset = CanvasGradientPreset::midnight,
        .canvasGradientColors = std::nullopt,
        .canvasGradientAngle = 135,
        .canvasMeshGradient = std::nullopt,
        .canvasBackgroundPreset = CanvasBackgroundPreset::shadow6,
        .canvasCustomBackgroundURL = std::nullopt,
        .canvasCustomBackgroundURLs = {},
        .canvasBackgroundBlurRadius = 40,
        .contentShadowEnabled = false,
        .contentShadowOpacity = 0.35,
        .contentShadowRadius = 18,
        .contentShadowOffsetY = 10,
        .contentCornerRadius = cornerRadius,
        .contentBorderEnabled = false,
        .contentBorderStyle = ContentBorderStyle::outline,
        .contentBorderWidth = 3,
        .contentBorderColor = { 1, 1, 1, 1 },
        .deviceFrameStyle = DeviceFrameStyle::none,
        .deviceFrameContentFit = DeviceFrameContentFit::fill,
        .deviceFrameOrientation = DeviceFrameOrientation::automatic,
        .deviceFrameColorway = DeviceFrameColorway::standard,
        .deviceFrameContentOffsetX = 0,
        .deviceFrameContentOffsetY = 0,
        .deviceFrameTilt = DeviceFrameTilt::none,
        .unknownRawValues = {},
    };
}

}

TEST_F(ProjectLookTest, PlainLookIsUndecorated)
{
    const ProjectLook& plain = ProjectLook::plain();
    EXPECT_EQ(plain.canvasBackgroundMode, CanvasBackgroundMode::solid);
    EXPECT_EQ(plain.deviceFrameStyle, DeviceFrameStyle::none);
    EXPECT_FALSE(plain.contentShadowEnabled);
    EXPECT_TRUE(plain.unknownRawValues.empty());
    EXPECT_EQ(ProjectLook::persistedRawKeys.size(), 9u);
}

TEST_F(ProjectLookTest, ANewProjectHasThePlainLookOverThePresetPicture)
{
    ProjectLook plainOverPreset = ProjectLook::plain();
    plainOverPreset.canvasBackgroundMode = CanvasBackgroundMode::preset;
    struct Case {
        const char* name;
        ProjectLook look;
    };
    const Case cases[] = {
        { "new project", makeProject(m_preferences.defaults).look },
        { "new project of no length", makeProject(m_preferences.defaults, 0).look },
        { "named look", ProjectLook::newProject() },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.look, plainOverPreset);
        EXPECT_NE(testCase.look, ProjectLook::plain());
    }
}

TEST_F(ProjectLookTest, AStoredProjectWithoutLookMembersReadsAsOlderDocumentsMeant)
{
    struct Case {
        const char* name;
        nlohmann::json stored;
        ProjectLook look;
    };
    const Case cases[] = {
        { "video", minimalProjectJson(), lookOfAStoredProjectWithoutLookMembers(12) },
        { "screenshot", minimalProjectJsonWith({ { "mediaKind", "screenshot" } }), lookOfAStoredProjectWithoutLookMembers(0) },
        { "members written as null",
            minimalProjectJsonWith({ { "canvasScale", nullptr }, { "canvasBackgroundMode", nullptr }, { "contentCornerRadius", nullptr },
                { "contentBorderColor", nullptr }, { "deviceFrameOrientation", nullptr }, { "deviceFrameColorway", nullptr } }),
            lookOfAStoredProjectWithoutLookMembers(12) },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Project project = Project::decode(testCase.stored, { "project" }, m_preferences.defaults);
        EXPECT_EQ(project.look, testCase.look);
        EXPECT_NE(project.look.canvasBackgroundMode, ProjectLook::newProject().canvasBackgroundMode);
    }
}

TEST_F(ProjectLookTest, ALookPutOnAnotherProjectBringsItsUnrecognisedStrings)
{
    Project source = readWith({ { "canvasBackgroundMode", "aurora" }, { "deviceFrameStyle", "vision" },
        { "deviceFrameColorway", "titanium" }, { "deviceFrameTilt", "wobble" }, { "cursorStyle", "sparkle" } });
    Project target = makeProject(m_preferences.defaults);
    target.look = source.look;
    EXPECT_EQ(target.look.unknownRawValues.size(), 4u);
    EXPECT_TRUE(target.unknownFields.rawValues.empty());

    auto written = Project::encode(target);
    struct Case {
        const char* key;
        const char* written;
    };
    const Case cases[] = {
        { "canvasBackgroundMode", "aurora" },
        { "deviceFrameStyle", "vision" },
        { "deviceFrameColorway", "titanium" },
        { "deviceFrameTilt", "wobble" },
        // Not a member of the look: the target keeps its own cursor.
        { "cursorStyle", "default" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key);
        EXPECT_EQ(written[testCase.key], testCase.written);
    }
    EXPECT_EQ(Project::decode(written, { "project" }, m_preferences.defaults).look, source.look);
}

TEST_F(ProjectLookTest, LookCarriesOnlyItsOwnRawValues)
{
    Project project = readWith({ { "deviceFrameStyle", "vision" }, { "cursorStyle", "sparkle" } });
    ProjectLook look = project.look;
    ASSERT_EQ(look.unknownRawValues.size(), 1u);
    EXPECT_TRUE(look.unknownRawValues.contains("deviceFrameStyle"));

    look.unknownRawValues.clear();
    look.unknownRawValues["cursorStyle"] = { "ignored", std::nullopt, std::nullopt };
    look.contentCornerRadius = 24;
    project.look = look;
    EXPECT_EQ(project.look.contentCornerRadius, 24);
    EXPECT_FALSE(project.unknownFields.rawValues.contains("deviceFrameStyle"));
    EXPECT_EQ(project.unknownFields.rawValues.at("cursorStyle").rawValue, "sparkle");
    auto written = Project::encode(project);
    EXPECT_EQ(written["deviceFrameStyle"], "none");
    EXPECT_EQ(written["cursorStyle"], "sparkle");
}

TEST_F(ProjectLookTest, EqualityAndHashingCoverEveryField)
{
    ProjectLook look = m_project.look;
    ProjectLook remembered = look;
    remembered.unknownRawValues["canvasBackgroundMode"] = { "aurora", "solid", std::nullopt };
    EXPECT_NE(look, remembered);
    ProjectLook zero = look;
    zero.canvasGradientAngle = 0.0;
    ProjectLook negativeZero = look;
    negativeZero.canvasGradientAngle = -0.0;
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<ProjectLook> {}(zero), std::hash<ProjectLook> {}(negativeZero));
    std::unordered_set<ProjectLook> looks { look, remembered, zero };
    EXPECT_EQ(looks.size(), 3u);
}

TEST_F(ProjectLookTest, ShadowPaddingNeverGoesBelowHalf)
{
    m_project.look.contentShadowEnabled = true;
    m_project.look.contentShadowOpacity = 0.5;
    m_project.look.contentShadowRadius = 80;
    m_project.look.contentShadowOffsetY = -55;
    EXPECT_NEAR(CanvasPaddingPolicy::decorationSafeCanvasScale(m_project), 1 / (1 + 260.0 / 300), 1e-12);
    EXPECT_FALSE(m_project.ensureFramePadding(Trigger::frame));
    EXPECT_EQ(m_project.look.canvasScale, 1);
    EXPECT_TRUE(m_project.ensureFramePadding(Trigger::decoration));
    EXPECT_NEAR(m_project.look.canvasScale, 1 / (1 + 260.0 / 300), 1e-12);

    m_project.look.contentBorderEnabled = true;
    m_project.look.contentBorderWidth = 20;
    m_project.look.contentBorderColor = { 1, 1, 1, 1 };
    m_project.look.contentShadowRadius = 1e9;
    m_project.look.contentShadowOffsetY = 1e9;
    EXPECT_GE(CanvasPaddingPolicy::decorationSafeCanvasScale(m_project), 0.5);
}

TEST_F(ProjectLookTest, AFrameCapsTheScaleEvenWithoutPadding)
{
    m_project.look.deviceFrameStyle = DeviceFrameStyle::iPhone;
    m_project.look.contentShadowEnabled = true;
    m_project.look.contentShadowOpacity = 0.5;
    m_project.look.contentShadowRadius = 0;
    EXPECT_EQ(CanvasPaddingPolicy::decorationSafeCanvasScale(m_project), 1.0);
    EXPECT_TRUE(m_project.ensureFramePadding(Trigger::frame));
    EXPECT_EQ(m_project.look.canvasScale, 0.92);

    m_project.look.canvasScale = 0.95;
    EXPECT_FALSE(m_project.ensureFramePadding(Trigger::frame));
    EXPECT_EQ(m_project.look.canvasScale, 0.95);
}

TEST_F(ProjectLookTest, MaximumScaleDependsOnOutwardDecorations)
{
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 1.0);
    m_project.look.contentBorderEnabled = true;
    m_project.look.contentBorderStyle = ContentBorderStyle::inset;
    m_project.look.contentBorderWidth = 4;
    m_project.look.contentBorderColor = { 1, 1, 1, 0.5 };
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 1.0);
    EXPECT_FALSE(m_project.hasActiveFrame());
    m_project.look.contentBorderStyle = ContentBorderStyle::outline;
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 0.99);
    EXPECT_TRUE(m_project.hasActiveFrame());
    m_project.look.contentBorderColor.a = 0;
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 1.0);
}

}
