#include "app/model/recording/KeystrokeRecording.h"
#include "app/model/recording/RecordingInputSidecar.h"
#include "app/model/tests/ModelTestSupport.h"

namespace keystrokeRecordingCodingTests {

using namespace kestrovane;

TEST(KeystrokeRecordingCoding, OptionalKeysTakeTheirDefaultsAndAllFourAreWritten)
{
    auto event = KeystrokeEvent::decode(parseJson(R"({"timestamp":2.5,"keyCode":36})"));
    EXPECT_EQ(event, (KeystrokeEvent { 2.5, 36, 0, "" }));
    EXPECT_EQ(KeystrokeEvent::encode(event), parseJson(R"({"timestamp":2.5,"keyCode":36,"modifiers":0,"keyLabel":""})"));

    KeystrokeEvent full { 1.25, 4294967295u, 0x1100, "\xE2\x86\xA9" };
    EXPECT_EQ(KeystrokeEvent::decode(KeystrokeEvent::encode(full)), full);
}

TEST(KeystrokeRecordingCoding, AnEmptyObjectIsARecordingWithoutEvents)
{
    auto recording = KeystrokeRecording::decode(parseJson(R"({"other":1})"));
    EXPECT_TRUE(recording.events.empty());
    EXPECT_EQ(KeystrokeRecording::encode(recording), parseJson(R"({"events":[]})"));

    KeystrokeRecording two { { { 1, 0, 0x100, "A" }, { 2, 49, 0x1000, "Space" } } };
    EXPECT_EQ(KeystrokeRecording::decode(KeystrokeRecording::encode(two)), two);
}

TEST(KeystrokeRecordingCoding, KeyCodesAndModifiersMustBeUnsigned32BitIntegers)
{
    struct Case {
        const char* json;
        const char* key;
    };
    const std::vector<Case> cases = {
        { R"({"timestamp":1,"keyCode":-1})", "keyCode" },
        { R"({"timestamp":1,"keyCode":1.5})", "keyCode" },
        { R"({"timestamp":1,"keyCode":4294967296})", "keyCode" },
        { R"({"timestamp":1,"keyCode":"36"})", "keyCode" },
        { R"({"timestamp":1})", "keyCode" },
        { R"({"keyCode":1})", "timestamp" },
        { R"({"timestamp":1,"keyCode":36,"modifiers":-256})", "modifiers" },
        { R"({"timestamp":1,"keyCode":36,"modifiers":0.5})", "modifiers" },
        { R"({"timestamp":1,"keyCode":36,"modifiers":1e10})", "modifiers" },
        { R"({"timestamp":1,"keyCode":36,"keyLabel":7})", "keyLabel" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.json);
        auto failure = codingFailure([&] { KeystrokeRecording::decode(parseJson(std::string(R"({"events":[)") + testCase.json + "]}")); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->codingPath(), (CodingPath { "events", "Index 0", testCase.key }));
    }
    EXPECT_TRUE(codingFailure([] { KeystrokeRecording::decode(parseJson(R"({"events":{}})")); }));
}

TEST(RecordingInputSidecar, KeystrokesCompareByAllFourFields)
{
    RecordingInputSidecar::Keystroke keystroke { 100.5, 0, 0x100, "A" };
    EXPECT_EQ(keystroke, (RecordingInputSidecar::Keystroke { 100.5, 0, 0x100, "A" }));
    EXPECT_NE(keystroke, (RecordingInputSidecar::Keystroke { 100.5, 0, 0x100, "B" }));
    EXPECT_NE(keystroke, (RecordingInputSidecar::Keystroke { 100.5, 0, 0x200, "A" }));
}

}
