#include "app/model/tests/TranscriptTestSupport.h"

#include "app/model/captions/CaptionTextProjection.h"

namespace kestrovane::captionTextProjectionTests {
namespace {

// Reports fixed offsets, so the projection's own rules are tested apart from the word segmentation.
class FixedBoundaries final : public TextBoundaryProviding {
public:
    explicit FixedBoundaries(std::vector<std::int64_t> offsets)
        : m_offsets(std::move(offsets))
    {
    }
    std::vector<std::int64_t> boundaries(std::string_view) const override { return m_offsets; }

private:
    std::vector<std::int64_t> m_offsets;
};

TEST(CaptionTextProjectionTest, WithoutWordsTheTextIsCutAtTheNearestWordBoundary)
{
    CaptionTextProjection projection(plainCaption("Hello world", 10, 12), NaturalLanguageTextBoundaryProvider {});
    EXPECT_EQ(projection.boundaries(), (std::vector<std::int64_t> { 0, 5, 6, 11 }));
    struct Case {
        const char* name;
        double start;
        double end;
        const char* text;
    };
    std::vector<Case> cases = {
        { "first half", 10, 11, "Hello " },
        { "second half", 11, 12, "world" },
        { "whole", 10, 12, "Hello world" },
        { "before the caption clamps to the start", 5, 9, "" },
        { "from before the caption", 5, 11, "Hello " },
        { "after the caption clamps to the end", 13, 14, "" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(projection.text(timeRange(testCase.start, testCase.end)), testCase.text);
    }
}

TEST(CaptionTextProjectionTest, ATieGoesToTheEarlierBoundary)
{
    // Ten characters over ten seconds with boundaries 2 and 6: a target of 4 lies midway.
    CaptionTextProjection projection(plainCaption("abcdefghij", 0, 10), FixedBoundaries({ 2, 6 }));
    EXPECT_EQ(projection.boundaries(), (std::vector<std::int64_t> { 0, 2, 6, 10 }));
    EXPECT_EQ(projection.text(timeRange(0, 4)), "ab");
    EXPECT_EQ(projection.text(timeRange(0, 4.2)), "ab");
    EXPECT_EQ(projection.text(timeRange(0, 4.6)), "abcdef");
}

TEST(CaptionTextProjectionTest, WithoutWordTokensAnyCharacterIsABoundary)
{
    CaptionTextProjection projection(plainCaption("?!...", 0, 5), NaturalLanguageTextBoundaryProvider {});
    EXPECT_EQ(projection.boundaries(), (std::vector<std::int64_t> { 0, 1, 2, 3, 4, 5 }));
    EXPECT_EQ(projection.text(timeRange(1, 3)), "!.");
    // Offsets outside the text are ignored.
    CaptionTextProjection outside(plainCaption("abc", 0, 3), FixedBoundaries({ -1, 7 }));
    EXPECT_EQ(outside.boundaries(), (std::vector<std::int64_t> { 0, 1, 2, 3 }));
}

TEST(CaptionTextProjectionTest, ClustersAreNeverCut)
{
    // "e" with a combining accent counts as one character.
    CaptionTextProjection projection(plainCaption("e\xCC\x81\xC3\xA9", 0, 2), FixedBoundaries({}));
    EXPECT_EQ(projection.text(timeRange(0, 1)), "e\xCC\x81");
    EXPECT_EQ(projection.text(timeRange(1, 2)), "\xC3\xA9");
}

TEST(CaptionTextProjectionTest, WithWordsAWordGoesWhereItsMidpointLies)
{
    TranscriptCaption caption { Uuid::random(), timeRange(0, 3), "One two three",
        std::vector { TranscriptWord::make("One", timeRange(0, 1)), TranscriptWord::make(" two", timeRange(1, 2)), TranscriptWord::make(" three", timeRange(2, 3)) } };
    CaptionTextProjection projection(caption, NaturalLanguageTextBoundaryProvider {});
    EXPECT_EQ(projection.wordMidpoints(), (std::vector<double> { 0.5, 1.5, 2.5 }));
    EXPECT_EQ(projection.text(timeRange(0, 1.5)), "One");
    EXPECT_EQ(projection.text(timeRange(0.5, 2.6)), "One two three");
    EXPECT_EQ(projection.text(timeRange(1.6, 2.4)), "");

    TranscriptCaption empty { Uuid::random(), timeRange(0, 3), "", std::vector<TranscriptWord> {} };
    EXPECT_EQ(CaptionTextProjection(empty, NaturalLanguageTextBoundaryProvider {}).text(timeRange(0, 3)), "");
}

}
}
