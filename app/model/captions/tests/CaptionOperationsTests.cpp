#include "app/model/tests/TranscriptTestSupport.h"

#include "app/editor/captions/EditorCaptions.h"
#include "app/model/captions/CaptionOperationError.h"

namespace kestrovane::captionOperationsTests {
namespace {

using Kind = CaptionOperationError::Kind;

// A document whose one caption is `caption`, made from a recognition of the same id, text and range.
TranscriptDocument documentOf(std::vector<TranscriptCaption> captions)
{
    std::vector<TranscriptSegment> segments;
    for (const auto& caption : captions)
        segments.push_back({ caption.id, caption.audioRange, caption.text });
    return TranscriptDocument(TranscriptRecognitionCandidate(testRecognition(segments), captions));
}

TEST(CaptionOperationsTest, SplittingChecksTheOffsetAndKeepsSpacesWhereTheyAre)
{
    auto caption = plainCaption("Hello world", 0, 2);
    auto document = documentOf({ caption });
    const auto before = document;
    for (std::int64_t offset : { 0, 11, -1, 12 }) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(operationFailure([&] { document.splitCaption(caption.id, { offset }, std::nullopt, Uuid::random()); }), Kind::invalidTextOffset);
    }
    EXPECT_EQ(operationFailure([&] { document.splitCaption(Uuid::random(), { 5 }, std::nullopt, Uuid::random()); }), Kind::unknownCaption);
    EXPECT_EQ(document, before);

