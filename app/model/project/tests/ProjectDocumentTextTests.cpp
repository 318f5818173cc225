#include "app/model/tests/CursorTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"

#include "app/model/project/ProjectDocument.h"
#include "platform/json/JsonParsing.h"

namespace kestrovane::projectDocumentTextTests {
namespace {

// What reading a text gives, in a form two readings can be compared by.
struct Outcome {
    std::optional<std::string> written;
    std::string errorCode;
    std::string errorMessage;
};

class ProjectDocumentTextTest : public ::testing::Test {
protected:
    ProjectDocument recordedDocument() const
    {
        Project project = makeProject(m_preferences.defaults, 20);
        std::vector<CursorSample> samples;
        for (int index = 0; index < 12; ++index) {
            CursorSample sample;
            sample.timestamp = index / 120.0;
            sample.x = index == 3 ? -0.0 : 0.1 + index * 0.01;
            sample.y = 1.0 / 3 + index * 1e-7;
            sample.isPressed = index >= 4 && index < 7;
            sample.kind = index == 5 ? CursorKind::text : CursorKind::pointer;
            if (index == 8)
                sample.unknownKindRawValue = "resizeLeftRight";
            samples.push_back(sample);
        }
        project.cursorRecording = CursorRecording(120, { 1920, 1080 }, { 1440, 900 }, 1117.0, std::move(samples));
        project.keystrokeRecording = KeystrokeRecording { { { 1.5, 0, 0x100, "A" }, { 2.25, 36, 0, "\u21a9 \"quoted\"\n" } } };
        project.unknownFields.project["futureSetting"] = PersistedJSONValue::decode(parseJson(R"({"samples": [1, 2], "events": []})"));
        return ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {});
    }

    Outcome outcome(const std::function<ProjectDocument()>& read) const
    {
        try {
            return { ProjectDocument::encode(read()).dump(2), {}, {} };
        } catch (const Error& error) {
            return { std::nullopt, error.code(), error.message() };
        }
    }

    Outcome readText(const std::string& text) const
    {
        return outcome([&] { return ProjectDocument::decodeText(text, m_preferences.defaults); });
    }

    // The reading through a whole tree of values, which decodeText must match.
    Outcome readTree(const std::string& text) const
    {
        return outcome([&] { return ProjectDocument::decode(parseJson(text), {}, m_preferences.defaults); });
    }

    void expectSameReading(const std::string& text, bool fails) const
    {
        auto fromText = readText(text);
        auto fromTree = readTree(text);
        EXPECT_EQ(fromText.written, fromTree.written);
        EXPECT_EQ(fromText.errorCode, fromTree.errorCode);
        EXPECT_EQ(fromText.errorMessage, fromTree.errorMessage);
        EXPECT_EQ(!fromText.written, fails) << fromText.errorMessage;
    }

    TestPreferences m_preferences;
};

}

TEST_F(ProjectDocumentTextTest, TheTextIsThePrettyTextOfTheTree)
{
    ProjectDocument recorded = recordedDocument();
    ProjectDocument empty = recorded;
    empty.project.cursorRecording = CursorRecording();
    empty.project.keystrokeRecording = KeystrokeRecording {};
    ProjectDocument none = recorded;
    none.project.cursorRecording.reset();
    none.project.keystrokeRecording.reset();
    for (const auto* document : { &recorded, &empty, &none }) {
        EXPECT_EQ(ProjectDocument::encodeText(*document), ProjectDocument::encode(*document).dump(2));
    }
}

TEST_F(ProjectDocumentTextTest, ATextReadsBackWhatWasWritten)
{
    ProjectDocument document = recordedDocument();
    std::string text = ProjectDocument::encodeText(document);
    ProjectDocument back = ProjectDocument::decodeText(text, m_preferences.defaults);
    ProjectDocument fromTree = ProjectDocument::decode(parseJson(text), {}, m_preferences.defaults);
    EXPECT_EQ(back.project.cursorRecording, fromTree.project.cursorRecording);
    EXPECT_EQ(back.project.keystrokeRecording, document.project.keystrokeRecording);
    EXPECT_EQ(back.project.unknownFields, document.project.unknownFields);
    // Reading holds the pointer still up to the timeline's end; the written samples come first.
    const auto& written = document.project.cursorRecording->samples();
    const auto& read = back.project.cursorRecording->samples();
    ASSERT_GT(read.size(), written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), read.begin()));
    EXPECT_EQ(ProjectDocument::encodeText(back), ProjectDocument::encode(fromTree).dump(2));
}

