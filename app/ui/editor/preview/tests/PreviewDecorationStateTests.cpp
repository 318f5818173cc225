#include "app/ui/editor/preview/PreviewDecorationState.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrovane::PreviewDecorationStateTests {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(PreviewDecorationStateTest, GradientPointsFitTheAngleToTheCanvasOrFallBackToTheSquare)
{
    struct Case {
        const char* name;
        double angle;
        Size size;
        Point start;
        Point end;
    };
    for (const Case& testCase : std::vector<Case> {
             { "0 degrees runs straight up", 0, { 200, 100 }, { 0.5, 0 }, { 0.5, 1 } },
             { "90 degrees runs left to right", 90, { 200, 100 }, { 0, 0.5 }, { 1, 0.5 } },
             { "45 degrees on a wide canvas", 45, { 200, 100 }, { 0.0841, 0.3960 }, { 0.9159, 0.6040 } },
             { "180 degrees runs down", 180, { 300, 300 }, { 0.5, 1 }, { 0.5, 0 } },
             { "a canvas without size", 30, { 0, 0 }, { 0.25, 0.0670 }, { 0.75, 0.9330 } },
             { "a canvas without height", 90, { 200, 0 }, { 0, 0.5 }, { 1, 0.5 } },
             { "an endless canvas", 30, { infinity, 100 }, { 0.25, 0.0670 }, { 0.75, 0.9330 } },
         }) {
        SCOPED_TRACE(testCase.name);
        const auto [start, end] = gradientLayerPoints(testCase.angle, testCase.size);
        EXPECT_NEAR(start.x, testCase.start.x, 1e-4);
        EXPECT_NEAR(start.y, testCase.start.y, 1e-4);
        EXPECT_NEAR(end.x, testCase.end.x, 1e-4);
        EXPECT_NEAR(end.y, testCase.end.y, 1e-4);
    }
}

TEST(PreviewDecorationStateTest, LayerColoursAreHeldWithinRangeAndNoNumberFallsBack)
{
    struct Case {
        const char* name;
        RGBAColor color;
        QColor expected;
    };
    for (const Case& testCase : std::vector<Case> {
             { "in range", { 0.5, 0.25, 1, 0.5 }, QColor::fromRgbF(0.5f, 0.25f, 1, 0.5f) },
             { "out of range", { 2, -1, 1.5, -0.5 }, QColor::fromRgbF(1, 0, 1, 0) },
             { "no numbers", { nan, nan, nan, nan }, QColor::fromRgbF(0, 0, 0, 1) },
             { "endless", { infinity, -infinity, 0.5, infinity }, QColor::fromRgbF(0, 0, 0.5f, 1) },
         }) {
        SCOPED_TRACE(testCase.name);
        const QColor made = previewLayerColor(testCase.color);
        EXPECT_TRUE(made.isValid());
        EXPECT_EQ(made.spec(), QColor::Rgb);
        EXPECT_EQ(made, testCase.expected) << made.name(QColor::HexArgb).toStdString();
    }
}

TEST(PreviewDecorationStateTest, StatesEqualFieldByFieldWithPicturesByIdentityAndNoNumberNeverEqual)
{
    QImage picture(8, 8, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    PreviewDecorationState state;
    state.presetImage = picture;
    state.gradientColors = { QColor(Qt::red), QColor(Qt::blue) };
    EXPECT_EQ(state, state);

    PreviewDecorationState sameObject = state;
    sameObject.presetImage = picture;
    EXPECT_EQ(sameObject, state) << "the same picture object";

    PreviewDecorationState samePixels = state;
    samePixels.presetImage = picture.copy();
    EXPECT_NE(samePixels, state) << "another picture with the same pixels";

    PreviewDecorationState mesh = state;
    mesh.meshImage = picture;
    EXPECT_NE(mesh, state);

    const std::vector<std::pair<const char*, std::function<void(PreviewDecorationState&)>>> edits {
        { "shadow radius", [](PreviewDecorationState& s) { s.shadowRadius = nan; } },
        { "shadow opacity", [](PreviewDecorationState& s) { s.shadowOpacity = std::numeric_limits<float>::quiet_NaN(); } },
        { "blur radius", [](PreviewDecorationState& s) { s.blurRadius = nan; } },
        { "cursor scale", [](PreviewDecorationState& s) { s.cursorScale = nan; } },
        { "corner radius", [](PreviewDecorationState& s) { s.contentCornerRadius = nan; } },
        { "gradient start", [](PreviewDecorationState& s) { s.gradientStartPoint.x = nan; } },
    };
    for (const auto& [name, edit] : edits) {
        SCOPED_TRACE(name);
        PreviewDecorationState odd = state;
        edit(odd);
        EXPECT_FALSE(odd == odd);
        EXPECT_FALSE(odd == state);
    }
    PreviewDecorationState otherColours = state;
    otherColours.gradientColors.back() = QColor(Qt::green);
    EXPECT_NE(otherColours, state);
}

}
