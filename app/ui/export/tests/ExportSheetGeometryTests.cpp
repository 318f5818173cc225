#include "app/ui/export/ExportSheetGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kestrovane;

namespace ExportSheetGeometryTests {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

}

using namespace ExportSheetGeometryTests;

TEST(ExportSheetGeometry, TheGapFollowsTheFirstMeasurementAndTheScrollAreaEveryOne)
{
    struct Case {
        const char* name;
        double availableHeight;
        // Reported in this order.
        std::vector<double> measurements;
        double gap;
        double maxHeight;
        std::optional<double> scrollHeight;
        double anchor;
    };
    const std::vector<Case> cases {
        { "700 high before any measurement", 700, {}, 84, 592, std::nullopt, 0 },
        { "700 high, measured 820: anchored, scrolls inside 636", 700, { 820 }, 40, 636, 636, 820 },
        { "700 high, then measured 400: the gap stays", 700, { 820, 400 }, 40, 636, 400, 820 },
        { "700 high, measured 300", 700, { 300 }, 168, 508, 300, 300 },
        { "300 high with the anchor 500", 300, { 500 }, 40, 236, 236, 500 },
        { "200 high: the floors", 200, {}, 40, 200, std::nullopt, 0 },
        { "100 high: the panel may reach below", 100, { 150 }, 40, 200, 150, 150 },
        { "a zero report is no anchor", 700, { 0 }, 84, 592, std::nullopt, 0 },
        { "a negative report is no anchor and no height", 700, { -30 }, 84, 592, std::nullopt, 0 },
        { "reports that are no number are ignored", 700, { notANumber, infinity, 300, notANumber }, 168, 508, 300, 300 },
        { "a window height that is no number", notANumber, { 300 }, 40, 200, 200, 300 },
        { "a negative window height", -50, {}, 40, 200, std::nullopt, 0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExportPanelMeasurement measurement;
        for (const double height : testCase.measurements)
            measurement.note(height);
        EXPECT_DOUBLE_EQ(measurement.anchorPanelHeight, testCase.anchor);
        const double gap = ExportSheetGeometry::panelTopInset(testCase.availableHeight, measurement.anchorPanelHeight);
        EXPECT_NEAR(gap, testCase.gap, 1e-9);
        const double maxHeight = ExportSheetGeometry::panelMaxHeight(testCase.availableHeight, gap);
        EXPECT_NEAR(maxHeight, testCase.maxHeight, 1e-9);
        EXPECT_EQ(ExportSheetGeometry::resolvedPanelHeight(maxHeight, measurement.measuredPanelHeight), testCase.scrollHeight);
    }
}

TEST(ExportSheetGeometry, TheLatestFiniteReportIsTheMeasuredHeight)
{
    ExportPanelMeasurement measurement;
    measurement.note(820);
    measurement.note(-10);
    EXPECT_EQ(measurement, (ExportPanelMeasurement { .measuredPanelHeight = -10, .anchorPanelHeight = 820 }));
    measurement.note(notANumber);
    EXPECT_EQ(measurement, (ExportPanelMeasurement { .measuredPanelHeight = -10, .anchorPanelHeight = 820 }));
}
