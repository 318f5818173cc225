#include "app/ui/export/ExportPreviewRequest.h"
#include "app/ui/export/ExportSheetState.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace kestrovane;

TEST(ExportSheetState, AShowingStartsOnTheSettingsWithNothingOfARun)
{
    const ExportSheetState state;
    EXPECT_EQ(state.panel(), ExportSheetPanel::settings);
    EXPECT_FALSE(state.isExporting);
    EXPECT_EQ(state.exportProgress, 0);
    EXPECT_FALSE(state.isRetryingWithFallbackEncoder);
    EXPECT_EQ(state.exportError, std::nullopt);
    EXPECT_EQ(state.exportedURL, std::nullopt);
    EXPECT_EQ(state.exportRecoveryWarning, std::nullopt);
    EXPECT_FALSE(state.exportCancelled);
    EXPECT_EQ(state.imageExportLease, std::nullopt);
    EXPECT_EQ(state.videoExportLease, std::nullopt);
    EXPECT_EQ(state.thumbnailGeneration, 0u);
    EXPECT_EQ(state.videoDefaultsSessionID, std::nullopt);
    EXPECT_EQ(state.exportStartedAt, std::nullopt);
    EXPECT_EQ(state.estimatedRemaining, std::nullopt);
    EXPECT_EQ(state.panelMeasurement, ExportPanelMeasurement {});
}

TEST(ExportSheetState, ARunInProgressWinsOverAFinishedExportWhichWinsOverTheSettings)
{
    struct Case {
        const char* name;
        bool isExporting;
        bool exported;
        ExportSheetPanel panel;
        const char* identifier;
    };
    const std::vector<Case> cases {
        { "settings", false, false, ExportSheetPanel::settings, "exportSheet_settings" },
        { "exporting", true, false, ExportSheetPanel::exporting, "exportSheet_exporting" },
        { "completed", false, true, ExportSheetPanel::completed, "exportSheet_completed" },
        { "exporting again after a file", true, true, ExportSheetPanel::exporting, "exportSheet_exporting" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExportSheetState state;
        state.isExporting = testCase.isExporting;
        if (testCase.exported)
            state.exportedURL = Url::fileUrl("/tmp/out.mp4");
        EXPECT_EQ(state.panel(), testCase.panel);
        EXPECT_EQ(exportSheetPanelIdentifier(state.panel()), testCase.identifier);
    }
}

TEST(ExportPreviewRequest, ThePictureIsAskedForAtTheScreensScaleWithinOneToThree)
{
    struct Case {
        const char* name;
        std::optional<double> screenScale;
        Size size;
    };
    const std::vector<Case> cases {
        { "no screen", std::nullopt, { 984, 336 } },
        { "scale 1", 1.0, { 492, 168 } },
        { "scale 1.5", 1.5, { 738, 252 } },
        { "scale 2", 2.0, { 984, 336 } },
        { "scale 4, limited to 3", 4.0, { 1476, 504 } },
        { "scale 0.5, raised to 1", 0.5, { 492, 168 } },
        { "a scale that is no number", std::numeric_limits<double>::quiet_NaN(), { 984, 336 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(ExportPreviewRequest::maximumPixelSize(testCase.screenScale), testCase.size);
    }
}
