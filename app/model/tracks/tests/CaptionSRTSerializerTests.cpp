#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/tracks/CaptionOutputError.h"
#include "app/model/tracks/CaptionSRTSerializer.h"

namespace kestrovane::captionSRTSerializerTests {
namespace {

using Basis = TranscriptCaptionCue::SplitBasis;

TranscriptCaptionCue srtCue(std::string text, double start, double end, Basis basis = Basis::complete)
{
    Uuid captionID = Uuid::random();
    Uuid clipID = Uuid::random();
    return { { Uuid::random(), captionID, clipID, 0 }, captionID, std::move(text), timeRange(1, 2), timeRange(start, end), { clipID }, basis };
}

TEST(CaptionSRTSerializerTest, WritesNumberedBlocksWithOneFinalLineFeed)
{
    auto document = CaptionSRTSerializer::serialize({ srtCue("Second", 3600, 3661.5, Basis::estimated), srtCue("First", 1, 2.25) });
    EXPECT_EQ(document.text, "1\n00:00:01,000 --> 00:00:02,250\nFirst\n\n2\n01:00:00,000 --> 01:01:01,500\nSecond\n");
    EXPECT_EQ(document.cueCount, 2u);
    EXPECT_EQ(document.estimatedCueCount, 1u);
}

TEST(CaptionSRTSerializerTest, NothingToWriteIsAnEmptyFile)
{
    EXPECT_EQ(CaptionSRTSerializer::serialize({}), CaptionSRTDocument {});
    EXPECT_EQ(CaptionSRTSerializer::serialize({ srtCue(" \r\n\t", 1, 2), srtCue("\x01", 2, 3) }), CaptionSRTDocument {});
}

TEST(CaptionSRTSerializerTest, TextIsCleanedAndEscaped)
{
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    };
    std::vector<Case> cases = {
        { "markup", "a < b & c", "a &lt; b &amp; c" },
        { "already escaped", "&lt;", "&amp;lt;" },
        { "greater than", "x > y", "x &gt; y" },
        { "carriage returns, blank and indented lines", "  one\r\n\r\n   two  \rthree\t\n", "one\ntwo\nthree" },
        { "tab inside a line", "left\tright", "left\tright" },
        { "control characters", std::string("be\x07") + "ep\x1b", "beep" },
        { "Unicode line breaks", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a\nb\nc" },
        // U+0085 is a control character: it is removed before lines are split.
        { "next line", "b\xC2\x85" "c", "bc" },
        { "no-break space trimmed", "\xC2\xA0word\xE3\x80\x80", "word" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto document = CaptionSRTSerializer::serialize({ srtCue(testCase.text, 0, 1) });
        EXPECT_EQ(document.text, "1\n00:00:00,000 --> 00:00:01,000\n" + testCase.written + "\n");
    }
}

TEST(CaptionSRTSerializerTest, TimesRoundToMillisecondsAndNeverCollapse)
{
    struct Case {
        const char* name;
        double start;
        double end;
        const char* times;
    };
    std::vector<Case> cases = {
        { "both round to the same millisecond", 1.0001, 1.0004, "00:00:01,000 --> 00:00:01,001" },
        { "rounding alone", 1.0004, 1.0006, "00:00:01,000 --> 00:00:01,001" },
        { "halves away from zero", 0.0005, 0.0025, "00:00:00,001 --> 00:00:00,003" },
        { "a hundred hours", 360000, 360001, "100:00:00,000 --> 100:00:01,000" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto document = CaptionSRTSerializer::serialize({ srtCue("x", testCase.start, testCase.end) });
        EXPECT_EQ(document.text, std::string("1\n") + testCase.times + "\nx\n");
    }
}

TEST(CaptionSRTSerializerTest, OrderAndNumbering)
{
    auto document = CaptionSRTSerializer::serialize({ srtCue("b", 1, 2), srtCue("skipped", 0.5, 1), srtCue("c", 1, 3), srtCue("a", 0, 1) });
    EXPECT_EQ(document.text, "1\n00:00:00,000 --> 00:00:01,000\na\n\n"
                             "2\n00:00:00,500 --> 00:00:01,000\nskipped\n\n"
                             "3\n00:00:01,000 --> 00:00:02,000\nb\n\n"
                             "4\n00:00:01,000 --> 00:00:03,000\nc\n");
    auto skipping = CaptionSRTSerializer::serialize({ srtCue("a", 0, 1), srtCue("  ", 1, 2), srtCue("c", 2, 3) });
    EXPECT_NE(skipping.text.find("2\n00:00:02,000"), std::string::npos);
    EXPECT_EQ(skipping.cueCount, 2u);
}

TEST(CaptionSRTSerializerTest, AnUnwritableTimeFailsTheWholeFileEvenForBlankText)
{
    try {
        CaptionSRTSerializer::serialize({ srtCue("fine", 0, 1), srtCue("   ", 1, 315360000) });
        ADD_FAILURE();
    } catch (const CaptionOutputError& error) {
        EXPECT_EQ(error.kind(), CaptionOutputError::Kind::invalidTime);
        EXPECT_EQ(error.message(), "The captions contain an invalid time range.");
    }
    EXPECT_NO_THROW(CaptionSRTSerializer::serialize({ srtCue("fine", 0, 315359999.999) }));
}

}
}
