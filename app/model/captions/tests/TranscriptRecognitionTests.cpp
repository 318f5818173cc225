#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

namespace kestrovane::transcriptRecognitionTests {
namespace {

TranscriptRecognition recognitionWithLanguage(std::string language)
{
    return TranscriptRecognition(Uuid::random(), testSource(), straightAudioMap(), "whisper.cpp", "whisper-large-v3-turbo", std::move(language), {});
}

TEST(TranscriptRecognitionTest, NamesFollowTheIdentifierRule)
{
    EXPECT_NO_THROW(recognitionWithLanguage(std::string(256, 'a')));
    for (const std::string& language : { std::string(257, 'a'), std::string("~en"), std::string("e\tn"), std::string() }) {
        SCOPED_TRACE(language.substr(0, 8));
        EXPECT_EQ(transcriptFailure([&] { recognitionWithLanguage(language); }), TranscriptError::Kind::invalidRecognition);
    }
}

TEST(TranscriptRecognitionTest, SegmentLimits)
{
    EXPECT_NO_THROW(testRecognition({}));
    EXPECT_NO_THROW(testRecognition({ testSegment(std::string(65536, 'a'), 0, 1) }));
    EXPECT_EQ(transcriptFailure([] { testRecognition({ testSegment(std::string(65537, 'a'), 0, 1) }); }), TranscriptError::Kind::invalidRecognition);

    auto segment = testSegment("a", 0, 1);
    auto twin = segment;
    EXPECT_EQ(transcriptFailure([&] { testRecognition({ segment, twin }); }), TranscriptError::Kind::invalidRecognition);

    TranscriptAudioMap gapped({ { timeRange(0, 5), timeRange(0, 5) }, { timeRange(6, 9), timeRange(6, 9) } });
    EXPECT_EQ(transcriptFailure([&] { testRecognition({ testSegment("a", 4, 7) }, testSource(), gapped); }), TranscriptError::Kind::invalidRecognition);

    // 128 segments of 65,536 bytes are the whole allowance; one byte more is refused.
    std::vector<TranscriptSegment> segments;
    for (int index = 0; index < 128; ++index)
        segments.push_back(testSegment(std::string(65536, 'a'), index * 0.5, index * 0.5 + 0.5));
    EXPECT_NO_THROW(testRecognition(segments));
    segments.push_back(testSegment("b", 90, 91));
    EXPECT_EQ(transcriptFailure([&] { testRecognition(segments); }), TranscriptError::Kind::invalidRecognition);
}

TEST(TranscriptRecognitionTest, MoreThanTwentyThousandSegmentsAreRefusedBeforeReading)
{
    auto json = TranscriptRecognition::encode(testRecognition({}));
    // The elements are not even segments: the count alone decides.
    json["segments"] = nlohmann::json::array();
    for (int index = 0; index < 20001; ++index)
        json["segments"].push_back(nullptr);
    EXPECT_EQ(transcriptFailure([&] { TranscriptRecognition::decode(json); }), TranscriptError::Kind::invalidRecognition);
}

TEST(TranscriptRecognitionTest, RoundTripsAndComparesTextCanonically)
{
    auto recognition = testRecognition({ testSegment("caf\xC3\xA9", 0, 1), testSegment("", 1, 2) });
    auto json = TranscriptRecognition::encode(recognition);
    EXPECT_EQ(TranscriptRecognition::decode(json), recognition);
    json["segments"][0]["text"] = "cafe\xCC\x81";
    EXPECT_EQ(TranscriptRecognition::decode(json), recognition);
    json["segments"][0]["text"] = "cafe";
    EXPECT_FALSE(TranscriptRecognition::decode(json) == recognition);
}

TEST(TranscriptRecognitionCandidateTest, CaptionsMustMatchTheSegmentsOneToOne)
{
    auto first = testSegment("Hello", 0, 1);
    auto second = testSegment(" world", 1, 2);
    auto recognition = testRecognition({ first, second });
    TranscriptRecognitionCandidate plain(recognition);
    EXPECT_EQ(plain.captions(), (std::vector { captionOf(first), captionOf(second) }));
    EXPECT_FALSE(plain.hasWordTimings());

    auto timed = captionOf(second);
    timed.words = std::vector { TranscriptWord::make(" world", timeRange(1, 2)) };
    TranscriptRecognitionCandidate withWords(recognition, { captionOf(first), timed });
    EXPECT_TRUE(withWords.hasWordTimings());
    EXPECT_EQ(TranscriptRecognitionCandidate::decode(TranscriptRecognitionCandidate::encode(withWords)), withWords);

    auto changedText = captionOf(second);
    changedText.text = " worle";
    struct Case {
        const char* name;
        std::vector<TranscriptCaption> captions;
    };
    std::vector<Case> cases = {
        { "reordered", { captionOf(second), captionOf(first) } },
        { "one letter differs", { captionOf(first), changedText } },
        { "one missing", { captionOf(first) } },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(transcriptFailure([&] { TranscriptRecognitionCandidate(recognition, testCase.captions); }), TranscriptError::Kind::invalidRecognition);
    }
}

}
}