TEST_F(ProjectDocumentTextTest, OpeningAndSavingWithoutEditsLeavesTheCursorTrackAsItWas)
{
    // The pointer moves for two seconds of a twenty-second clip and then rests: reading holds it for
    // two seconds more, and no save may turn that hold into samples that the next read holds again.
    std::vector<CursorSample> recorded;
    for (int index = 0; index <= 120; ++index)
        recorded.push_back(test::sampleAt(index / 60.0, 0.2 + index * 0.004, 0.4));
    // Releases before this one wrote their held copies as samples.
    const auto olderFile = CursorRecording::stationaryGapFilledSamples(recorded, 60, { 1920, 1080 }, 20.0);
    ASSERT_EQ(olderFile.back().timestamp, 4.0);
    struct Case {
        const char* name;
        std::vector<CursorSample> written;
        double heldTo;
    };
    const Case cases[] = {
        { "written by this release", recorded, 4.0 },
        { "written with held copies by an older release", olderFile, 6.0 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        Project project = makeProject(m_preferences.defaults, 20);
        project.cursorRecording = CursorRecording(60, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, testCase.written);
        const std::string first = ProjectDocument::encodeText(ProjectDocument::forSaving(std::move(project), EditorStateSnapshot {}));
        ASSERT_EQ(parseJson(first)["project"]["cursorRecording"]["samples"].size(), testCase.written.size());
        std::string text = first;
        for (int cycle = 1; cycle <= 5; ++cycle) {
            SCOPED_TRACE(cycle);
            ProjectDocument opened = ProjectDocument::decodeText(text, m_preferences.defaults);
            ASSERT_TRUE(opened.project.cursorRecording);
            EXPECT_EQ(opened.project.cursorRecording->samples().back().timestamp, testCase.heldTo);
            text = ProjectDocument::encodeText(opened);
            // Large texts are compared without printing them.
            EXPECT_TRUE(text == first) << text.size() << " bytes after " << first.size();
        }
    }
}

TEST_F(ProjectDocumentTextTest, ReadsAndFailsExactlyAsTheTreeReadingDoes)
{
    struct Case {
        const char* name;
        bool fails;
        std::function<void(nlohmann::json& project)> change;
    };
    auto samples = [](nlohmann::json& project) -> nlohmann::json& { return project["cursorRecording"]["samples"]; };
    auto events = [](nlohmann::json& project) -> nlohmann::json& { return project["keystrokeRecording"]["events"]; };
    const Case cases[] = {
        { "unchanged", false, [](nlohmann::json&) {} },
        { "a sample of the wrong type", true, [&](nlohmann::json& project) { samples(project)[1] = "sample"; } },
        { "a member of the wrong type", true, [&](nlohmann::json& project) { samples(project)[5]["x"] = "left"; } },
        { "a missing member", true, [&](nlohmann::json& project) { samples(project)[2].erase("isPressed"); } },
        { "a null member", true, [&](nlohmann::json& project) { samples(project)[0]["timestamp"] = nullptr; } },
        { "an unknown member", false, [&](nlohmann::json& project) { samples(project)[7]["pressure"] = 0.5; } },
        { "members of another order and kind", false, [&](nlohmann::json& project) { samples(project)[9] = { { "x", 1 }, { "y", 2 }, { "timestamp", 0.2 }, { "isPressed", true } }; } },
        { "samples that are not an array", true, [&](nlohmann::json& project) { samples(project) = { { "first", 1 } }; } },
        { "null samples", false, [&](nlohmann::json& project) { samples(project) = nullptr; } },
        { "no samples", false, [](nlohmann::json& project) { project["cursorRecording"].erase("samples"); } },
        { "a recording that is not an object", true, [](nlohmann::json& project) { project["cursorRecording"] = nlohmann::json::array({ 1 }); } },
        { "a key code below zero", true, [&](nlohmann::json& project) { events(project)[0]["keyCode"] = -1; } },
        { "an event of the wrong type", true, [&](nlohmann::json& project) { events(project)[1] = 3; } },
        { "a bad identifier before a bad sample", true, [&](nlohmann::json& project) {
             project["id"] = "not an identifier";
             samples(project)[1]["x"] = "left";
         } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto tree = ProjectDocument::encode(recordedDocument());
        testCase.change(tree["project"]);
        expectSameReading(tree.dump(2), testCase.fails);
    }
}

TEST_F(ProjectDocumentTextTest, TextsOnlyTheCarefulParserReadsReadAlike)
{
    std::string text = ProjectDocument::encodeText(recordedDocument());
    struct Case {
        const char* name;
        bool fails;
        std::string text;
    };
    auto replaced = [&](std::string_view from, std::string_view to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    const Case cases[] = {
        { "byte order mark", false, "\xEF\xBB\xBF" + text },
        { "samples written twice", false, replaced("\"samples\": [", "\"samples\": 5, \"samples\": [") },
        { "the recording written twice", false, replaced("\"cursorRecording\": {", "\"cursorRecording\": {\"samples\": [1]}, \"cursorRecording\": {") },
        { "samples written twice, the later not an array", false, replaced("\"samples\": [", "\"samples\": null, \"samples\": [], \"samples\": [") },
        { "an integer beyond 64 bits", false, replaced("\"formatVersion\": ", "\"huge\": 123456789012345678901234567890, \"formatVersion\": ") },
        { "truncated", true, text.substr(0, text.size() / 2) },
        { "nested too deeply", true, replaced("\"samples\": [", "\"samples\": [" + std::string(600, '[') + std::string(600, ']') + ",") },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectSameReading(testCase.text, testCase.fails);
    }
}

TEST_F(ProjectDocumentTextTest, ANonFiniteSampleFailsTheWriteNamingIt)
{
    ProjectDocument document = recordedDocument();
    auto samples = document.project.cursorRecording->samples();
    samples[4].x = std::numeric_limits<double>::infinity();
    document.project.cursorRecording = CursorRecording(120, { 1920, 1080 }, { 1920, 1080 }, std::nullopt, samples);
    try {
        ProjectDocument::encodeText(document);
        ADD_FAILURE() << "written";
    } catch (const CodingError& error) {
        EXPECT_EQ(error.kind(), CodingError::Kind::invalidValue);
        EXPECT_EQ(error.codingPath(), (CodingPath { "project", "cursorRecording", "samples", "Index 4", "x" }));
    }
}

}

namespace kestrovane::projectDocumentTextTests {

// A later release's members, in the document and in its project, are written back as they were
// written, layout and all, and compare equal to what they read as.
TEST_F(ProjectDocumentTextTest, MembersOfALaterReleaseAreWrittenBackByteForByte)
{
    nlohmann::json tree = ProjectDocument::encode(recordedDocument());
    tree["project"].erase("futureSetting");
    std::string text = tree.dump(2);
    const std::string topMember = R"("futureEnvelope": {"b":1 ,  "a" : [ 1.50, -0, "\u00e9"]})";
    const std::string projectMember = R"("futureTrack": [  {"z": null}  ,2e3 ])";
    text.insert(text.find('{') + 1, topMember + ",");
    text.insert(text.find("\"project\": {") + 12, projectMember + ",");

    const ProjectDocument read = ProjectDocument::decodeText(text, m_preferences.defaults);
    const std::string written = ProjectDocument::encodeText(read);
    EXPECT_NE(written.find(R"("futureEnvelope": {"b":1 ,  "a" : [ 1.50, -0, "\u00e9"]})"), std::string::npos) << written;
    EXPECT_NE(written.find(R"("futureTrack": [  {"z": null}  ,2e3 ])"), std::string::npos) << written;
    // The same values as the reading of the whole tree carries.
    const ProjectDocument fromTree = ProjectDocument::decode(parseJson(text), {}, m_preferences.defaults);
    EXPECT_EQ(read.project.unknownFields, fromTree.project.unknownFields);
    EXPECT_EQ(ProjectDocument::encode(read), ProjectDocument::encode(fromTree));
    // And written again, they stay as they are.
    EXPECT_EQ(ProjectDocument::encodeText(ProjectDocument::decodeText(written, m_preferences.defaults)), written);
}

}
