#include "app/state/automation/project/AutomationProjectInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

namespace kestrovane::automationProjectInfoCodingTests {

using namespace kestrovane;
using json = nlohmann::json;

namespace {

AutomationAnnotationInfo arrowInfo()
{
    return { "0A1B2C3D-4E5F-4061-8293-A4B5C6D7E8F9", "arrow", std::nullopt, AutomationPointInfo { 0.1, 0.2 }, AutomationPointInfo { 0.8, 0.9 },
        std::nullopt, std::nullopt, std::nullopt, "#FF000080", 0.007 };
}

AutomationProjectInfo fullSnapshot()
{
    AutomationProjectInfo info;
    info.projectID = *Uuid::fromString("7C3C8F9A-1B2D-4E5F-8A9B-0C1D2E3F4A5B");
    info.name = "Demo";
    info.path = "/home/user/Demo.kestrovane";
    info.mediaKind = "video";
    info.timelineDuration = 15;
    info.sourceDuration = 20;
    info.keystrokeEventCount = 3;
    info.keystrokeOverlayScale = 1.5;
    info.clips = { { "C1", 0, 10, 0, 10, 0, 12, 1 }, { "C2", 10, 15, 10, 20, 8, 20, 2 } };
    info.zoomSpans = { { "Z1", 1, 2, 1, 2, 2, "manual", AutomationPointInfo { 0.3, 0.4 } }, { "Z2", 3, 4, 3, 4, 1.5, "auto", std::nullopt } };
    info.crop = AutomationRectInfo { 0.1, 0.1, 0.5, 0.5 };
    info.aspect = "wide16x9";
    info.style.background = { "gradient", std::nullopt, std::vector<std::string> { "#000000", "#FFFFFF" }, 135.0, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt };
    info.style.border = "Fine";
    info.style.polishPreset = "clean";
    info.cursor = AutomationProjectInfo::CursorInfo { true, "default", 2, true };
    info.exportInfo = { "mp4", "one", "1x", 70, 55, "infinite", std::nullopt, 1920.0, 1080.0, std::nullopt };
    info.annotations = std::vector { arrowInfo() };
    info.mosaic = std::vector { AutomationRectInfo { 0, 0, 0.2, 0.2 } };
    info.markers = std::vector<AutomationProjectInfo::MarkerInfo> { { 2.5, "intro", "2025-01-31T09:05:07.250Z" }, { 4, std::nullopt, std::nullopt } };
    info.captions = { true, true, 4, "en", std::nullopt, false, std::nullopt, { "recognizing", "5E55A000-0000-4000-8000-00000000000A", 0.25 } };
    info.videoAnnotations = { { "V1", arrowInfo(), "C1", 1, 3, "fade", { { "C1", 1, 3, 1, 3 } } } };
    info.encodingFailure = std::string(AutomationProjectInfo::videoAnnotationBudgetFailure);
    info.canUndo = true;
    return info;
}

}

TEST(AutomationProjectInfoCoding, EveryRecordDecodesFromItsOwnEncoding)
{
    const auto snapshot = fullSnapshot();
    EXPECT_EQ(AutomationProjectInfo::decode(AutomationProjectInfo::encode(snapshot)), snapshot);

    AutomationProjectInfo sparse;
    sparse.projectID = snapshot.projectID;
    sparse.mediaKind = "screenshot";
    EXPECT_EQ(AutomationProjectInfo::decode(AutomationProjectInfo::encode(sparse)), sparse);
    EXPECT_EQ(AutomationCaptionSummary::decode(AutomationCaptionSummary::encode(snapshot.captions)), snapshot.captions);
    EXPECT_EQ(AutomationProjectInfo::ExportInfo::decode(AutomationProjectInfo::ExportInfo::encode(snapshot.exportInfo)), snapshot.exportInfo);
}

TEST(AutomationProjectInfoCoding, AbsentOptionalsAreLeftOutAndOnlyTheCaptionSummaryWritesNull)
{
    AutomationProjectInfo sparse;
    sparse.mediaKind = "screenshot";
    const auto encoded = AutomationProjectInfo::encode(sparse);
    for (const char* key : { "path", "crop", "cursor", "annotations", "mosaic", "markers", "encodingFailure" }) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(encoded.contains(key));
    }
    EXPECT_EQ(encoded["clips"], json::array());
    EXPECT_EQ(encoded["videoAnnotations"], json::array());
    EXPECT_TRUE(encoded.contains("projectID"));
    EXPECT_FALSE(encoded.contains("projectId"));
    EXPECT_TRUE(encoded["keystrokeEventCount"].is_number_integer());
    EXPECT_EQ(encoded["style"]["background"], (json { { "mode", "" } }));
    EXPECT_FALSE(encoded["style"].contains("polishPreset"));
    EXPECT_EQ(encoded["captions"],
        (json { { "present", false }, { "enabled", false }, { "count", 0 }, { "language", nullptr }, { "pendingRecognitionId", nullptr },
            { "pendingRecognition", false }, { "modelInstalled", nullptr }, { "generation", { { "state", "" } } } }));
}

