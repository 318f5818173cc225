#include "app/model/export/ExportSettings.h"
#include "app/model/tests/ModelTestSupport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace exportSettingsTests {

using namespace kestrovane;

TEST(ExportSettings, FormatsKnowTheirExtensions)
{
    auto accepts = [](ExportFormat format, std::string_view extension) {
        auto extensions = acceptedFileExtensions(format);
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    };
    EXPECT_TRUE(accepts(ExportFormat::jpeg, "jpg"));
    EXPECT_TRUE(accepts(ExportFormat::jpeg, "jpeg"));
    EXPECT_TRUE(accepts(ExportFormat::png, "png"));
    EXPECT_FALSE(accepts(ExportFormat::png, "jpg"));
    EXPECT_EQ(acceptedFileExtensions(ExportFormat::png).size(), 1u);
    EXPECT_TRUE(isImageFormat(ExportFormat::jpeg));
    EXPECT_FALSE(isImageFormat(ExportFormat::gif));
}

TEST(ExportSettings, PresetsReadOlderLabelsAndFallBackToAuto)
{
    struct Case {
        const char* stored;
        std::optional<ExportPreset> persisted;
        ExportPreset decoded;
    };
    const Case cases[] = {
        { "Original", ExportPreset::automatic, ExportPreset::automatic },
        { "1280\u00D7720 (16:9)", ExportPreset::wide16x9, ExportPreset::wide16x9 },
        { "1080\u00D71920 (9:16)", ExportPreset::vertical9x16, ExportPreset::vertical9x16 },
        { "1080x1080 (1:1)", std::nullopt, ExportPreset::automatic },
        { "portrait4x5", ExportPreset::portrait4x5, ExportPreset::portrait4x5 },
        { "cinema", std::nullopt, ExportPreset::automatic },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        EXPECT_EQ(exportPresetPersistedValue(testCase.stored), testCase.persisted);
        EXPECT_EQ(decodeEnum<ExportPreset>(nlohmann::json(testCase.stored), {}), testCase.decoded);
    }
    EXPECT_TRUE(codingFailure([] { decodeEnum<ExportPreset>(parseJson("5"), {}); }));
}

TEST(ExportSettings, PresetLabelsAndThePicker)
{
    EXPECT_EQ(displayName(ExportPreset::tall3x4), "Portrait");
    EXPECT_EQ(displayName(ExportPreset::portrait4x5), "Portrait");
    EXPECT_EQ(displayName(ExportPreset::automatic), "Auto");
    EXPECT_EQ(ratioText(ExportPreset::automatic), std::nullopt);
    EXPECT_EQ(ratioText(ExportPreset::portrait4x5), "4:5");
    EXPECT_EQ(aspectRatio(ExportPreset::vertical9x16), 9.0 / 16.0);
    auto picker = exportPresetPickerCases();
    ASSERT_EQ(picker.size(), 6u);
    EXPECT_EQ(picker[1], ExportPreset::square1x1);
    EXPECT_EQ(std::find(picker.begin(), picker.end(), ExportPreset::portrait4x5), picker.end());
    EXPECT_EQ(displayName(VideoExportProfile::recommended), "Standard");
    EXPECT_EQ(displayName(GIFExportProfile::smallerFile), "Share");
    EXPECT_EQ(displayName(ImageExportProfile::web), "Original");
}

TEST(ExportSettings, ProfileSubtitlesFollowTheProfileNotItsPlaceInTheList)
{
    struct Case {
        const char* name;
        std::string subtitle;
        const char* expected;
    };
    const std::vector<Case> cases {
        { "video recommended", exportSheetSubtitle(VideoExportProfile::recommended), "Default for most videos" },
        { "video high quality", exportSheetSubtitle(VideoExportProfile::highQuality), "For crisp text" },
        { "video smaller file", exportSheetSubtitle(VideoExportProfile::smallerFile), "For chat and quick review" },
        { "video custom", exportSheetSubtitle(VideoExportProfile::custom), "Manual settings" },
        { "GIF recommended", exportSheetSubtitle(GIFExportProfile::recommended), "Balanced motion and file size" },
        { "GIF high quality", exportSheetSubtitle(GIFExportProfile::highQuality), "Smooth, crisp playback" },
        { "GIF smaller file", exportSheetSubtitle(GIFExportProfile::smallerFile), "Compact export for chat" },
        { "GIF custom", exportSheetSubtitle(GIFExportProfile::custom), "Manual settings" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.subtitle, testCase.expected);
    }
}

