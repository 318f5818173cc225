#include "app/model/tests/ModelTestSupport.h"
#include "app/model/tests/TranscriptTestSupport.h"

#include <limits>

namespace kestrovane::transcriptTimeRangeTests {
namespace {

TEST(TranscriptTimeRangeTest, OnlyFinitePositiveLengthsFromZeroOnExist)
{
    constexpr double infinity = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        double start;
        double end;
        bool valid;
    };
    std::vector<Case> cases = {
        { "from zero", 0, 0.25, true },
        { "empty", 1, 1, false },
        { "reversed", 2, 1, false },
        { "negative start", -0.5, 1, false },
        { "negative zero start", -0.0, 1, true },
        { "infinite end", 0, infinity, false },
        { "NaN start", nan, 1, false },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(TranscriptTimeRange::isValid(testCase.start, testCase.end), testCase.valid);
        if (testCase.valid)
            EXPECT_NO_THROW(timeRange(testCase.start, testCase.end));
        else
            EXPECT_EQ(transcriptFailure([&] { timeRange(testCase.start, testCase.end); }), TranscriptError::Kind::invalidTimeRange);
    }
}

TEST(TranscriptTimeRangeTest, ReadsAndWritesBothBounds)
{
    auto range = TranscriptTimeRange::decode(parseJson(R"({"start": 0, "end": 0.25})"));
    EXPECT_EQ(range, timeRange(0, 0.25));
    EXPECT_EQ(TranscriptTimeRange::encode(range), parseJson(R"({"start": 0.0, "end": 0.25})"));
    EXPECT_EQ(transcriptFailure([] { TranscriptTimeRange::decode(parseJson(R"({"start": 1, "end": 1})")); }), TranscriptError::Kind::invalidTimeRange);
    EXPECT_EQ(transcriptFailure([] { TranscriptTimeRange::decode(parseJson(R"({"start": -1, "end": 1})")); }), TranscriptError::Kind::invalidTimeRange);
    expectCodingFailure([] { TranscriptTimeRange::decode(parseJson(R"({"start": 1})")); }, CodingError::Kind::keyNotFound, { "end" });
    expectCodingFailure([] { TranscriptTimeRange::decode(parseJson(R"({"start": "1", "end": 2})")); }, CodingError::Kind::typeMismatch, { "start" });
}

}
}
