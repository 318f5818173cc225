#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/ProjectTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/project/ProjectBundleError.h"
#include "app/model/project/ProjectDocument.h"

namespace kestrovane::projectDocumentTests {
namespace {

// A timed arrow anchored on a clip the minimal project does not have: the timing migration drops it.
const char* orphanedTimedAnnotation = R"({"id": "0B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10",
    "kind": {"arrow": {"start": [0.1, 0.2], "end": [0.4, 0.5]}}, "color": {"r": 1, "g": 0, "b": 0}, "lineWidth": 0.005,
    "videoTiming": {"clipID": "11111111-2222-4333-8444-555555555555", "sourceStart": 2, "sourceEnd": 5, "entrance": "fade"}})";

const char* mosaicAnnotation = R"({"id": "1B5E0D2C-97A3-4E55-9A4C-2B7D1A3C9F10",
    "kind": {"mosaic": {"start": [0.1, 0.2], "end": [0.4, 0.5]}}, "color": {"r": 1, "g": 0, "b": 0}, "lineWidth": 0.005})";

nlohmann::json captionListTranscript()
{
    auto segment = testSegment("Hello", 0, 1);
    auto caption = captionOf(segment);
    caption.words = std::vector { TranscriptWord::make("Hello", timeRange(0, 1)) };
    return TranscriptDocument::encode(TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ segment }), { caption })));
}

nlohmann::json legacyTranscript()
{
    return TranscriptDocument::encode(helloWorldDocument());
}

class ProjectDocumentTest : public ::testing::Test {
protected:
    ProjectDocument read(const nlohmann::json& value) { return ProjectDocument::decode(value, {}, m_preferences.defaults); }

    nlohmann::json documentWith(nlohmann::json members, nlohmann::json projectMembers = nlohmann::json::object())
    {
        auto project = minimalProjectJson();
        project.update(projectMembers);
        nlohmann::json document { { "project", project } };
        // `{}` arrives as null: no further members.
        if (!members.is_null())
            document.update(members);
        return document;
    }

    std::optional<TranscriptError::Kind> readFailure(const nlohmann::json& value)
    {
        return transcriptFailure([&] { read(value); });
    }

    std::optional<ProjectBundleError> bundleFailure(const nlohmann::json& value)
    {
        try {
            read(value);
        } catch (const ProjectBundleError& error) {
            return error;
        }
        ADD_FAILURE() << "expected a package error";
        return std::nullopt;
    }

    TestPreferences m_preferences;
};

TEST_F(ProjectDocumentTest, ADocumentOfOnlyTheProjectTakesEveryDefault)
{
    auto document = read(documentWith({}, { { "annotations", nlohmann::json::array({ parseJson(orphanedTimedAnnotation) }) } }));
    EXPECT_EQ(document.formatVersion, 1);
    EXPECT_EQ(document.minReaderVersion, 1);
    EXPECT_EQ(document.videoAnnotationTimingRevision, 2);
    EXPECT_TRUE(document.project.annotations.empty());
    EXPECT_EQ(EditorStateSnapshot::encode(document.editorState), EditorStateSnapshot::encode(EditorStateSnapshot {}));
    EXPECT_TRUE(document.project.unknownFields.document.empty());
    EXPECT_TRUE(document.project.unknownFields.editorStateRawValues.empty());
    EXPECT_FALSE(document.openedVersion);
}

TEST_F(ProjectDocumentTest, VersionsAreJudgedBeforeTheProjectIsRead)
{
    struct Case {
        const char* name;
        nlohmann::json members;
        ProjectBundleError::Kind kind;
        std::int64_t version;
    };
    std::vector<Case> cases = {
        { "both at 9", { { "formatVersion", 9 }, { "minReaderVersion", 9 } }, ProjectBundleError::Kind::unsupportedReaderVersion, 9 },
        { "format 7 under reader 6", { { "formatVersion", 7 }, { "minReaderVersion", 6 } }, ProjectBundleError::Kind::unsupportedFormatVersion, 7 },
        { "reader 7 with a broken project", { { "minReaderVersion", 7 }, { "project", "broken" } }, ProjectBundleError::Kind::unsupportedReaderVersion, 7 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto error = bundleFailure(documentWith(testCase.members));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), testCase.kind);
        EXPECT_EQ(error->version(), testCase.version);
    }
}