    Uuid second = Uuid::random();
    EXPECT_EQ(document.splitCaption(caption.id, { 5 }, std::nullopt, second), second);
    ASSERT_EQ(document.captions().size(), 2u);
    EXPECT_EQ(document.captions()[0].text, "Hello");
    EXPECT_EQ(document.captions()[0].id, caption.id);
    EXPECT_EQ(document.captions()[1].text, " world");
    EXPECT_EQ(document.captions()[1].id, second);
    // Five of eleven characters of two seconds.
    EXPECT_DOUBLE_EQ(document.captions()[0].audioRange.end(), 10.0 / 11.0);
}

TEST(CaptionOperationsTest, SplitTimesAndTheirLimits)
{
    auto fourClusters = plainCaption("abcd", 10, 12);
    auto document = documentOf({ fourClusters });
    auto copy = document;
    copy.splitCaption(fourClusters.id, { 1 }, std::nullopt, Uuid::random());
    EXPECT_EQ(copy.captions()[0].audioRange, timeRange(10, 10.5));

    struct Case {
        const char* name;
        double audioTime;
        Kind kind;
    };
    std::vector<Case> cases = {
        { "at the start", 10, Kind::invalidTime },
        { "at the end", 12, Kind::invalidTime },
        { "not a number", std::numeric_limits<double>::quiet_NaN(), Kind::invalidTime },
        { "too near the start", 10.05, Kind::captionTooShort },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(operationFailure([&] { document.splitCaption(fourClusters.id, { 2 }, testCase.audioTime, Uuid::random()); }), testCase.kind);
    }

    auto blankTail = plainCaption("Hello   ", 0, 2);
    auto blankDocument = documentOf({ blankTail });
    EXPECT_EQ(operationFailure([&] { blankDocument.splitCaption(blankTail.id, { 5 }, std::nullopt, Uuid::random()); }), Kind::blankText);

    auto brief = plainCaption("ab", 0, 0.15);
    auto briefDocument = documentOf({ brief });
    EXPECT_EQ(operationFailure([&] { briefDocument.splitCaption(brief.id, { 1 }, std::nullopt, Uuid::random()); }), Kind::captionTooShort);
    EXPECT_EQ(operationFailure([&] { briefDocument.splitCaption(brief.id, { 1 }, 0.075, Uuid::random()); }), Kind::captionTooShort);
}

TEST(CaptionOperationsTest, SplittingBetweenWordsCutsInTheGap)
{
    TranscriptCaption caption { Uuid::random(), timeRange(0, 2), "Hello world", std::vector { testWord("Hello", 0, 1), testWord(" world", 1.4, 2) } };
    auto document = documentOf({ caption });
    auto between = document;
    between.splitCaption(caption.id, { 5 }, 1.1, Uuid::random());
    EXPECT_EQ(between.captions()[0].audioRange, timeRange(0, 1.2));
    ASSERT_TRUE(between.captions()[0].words);
    EXPECT_EQ(between.captions()[0].words->size(), 1u);
    EXPECT_EQ((*between.captions()[1].words)[0].text, " world");

    auto inside = document;
    inside.splitCaption(caption.id, { 3 }, 1.1, Uuid::random());
    EXPECT_EQ(inside.captions()[0].audioRange, timeRange(0, 1.1));
    EXPECT_FALSE(inside.captions()[0].words);
    EXPECT_FALSE(inside.captions()[1].words);
}

TEST(CaptionOperationsTest, AnEmojiOfSeveralScalarsIsOneCluster)
{
    // A thumbs-up with a skin tone, then "ok": three clusters.
    auto caption = plainCaption("\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDok", 0, 3);
    auto document = documentOf({ caption });
    EXPECT_EQ(operationFailure([&] { document.splitCaption(caption.id, { 3 }, std::nullopt, Uuid::random()); }), Kind::invalidTextOffset);
    document.splitCaption(caption.id, { 1 }, std::nullopt, Uuid::random());
    EXPECT_EQ(document.captions()[0].text, "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD");
    EXPECT_EQ(document.captions()[1].text, "ok");
}

TEST(CaptionOperationsTest, MergingJoinsTextsWithTheRightSeparator)
{
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        const char* merged;
    };
    std::vector<Case> cases = {
        { "two words", "Hello", "world", "Hello world" },
        { "trailing space", "Hello ", "world", "Hello world" },
        { "Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD", "\xE4\xB8\x96\xE7\x95\x8C", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C" },
        { "Latin then Chinese", "Hello", "\xE4\xB8\x96\xE7\x95\x8C", "Hello\xE4\xB8\x96\xE7\x95\x8C" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto first = plainCaption(testCase.first, 0, 1);
        auto document = documentOf({ first, plainCaption(testCase.second, 1, 2) });
        EXPECT_EQ(document.mergeCaptionWithNext(first.id), first.id);
        ASSERT_EQ(document.captions().size(), 1u);
        EXPECT_EQ(document.captions()[0].text, testCase.merged);
    }
}

TEST(CaptionOperationsTest, MergingRangesAndWords)
{
    auto later = plainCaption("b", 2, 3);
    auto earlier = plainCaption("a", 0, 1);
    auto document = documentOf({ later, earlier });
    document.mergeCaptionWithNext(later.id);
    EXPECT_EQ(document.captions()[0].audioRange, timeRange(0, 3));
    EXPECT_EQ(operationFailure([&] { document.mergeCaptionWithNext(later.id); }), Kind::noNextCaption);

    TranscriptCaption hello { Uuid::random(), timeRange(0, 1), "Hello", std::vector { testWord("Hello", 0, 1) } };
    TranscriptCaption world { Uuid::random(), timeRange(1, 2), "world", std::vector { testWord("world", 1, 2) } };
    auto timed = documentOf({ hello, world });
    timed.mergeCaptionWithNext(hello.id);
    ASSERT_TRUE(timed.captions()[0].words);
    EXPECT_EQ((*timed.captions()[0].words)[1].text, " world");
    EXPECT_EQ((*timed.captions()[0].words)[1].audioRange, timeRange(1, 2));

    auto halfTimed = documentOf({ hello, plainCaption("world", 1, 2) });
    halfTimed.mergeCaptionWithNext(hello.id);
    EXPECT_FALSE(halfTimed.captions()[0].words);

    // The second caption's first word starts before the first caption's last word ends.
    TranscriptCaption overlapping { Uuid::random(), timeRange(0.5, 2), "world", std::vector { testWord("world", 0.5, 2) } };
    auto tangled = documentOf({ hello, overlapping });
    const auto before = tangled;
    EXPECT_EQ(operationFailure([&] { tangled.mergeCaptionWithNext(hello.id); }), Kind::cannotMerge);
    EXPECT_EQ(tangled, before);
}

TEST(CaptionOperationsTest, DeletingSelectsTheNextCaption)
{
    auto a = plainCaption("a", 0, 1);
    auto b = plainCaption("b", 1, 2);
    auto c = plainCaption("c", 2, 3);
    auto document = documentOf({ a, b, c });
    EXPECT_EQ(document.deleteCaption(c.id), b.id);
    EXPECT_EQ(document.deleteCaption(a.id), b.id);
    EXPECT_EQ(document.deleteCaption(b.id), std::nullopt);
    EXPECT_EQ(operationFailure([&] { document.deleteCaption(b.id); }), Kind::unknownCaption);
}

TEST(CaptionOperationsTest, AddingChecksTextLengthAndPlacement)
{
    auto a = plainCaption("a", 1, 2);
    auto document = documentOf({ a });
    EXPECT_EQ(operationFailure([&] { document.addCaption(" \n", timeRange(3, 4), Uuid::random()); }), Kind::blankText);
    EXPECT_EQ(operationFailure([&] { document.addCaption("short", timeRange(3, 3.29), Uuid::random()); }), Kind::captionTooShort);
    EXPECT_EQ(operationFailure([&] { document.addCaption("taken", timeRange(3, 4), a.id); }), Kind::invalidCaption);
    EXPECT_EQ(operationFailure([&] { document.addCaption("outside", timeRange(150, 151), Uuid::random()); }), Kind::invalidCaption);
    EXPECT_EQ(operationFailure([&] { document.addCaption(std::string(65537, 'a'), timeRange(3, 4), Uuid::random()); }), Kind::invalidCaption);

    Uuid justLongEnough = Uuid::random();
    EXPECT_EQ(document.addCaption("ok", timeRange(1.0, 1.3), justLongEnough), justLongEnough);
    Uuid early = Uuid::random();
    document.addCaption(" early ", timeRange(0, 1), early);
    ASSERT_EQ(document.captions().size(), 3u);
    EXPECT_EQ(document.captions()[0].id, early);
    EXPECT_EQ(document.captions()[0].text, " early ");
    EXPECT_EQ(document.captions()[1].id, a.id);
    EXPECT_EQ(document.captions()[2].id, justLongEnough);
}

TEST(CaptionOperationsTest, MessagesAreTheUsersWords)
{
    EXPECT_EQ(CaptionOperationError(Kind::invalidTextOffset).userMessage(), "Place the cursor between words or characters to split this caption.");
    EXPECT_EQ(CaptionOperationError(Kind::captionTooShort).userMessage(), "There isn't enough time here for a caption.");
    EXPECT_EQ(CaptionOperationError(Kind::cannotMerge).userMessage(), "These captions can't be merged.");
    EXPECT_EQ(CaptionOperationError(Kind::noNextCaption).userMessage(), "These captions can't be merged.");
    EXPECT_EQ(CaptionOperationError(Kind::invalidTime).userMessage(), "Place the playhead inside this caption to split it.");
    EXPECT_EQ(CaptionOperationError(Kind::manualEditsRequireReview).userMessage(), "Replace edited captions?");
    EXPECT_EQ(allCases<Kind>().size(), 15u);
}

}
}

