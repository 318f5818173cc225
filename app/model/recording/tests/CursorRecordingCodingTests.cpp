#include "app/model/recording/CursorRecording.h"
#include "app/model/tests/ModelTestSupport.h"

#include "app/model/tests/CursorTestSupport.h"

namespace cursorRecordingCodingTests {

using namespace kestrovane;
using test::sampleAt;

namespace {

CursorRecording readRecording(std::string_view text)
{
    return CursorRecording::decode(parseJson(text));
}

}

TEST(CursorSampleCoding, AnUnknownKindReadsAsThePointerAndIsWrittenBack)
{
    struct Case {
        const char* json;
        CursorKind kind;
        std::optional<std::string> unknown;
        std::string written;
    };
    const std::vector<Case> cases = {
        { R"({"timestamp":1,"x":0.5,"y":0.25,"isPressed":true,"kind":"resizeCursor"})", CursorKind::pointer, "resizeCursor", "resizeCursor" },
        { R"({"timestamp":1,"x":0.5,"y":0.25,"isPressed":true})", CursorKind::pointer, std::nullopt, "pointer" },
        { R"({"timestamp":1,"x":0.5,"y":0.25,"isPressed":true,"kind":null})", CursorKind::pointer, std::nullopt, "pointer" },
        { R"({"timestamp":1,"x":0.5,"y":0.25,"isPressed":true,"kind":"text"})", CursorKind::text, std::nullopt, "text" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        auto sample = CursorSample::decode(parseJson(testCase.json));
        EXPECT_EQ(sample.kind, testCase.kind);
        EXPECT_EQ(sample.unknownKindRawValue, testCase.unknown);
        auto written = CursorSample::encode(sample);
        EXPECT_EQ(written, parseJson(std::string(R"({"timestamp":1.0,"x":0.5,"y":0.25,"isPressed":true,"kind":")") + testCase.written + "\"}"));
    }
    // A text cursor set since reading wins over the remembered string.
    auto sample = CursorSample::decode(parseJson(cases[0].json));
    sample.kind = CursorKind::text;
    EXPECT_EQ(CursorSample::encode(sample)["kind"], "text");
}

TEST(CursorSampleCoding, EveryRequiredKeyIsRequired)
{
    for (const char* key : { "timestamp", "x", "y", "isPressed" }) {
        SCOPED_TRACE(key);
        auto json = parseJson(R"({"timestamp":1,"x":0.5,"y":0.25,"isPressed":false})");
        json.erase(key);
        auto failure = codingFailure([&] { CursorSample::decode(json, { "samples", "Index 3" }); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->kind(), CodingError::Kind::keyNotFound);
        EXPECT_EQ(failure->codingPath(), (CodingPath { "samples", "Index 3", key }));
    }
    auto failure = codingFailure([] { CursorSample::decode(parseJson(R"({"timestamp":1,"x":"0.5","y":0.25,"isPressed":false})")); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), CodingError::Kind::typeMismatch);
    EXPECT_TRUE(codingFailure([] { CursorSample::decode(parseJson(R"({"timestamp":1,"x":0.5,"y":0.25,"isPressed":false,"kind":3})")); }));
}

TEST(ClickEventCoding, WritesAndRequiresItsThreeKeys)
{
    ClickEvent event { 1.5, 0.25, 0.75 };
    EXPECT_EQ(ClickEvent::encode(event), parseJson(R"({"timestamp":1.5,"x":0.25,"y":0.75})"));
    EXPECT_EQ(ClickEvent::decode(ClickEvent::encode(event)), event);
    EXPECT_TRUE(codingFailure([] { ClickEvent::decode(parseJson(R"({"timestamp":1.5,"x":0.25})")); }));
}

TEST(CursorRecordingCoding, TheOlderSizeObjectIsWrittenBackAsAnArray)
{
    auto recording = readRecording(R"({"sampleRate":60,"recordingSize":{"width":1440,"height":900},"samples":[]})");
    EXPECT_EQ(recording.recordingSize(), (Size { 1440, 900 }));
    EXPECT_EQ(recording.motionReferenceSize(), (Size { 1440, 900 }));
    auto written = CursorRecording::encode(recording);
    EXPECT_EQ(written["recordingSize"], parseJson("[1440.0, 900.0]"));
    EXPECT_FALSE(written.contains("motionReferenceSize"));
    EXPECT_FALSE(written.contains("referenceDisplayHeight"));
}

TEST(CursorRecordingCoding, AMotionReferenceSizeIsWrittenOnlyWhenItDiffers)
{
    CursorRecording same(60, { 1920, 1080 }, { 1920, 1080 }, 1080.0, { sampleAt(0, 0.5, 0.5) });
    auto written = CursorRecording::encode(same);
    EXPECT_FALSE(written.contains("motionReferenceSize"));
    EXPECT_EQ(written["referenceDisplayHeight"], 1080.0);
    EXPECT_EQ(CursorRecording::decode(written), same);

    CursorRecording different(60, { 1920, 1080 }, { 1920, 1200 }, std::nullopt, { sampleAt(0, 0.5, 0.5) });
    written = CursorRecording::encode(different);
    EXPECT_EQ(written["motionReferenceSize"], parseJson("[1920.0, 1200.0]"));
    EXPECT_EQ(CursorRecording::decode(written), different);
}

TEST(CursorRecordingCoding, ARecordingWithoutSamplesIsAnEmptyTrack)
{
    auto recording = readRecording(R"({"sampleRate":120,"recordingSize":[800,600],"ignored":{"deep":[1]}})");
    EXPECT_TRUE(recording.samples().empty());
    EXPECT_TRUE(recording.smoothedSamples().empty());
    EXPECT_TRUE(recording.displayDragSegments().empty());
    EXPECT_EQ(CursorRecording::encode(recording)["samples"], nlohmann::json::array());
}

TEST(CursorRecordingCoding, ReadingBuildsTheTrackAgain)
{
    // Samples a second apart at rest gain held copies, and the drag segment is derived.
    auto recording = readRecording(R"({"sampleRate":60,"recordingSize":[1000,1000],"samples":[
        {"timestamp":0,"x":0.5,"y":0.5,"isPressed":false},
        {"timestamp":1,"x":0.5,"y":0.5,"isPressed":true},
        {"timestamp":1.01,"x":0.52,"y":0.5,"isPressed":true},
        {"timestamp":1.02,"x":0.52,"y":0.5,"isPressed":false}]})");
    EXPECT_GT(recording.samples().size(), 4u);
    EXPECT_EQ(recording.smoothedSamples().size(), recording.samples().size());
    EXPECT_EQ(recording.displayDragSegments().size(), 1u);
    // Written without the held copies; reading that again gives the same track.
    auto written = CursorRecording::encode(recording);
    EXPECT_EQ(written["samples"].size(), 4u);
    auto again = CursorRecording::decode(written);
    EXPECT_EQ(again, recording);
}

TEST(CursorRecordingCoding, ReadingAndWritingAgainNeverHoldsTheHeldCopies)
{
    // Two seconds of track read into a ten-second timeline: held for two seconds more, each time from
    // the recorded end.
    const auto text = parseJson(R"({"sampleRate":60,"recordingSize":[1000,1000],"samples":[
        {"timestamp":0,"x":0.2,"y":0.2,"isPressed":false},
        {"timestamp":2,"x":0.6,"y":0.4,"isPressed":false}]})");
    const nlohmann::json first = CursorRecording::encode(CursorRecording::decode(text, {}, nullptr, 10.0));
    EXPECT_EQ(first["samples"].size(), 2u);
    nlohmann::json written = first;
    for (int cycle = 1; cycle <= 5; ++cycle) {
        SCOPED_TRACE(cycle);
        auto recording = CursorRecording::decode(written, {}, nullptr, 10.0);
        EXPECT_EQ(recording.samples().back().timestamp, 4.0);
        EXPECT_EQ(recording.recordedSamples(), (std::vector { sampleAt(0, 0.2, 0.2), sampleAt(2, 0.6, 0.4) }));
        written = CursorRecording::encode(recording);
        EXPECT_EQ(written, first);
    }
}