TEST_F(ProjectDocumentTest, VersionNumbersAreStrictIntegersOfAnySign)
{
    for (int version : { 0, -3 }) {
        auto document = read(documentWith({ { "formatVersion", version } }));
        EXPECT_EQ(document.formatVersion, version);
    }
    EXPECT_EQ(read(documentWith({ { "formatVersion", nullptr } })).formatVersion, 1);
    std::vector<JsonFailureCase> cases = {
        { "string", documentWith({ { "formatVersion", "2" } }), CodingError::Kind::typeMismatch, { "formatVersion" } },
        { "Boolean", documentWith({ { "minReaderVersion", true } }), CodingError::Kind::typeMismatch, { "minReaderVersion" } },
        { "fraction", documentWith({ { "videoAnnotationTimingRevision", 1.5 } }), CodingError::Kind::dataCorrupted, { "videoAnnotationTimingRevision" } },
        { "beyond 64 bits", documentWith({ { "formatVersion", 18446744073709551615u } }), CodingError::Kind::dataCorrupted, { "formatVersion" } },
        { "no project", nlohmann::json::object(), CodingError::Kind::keyNotFound, { "project" } },
        { "broken editor state", documentWith({ { "editorState", { { "mosaicBlockSize", "big" } } } }), CodingError::Kind::typeMismatch, { "editorState", "mosaicBlockSize" } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        expectCodingFailure([&] { read(testCase.json); }, testCase.kind, testCase.path);
    }
    expectCodingFailure([&] { read(nlohmann::json::array()); }, CodingError::Kind::typeMismatch, {});
}

TEST_F(ProjectDocumentTest, TheAnnotationTimingMigrationRunsBelowRevisionTwo)
{
    auto annotations = nlohmann::json::array({ parseJson(orphanedTimedAnnotation) });
    struct Case {
        const char* name;
        nlohmann::json revision;
        bool migrated;
    };
    std::vector<Case> cases = {
        { "absent", {}, true },
        { "null", nullptr, true },
        { "one", 1, true },
        { "two", 2, false },
        { "five", 5, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        nlohmann::json members { { "formatVersion", 5 }, { "minReaderVersion", 5 } };
        if (!testCase.revision.is_null() || std::string(testCase.name) == "null")
            members["videoAnnotationTimingRevision"] = testCase.revision;
        auto document = read(documentWith(members, { { "annotations", annotations } }));
        EXPECT_EQ(document.project.annotations.empty(), testCase.migrated);
        EXPECT_EQ(document.videoAnnotationTimingRevision, 2);
        EXPECT_EQ(ProjectDocument::encode(document)["videoAnnotationTimingRevision"], 2);
    }
}

TEST_F(ProjectDocumentTest, TheTranscriptMustFitTheStatedVersions)
{
    EXPECT_EQ(readFailure(documentWith({}, { { "transcript", legacyTranscript() } })), TranscriptError::Kind::unsupportedSchemaVersion);
    EXPECT_TRUE(read(documentWith({ { "formatVersion", 3 }, { "minReaderVersion", 3 } }, { { "transcript", legacyTranscript() } })).project.transcript);

    auto captionList = captionListTranscript();
    EXPECT_EQ(readFailure(documentWith({ { "formatVersion", 6 }, { "minReaderVersion", 5 } }, { { "transcript", captionList } })),
        TranscriptError::Kind::unsupportedSchemaVersion);
    auto document = read(documentWith({ { "formatVersion", 6 }, { "minReaderVersion", 6 } }, { { "transcript", captionList } }));
    EXPECT_EQ(ProjectDocument::transcriptReaderVersion(document.project, true), 6);

    // The transcript's check comes before the editor state is read.
    EXPECT_EQ(readFailure(documentWith({ { "editorState", "broken" } }, { { "transcript", legacyTranscript() } })), TranscriptError::Kind::unsupportedSchemaVersion);
}

TEST_F(ProjectDocumentTest, ATranscriptReadFromTheCaptionListNeedsSixOnlyWhileReading)
{
    // A caption list that could be written as edits: it reads at 6 and would be written at 3.
    auto segment = testSegment("Hello", 0, 1);
    auto transcript = TranscriptDocument::encode(TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({ segment }))));
    transcript["schemaVersion"] = 2;
    transcript.erase("edits");
    transcript["captions"] = nlohmann::json::array({ TranscriptCaption::encode(captionOf(segment)) });
    auto document = read(documentWith({ { "formatVersion", 6 }, { "minReaderVersion", 6 } }, { { "transcript", transcript } }));
    EXPECT_EQ(ProjectDocument::transcriptReaderVersion(document.project, true), 6);
    EXPECT_EQ(ProjectDocument::transcriptReaderVersion(document.project, false), 3);
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(document.project), 3);
}

