#include "app/capture/geometry/WindowCornerRadiusProbe.h"

#include <gtest/gtest.h>

namespace kestrovane::windowCornerRadiusProbeTests {

using namespace kestrovane;

TEST(WindowCornerRadiusProbeTests, AReportedFrameRadiusGivesFiveEighthsOfItAndNoneGivesTen)
{
    struct Case {
        const char* name;
        WindowCornerRadiusProbe::FrameCornerRadiusProvider provider;
        double expected;
    };
    const std::vector<Case> cases {
        { "no provider", {}, 10 },
        { "no radius", [] { return std::optional<double>(); }, 10 },
        { "16", [] { return std::optional<double>(16); }, 10 },
        { "20", [] { return std::optional<double>(20); }, 12.5 },
        { "0", [] { return std::optional<double>(0); }, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_DOUBLE_EQ(WindowCornerRadiusProbe::measure(testCase.provider), testCase.expected);
    }
}

TEST(WindowCornerRadiusProbeTests, TheDesktopReportsNoRadiusSoTheMeasuredValueIsTen)
{
    EXPECT_EQ(WindowCornerRadiusProbe::systemFrameCornerRadius(), std::nullopt);
    EXPECT_EQ(WindowCornerRadiusProbe::measuredValue(), 10);
    EXPECT_EQ(WindowCornerRadiusProbe::measuredValue(), WindowCornerRadiusProbe::measuredValue());
}

}
