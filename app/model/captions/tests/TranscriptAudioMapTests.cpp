#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

namespace kestrovane::transcriptAudioMapTests {
namespace {

TranscriptAudioMap::Span span(double audioStart, double audioEnd, double sourceStart, double sourceEnd)
{
    return { timeRange(audioStart, audioEnd), timeRange(sourceStart, sourceEnd) };
}

TEST(TranscriptAudioMapTest, TouchingSpansJoinIntoOneCoverage)
{
    TranscriptAudioMap map({ span(0, 5, 10, 15), span(5, 9, 20, 24) });
    EXPECT_EQ(map.coverage(), std::vector<TranscriptTimeRange> { timeRange(0, 9) });
    EXPECT_TRUE(map.covers(timeRange(4, 6)));
}

TEST(TranscriptAudioMapTest, CoverageStopsAtGaps)
{
    TranscriptAudioMap map({ span(0, 5, 0, 5), span(6, 9, 6, 9) });
    EXPECT_EQ(map.coverage(), (std::vector<TranscriptTimeRange> { timeRange(0, 5), timeRange(6, 9) }));
    struct Case {
        const char* name;
        double start;
        double end;
        bool covered;
    };
    std::vector<Case> cases = {
        { "across the gap", 4, 6, false },
        { "second entry exactly", 6, 9, true },
        { "inside the gap", 5, 5.5, false },
        { "ends at a coverage end", 3, 5, true },
        { "starts at a coverage end", 5, 6, false },
        { "after everything", 9, 10, false },
        { "before the second entry starts", 5.5, 7, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(map.covers(timeRange(testCase.start, testCase.end)), testCase.covered);
    }
}

TEST(TranscriptAudioMapTest, SpansMayNotOverlapInEitherTime)
{
    EXPECT_EQ(transcriptFailure([] { TranscriptAudioMap({ span(0, 5, 10, 15), span(5, 9, 14, 18) }); }), TranscriptError::Kind::invalidAudioMapping);
    EXPECT_EQ(transcriptFailure([] { TranscriptAudioMap({ span(0, 5, 10, 15), span(4, 9, 15, 20) }); }), TranscriptError::Kind::invalidAudioMapping);
    EXPECT_NO_THROW(TranscriptAudioMap({ span(0, 5, 10, 15), span(7, 9, 30, 40) }));
}

TEST(TranscriptAudioMapTest, HoldsOneToTwentyThousandSpans)
{
    EXPECT_EQ(transcriptFailure([] { TranscriptAudioMap(std::vector<TranscriptAudioMap::Span> {}); }), TranscriptError::Kind::invalidAudioMapping);
    std::vector<TranscriptAudioMap::Span> spans;
    for (int index = 0; index < 20000; ++index)
        spans.push_back(span(index, index + 1, index, index + 1));
    TranscriptAudioMap most(spans);
    EXPECT_EQ(most.coverage().size(), 1u);
    spans.push_back(span(20000, 20001, 20000, 20001));
    EXPECT_EQ(transcriptFailure([&] { TranscriptAudioMap refused(spans); }), TranscriptError::Kind::invalidAudioMapping);
    auto tooMany = TranscriptAudioMap::encode(most);
    tooMany["spans"].push_back(TranscriptAudioMap::Span::encode(span(20000, 20001, 20000, 20001)));
    EXPECT_EQ(transcriptFailure([&] { TranscriptAudioMap::decode(tooMany); }), TranscriptError::Kind::invalidAudioMapping);
}

TEST(TranscriptAudioMapTest, JsonHoldsOnlyTheSpans)
{
    TranscriptAudioMap map({ span(0, 5, 10, 15), span(6, 9, 20, 23) });
    auto json = TranscriptAudioMap::encode(map);
    EXPECT_EQ(json.size(), 1u);
    EXPECT_TRUE(json.contains("spans"));
    EXPECT_EQ(TranscriptAudioMap::decode(json), map);
    EXPECT_EQ(transcriptFailure([] { TranscriptAudioMap::decode(parseJson(R"({"spans": []})")); }), TranscriptError::Kind::invalidAudioMapping);
    expectCodingFailure([] { TranscriptAudioMap::decode(parseJson(R"({"spans": [{"audioRange": {"start": 0, "end": 1}}]})")); },
        CodingError::Kind::keyNotFound, { "spans", "Index 0", "sourceRange" });
}

}
}
