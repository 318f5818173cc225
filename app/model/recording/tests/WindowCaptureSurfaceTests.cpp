#include "app/model/recording/WindowCaptureSurface.h"
#include "app/model/tests/ModelTestSupport.h"

namespace windowCaptureSurfaceTests {

using namespace kestrovane;

TEST(WindowCaptureSurface, OnlyIsResolvedReadsAsUnresolvedAndWritesTheSameSingleKey)
{
    auto surface = WindowCaptureSurface::decode(parseJson(R"({"isResolved": false, "other": 1})"));
    EXPECT_EQ(surface, WindowCaptureSurface {});
    EXPECT_EQ(WindowCaptureSurface::encode(surface).dump(), R"({"isResolved":false})");
}

TEST(WindowCaptureSurface, RectangleAndRatioRoundTripUnvalidated)
{
    const char* text = R"({"isResolved": true, "rect": {"x": -0.1, "y": 0.2, "width": -0.5, "height": 2}, "cornerRadiusRatio": 0.9})";
    auto surface = WindowCaptureSurface::decode(parseJson(text));
    EXPECT_EQ(surface.rect, (CodableRect { -0.1, 0.2, -0.5, 2 }));
    EXPECT_EQ(surface.cornerRadiusRatio, 0.9);
    EXPECT_EQ(WindowCaptureSurface::encode(surface), parseJson(text));
    EXPECT_EQ(WindowCaptureSurface::decode(parseJson(R"({"isResolved": true, "rect": null})")).rect, std::nullopt);
}

TEST(WindowCaptureSurface, BadMembersFail)
{
    struct Case {
        const char* text;
        CodingPath path;
    };
    const Case cases[] = {
        { "{}", { "windowCaptureSurface", "isResolved" } },
        { R"({"isResolved": 1})", { "windowCaptureSurface", "isResolved" } },
        { R"({"isResolved": true, "rect": {"x": 0, "y": 0, "width": 1}})", { "windowCaptureSurface", "rect", "height" } },
        { R"({"isResolved": true, "cornerRadiusRatio": "round"})", { "windowCaptureSurface", "cornerRadiusRatio" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text);
        auto error = codingFailure([&] { WindowCaptureSurface::decode(parseJson(testCase.text), { "windowCaptureSurface" }); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->codingPath(), testCase.path);
    }
}

}