TEST(AutomationProjectInfoCoding, ExportInfoWritesSixKeysAlwaysAndTheOthersOnlyWhenPresent)
{
    AutomationProjectInfo::ExportInfo video { "mp4", "twoThirds", "0.67x", 70, 55, "once", std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    EXPECT_EQ(AutomationProjectInfo::ExportInfo::encode(video),
        (json { { "format", "mp4" }, { "resolution", "twoThirds" }, { "resolutionScale", "0.67x" }, { "quality", 70.0 }, { "gifQuality", 55.0 },
            { "gifLoop", "once" } }));
    AutomationProjectInfo::ExportInfo image { "jpeg", "one", "1x", 70, 55, "infinite", "custom", 800.0, 600.0, 85.0 };
    const auto encoded = AutomationProjectInfo::ExportInfo::encode(image);
    EXPECT_EQ(encoded["scale"], "custom");
    EXPECT_EQ(encoded["widthPx"], 800.0);
    EXPECT_EQ(encoded["jpegQuality"], 85.0);
}

TEST(AutomationProjectInfoCoding, DecodingRequiresTheKeysOfRequiredFields)
{
    struct Case {
        const char* name;
        std::function<void(json&)> damage;
        std::function<void(const json&)> decode;
    };
    const json snapshot = AutomationProjectInfo::encode(fullSnapshot());
    const auto decodeSnapshot = [](const json& value) { AutomationProjectInfo::decode(value); };
    const auto decodeExport = [](const json& value) { AutomationProjectInfo::ExportInfo::decode(value["export"]); };
    const std::vector<Case> cases {
        { "export without gifLoop", [](json& value) { value["export"].erase("gifLoop"); }, decodeExport },
        { "export without format", [](json& value) { value["export"].erase("format"); }, decodeExport },
        { "snapshot without projectID", [](json& value) { value.erase("projectID"); }, decodeSnapshot },
        { "snapshot without canRedo", [](json& value) { value.erase("canRedo"); }, decodeSnapshot },
        { "clip without speed", [](json& value) { value["clips"][0].erase("speed"); }, decodeSnapshot },
        { "occurrence without timelineEnd", [](json& value) { value["videoAnnotations"][0]["occurrences"][0].erase("timelineEnd"); }, decodeSnapshot },
        { "caption summary without generation", [](json& value) { value["captions"].erase("generation"); }, decodeSnapshot },
        { "style without border", [](json& value) { value["style"].erase("border"); }, decodeSnapshot },
        { "annotation without color", [](json& value) { value["annotations"][0].erase("color"); }, decodeSnapshot },
        { "mosaic without height", [](json& value) { value["mosaic"][0].erase("height"); }, decodeSnapshot },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        json damaged = snapshot;
        testCase.damage(damaged);
        EXPECT_THROW(testCase.decode(damaged), CodingError);
    }
    json optionalsMissing = snapshot;
    for (const char* key : { "scale", "widthPx", "heightPx", "jpegQuality" })
        optionalsMissing["export"].erase(key);
    EXPECT_NO_THROW(AutomationProjectInfo::decode(optionalsMissing));
}

TEST(AutomationProjectInfoCoding, ANumberJSONCannotCarryFailsTheEncodingNamingItsKey)
{
    auto snapshot = fullSnapshot();
    snapshot.zoomSpans[1].level = std::numeric_limits<double>::quiet_NaN();
    try {
        AutomationProjectInfo::encode(snapshot);
        FAIL() << "a NaN level was written";
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::invalidValue);
        ASSERT_FALSE(error.codingPath().empty());
        EXPECT_EQ(error.codingPath().back(), "level");
    }
}

}