TEST(CursorRecordingCoding, ATrackOutOfTimeOrderIsReadAndWrittenBackAsItStands)
{
    // A project whose track went backwards must still open; the analysis orders its own copy.
    const auto text = parseJson(R"({"sampleRate":60,"recordingSize":[1000,1000],"samples":[
        {"timestamp":1,"x":0.2,"y":0.2,"isPressed":false,"kind":"pointer"},
        {"timestamp":0.5,"x":0.3,"y":0.2,"isPressed":true,"kind":"pointer"},
        {"timestamp":3,"x":0.9,"y":0.2,"isPressed":false,"kind":"pointer"},
        {"timestamp":2.9,"x":0.9,"y":0.2,"isPressed":false,"kind":"pointer"}]})");
    auto recording = CursorRecording::decode(text, {}, nullptr, 4.0);
    EXPECT_EQ(recording.recordedSamples().size(), 4u);
    EXPECT_EQ(recording.samples().back().timestamp, 4.0);
    EXPECT_EQ(CursorRecording::encode(recording)["samples"], text["samples"]);
}

TEST(CursorRecordingCoding, MalformedRecordingsFailNamingTheKey)
{
    struct Case {
        const char* name;
        const char* json;
        CodingPath path;
    };
    const std::vector<Case> cases = {
        { "no sample rate", R"({"recordingSize":[1,1]})", { "sampleRate" } },
        { "sample rate as text", R"({"sampleRate":"60","recordingSize":[1,1]})", { "sampleRate" } },
        { "no recording size", R"({"sampleRate":60})", { "recordingSize" } },
        { "size of one number", R"({"sampleRate":60,"recordingSize":[1]})", { "recordingSize" } },
        { "size of three numbers", R"({"sampleRate":60,"recordingSize":[1,2,3]})", { "recordingSize" } },
        { "size as text", R"({"sampleRate":60,"recordingSize":"1x1"})", { "recordingSize" } },
        { "size object missing height", R"({"sampleRate":60,"recordingSize":{"width":1}})", { "recordingSize" } },
        { "size of strings", R"({"sampleRate":60,"recordingSize":["1","2"]})", { "recordingSize" } },
        { "motion size as object", R"({"sampleRate":60,"recordingSize":[1,1],"motionReferenceSize":{"width":1,"height":1}})", { "motionReferenceSize" } },
        { "samples as object", R"({"sampleRate":60,"recordingSize":[1,1],"samples":{}})", { "samples" } },
        { "sample without y", R"({"sampleRate":60,"recordingSize":[1,1],"samples":[{"timestamp":0,"x":0,"isPressed":false}]})", { "samples", "Index 0", "y" } },
        { "display height as text", R"({"sampleRate":60,"recordingSize":[1,1],"referenceDisplayHeight":"tall"})", { "referenceDisplayHeight" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto failure = codingFailure([&] { readRecording(testCase.json); });
        ASSERT_TRUE(failure);
        ASSERT_GE(failure->codingPath().size(), testCase.path.size());
        EXPECT_EQ(CodingPath(failure->codingPath().begin(), failure->codingPath().begin() + testCase.path.size()), testCase.path);
    }
}

}
