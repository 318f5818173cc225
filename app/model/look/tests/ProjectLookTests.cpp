#include "app/model/tests/ProjectTestSupport.h"

#include "app/model/look/ProjectLook.h"
#include "app/model/project/CanvasPaddingPolicy.h"

#include <unordered_set>

using namespace kestrovane;
using Trigger = CanvasPaddingPolicy::RevealTrigger;

namespace {

class ProjectLookTest : public ::testing::Test {
protected:
    ProjectLookTest()
    {
        m_project.canvasScale = 1;
        m_project.contentBorderEnabled = false;
    }

    TestPreferences m_preferences;
    Project m_project = makeProject(m_preferences.defaults);
};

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

TEST_F(ProjectLookTest, LookCarriesOnlyItsOwnRawValues)
{
    m_project.unknownFields.rawValues = {
        { "deviceFrameStyle", { "vision", "none", std::nullopt } },
        { "cursorStyle", { "sparkle", "default", std::nullopt } },
    };
    ProjectLook look = m_project.look();
    ASSERT_EQ(look.unknownRawValues.size(), 1u);
    EXPECT_TRUE(look.unknownRawValues.contains("deviceFrameStyle"));

    look.unknownRawValues.clear();
    look.unknownRawValues["cursorStyle"] = { "ignored", std::nullopt, std::nullopt };
    look.contentCornerRadius = 24;
    m_project.setLook(look);
    EXPECT_EQ(m_project.contentCornerRadius, 24);
    EXPECT_FALSE(m_project.unknownFields.rawValues.contains("deviceFrameStyle"));
    EXPECT_EQ(m_project.unknownFields.rawValues.at("cursorStyle").rawValue, "sparkle");
}

TEST_F(ProjectLookTest, EqualityAndHashingCoverEveryField)
{
    ProjectLook look = m_project.look();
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
    m_project.contentShadowEnabled = true;
    m_project.contentShadowOpacity = 0.5;
    m_project.contentShadowRadius = 80;
    m_project.contentShadowOffsetY = -55;
    EXPECT_NEAR(CanvasPaddingPolicy::decorationSafeCanvasScale(m_project), 1 / (1 + 260.0 / 300), 1e-12);
    EXPECT_FALSE(m_project.ensureFramePadding(Trigger::frame));
    EXPECT_EQ(m_project.canvasScale, 1);
    EXPECT_TRUE(m_project.ensureFramePadding(Trigger::decoration));
    EXPECT_NEAR(m_project.canvasScale, 1 / (1 + 260.0 / 300), 1e-12);

    m_project.contentBorderEnabled = true;
    m_project.contentBorderWidth = 20;
    m_project.contentBorderColor = { 1, 1, 1, 1 };
    m_project.contentShadowRadius = 1e9;
    m_project.contentShadowOffsetY = 1e9;
    EXPECT_GE(CanvasPaddingPolicy::decorationSafeCanvasScale(m_project), 0.5);
}

TEST_F(ProjectLookTest, AFrameCapsTheScaleEvenWithoutPadding)
{
    m_project.deviceFrameStyle = DeviceFrameStyle::iPhone;
    m_project.contentShadowEnabled = true;
    m_project.contentShadowOpacity = 0.5;
    m_project.contentShadowRadius = 0;
    EXPECT_EQ(CanvasPaddingPolicy::decorationSafeCanvasScale(m_project), 1.0);
    EXPECT_TRUE(m_project.ensureFramePadding(Trigger::frame));
    EXPECT_EQ(m_project.canvasScale, 0.92);

    m_project.canvasScale = 0.95;
    EXPECT_FALSE(m_project.ensureFramePadding(Trigger::frame));
    EXPECT_EQ(m_project.canvasScale, 0.95);
}

TEST_F(ProjectLookTest, MaximumScaleDependsOnOutwardDecorations)
{
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 1.0);
    m_project.contentBorderEnabled = true;
    m_project.contentBorderStyle = ContentBorderStyle::inset;
    m_project.contentBorderWidth = 4;
    m_project.contentBorderColor = { 1, 1, 1, 0.5 };
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 1.0);
    EXPECT_FALSE(m_project.hasActiveFrame());
    m_project.contentBorderStyle = ContentBorderStyle::outline;
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 0.99);
    EXPECT_TRUE(m_project.hasActiveFrame());
    m_project.contentBorderColor.a = 0;
    EXPECT_EQ(CanvasPaddingPolicy::maximumCanvasScale(m_project), 1.0);
}