TEST_F(ProjectDocumentTest, WritersNeedTheLowestVersionTheContentAllows)
{
    auto project = makeProject(m_preferences.defaults);
    project.id = testProjectID();
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(project), 2);

    auto withTranscript = project;
    withTranscript.transcript = helloWorldDocument();
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(withTranscript), 3);

    auto severalTracks = project;
    severalTracks.transcript = TranscriptDocument(TranscriptRecognitionCandidate(testRecognition({}, testSource({ 1, 2 }))));
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(severalTracks), 4);

    auto pendingElsewhere = withTranscript;
    pendingElsewhere.transcript->stageReplacementRecognition(TranscriptRecognitionCandidate(testRecognition({}, testSource({ 2 })), {}));
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(pendingElsewhere), 4);

    auto mosaic = withTranscript;
    mosaic.annotations = { Annotation::decode(parseJson(mosaicAnnotation)) };
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(mosaic), 5);

    auto wordPending = project;
    wordPending.transcript = helloWorldDocument();
    auto segment = testSegment("Hi", 0, 1);
    auto timed = captionOf(segment);
    timed.words = std::vector { TranscriptWord::make("Hi", timeRange(0, 1)) };
    wordPending.transcript->stageReplacementRecognition(TranscriptRecognitionCandidate(testRecognition({ segment }), { timed }));
    EXPECT_EQ(ProjectDocument::requiredReaderVersion(wordPending), 6);

    auto saved = ProjectDocument::encode(ProjectDocument::forSaving(wordPending, EditorStateSnapshot {}));
    EXPECT_EQ(saved["formatVersion"], 6);
    EXPECT_EQ(saved["minReaderVersion"], 6);
    EXPECT_EQ(saved["videoAnnotationTimingRevision"], 2);
    auto reread = read(saved);
    ASSERT_TRUE(reread.project.transcript);
    EXPECT_EQ(*reread.project.transcript, *wordPending.transcript);

    auto plain = ProjectDocument::encode(ProjectDocument::forSaving(project, EditorStateSnapshot {}));
    EXPECT_EQ(plain["formatVersion"], 2);
    EXPECT_EQ(plain["minReaderVersion"], 2);
}

TEST_F(ProjectDocumentTest, UnknownTopLevelKeysAndEditorStateValuesSurviveASave)
{
    auto value = documentWith({ { "formatVersion", 2 }, { "minReaderVersion", 2 }, { "futureEnvelope", { { "nested", { 1, nullptr, "x" } } } },
        { "editorState", { { "mosaicStyle", "crystallize" } } } });
    auto document = read(value);
    EXPECT_EQ(document.project.unknownFields.document.count("futureEnvelope"), 1u);
    // The carried key cannot shadow a document key.
    document.project.unknownFields.document["formatVersion"] = PersistedJSONValue::integer(99);

    auto saved = ProjectDocument::encode(ProjectDocument::forSaving(document.project, EditorStateSnapshot {}));
    EXPECT_EQ(saved["futureEnvelope"], value["futureEnvelope"]);
    EXPECT_EQ(saved["editorState"]["mosaicStyle"], "crystallize");
    EXPECT_EQ(saved["formatVersion"], 2);
    EXPECT_EQ(saved.size(), 6u);
}

}
}