TEST(ExportSettings, ResolutionsReadOlderLabelsAndFallBackToOne)
{
    struct Case {
        const char* stored;
        std::optional<ExportResolution> persisted;
    };
    const Case cases[] = {
        { "1x", ExportResolution::half }, { "original", ExportResolution::half }, { "half", ExportResolution::half },
        { "0.5x", ExportResolution::half }, { "2x", ExportResolution::one }, { "retina", ExportResolution::one },
        { "one", ExportResolution::one }, { "twoThirds", ExportResolution::twoThirds }, { "0.67x", ExportResolution::twoThirds },
        { "two", ExportResolution::two }, { "4x", std::nullopt }, { "Half", std::nullopt },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.stored);
        EXPECT_EQ(exportResolutionPersistedValue(testCase.stored), testCase.persisted);
        EXPECT_EQ(decodeEnum<ExportResolution>(nlohmann::json(testCase.stored), {}), testCase.persisted.value_or(ExportResolution::one));
    }
    EXPECT_DOUBLE_EQ(scaleFactor(ExportResolution::twoThirds), 2.0 / 3.0);
    EXPECT_EQ(scaleFactor(ImageExportScalePreset::three), 3.0);
    EXPECT_EQ(scaleFactor(ImageExportScalePreset::custom), std::nullopt);
}

TEST(ExportSettings, StrictTypesRefuseUnknownStrings)
{
    EXPECT_TRUE(codingFailure([] { decodeEnum<GIFLoopMode>(parseJson(R"("twice")"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<ExportFormat>(parseJson(R"("webm")"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<VideoExportProfile>(parseJson(R"("tiny")"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<GIFExportProfile>(parseJson(R"("tiny")"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<ImageExportProfile>(parseJson(R"("print")"), {}); }));
    EXPECT_TRUE(codingFailure([] { decodeEnum<ImageExportScalePreset>(parseJson(R"("5x")"), {}); }));
    EXPECT_EQ(decodeEnum<GIFLoopMode>(parseJson(R"("once")"), {}), GIFLoopMode::once);
}

TEST(ExportSettings, ProfilesFollowTheSourcePixelCount)
{
    using R = ExportResolution;
    const Size uhd { 3840, 2160 };
    const Size fullHD { 1920, 1080 };
    struct Case {
        const char* name;
        ExportQualitySettings actual;
        ExportQualitySettings expected;
    };
    const Case cases[] = {
        { "video recommended 4K", settings(VideoExportProfile::recommended, uhd), { R::twoThirds, 70 } },
        { "video smaller 4K", settings(VideoExportProfile::smallerFile, uhd), { R::half, 55 } },
        { "video smaller 1440p", settings(VideoExportProfile::smallerFile, Size { 2560, 1440 }), { R::twoThirds, 55 } },
        { "video recommended 1080p", settings(VideoExportProfile::recommended, fullHD), { R::one, 70 } },
        { "video smaller 1080p", settings(VideoExportProfile::smallerFile, fullHD), { R::one, 55 } },
        { "video smaller, no size", settings(VideoExportProfile::smallerFile, std::nullopt), { R::one, 55 } },
        { "video best, negative size", settings(VideoExportProfile::highQuality, Size { -3840, 2160 }), { R::one, 85 } },
        { "gif smaller 4K", settings(GIFExportProfile::smallerFile, uhd), { R::half, 25 } },
        { "gif recommended 4K", settings(GIFExportProfile::recommended, uhd), { R::half, 65 } },
        { "gif best 4K", settings(GIFExportProfile::highQuality, uhd), { R::twoThirds, 100 } },
        { "gif smaller 1080p", settings(GIFExportProfile::smallerFile, fullHD), { R::half, 25 } },
        { "gif recommended 1080p", settings(GIFExportProfile::recommended, fullHD), { R::twoThirds, 65 } },
        { "gif smaller, no size", settings(GIFExportProfile::smallerFile, std::nullopt), { R::twoThirds, 25 } },
        { "gif custom, no size", settings(GIFExportProfile::custom, std::nullopt), { R::one, 65 } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(testCase.actual, testCase.expected);
    }
}

TEST(ExportSettings, SettingsResolveToAProfileWithinHalfAPoint)
{
    const Size fullHD { 1920, 1080 };
    EXPECT_EQ(resolvedVideoExportProfile(fullHD, ExportResolution::one, 70.4), VideoExportProfile::recommended);
    EXPECT_EQ(resolvedVideoExportProfile(fullHD, ExportResolution::one, 70.6), VideoExportProfile::custom);
    EXPECT_EQ(resolvedVideoExportProfile(fullHD, ExportResolution::twoThirds, 70), VideoExportProfile::custom);
    EXPECT_EQ(resolvedVideoExportProfile(fullHD, ExportResolution::one, 54.5), VideoExportProfile::smallerFile);
    EXPECT_EQ(resolvedGIFExportProfile(Size { 3840, 2160 }, ExportResolution::twoThirds, 100), GIFExportProfile::highQuality);
    EXPECT_EQ(resolvedGIFExportProfile(std::nullopt, ExportResolution::one, std::numeric_limits<double>::quiet_NaN()), GIFExportProfile::custom);
}

}
