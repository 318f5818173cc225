#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <vector>

namespace kestrovane::transcriptDocumentLayoutTests {
namespace {

using TranscriptKind = TranscriptError::Kind;

class TranscriptDocumentLayoutTest : public ::testing::Test {
protected:
    TranscriptSegment m_a = testSegment("Alpha", 0, 1);
    TranscriptSegment m_b = testSegment("Beta", 1, 2);
    TranscriptRecognition m_recognition = testRecognition({ m_a, m_b });

    // A list, not a JSON value: a braced list of one JSON value would be that value itself with one
    // compiler and an array holding it with another.
    nlohmann::json legacyJson(const std::vector<nlohmann::json>& edits) const
    {
        return { { "schemaVersion", 1 }, { "recognition", TranscriptRecognition::encode(m_recognition) }, { "edits", nlohmann::json(edits) } };
    }

    static nlohmann::json edit(const TranscriptSegment& segment, std::optional<std::string> text, std::optional<TranscriptTimeRange> range = std::nullopt)
    {
        nlohmann::json value { { "segmentID", segment.id.string() } };
        if (text)
            value["text"] = *text;
        if (range)
            value["audioRange"] = TranscriptTimeRange::encode(*range);
        return value;
    }

    TranscriptRecognition otherRecognition() const { return testRecognition({ testSegment("Gamma", 0, 1) }); }
};

TEST_F(TranscriptDocumentLayoutTest, AnEmptyEditListRoundTripsInTheFirstLayout)
{
    auto document = TranscriptDocument::decode(legacyJson({}));
    EXPECT_EQ(document.captions(), (std::vector { captionOf(m_a), captionOf(m_b) }));
    EXPECT_FALSE(document.hasManualEdits());
    EXPECT_EQ(document.decodedSchemaVersion(), 1);
    auto written = TranscriptDocument::encode(document);
    EXPECT_EQ(written["schemaVersion"], 1);
    EXPECT_EQ(written["edits"], nlohmann::json::array());
    EXPECT_FALSE(written.contains("captions"));
}

TEST_F(TranscriptDocumentLayoutTest, MadeFromACandidateTheLayoutFollowsTheWords)
{
    EXPECT_EQ(TranscriptDocument::encode(TranscriptDocument(TranscriptRecognitionCandidate(m_recognition)))["schemaVersion"], 1);
    auto timed = captionOf(m_a);
    timed.words = std::vector { TranscriptWord::make("Alpha", timeRange(0, 1)) };
    TranscriptDocument document(TranscriptRecognitionCandidate(m_recognition, { timed, captionOf(m_b) }));
    auto written = TranscriptDocument::encode(document);
    EXPECT_EQ(written["schemaVersion"], 2);
    EXPECT_EQ(TranscriptDocument::decode(written), document);
    EXPECT_EQ(TranscriptDocument::decode(written).decodedSchemaVersion(), 2);
}

TEST_F(TranscriptDocumentLayoutTest, EditsThatChangeNothingLeaveNoTrace)
{
    auto document = TranscriptDocument::decode(legacyJson({ edit(m_a, "Alpha", timeRange(0, 1)), edit(m_b, "Bee") }));
    EXPECT_EQ(document.legacyEditOrder(), std::vector<Uuid> { m_b.id });
    auto written = TranscriptDocument::encode(document);
    EXPECT_EQ(written["edits"], nlohmann::json::array({ edit(m_b, "Bee") }));
}

TEST_F(TranscriptDocumentLayoutTest, EditsKeepTheOrderOfTheirLastChange)
{
    auto document = TranscriptDocument::decode(legacyJson({ edit(m_b, "Bee"), edit(m_a, "Alf") }));
    auto written = TranscriptDocument::encode(document);
    EXPECT_EQ(written["edits"], nlohmann::json::array({ edit(m_b, "Bee"), edit(m_a, "Alf") }));

    document.replaceCaption(document.caption(m_b.id).replacingText("Bea"));
    EXPECT_EQ(TranscriptDocument::encode(document)["edits"], nlohmann::json::array({ edit(m_a, "Alf"), edit(m_b, "Bea") }));

    // Edited back to its segment, a caption drops out of the edits.
    document.replaceCaption(document.caption(m_b.id).replacingText("Beta"));
    EXPECT_EQ(TranscriptDocument::encode(document)["edits"], nlohmann::json::array({ edit(m_a, "Alf") }));
    EXPECT_EQ(document.legacyEditOrder(), std::vector<Uuid> { m_a.id });
}

TEST_F(TranscriptDocumentLayoutTest, SplittingAndRestoringMovesBetweenLayouts)
{
    auto document = TranscriptDocument::decode(legacyJson({}));
    TranscriptCaption firstHalf { m_a.id, timeRange(0, 0.5), "Al", std::nullopt };
    TranscriptCaption secondHalf { Uuid::random(), timeRange(0.5, 1), "pha", std::nullopt };
    document.replaceCaptions({ firstHalf, secondHalf, captionOf(m_b) });
    EXPECT_EQ(TranscriptDocument::encode(document)["schemaVersion"], 2);
    document.replaceCaptions({ captionOf(m_a), captionOf(m_b) });
    EXPECT_EQ(TranscriptDocument::encode(document)["schemaVersion"], 1);
}

TEST_F(TranscriptDocumentLayoutTest, APendingCandidateWithWordsForcesTheCaptionListLayout)
{
    auto document = TranscriptDocument::decode(legacyJson({}));
    auto pending = otherRecognition();
    auto timed = captionOf(pending.segments()[0]);
    document.stageReplacementRecognition(TranscriptRecognitionCandidate(pending));
    auto written = TranscriptDocument::encode(document);
    EXPECT_EQ(written["schemaVersion"], 1);
    EXPECT_EQ(written["pendingRecognition"], TranscriptRecognition::encode(pending));
    EXPECT_EQ(TranscriptDocument::decode(written), document);

    timed.words = std::vector<TranscriptWord> {};
    timed.text = "";
    // An empty word list needs an empty text, so this candidate's recognition has an empty segment.
    auto silent = testRecognition({ TranscriptSegment { timed.id, timed.audioRange, "" } });
    document.stageReplacementRecognition(TranscriptRecognitionCandidate(silent, { timed }));
    written = TranscriptDocument::encode(document);
    EXPECT_EQ(written["schemaVersion"], 2);
    EXPECT_EQ(written["pendingRecognition"], TranscriptRecognitionCandidate::encode(*document.pendingRecognition()));
    EXPECT_EQ(TranscriptDocument::decode(written), document);
}

TEST_F(TranscriptDocumentLayoutTest, SchemaVersionsAndLayoutKeys)
{
    auto legacy = legacyJson({});
    auto captionList = TranscriptDocument::encode(TranscriptDocument(TranscriptRecognitionCandidate(m_recognition)));
    captionList["schemaVersion"] = 2;
    captionList.erase("edits");
    captionList["captions"] = nlohmann::json::array({ TranscriptCaption::encode(captionOf(m_a)), TranscriptCaption::encode(captionOf(m_b)) });
    EXPECT_NO_THROW(TranscriptDocument::decode(captionList));

    struct Case {
        const char* name;
        nlohmann::json json;
        TranscriptKind kind;
    };
    auto versionZero = legacy;
    versionZero["schemaVersion"] = 0;
    auto versionThree = legacy;
    versionThree["schemaVersion"] = 3;
    auto legacyWithCaptions = legacy;
    legacyWithCaptions["captions"] = nlohmann::json::array();
    auto listWithNullEdits = captionList;
    listWithNullEdits["edits"] = nullptr;
    auto pendingSameID = legacy;
    pendingSameID["pendingRecognition"] = TranscriptRecognition::encode(m_recognition);
    auto foreignProject = TranscriptRecognition::encode(otherRecognition());
    foreignProject["source"]["projectID"] = "0A5C7D8E-1111-4222-8333-944455556666";
    auto pendingForeign = legacy;
    pendingForeign["pendingRecognition"] = foreignProject;
    std::vector<Case> cases = {
        { "schema version 0", versionZero, TranscriptKind::unsupportedSchemaVersion },
        { "schema version 3", versionThree, TranscriptKind::unsupportedSchemaVersion },
        { "first layout with captions", legacyWithCaptions, TranscriptKind::unsupportedSchemaVersion },
        { "caption list with null edits", listWithNullEdits, TranscriptKind::invalidRecognition },
        { "pending with the current id", pendingSameID, TranscriptKind::invalidRecognition },
        { "pending from another project", pendingForeign, TranscriptKind::incompatibleSource },
        { "edit for no segment", legacyJson({ edit(testSegment("x", 0, 1), "x") }), TranscriptKind::unknownSegment },
        { "two edits for one segment", legacyJson({ edit(m_a, "x"), edit(m_a, "y") }), TranscriptKind::invalidRecognition },
        { "more edits than segments", legacyJson({ edit(m_a, "x"), edit(m_b, "y"), edit(m_a, "z") }), TranscriptKind::invalidRecognition },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(transcriptFailure([&] { TranscriptDocument::decode(testCase.json); }), testCase.kind);
    }
    expectCodingFailure([&] { TranscriptDocument::decode(withoutKey(legacy, "schemaVersion")); }, CodingError::Kind::keyNotFound, { "schemaVersion" });
}

TEST_F(TranscriptDocumentLayoutTest, EditTextsAreLimitedInBytes)
{
    const std::string fourByteLetter = "\xF0\x9D\x90\x80";
    std::string tooManyFourByte;
    for (int index = 0; index < 16385; ++index)
        tooManyFourByte += fourByteLetter;
    EXPECT_NO_THROW(TranscriptDocument::decode(legacyJson({ edit(m_a, std::string(65536, 'a')) })));
    EXPECT_EQ(transcriptFailure([&] { TranscriptDocument::decode(legacyJson({ edit(m_a, std::string(65537, 'a')) })); }), TranscriptKind::invalidRecognition);
    EXPECT_EQ(transcriptFailure([&] { TranscriptDocument::decode(legacyJson({ edit(m_a, tooManyFourByte) })); }), TranscriptKind::invalidRecognition);
}

TEST_F(TranscriptDocumentLayoutTest, StoredTextCountsOnlyWhatEditsCarry)
{
    // 128 edits of 65,536 bytes are exactly the allowance; segments' own text does not count.
    std::vector<TranscriptSegment> segments;
    nlohmann::json edits = nlohmann::json::array();
    for (int index = 0; index < 129; ++index) {
        segments.push_back(testSegment(std::string(60000, 'x'), index * 0.5, index * 0.5 + 0.5));
        if (index < 128)
            edits.push_back(edit(segments.back(), std::string(65536, 'a')));
    }
    auto recognition = testRecognition(segments);
    nlohmann::json json { { "schemaVersion", 1 }, { "recognition", TranscriptRecognition::encode(recognition) }, { "edits", edits } };
    auto document = TranscriptDocument::decode(json);
    EXPECT_EQ(transcriptFailure([&] { document.replaceCaption(document.caption(segments.back().id).replacingText("y")); }), TranscriptKind::invalidRecognition);
    EXPECT_EQ(document.legacyEdits()->size(), 128u);
    EXPECT_EQ(document.caption(segments.back().id).text, segments.back().text);
}

}
}
