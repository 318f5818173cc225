#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/TranscriptError.h"
#include "app/model/look/ProjectLook.h"
#include "tests/support/ScopedEnvironment.h"

#include <limits>

namespace projectCodingTests {

using namespace kestrovane;

namespace {

class ProjectCodingTest : public ::testing::Test {
protected:
    ProjectCodingTest() { m_environment.set("TZ", "UTC"); }

    Project read(const nlohmann::json& value) { return Project::decode(value, { "project" }, m_preferences.defaults); }

    Project readWith(std::initializer_list<std::pair<const char*, nlohmann::json>> members)
    {
        return read(minimalProjectJsonWith(members));
    }

    // The JSON of a project written, read back and written again.
    nlohmann::json roundTrip(const Project& project) { return Project::encode(read(Project::encode(project))); }

    test::ScopedEnvironment m_environment;
    TestPreferences m_preferences;
};

Project richProject(const DefaultsReading& preferences)
{
    Project project = makeProject(preferences, 20);
    project.name = "Rich";
    project.createdAt = instantAt("2023-11-14T22:13:20Z");
    project.clips = {
        { Uuid::random(), 0, 10, 0, 10, 0, 12, 2 },
        { Uuid::random(), 10, 15, 15, 20, 14, 20, 1 },
    };
    project.videoCropRect = CodableRect { 0.1, 0.1, 0.5, 0.5 };
    project.sourceImageURL = *Url::fromString("file:///still.png");
    project.look.canvasGradientColors = std::vector<RGBAColor> { { 1, 0, 0, 1 }, { 0, 0, 1, 0.5 } };
    project.look.canvasMeshGradient = CanvasMeshGradient::decode(parseJson(R"({"seed": 7, "nodes": [], "softness": 0.3, "baseColor": {"r": 0.1, "g": 0.2, "b": 0.3}})"));
    project.look.canvasCustomBackgroundURL = *Url::fromString("file:///bg/one.png");
    project.look.canvasCustomBackgroundURLs = { *Url::fromString("file:///bg/one.png"), *Url::fromString("file:///bg/two.png") };
    project.look.deviceFrameStyle = DeviceFrameStyle::iPhone;
    project.look.deviceFrameColorway = DeviceFrameColorway::sage;
    project.lastExportPreset = ExportPreset::square1x1;
    project.lastExportFormat = ExportFormat::gif;
    project.lastExportResolution = ExportResolution::twoThirds;
    project.lastImageExportWidthPx = 1920;
    project.lastImageExportScalePreset = ImageExportScalePreset::three;
    project.lastExportJpegQuality = 0.8;
    project.cursorStyle = CursorStyle::circle;
    project.keystrokeRecording = KeystrokeRecording { { { 1.5, 0, 0x100, "A" } } };
    project.annotations = { Annotation::decode(parseJson(R"({"id": "0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10",
        "kind": {"arrow": {"start": [0.1, 0.2], "end": [0.4, 0.5]}}, "color": {"r": 1, "g": 0, "b": 0}, "lineWidth": 0.005})")) };
    project.videoMosaicStyle = MosaicStyle::blur;
    project.markers = { { 2.5, "intro", instantAt("2024-05-01T12:03:09Z") }, { 4, std::nullopt, std::nullopt } };
    project.captionAppearance = CaptionAppearance(CaptionAppearance::Style::outline, 1.2, std::nullopt);
    project.zoomSpans = { ZoomSpan::decode(parseJson(R"({"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "startTime": 1, "endTime": 3,
        "zoomLevel": 2, "mode": "orbit", "instantAnimation": false, "clickTargets": []})")) };
    project.cursorEmbeddedInVideo = true;
    project.unknownFields.project["futureSetting"] = PersistedJSONValue::decode(parseJson(R"({"deep": [1, null, {"x": 18446744073709551615}]})"));
    return project;
}

}

TEST_F(ProjectCodingTest, CodingKeysAreTheEightyKeysInOrder)
{
    EXPECT_EQ(Project::codingKeys.size(), 80u);
    EXPECT_EQ(Project::codingKeys.front(), "id");
    EXPECT_EQ(Project::codingKeys[10], "canvasScale");
    EXPECT_EQ(Project::codingKeys.back(), "zoomAssistAmount");
    auto written = Project::encode(makeProject(m_preferences.defaults));
    for (const auto& [key, value] : written.items()) {
        SCOPED_TRACE(key);
        EXPECT_NE(std::find(Project::codingKeys.begin(), Project::codingKeys.end(), key), Project::codingKeys.end());
    }
}

TEST_F(ProjectCodingTest, ARichProjectSurvivesARoundTrip)
{
    Project project = richProject(m_preferences.defaults);
    auto written = Project::encode(project);
    // The package writer's form: pretty-printed text with the keys in sorted order.
    std::string text = written.dump(2);
    EXPECT_LT(text.find("\"annotations\""), text.find("\"canvasBackground\""));
    EXPECT_LT(text.find("\"videoMosaicStyle\""), text.find("\"zoomAssistAmount\""));
    Project back = read(parseJson(text));
    EXPECT_EQ(Project::encode(back), written);
    EXPECT_EQ(back.id, project.id);
    EXPECT_EQ(back.clips, project.clips);
    EXPECT_EQ(back.markers, project.markers);
    EXPECT_EQ(back.look, project.look);
    EXPECT_EQ(back.unknownFields, project.unknownFields);
    EXPECT_EQ(back.keystrokeRecording, project.keystrokeRecording);
    EXPECT_EQ(back.captionAppearance, project.captionAppearance);
    EXPECT_TRUE(back.cursorEmbeddedInVideo);
    EXPECT_EQ(written["createdAt"], "2023-11-14T22:13:20Z");
    EXPECT_EQ(written["futureSetting"]["deep"][2]["x"], 18446744073709551615ull);
}

TEST_F(ProjectCodingTest, RoundTripDropsFractionalSecondsAndRuntimeMembers)
{
    Project project = makeProject(m_preferences.defaults);
    project.createdAt += std::chrono::milliseconds(750);
    project.textRecognitionAvailabilityHint = TextRecognitionAvailabilityHint::hasText;
    project.name = "  Padded  ";
    Project back = read(Project::encode(project));
    EXPECT_EQ(back.createdAt, instantAt("2024-05-01T12:03:09Z"));
    EXPECT_EQ(back.textRecognitionAvailabilityHint, TextRecognitionAvailabilityHint::unknown);
    EXPECT_EQ(back.bundleSourceProvenance, nullptr);
    EXPECT_EQ(back.transientSourceImage, nullptr);
    EXPECT_EQ(back.name, "Padded");
}

TEST_F(ProjectCodingTest, MissingKeysTakeTheirReadValues)
{
    Project project = read(minimalProjectJson());
    EXPECT_EQ(project.look.canvasScale, 0.9);
    EXPECT_EQ(project.look.canvasBackgroundMode, CanvasBackgroundMode::solid);
    EXPECT_EQ(project.look.contentShadowOpacity, 0.35);
    EXPECT_EQ(project.look.contentShadowRadius, 18);
    EXPECT_EQ(project.look.contentShadowOffsetY, 10);
    EXPECT_EQ(project.look.contentCornerRadius, 12);
    EXPECT_EQ(project.look.contentBorderWidth, 3);
    EXPECT_EQ(project.look.contentBorderColor, (RGBAColor { 1, 1, 1, 1 }));
    EXPECT_EQ(project.look.deviceFrameOrientation, DeviceFrameOrientation::automatic);
    EXPECT_TRUE(project.hasCompletedInitialAutoZoomAnalysis);
    EXPECT_EQ(project.zoomDefaultLevel, 2);
    EXPECT_EQ(project.clickHighlightColor, (RGBAColor { 1, 1, 1, 0.5 }));
    EXPECT_EQ(project.captionAppearance, CaptionAppearance());
    EXPECT_EQ(project.windowCaptureSurface, WindowCaptureSurface {});
    EXPECT_EQ(project.sourceImageURL, std::nullopt);
    // A project from before the pointer could be drawn into the movie has a cursor track to style.
    EXPECT_FALSE(project.cursorEmbeddedInVideo);
    EXPECT_FALSE(Project::encode(project).contains("cursorEmbeddedInVideo"));
    EXPECT_TRUE(project.unknownFields.project.empty());
    EXPECT_TRUE(project.unknownFields.rawValues.empty());

    Project screenshot = readWith({ { "mediaKind", "screenshot" } });
    EXPECT_EQ(screenshot.sourceImageURL, screenshot.sourceVideoURL);
    EXPECT_EQ(screenshot.look.contentCornerRadius, 0);
}

TEST_F(ProjectCodingTest, BlankNamesAreResolved)
{
    EXPECT_EQ(readWith({ { "name", " Intro " } }).name, "Intro");
    EXPECT_EQ(readWith({ { "name", "  " } }).name, "Demo");
    EXPECT_EQ(readWith({ { "name", "" }, { "mediaKind", "screenshot" }, { "sourceVideoURL", "file:///s/Old%20Still.png" } }).name, "Old Still");
    EXPECT_EQ(readWith({ { "name", "" }, { "sourceVideoURL", "file:" } }).name, "Kestrovane_2024-05-01_12-03-09");
    // A stored name is text for display; it is kept even when it could not be a file name.
    EXPECT_EQ(readWith({ { "name", "a/b\x01" } }).name, "a/b\x01");
}

TEST_F(ProjectCodingTest, DatesAcceptOlderFormsWithinFourDigitYears)
{
    auto expected = instantAt("2023-11-14T22:13:20Z");
    struct Case {
        const char* name;
        nlohmann::json value;
    };
    const Case accepted[] = {
        { "document form", "2023-11-14T22:13:20Z" },
        { "number", 1700000000.0 },
        { "integer", 1700000000 },
        { "offset", "2023-11-15T00:13:20+02:00" },
    };
    for (const auto& testCase : accepted) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(readWith({ { "createdAt", testCase.value } }).createdAt, expected);
    }
    EXPECT_EQ(readWith({ { "createdAt", "2023-11-14T22:13:20.5Z" } }).createdAt, expected + std::chrono::milliseconds(500));

    const Case refused[] = {
        { "date only", "2023-11-14" },
        { "null", nullptr },
        { "huge number", 1e300 },
        { "negative huge", -1e300 },
        { "past year 9999", 253402300800.0 },
        { "boolean", true },
    };
    for (const auto& testCase : refused) {
        SCOPED_TRACE(testCase.name);
        auto value = minimalProjectJson();
        value["createdAt"] = testCase.value;
        auto error = codingFailure([&] { read(value); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), CodingError::Kind::dataCorrupted);
        EXPECT_EQ(error->description(), "Unsupported legacy date encoding");
        EXPECT_EQ(error->codingPath(), (CodingPath { "project", "createdAt" }));
    }
    auto missing = minimalProjectJson();
    missing.erase("updatedAt");
    auto error = codingFailure([&] { read(missing); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->description(), "Unsupported legacy date encoding");
}

TEST_F(ProjectCodingTest, ProjectSpeedGoesToClipsWithoutTheirOwn)
{
    auto value = minimalProjectJson();
    value["speedMultiplier"] = 2;
    value["clips"] = parseJson(R"([
        {"id": "0A5C7D8E-1111-4222-8333-944455556661", "startTime": 0, "endTime": 4, "sourceStart": 0, "sourceEnd": 4},
        {"id": "0A5C7D8E-1111-4222-8333-944455556662", "startTime": 4, "endTime": 8, "sourceStart": 4, "sourceEnd": 8, "speedMultiplier": 3}
    ])");
    Project project = read(value);
    EXPECT_EQ(project.clips[0].speedMultiplier, 2);
    EXPECT_EQ(project.clips[1].speedMultiplier, 3);

    struct Case {
        double stored;
        double read;
    };
    for (auto testCase : { Case { 0.5, 1 }, Case { 20, 8 }, Case { 2.5, 2.5 } }) {
        SCOPED_TRACE(testCase.stored);
        EXPECT_EQ(readWith({ { "speedMultiplier", testCase.stored } }).speedMultiplier, testCase.read);
    }
}

TEST_F(ProjectCodingTest, ClampsReadValues)
{
    struct Case {
        const char* key;
        double stored;
        std::function<double(const Project&)> member;
        double read;
    };
    const Case cases[] = {
        { "canvasScale", 0.2, [](const Project& p) { return p.look.canvasScale; }, 0.5 },
        { "canvasScale", 1.7, [](const Project& p) { return p.look.canvasScale; }, 1 },
        { "canvasBackgroundBlurRadius", -5, [](const Project& p) { return p.look.canvasBackgroundBlurRadius; }, 0 },
        { "canvasBackgroundBlurRadius", 300, [](const Project& p) { return p.look.canvasBackgroundBlurRadius; }, 120 },
        { "keystrokeOverlayScale", 5, [](const Project& p) { return p.keystrokeOverlayScale; }, 2 },
        { "deviceFrameContentOffsetX", -3, [](const Project& p) { return p.look.deviceFrameContentOffsetX; }, -1 },
        { "volume", 7, [](const Project& p) { return p.volume; }, 7 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(std::string(testCase.key) + " " + std::to_string(testCase.stored));
        EXPECT_EQ(testCase.member(readWith({ { testCase.key, testCase.stored } })), testCase.read);
    }
    Project whole = readWith({ { "videoCropRect", { { "x", 0 }, { "y", 0 }, { "width", 1 }, { "height", 1 } } } });
    EXPECT_EQ(whole.videoCropRect, std::nullopt);
    EXPECT_FALSE(Project::encode(whole).contains("videoCropRect"));
}

TEST_F(ProjectCodingTest, UnrecognisedValuesSurviveAndNeverShadowKnownKeys)
{
    Project cinema = readWith({ { "lastExportPreset", "cinema" } });
    EXPECT_EQ(cinema.lastExportPreset, ExportPreset::automatic);
    EXPECT_EQ(Project::encode(cinema)["lastExportPreset"], "cinema");
    cinema.lastExportPreset = ExportPreset::wide16x9;
    EXPECT_EQ(Project::encode(cinema)["lastExportPreset"], "wide16x9");

    Project legacy = readWith({ { "lastExportPreset", "1080\xC3\x97"
                                                        "1920 (9:16)" } });
    EXPECT_EQ(legacy.lastExportPreset, ExportPreset::vertical9x16);
    EXPECT_EQ(Project::encode(legacy)["lastExportPreset"], "vertical9x16");

    Project gif = readWith({ { "mediaKind", "gif" } });
    EXPECT_EQ(gif.mediaKind, MediaKind::video);
    EXPECT_EQ(Project::encode(gif)["mediaKind"], "gif");

    Project oldResolution = readWith({ { "lastExportResolution", "1x" }, { "lastExportFormat", "webm" } });
    EXPECT_EQ(oldResolution.lastExportResolution, ExportResolution::half);
    EXPECT_EQ(oldResolution.lastExportFormat, std::nullopt);
    EXPECT_EQ(Project::encode(oldResolution)["lastExportResolution"], "half");
    EXPECT_EQ(Project::encode(oldResolution)["lastExportFormat"], "webm");

    Project future = readWith({ { "futureSetting", { { "a", nullptr } } } });
    future.unknownFields.project["volume"] = PersistedJSONValue::string("loud");
    auto written = Project::encode(future);
    EXPECT_EQ(written["futureSetting"], parseJson(R"({"a": null})"));
    EXPECT_EQ(written["volume"], 1.0);

    Project colorway = readWith({ { "deviceFrameStyle", "iPhoneFlat" } });
    EXPECT_EQ(colorway.look.deviceFrameColorway, DeviceFrameColorway::silver);
    EXPECT_EQ(readWith({ { "deviceFrameStyle", "iPhone" }, { "deviceFrameColorway", "graphite" } }).look.deviceFrameColorway,
        DeviceFrameColorway::aluminumBlack);
    EXPECT_EQ(readWith({ { "canvasBackgroundPreset", "aqua1" } }).look.canvasBackgroundPreset, CanvasBackgroundPreset::aqua4);
}

TEST_F(ProjectCodingTest, OnlyTheMosaicStyleForgivesAWrongType)
{
    EXPECT_EQ(readWith({ { "videoMosaicStyle", 42 } }).videoMosaicStyle, MosaicStyle::pixelate);
    auto error = codingFailure([&] { readWith({ { "volume", "loud" } }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CodingError::Kind::typeMismatch);
    EXPECT_EQ(error->codingPath(), (CodingPath { "project", "volume" }));
}

TEST_F(ProjectCodingTest, BadInputFailsWithTheKeysTypedError)
{
    using Kind = CodingError::Kind;
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
        Kind kind;
        CodingPath path;
    };
    const Case cases[] = {
        { "missing id", [](auto& v) { v.erase("id"); }, Kind::keyNotFound, { "project", "id" } },
        { "null name", [](auto& v) { v["name"] = nullptr; }, Kind::valueNotFound, { "project", "name" } },
        { "missing source", [](auto& v) { v.erase("sourceVideoURL"); }, Kind::keyNotFound, { "project", "sourceVideoURL" } },
        { "missing clips", [](auto& v) { v.erase("clips"); }, Kind::keyNotFound, { "project", "clips" } },
        { "null background", [](auto& v) { v["canvasBackground"] = nullptr; }, Kind::valueNotFound, { "project", "canvasBackground" } },
        { "bad uuid", [](auto& v) { v["id"] = "123"; }, Kind::dataCorrupted, { "project", "id" } },
        { "bad url", [](auto& v) { v["sourceVideoURL"] = "not a url"; }, Kind::dataCorrupted, { "project", "sourceVideoURL" } },
        { "enum number", [](auto& v) { v["cursorStyle"] = 2; }, Kind::typeMismatch, { "project", "cursorStyle" } },
        { "width fraction", [](auto& v) { v["lastImageExportWidthPx"] = 1.5; }, Kind::dataCorrupted, { "project", "lastImageExportWidthPx" } },
        { "unreadable clip", [](auto& v) { v["clips"][0].erase("sourceEnd"); }, Kind::keyNotFound, { "project", "clips", "Index 0", "sourceEnd" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto value = minimalProjectJson();
        testCase.change(value);
        auto error = codingFailure([&] { read(value); });
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), testCase.kind);
        EXPECT_EQ(error->codingPath(), testCase.path);
    }
    EXPECT_TRUE(codingFailure([&] { read(parseJson("[]")); }));
}

TEST_F(ProjectCodingTest, ATranscriptMustBelongToTheVideoProject)
{
    auto transcriptFor = [](const char* projectID) {
        TranscriptSource source(*Uuid::fromString(projectID), { 1 });
        auto recognition = testRecognition({ testSegment("Hello", 0, 1) }, source);
        return TranscriptDocument::encode(TranscriptDocument(TranscriptRecognitionCandidate(recognition)));
    };
    auto own = minimalProjectJson();
    own["transcript"] = transcriptFor("e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
    EXPECT_TRUE(read(own).transcript);
    EXPECT_EQ(Project::encode(read(own))["transcript"], own["transcript"]);

    auto other = minimalProjectJson();
    other["transcript"] = transcriptFor("0A5C7D8E-1111-4222-8333-944455556666");
    try {
        read(other);
        ADD_FAILURE();
    } catch (const TranscriptError& error) {
        EXPECT_EQ(error.kind(), TranscriptError::Kind::incompatibleSource);
    }
    own["mediaKind"] = "screenshot";
    EXPECT_THROW(read(own), TranscriptError);
}

TEST_F(ProjectCodingTest, NonFiniteNumbersFailTheWriteNamingTheKey)
{
    Project project = makeProject(m_preferences.defaults);
    project.cursorScale = std::numeric_limits<double>::infinity();
    auto error = codingFailure([&] { Project::encode(project, { "project" }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), CodingError::Kind::invalidValue);
    EXPECT_EQ(error->codingPath(), (CodingPath { "project", "cursorScale" }));

    project.cursorScale = 1;
    project.markers = { { std::numeric_limits<double>::quiet_NaN(), std::nullopt, std::nullopt } };
    error = codingFailure([&] { Project::encode(project, { "project" }); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->codingPath(), (CodingPath { "project", "markers", "Index 0", "at" }));
}

TEST_F(ProjectCodingTest, CursorGapsAreFilledToTheLargestClipEndAsRead)
{
    auto value = minimalProjectJson();
    value["clips"][0]["sourceEnd"] = 10;
    value["cursorRecording"] = parseJson(R"({"sampleRate": 10, "recordingSize": [100, 100],
        "samples": [{"timestamp": 0, "x": 0.5, "y": 0.5, "isPressed": false}]})");
    Project project = read(value);
    ASSERT_TRUE(project.cursorRecording);
    EXPECT_GT(project.cursorRecording->samples().size(), 1u);
    EXPECT_LE(project.cursorRecording->samples().back().timestamp, 10.0 + 1e-9);
}

TEST(ProjectMarker, WritesOptionalMembersOnlyWhenPresent)
{
    ProjectMarker bare { 3, std::nullopt, std::nullopt };
    EXPECT_EQ(ProjectMarker::encode(bare).dump(), R"({"at":3.0})");
    auto full = ProjectMarker::decode(parseJson(R"({"at": 1.5, "label": "x", "wallClock": "2024-05-01T12:03:09Z", "other": 1})"));
    EXPECT_EQ(full.label, "x");
    EXPECT_EQ(ProjectMarker::decode(ProjectMarker::encode(full)), full);
    EXPECT_TRUE(codingFailure([] { ProjectMarker::decode(parseJson(R"({"label": "x"})")); }));
    EXPECT_TRUE(codingFailure([] { ProjectMarker::decode(parseJson(R"({"at": 1, "wallClock": 1700000000})")); }));
    EXPECT_EQ(hashValue(ProjectMarker { 0.0, std::nullopt, std::nullopt }), hashValue(ProjectMarker { -0.0, std::nullopt, std::nullopt }));
}

}