namespace kestrovane::captionOperationsTests {
namespace {

TEST(CaptionTextRulesTest, SeparatorRulesInTheirOrder)
{
    using CaptionTextRules::captionJoinSeparator;
    EXPECT_EQ(captionJoinSeparator("", "b"), "");
    EXPECT_EQ(captionJoinSeparator("a", ""), "");
    EXPECT_EQ(captionJoinSeparator("a\n", "b"), "");
    EXPECT_EQ(captionJoinSeparator("a", "\xE3\x80\x80" "b"), "");
    EXPECT_EQ(captionJoinSeparator("\xE3\x81\x82", "b"), "");
    EXPECT_EQ(captionJoinSeparator("a", "\xED\x95\x9C"), "");
    EXPECT_EQ(captionJoinSeparator("a.", "b"), " ");
    EXPECT_TRUE(CaptionTextRules::isCJK("\xF0\xA0\x80\x80"));
    EXPECT_FALSE(CaptionTextRules::isCJK("\xC3\xA9"));
}

TEST(CaptionTextRulesTest, WordBoundaryOnlyBetweenWholeWords)
{
    using CaptionTextRules::wordBoundary;
    auto word = [](const char* text, double start) { return TranscriptWord::make(text, timeRange(start, start + 1)); };
    std::vector<TranscriptWord> words { word("Hi", 0), word(" you", 1), word(" all", 2) };
    EXPECT_EQ(wordBoundary(words, 2), 1u);
    EXPECT_EQ(wordBoundary(words, 6), 2u);
    EXPECT_EQ(wordBoundary(words, 1), std::nullopt);
    EXPECT_EQ(wordBoundary({ word("Hi", 0) }, 1), std::nullopt);
    // An "e" and a combining accent in separate words make one character that spans the cut.
    EXPECT_EQ(wordBoundary({ word("e", 0), word("\xCC\x81x", 1) }, 1), std::nullopt);
    // A supplementary-plane letter counts two UTF-16 units but one character.
    EXPECT_EQ(wordBoundary({ word("\xF0\x9D\x90\x80", 0), word("b", 1) }, 1), 1u);
}

}
}
